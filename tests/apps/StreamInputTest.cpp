// Sound that arrives as a stream (standard input, a pipe, a device), the program run as a user
// runs it: recognised from its first bytes, refused at once when it is not sound, read as it
// comes where the format allows, and kept whole first only where the format is read by seeking.

#include "AppTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using apptest::ProgramResult;
using apptest::ReadSound;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteSound;

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// --- What is not sound is refused before any of it is kept ---

struct NotSoundCase
{
  const char* what;
  const char* in;       // a device, or "-" for an endless pipe of the bytes below
  const char* endless;  // the bytes the pipe repeats
};

void PrintTo(const NotSoundCase& c, std::ostream* os)
{
  *os << c.what;
}

class NotSound : public testing::TestWithParam<NotSoundCase>
{
};

TEST_P(NotSound, IsRefusedAtOnceWithNothingKept)
{
  const NotSoundCase& c = GetParam();
  TempDir dir;
  TempDir temporary;
  apptest::RunOptions options;
  options.environment = {"TMPDIR=" + temporary.Path()};
  // Were it kept, the copy would stop at this size rather than fill the disk.
  options.fileSizeLimit = 16 << 20;
  int feed[2] = {-1, -1};
  std::thread writer;
  if (std::string(c.in) == "-")
  {
    ASSERT_EQ(pipe(feed), 0);
    options.stdinFd = feed[0];
    writer = std::thread([&] {
      // Once the program has gone, the write fails rather than end the test.
      apptest::BlockPipeSignal();
      const std::string bytes = std::string(c.endless) + std::string(65536, '\0');
      while (write(feed[1], bytes.data(), bytes.size()) > 0)
      {
      }
    });
  }
  const auto started = std::chrono::steady_clock::now();
  const apptest::Started child =
    apptest::StartProgram({"render", c.in, dir.Path("out.wav")}, dir.Path("o"), dir.Path("e"), options);
  if (feed[0] >= 0)
    close(feed[0]);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  const auto took = std::chrono::steady_clock::now() - started;
  if (feed[1] >= 0)
  {
    writer.join();
    close(feed[1]);
  }
  const std::string shown = std::string(c.in) == "-" ? "standard input" : c.in;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: " + shown +
                     ": it is not a sound file that libsndfile can read (Format not recognised.)\n");
  EXPECT_LT(took, std::chrono::seconds(10)) << "refused from its first bytes";
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"e", "o"}));
  EXPECT_EQ(temporary.List(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, NotSound,
                         testing::Values(NotSoundCase{"dev zero", "/dev/zero", ""},
                                         NotSoundCase{"dev urandom", "/dev/urandom", ""},
                                         NotSoundCase{"an endless pipe of zeros", "-", ""},
                                         NotSoundCase{"an endless pipe of text", "-", "not a sound file at all\n"}),
                         corvalstrip::test::WhatName{});

// --- Sound read as it comes, or kept whole where its format is read by seeking ---

// Whether the process has an unnamed file of the program's own open in folder (one made with
// O_TMPFILE shows as "#inode", one made and removed as "corvalstrip-..."), among whatever else
// its runtime may keep there (a sanitizer's own files).
bool KeepsACopyIn(pid_t pid, const std::string& folder)
{
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
  {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (target.rfind(folder + "/", 0) != 0)
      continue;
    const std::string name = target.substr(folder.size() + 1);
    if (name.rfind("#", 0) == 0 || name.rfind("corvalstrip-", 0) == 0)
      return true;
  }
  return false;
}

struct StreamCase
{
  const char* what;
  int format;
  int channels;
  bool kept;      // kept whole in the temporary folder before it is read
  bool noLength;  // FLAC whose header gives no length, as writers into a pipe leave it
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
  *os << c.what;
}

class StreamInput : public testing::TestWithParam<StreamCase>
{
};

// Half of the stream, a pause in which the program is looked at, then the rest: the program
// reads what has come without a copy of it in the temporary folder, or keeps one only where the
// format needs it, and renders the same sound as from the file.
TEST_P(StreamInput, IsReadAsItComesOrKeptOnlyWhereTheFormatNeedsIt)
{
  const StreamCase& c = GetParam();
  TempDir dir;
  TempDir temporary;
  const std::string file = dir.Path("in");
  WriteSound(file, c.format, c.channels, 48000, apptest::TestSignal(c.channels, 48000 * 4, 48000));
  std::string bytes = apptest::ReadBytes(file);
  if (c.noLength)
  {
    // STREAMINFO's 36-bit count of samples, after "fLaC", the block header and 13 bytes.
    bytes[8 + 13] = static_cast<char>(bytes[8 + 13] & 0xf0);
    bytes.replace(8 + 14, 4, std::string(4, '\0'));
    apptest::WriteBytes(file, bytes);
  }
  const ProgramResult fromFile = RunProgram({"render", file, dir.Path("file.wav"), "-q"});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;

  int feed[2];
  ASSERT_EQ(pipe(feed), 0);
  apptest::RunOptions options;
  options.stdinFd = feed[0];
  options.environment = {"TMPDIR=" + temporary.Path()};
  const apptest::Started child =
    apptest::StartProgram({"render", "-", dir.Path("stream.wav"), "-q"}, dir.Path("o"), dir.Path("e"), options);
  close(feed[0]);
  const size_t half = bytes.size() / 2;
  ASSERT_EQ(write(feed[1], bytes.data(), half), static_cast<ssize_t>(half));
  bool kept = false;
  for (int i = 0; i < 30 && !kept; ++i)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kept = KeepsACopyIn(child.pid, temporary.Path());
  }
  EXPECT_EQ(kept, c.kept) << (c.kept ? "the stream is kept whole first" : "the stream is read as it comes");
  ASSERT_EQ(write(feed[1], bytes.data() + half, bytes.size() - half), static_cast<ssize_t>(bytes.size() - half));
  close(feed[1]);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const apptest::Sound a = ReadSound(dir.Path("file.wav")), b = ReadSound(dir.Path("stream.wav"));
  EXPECT_EQ(b.info.frames, a.info.frames);
  EXPECT_EQ(b.info.format, a.info.format);
  EXPECT_EQ(b.samples, a.samples);
  EXPECT_EQ(temporary.List(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
  Formats, StreamInput,
  testing::Values(StreamCase{"WAV 16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, false, false},
                  StreamCase{"WAV float mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, false},
                  StreamCase{"WAVEX 24-bit stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, false, false},
                  StreamCase{"AIFF 16-bit stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, false, false},
                  StreamCase{"AU 24-bit mono", SF_FORMAT_AU | SF_FORMAT_PCM_24, 1, false, false},
                  StreamCase{"W64 float stereo", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2, false, false},
                  StreamCase{"Ogg Vorbis stereo", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, false, false},
                  StreamCase{"Opus mono", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, false, false},
                  StreamCase{"MP3 stereo", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, false, false},
                  StreamCase{"FLAC 16-bit stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, false, false},
                  StreamCase{"FLAC 24-bit mono", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, false, false},
                  StreamCase{"FLAC without its length", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, false, true},
                  StreamCase{"CAF 16-bit stereo", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, true, false},
                  StreamCase{"RF64 24-bit stereo", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, true, false},
                  StreamCase{"WAV IMA ADPCM stereo", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, true, false}),
  corvalstrip::test::WhatName{});

// --- A stream cut short ---

struct CutStreamCase
{
  const char* what;
  int format;
  const char* warning; // after "corvalstrip render: warning: standard input: "
};

void PrintTo(const CutStreamCase& c, std::ostream* os)
{
  *os << c.what;
}

class CutStream : public testing::TestWithParam<CutStreamCase>
{
};

TEST_P(CutStream, IsRenderedAsFarAsItGoesWithTheWarningAFileGets)
{
  const CutStreamCase& c = GetParam();
  TempDir dir;
  WriteSound(dir.Path("whole"), c.format, 2, 48000, apptest::BusySignal(2, 48000 * 2, 48000));
  const std::string bytes = apptest::ReadBytes(dir.Path("whole"));
  const ProgramResult r =
    apptest::RunFed({"render", "-", dir.Path("out.wav"), "-q"}, bytes.substr(0, bytes.size() / 2));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const int64_t frames = ReadSound(dir.Path("out.wav")).info.frames;
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 48000 * 2);
  EXPECT_EQ(r.err.rfind(std::string("corvalstrip render: warning: standard input: ") + c.warning, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" " + std::to_string(frames) + " "), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
  Formats, CutStream,
  testing::Values(CutStreamCase{"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "it is shorter than its header says: 96000"},
                  CutStreamCase{"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "it is shorter than its header says: 96000"},
                  CutStreamCase{"W64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "it is shorter than its header says: 96000"},
                  CutStreamCase{"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "it is shorter than its header says: 96000"},
                  CutStreamCase{"CAF", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "it is shorter than its header says: 96000"},
                  CutStreamCase{"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                                "its stream ends without its closing mark"}),
  corvalstrip::test::WhatName{});

} // namespace
