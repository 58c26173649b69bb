// Conversions as a user of sound tools makes them, the program run as a user runs it: every
// container it writes from the files libsndfile reads, what it says when an encoder fails, and
// what it keeps of a damaged or cut input.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sys/stat.h>
#include <string>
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
                  EncoderCase{"WAV", "wav", false}, EncoderCase{"AIFF", "aiff", false}, EncoderCase{"CAF", "caf", false},
                  EncoderCase{"W64", "w64", false}, EncoderCase{"RF64", "rf64", false}, EncoderCase{"AU", "au", false}),
  apptest::NameFromWhat{});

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
  apptest::NameFromWhat{});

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
                                    "--quality has no effect on WAV, 16-bit PCM output; it sets Ogg Vorbis, Opus and MP3 "
                                    "output"},
                  UnusedSettingCase{"quality of FLAC", "flac", {"--quality", "5"},
                                    "--quality has no effect on FLAC, 16-bit PCM output; it sets Ogg Vorbis, Opus and "
                                    "MP3 output"},
                  UnusedSettingCase{"compression of Ogg", "ogg", {"--compression", "3"},
                                    "--compression has no effect on Ogg, Vorbis output; it sets FLAC output"}),
  apptest::NameFromWhat{});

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
                         apptest::NameFromWhat{});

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
  EXPECT_NE(r.err.find(" dBFS), which its decoders will clip; lower the output trim by 6."), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err), "1 line(s)");
}

INSTANTIATE_TEST_SUITE_P(Codecs, LossyOutput, testing::Values("ogg", "opus", "mp3"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
