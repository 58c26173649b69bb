// Conversions as a user of sound tools makes them, the program run as a user runs it: every
// container it writes from the files libsndfile reads, what it says when an encoder fails, and
// what it keeps of a damaged or cut input.

#include "AppTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using apptest::ProgramResult;
using apptest::ReadSound;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteSound;

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

std::string Lines(const std::string& text)
{
  return std::to_string(std::count(text.begin(), text.end(), '\n')) + " line(s)";
}

// --- The output's sample format where its container cannot hold the input's ---

TEST(Conversion, AnMp3BecomesAFloatWavAndTheClosingLineSaysWhy)
{
  TempDir dir;
  WriteSound(dir.Path("music.mp3"), kMp3, 2, 44100, apptest::TestSignal(2, 44100, 44100));
  const ProgramResult r = RunProgram({"render", dir.Path("music.mp3"), dir.Path("m.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(", stereo, WAV, 32-bit float (WAV cannot hold the input's MP3); latency 16 samples"),
            std::string::npos)
    << r.out;
  const apptest::Sound out = ReadSound(dir.Path("m.wav"));
  EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(out.info.channels, 2);
}

// --- Files as other programs make them ---

struct MadeCase
{
  const char* what;
  std::vector<std::string> make; // IN and OUT stand for the source and the file made
  bool toPipe;                   // the tool writes into a pipe, as into a stream it cannot go back in
};

void PrintTo(const MadeCase& c, std::ostream* os)
{
  *os << c.what;
}

class MadeByOtherPrograms : public testing::TestWithParam<MadeCase>
{
};

// What sox, ffmpeg and lame write, from a file and through a pipe, renders whole and without a
// word: the lengths they leave unwritten in a stream, the ends they mark, the padding they
// count, all as they write them.
TEST_P(MadeByOtherPrograms, RenderWholeAndQuietly)
{
  const MadeCase& c = GetParam();
  for (int channels : {1, 2})
  {
    SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
    TempDir dir;
    const std::string source = dir.Path("source.wav");
    WriteSound(source, kWav16, channels, 48000, apptest::BusySignal(channels, 48000 * 2, 48000));
    const std::string made = dir.Path("made");
    std::vector<std::string> argv;
    for (const std::string& a : c.make)
      argv.push_back(a == "IN" ? source : a == "OUT" ? (c.toPipe ? "-" : made) : a);
    ProgramResult tool;
    if (c.toPipe)
    {
      // The tool's standard output into the file, as a pipe would carry it (it cannot seek).
      std::vector<std::string> shell = {"sh", "-c", ""};
      for (const std::string& a : argv)
        shell[2] += "'" + a + "' ";
      shell[2] += "| cat > '" + made + "'";
      tool = apptest::RunTool(shell);
    }
    else
      tool = apptest::RunTool(argv);
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    for (bool stream : {false, true})
    {
      SCOPED_TRACE(stream ? "through standard input" : "as a file");
      const ProgramResult r =
        stream ? apptest::RunFed({"render", "-", dir.Path("out.wav"), "-q"}, apptest::ReadBytes(made))
               : RunProgram({"render", made, dir.Path("out.wav"), "-q"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const apptest::Sound out = ReadSound(dir.Path("out.wav"));
      EXPECT_EQ(out.info.channels, channels);
      // Lossy coders may pad the end by up to a frame of their own.
      EXPECT_GE(out.info.frames, 48000 * 2);
      EXPECT_LE(out.info.frames, 48000 * 2 + 2048);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
  Tools, MadeByOtherPrograms,
  testing::Values(
    MadeCase{"sox WAV", {"sox", "IN", "-t", "wav", "OUT"}, false},
    MadeCase{"sox WAV into a pipe", {"sox", "IN", "-t", "wav", "OUT"}, true},
    MadeCase{"sox float WAV", {"sox", "IN", "-e", "floating-point", "-b", "32", "-t", "wav", "OUT"}, false},
    MadeCase{"sox AIFF", {"sox", "IN", "-t", "aiff", "OUT"}, false},
    MadeCase{"sox FLAC", {"sox", "IN", "-t", "flac", "OUT"}, false},
    MadeCase{"sox Ogg Vorbis", {"sox", "IN", "-t", "ogg", "OUT"}, false},
    MadeCase{"sox MP3", {"sox", "IN", "-t", "mp3", "OUT"}, false},
    MadeCase{"sox CAF", {"sox", "IN", "-t", "caf", "OUT"}, false},
    MadeCase{"ffmpeg WAV", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "wav", "OUT"}, false},
    MadeCase{"ffmpeg WAV into a pipe", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "wav", "OUT"}, true},
    MadeCase{"ffmpeg RF64", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-rf64", "always", "-f", "wav", "OUT"}, false},
    MadeCase{"ffmpeg FLAC into a pipe", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "flac", "OUT"}, true},
    MadeCase{"ffmpeg Ogg Vorbis", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "libvorbis", "-f", "ogg", "OUT"},
             false},
    MadeCase{"ffmpeg Opus", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "libopus", "-f", "ogg", "OUT"}, false},
    MadeCase{"ffmpeg MP3", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "mp3", "OUT"}, false},
    MadeCase{"ffmpeg CAF", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "caf", "OUT"}, false},
    MadeCase{"ffmpeg W64", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "w64", "OUT"}, false},
    MadeCase{"ffmpeg AU", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-f", "au", "OUT"}, false},
    MadeCase{"lame MP3", {"lame", "--quiet", "IN", "OUT"}, false},
    MadeCase{"lame variable bitrate MP3", {"lame", "--quiet", "-V", "2", "IN", "OUT"}, false},
    MadeCase{"lame MP3 into a pipe", {"lame", "--quiet", "IN", "OUT"}, true}),
  corvalstrip::test::WhatName{});

// --- An encoder that cannot write: the system's reason, on standard error only ---

struct EncoderCase
{
  const char* what;
  const char* extension;
  bool toStandardOutput; // the encoder then writes into the temporary folder
};

void PrintTo(const EncoderCase& c, std::ostream* os)
{
  *os << c.what;
}

class FullDisk : public testing::TestWithParam<EncoderCase>
{
};

// The disk is filled by a file-size limit: every encoder's write fails (EFBIG) as it does on a
// full disk, and each codec makes of it what it makes of ENOSPC.
TEST_P(FullDisk, GivesTheSystemsReasonInOneLineOnStandardErrorAndLeavesNothing)
{
  const EncoderCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  WriteSound(in, kWav16, 2, 48000, apptest::TestSignal(2, 48000 * 20, 48000));
  const std::string out = dir.Path(std::string("out.") + c.extension);
  apptest::RunOptions limited;
  limited.fileSizeLimit = 16 * 1024;
  std::vector<std::string> args{"render", in, c.toStandardOutput ? "-" : out};
  if (c.toStandardOutput)
    args.insert(args.end(), {"--format", c.extension});
  const ProgramResult r = RunProgram(args, limited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: " + in + ": cannot write " + (c.toStandardOutput ? "standard output" : out) +
                     ": File too large\n")
    << Lines(r.err);
  EXPECT_EQ(r.out, "") << "nothing but sound goes to standard output";
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
  Encoders, FullDisk,
  testing::Values(EncoderCase{"Ogg Vorbis", "ogg", false}, EncoderCase{"Ogg Vorbis to standard output", "ogg", true},
                  EncoderCase{"Opus", "opus", false}, EncoderCase{"Opus to standard output", "opus", true},
                  EncoderCase{"MP3", "mp3", false}, EncoderCase{"MP3 to standard output", "mp3", true},
                  EncoderCase{"FLAC", "flac", false}, EncoderCase{"FLAC to standard output", "flac", true},
                  EncoderCase{"WAV", "wav", false}, EncoderCase{"AIFF", "aiff", false},
                  EncoderCase{"CAF", "caf", false},
                  EncoderCase{"W64", "w64", false}, EncoderCase{"RF64", "rf64", false}, EncoderCase{"AU", "au", false}),
  corvalstrip::test::WhatName{});

// The disk filling only as the encoder finishes the file (its last pages, its header): the
// codecs do not all say that their last writes failed, and the file must not be taken for whole.
class FullDiskAtTheEnd : public testing::TestWithParam<const char*>
{
};

TEST_P(FullDiskAtTheEnd, IsAFailureAndLeavesNoTruncatedFile)
{
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  WriteSound(in, kWav16, 2, 48000, apptest::BusySignal(2, 48000 * 4, 48000));
  const std::string whole = dir.Path(std::string("whole.") + GetParam());
  ASSERT_EQ(RunProgram({"render", in, whole, "-q"}).exitCode, 0);
  apptest::RunOptions limited;
  limited.fileSizeLimit = static_cast<long>(apptest::ReadBytes(whole).size()) - 500;
  const std::string out = dir.Path(std::string("out.") + GetParam());
  const ProgramResult r = RunProgram({"render", in, out, "-q"}, limited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: " + in + ": cannot write " + out + ": File too large\n");
  EXPECT_FALSE(apptest::Exists(out));
}

INSTANTIATE_TEST_SUITE_P(Encoders, FullDiskAtTheEnd, testing::Values("ogg", "opus", "mp3", "flac", "wav"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The same on a disk that is really full.
TEST(FullDisk, IsReportedAsNoSpaceLeftWhateverTheCodec)
{
  std::string why;
  if (!apptest::CanMountSmallDisk(why))
    GTEST_SKIP() << why;
  for (const char* extension : {"ogg", "opus", "mp3", "flac", "wav"})
  {
    SCOPED_TRACE(extension);
    TempDir dir;
    const std::string in = dir.Path("in.wav");
    WriteSound(in, kWav16, 2, 48000, apptest::TestSignal(2, 48000 * 20, 48000));
    ASSERT_EQ(mkdir(dir.Path("small").c_str(), 0755), 0);
    apptest::RunOptions small;
    small.smallDisk = dir.Path("small");
    small.smallDiskBytes = 40 * 1024;
    const std::string out = dir.Path("small/out." + std::string(extension));
    const ProgramResult r = RunProgram({"render", in, out}, small);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "corvalstrip render: " + in + ": cannot write " + out + ": No space left on device\n");
    EXPECT_EQ(r.out, "");
  }
}

// --- Encoder settings ---

// Noise, which an encoder cannot make small without giving up sound.
std::vector<float> Noise(int channels, int frames)
{
  std::vector<float> v(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  uint32_t x = 12345;
  for (float& s : v)
  {
    x = x * 1664525u + 1013904223u;
    s = 0.25f * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

struct SettingCase
{
  const char* what;
  const char* extension;
  const char* option;
  const char* smaller; // the value that gives the smaller file
  const char* larger;
};

void PrintTo(const SettingCase& c, std::ostream* os)
{
  *os << c.what;
}

class EncoderSetting : public testing::TestWithParam<SettingCase>
{
};

TEST_P(EncoderSetting, ReachesTheEncoder)
{
  const SettingCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  // Lossless compression finds nothing to save in noise; lossy coding gives up most for it.
  const bool lossless = std::string(c.option) == "--compression";
  WriteSound(in, kWav16, 2, 48000, lossless ? apptest::TestSignal(2, 48000 * 2, 48000) : Noise(2, 48000 * 2));
  const std::string small = dir.Path(std::string("small.") + c.extension);
  const std::string large = dir.Path(std::string("large.") + c.extension);
  const ProgramResult a = RunProgram({"render", in, small, c.option, c.smaller, "-q"});
  const ProgramResult b = RunProgram({"render", in, large, c.option, c.larger, "-q"});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(a.err + b.err, "");
  EXPECT_LT(apptest::ReadBytes(small).size() * 5 / 4, apptest::ReadBytes(large).size());
  if (lossless)
  {
    EXPECT_EQ(ReadSound(small).samples, ReadSound(large).samples) << "FLAC is lossless at every level";
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cases, EncoderSetting,
  testing::Values(SettingCase{"Vorbis quality", "ogg", "--quality", "0", "10"},
                  SettingCase{"Opus quality", "opus", "--quality", "1", "9"},
                  SettingCase{"MP3 quality", "mp3", "--quality", "0", "10"},
                  SettingCase{"FLAC compression", "flac", "--compression", "8", "0"}),
  corvalstrip::test::WhatName{});

struct UnusedSettingCase
{
  const char* what;
  const char* extension;
  std::vector<std::string> option;
  const char* warning;
};

void PrintTo(const UnusedSettingCase& c, std::ostream* os)
{
  *os << c.what;
}

class UnusedEncoderSetting : public testing::TestWithParam<UnusedSettingCase>
{
};

TEST_P(UnusedEncoderSetting, IsNamedInAWarning)
{
  const UnusedSettingCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  WriteSound(in, kWav16, 1, 48000, apptest::TestSignal(1, 4800, 48000));
  std::vector<std::string> args{"render", in, dir.Path(std::string("out.") + c.extension), "-q"};
  args.insert(args.end(), c.option.begin(), c.option.end());
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "corvalstrip render: warning: " + in + ": " + c.warning + "\n");
}

INSTANTIATE_TEST_SUITE_P(
  Cases, UnusedEncoderSetting,
  testing::Values(UnusedSettingCase{"quality of WAV", "wav", {"--quality", "5"},
                                    "--quality has no effect on WAV, 16-bit PCM output; it sets Ogg Vorbis, Opus and "
                                    "MP3 output"},
                  UnusedSettingCase{"quality of FLAC", "flac", {"--quality", "5"},
                                    "--quality has no effect on FLAC, 16-bit PCM output; it sets Ogg Vorbis, Opus and "
                                    "MP3 output"},
                  UnusedSettingCase{"compression of Ogg", "ogg", {"--compression", "3"},
                                    "--compression has no effect on Ogg, Vorbis output; it sets FLAC output"}),
  corvalstrip::test::WhatName{});

struct RefusedSettingCase
{
  const char* what;
  std::vector<std::string> option;
};

void PrintTo(const RefusedSettingCase& c, std::ostream* os)
{
  *os << c.what;
}

class RefusedEncoderSetting : public testing::TestWithParam<RefusedSettingCase>
{
};

TEST_P(RefusedEncoderSetting, IsAUsageErrorThatNamesTheOption)
{
  const RefusedSettingCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  WriteSound(in, kWav16, 1, 48000, apptest::TestSignal(1, 480, 48000));
  std::vector<std::string> args{"render", in, dir.Path("out.ogg")};
  args.insert(args.end(), c.option.begin(), c.option.end());
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(c.option[0]), std::string::npos) << r.err;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEncoderSetting,
                         testing::Values(RefusedSettingCase{"quality above 10", {"--quality", "10.5"}},
                                         RefusedSettingCase{"quality below 0", {"--quality", "-1"}},
                                         RefusedSettingCase{"compression above 8", {"--compression", "9"}},
                                         RefusedSettingCase{"compression not whole", {"--compression", "2.5"}}),
                         corvalstrip::test::WhatName{});

// A lossy file keeps samples beyond full scale; its decoders clip them.
class LossyOutput : public testing::TestWithParam<const char*>
{
};

TEST_P(LossyOutput, AboveFullScaleGetsAWarningWithTheCountAndThePeak)
{
  TempDir dir;
  const std::string in = dir.Path("in.wav");
  WriteSound(in, kWav16, 2, 48000, apptest::TestSignal(2, 48000, 48000));
  const std::string out = dir.Path(std::string("out.") + GetParam());
  const ProgramResult within = RunProgram({"render", in, out, "-q"});
  EXPECT_EQ(within.exitCode, 0);
  EXPECT_EQ(within.err, "") << "a peak of -6 dBFS stays below full scale";
  const ProgramResult r = RunProgram({"render", in, out, "--output-trim", "12", "-q"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.rfind("corvalstrip render: warning: " + in + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" samples above full scale in the "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" output (peak +6."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" dBFS), which its decoders will clip; lower the output trim by 6."), std::string::npos)
    << r.err;
  EXPECT_EQ(Lines(r.err), "1 line(s)");
}

INSTANTIATE_TEST_SUITE_P(Codecs, LossyOutput, testing::Values("ogg", "opus", "mp3"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// --- Damaged MP3: libmpg123's own notes never reach the user; the program says what matters ---

struct DamagedMp3Case
{
  const char* what;
  const char* damage;   // "cut", "junk" (noise in the middle), "noise" (a frame header, then noise)
  bool stream;          // through standard input
  int exitCode;
  const char* says;     // what the one line says after "IN: " (a warning where the exit is 0)
};

void PrintTo(const DamagedMp3Case& c, std::ostream* os)
{
  *os << c.what;
}

class DamagedMp3 : public testing::TestWithParam<DamagedMp3Case>
{
};

TEST_P(DamagedMp3, GetsOneLineInTheProgramsOwnWords)
{
  const DamagedMp3Case& c = GetParam();
  TempDir dir;
  WriteSound(dir.Path("whole.mp3"), kMp3, 2, 48000, apptest::BusySignal(2, 48000 * 4, 48000));
  std::string bytes = apptest::ReadBytes(dir.Path("whole.mp3"));
  std::string noise(3000, '\0');
  uint32_t x = 99;
  for (char& b : noise)
    b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  const std::string damage = c.damage;
  if (damage == "cut")
    bytes.resize(bytes.size() / 2);
  else if (damage == "junk")
    bytes.insert(bytes.size() / 2, noise);
  else
    bytes = std::string("\xff\xfb\x90\x64", 4) + noise;
  const std::string in = dir.Path("damaged.mp3");
  apptest::WriteBytes(in, bytes);

  const ProgramResult r = c.stream ? apptest::RunFed({"render", "-", dir.Path("out.wav"), "-q"}, bytes)
                                   : RunProgram({"render", in, dir.Path("out.wav"), "-q"});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  const std::string shown = c.stream ? "standard input" : in;
  const std::string prefix =
    "corvalstrip render: " + std::string(c.exitCode == 0 ? "warning: " : "") + shown + ": " + c.says;
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_EQ(Lines(r.err), "1 line(s)") << r.err;
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
  Damage, DamagedMp3,
  testing::Values(
    DamagedMp3Case{"cut in half", "cut", false, 0, "it is shorter than its header says: 192000 frames expected, "},
    DamagedMp3Case{"cut in half through a pipe", "cut", true, 0,
                   "it is shorter than its header says: 192000 frames expected, "},
    DamagedMp3Case{"a frame header and then noise", "noise", false, 1,
                   "it is not a sound file that libsndfile can read (it starts as MPEG audio does, but no MPEG frames "
                   "follow)"},
    DamagedMp3Case{"a frame header and then noise through a pipe", "noise", true, 1,
                   "it is not a sound file that libsndfile can read (it starts as MPEG audio does, but no MPEG frames "
                   "follow)"}),
  corvalstrip::test::WhatName{});

// Noise in the middle is skipped to the next frame, as players skip it, and the rest renders.
TEST(DamagedMp3, NoiseWithinIsSkippedAndTheRestRendersQuietly)
{
  TempDir dir;
  WriteSound(dir.Path("whole.mp3"), kMp3, 2, 48000, apptest::BusySignal(2, 48000 * 4, 48000));
  std::string bytes = apptest::ReadBytes(dir.Path("whole.mp3"));
  std::string noise(3000, '\0');
  uint32_t x = 5;
  for (char& b : noise)
    b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  bytes.insert(bytes.size() / 2, noise);
  apptest::WriteBytes(dir.Path("damaged.mp3"), bytes);
  const ProgramResult r = RunProgram({"render", dir.Path("damaged.mp3"), dir.Path("out.wav"), "-q"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "") << "libmpg123's notes on the resync stay unsaid";
  EXPECT_GT(ReadSound(dir.Path("out.wav")).info.frames, 48000 * 4 - 4 * 1152);
}

// --- Tags: every one the output's container holds, and one warning for the rest ---

// The tags the fixtures carry, beyond the ten libsndfile knows: a name twice, a composer, and
// ReplayGain as players store it.
const std::vector<std::string> kTags = {"TITLE=Song", "ARTIST=One", "ARTIST=Two", "COMPOSER=Bach",
                                        "REPLAYGAIN_TRACK_GAIN=-3.2 dB"};

// An input of the container, with the tags or without, made and tagged by the container's own
// tools (FLAC and Ogg Vorbis made by libsndfile, then tagged).
std::string Input(const TempDir& dir, const std::string& extension, bool tagged)
{
  const std::string wav = dir.Path("plain.wav");
  WriteSound(wav, kWav16, 2, 48000, apptest::BusySignal(2, 48000, 48000));
  const std::string in = dir.Path(std::string(tagged ? "tagged." : "untagged.") + extension);
  std::vector<std::string> tool;
  if (extension == "flac")
  {
    WriteSound(in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, apptest::BusySignal(2, 48000, 48000));
    tool = {"metaflac", "--remove-all-tags"};
    for (const std::string& tag : tagged ? kTags : std::vector<std::string>{})
      tool.push_back("--set-tag=" + tag);
  }
  else if (extension == "ogg")
  {
    WriteSound(in, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, apptest::BusySignal(2, 48000, 48000));
    tool = {"vorbiscomment", "-w"};
    for (const std::string& tag : tagged ? kTags : std::vector<std::string>{})
      tool.insert(tool.end(), {"-t", tag});
  }
  else if (extension == "opus")
  {
    tool = {"opusenc", "--quiet"};
    for (const std::string& tag : tagged ? kTags : std::vector<std::string>{})
      tool.insert(tool.end(), {"--comment", tag});
    tool.push_back(wav);
  }
  else if (extension == "mp3")
  {
    tool = {"lame", "--quiet"};
    if (tagged)
      tool.insert(tool.end(), {"--tt", "Song", "--ta", "One", "--tv", "TCOM=Bach", "--tv",
                               "TXXX=REPLAYGAIN_TRACK_GAIN=-3.2 dB"});
    tool.push_back(wav);
  }
  tool.push_back(in);
  const ProgramResult made = apptest::RunTool(tool);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return in;
}

// The Vorbis comments of a file as the container's own tools list them, and whether those
// tools find the file sound.
std::vector<std::string> CommentsOf(const std::string& path, const std::string& extension, bool& sound)
{
  ProgramResult listed;
  std::vector<std::string> lines;
  if (extension == "flac")
  {
    listed = apptest::RunTool({"metaflac", "--export-tags-to=-", path});
    sound = apptest::RunTool({"flac", "-t", "-s", path}).exitCode == 0;
  }
  else if (extension == "ogg")
  {
    listed = apptest::RunTool({"vorbiscomment", "-l", path});
    const ProgramResult checked = apptest::RunTool({"ogginfo", path});
    sound = checked.exitCode == 0 && checked.out.find("WARNING") == std::string::npos;
  }
  else
  {
    listed = apptest::RunTool({"opusinfo", path});
    sound = listed.exitCode == 0 && listed.out.find("WARNING") == std::string::npos;
  }
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);)
  {
    if (extension == "opus" && (line.empty() || line[0] != '\t' || line.find('=') == std::string::npos))
      continue;
    const size_t start = line.find_first_not_of('\t');
    if (start != std::string::npos && line.rfind("ENCODER=", start) != start)
      lines.push_back(line.substr(start));
  }
  return lines;
}

struct TagCase
{
  const char* what;
  const char* from; // extension of the input
  const char* to;   // extension of the output
  const char* warning; // after "...: warning: IN: ", or ""
};

void PrintTo(const TagCase& c, std::ostream* os)
{
  *os << c.what;
}

class TagCopy : public testing::TestWithParam<TagCase>
{
};

TEST_P(TagCopy, KeepsEveryTagTheContainerHoldsAndNamesTheRestOnce)
{
  const TagCase& c = GetParam();
  TempDir dir;
  const std::string in = Input(dir, c.from, true);
  const std::string out = dir.Path(std::string("out.") + c.to);
  const ProgramResult r = RunProgram({"render", in, out, "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, *c.warning ? "corvalstrip render: warning: " + in + ": " + c.warning + "\n" : std::string());

  const std::string to = c.to;
  const std::vector<std::string> expected =
    std::string(c.from) == "mp3" ? std::vector<std::string>{"TITLE=Song", "ARTIST=One", "COMPOSER=Bach",
                                                            "REPLAYGAIN_TRACK_GAIN=-3.2 dB"}
                                 : kTags;
  if (to == "flac" || to == "ogg" || to == "opus")
  {
    bool sound = false;
    EXPECT_EQ(CommentsOf(out, to, sound), expected);
    EXPECT_TRUE(sound) << "the container's own tools find the file sound";
  }
  else if (to == "wav" || to == "aiff")
  {
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(sf_get_string(f, SF_STR_TITLE), "Song");
    EXPECT_STREQ(sf_get_string(f, SF_STR_ARTIST), "One");
    sf_close(f);
  }
  // The audio is what the same input without its tags gives: the tags were written around it.
  const std::string plain = dir.Path(std::string("plain-out.") + c.to);
  ASSERT_EQ(RunProgram({"render", Input(dir, c.from, false), plain, "-q"}).exitCode, 0);
  EXPECT_EQ(ReadSound(out).samples, ReadSound(plain).samples);
}

INSTANTIATE_TEST_SUITE_P(
  Containers, TagCopy,
  testing::Values(
    TagCase{"FLAC to FLAC", "flac", "flac", ""}, TagCase{"FLAC to Ogg", "flac", "ogg", ""},
    TagCase{"FLAC to Opus", "flac", "opus", ""}, TagCase{"Ogg to FLAC", "ogg", "flac", ""},
    TagCase{"Ogg to Ogg", "ogg", "ogg", ""}, TagCase{"Opus to Opus", "opus", "opus", ""},
    TagCase{"Opus to FLAC", "opus", "flac", ""}, TagCase{"MP3 to FLAC", "mp3", "flac", ""},
    TagCase{"MP3 to Ogg", "mp3", "ogg", ""},
    TagCase{"FLAC to WAV", "flac", "wav",
            "its tags ARTIST=Two, COMPOSER and REPLAYGAIN_TRACK_GAIN were not copied: WAV, 16-bit PCM output cannot "
            "hold them"},
    TagCase{"Ogg to AIFF", "ogg", "aiff",
            "its tags ARTIST=Two, COMPOSER and REPLAYGAIN_TRACK_GAIN were not copied: AIFF, 32-bit float output "
            "cannot hold them"},
    TagCase{"MP3 to WAV", "mp3", "wav",
            "its tags COMPOSER and REPLAYGAIN_TRACK_GAIN were not copied: WAV, 32-bit float output cannot hold them"}),
  corvalstrip::test::WhatName{});

// A tag longer than an Ogg page holds: the headers take more pages than the encoder gave them,
// and the audio pages after them are numbered on.
TEST(TagCopy, ALongTagMovesTheAudioAndKeepsTheStreamSound)
{
  TempDir dir;
  const std::string in = Input(dir, "flac", true);
  const std::string lyrics = "LYRICS=" + std::string(100000, 'a');
  ASSERT_EQ(apptest::RunTool({"metaflac", "--set-tag=" + lyrics, in}).exitCode, 0);
  const std::string untagged = Input(dir, "flac", false);
  for (const std::string to : {"flac", "ogg", "opus"})
  {
    SCOPED_TRACE(to);
    const std::string out = dir.Path("long." + to), plain = dir.Path("plain." + to);
    const ProgramResult r = RunProgram({"render", in, out, "-q"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    bool sound = false;
    std::vector<std::string> expected = kTags;
    expected.push_back(lyrics);
    EXPECT_EQ(CommentsOf(out, to, sound), expected);
    EXPECT_TRUE(sound);
    ASSERT_EQ(RunProgram({"render", untagged, plain, "-q"}).exitCode, 0);
    EXPECT_EQ(ReadSound(out).samples, ReadSound(plain).samples);
  }
}

// An MP3's own tag holds them all too: an ID3v2 tag of text frames, TXXX for names of their own.
TEST(TagCopy, AnMp3GetsAnId3v2TagOfEveryTag)
{
  TempDir dir;
  const std::string in = Input(dir, "flac", true);
  const std::string out = dir.Path("out.mp3");
  const ProgramResult r = RunProgram({"render", in, out, "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The tag read by libmpg123 itself, frame by frame.
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  ASSERT_NE(mh, nullptr);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  ASSERT_EQ(mpg123_open(mh, out.c_str()), MPG123_OK);
  mpg123_scan(mh);
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  ASSERT_EQ(mpg123_id3(mh, &v1, &v2), MPG123_OK);
  ASSERT_NE(v2, nullptr);
  std::vector<std::string> frames;
  auto text = [](const mpg123_string& s) {
    std::string t(s.p ? s.p : "", s.p ? s.fill : 0);
    while (!t.empty() && t.back() == '\0')
      t.pop_back();
    for (char& ch : t)
      if (ch == '\0')
        ch = '|';
    return t;
  };
  for (size_t i = 0; i < v2->texts; ++i)
    frames.push_back(std::string(v2->text[i].id, 4) + "=" + text(v2->text[i].text));
  for (size_t i = 0; i < v2->extras; ++i)
    frames.push_back(std::string(v2->extra[i].id, 4) + ":" + text(v2->extra[i].description) + "=" +
                     text(v2->extra[i].text));
  mpg123_close(mh);
  mpg123_delete(mh);
  EXPECT_EQ(frames, (std::vector<std::string>{"TIT2=Song", "TPE1=One|Two", "TCOM=Bach",
                                              "TXXX:REPLAYGAIN_TRACK_GAIN=-3.2 dB"}));
  EXPECT_EQ(ReadSound(out).info.frames, 48000);
}

} // namespace
