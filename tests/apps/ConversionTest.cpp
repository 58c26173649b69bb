// Conversions as a user of sound tools makes them, the program run as a user runs it: every
// container it writes from the files libsndfile reads, what it says when an encoder fails, and
// what it keeps of a damaged or cut input.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
