// The progress line of a render on a terminal.

#include "ProgressBar.h"

#include "AppTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <thread>
#include <unistd.h>

using corvalstrip::app::ProgressLine;
using corvalstrip::app::ProgressView;

namespace {

// The wording of the progress line is checked on made-up states first, then the real program is
// run with its standard error on a pseudo-terminal. The small builders fill a ProgressView for the
// three kinds of line: a known length, an input still being kept, and a sound of unknown length.
// In the terminal tests a second thread gathers what is drawn while the program runs. Its text may
// be looked at only after the terminal is closed and the thread joined.
struct LineCase
{
  const char* what;
  ProgressView view;
  int width;
  // Each part is searched for on its own, so a row does not check their order.
  std::vector<std::string> shows;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
  *os << c.what;
}

class ProgressLineShows : public testing::TestWithParam<LineCase>
{
};

TEST_P(ProgressLineShows, TheFileTheTimesAndTheSpeedWithinTheWidth)
{
  const LineCase& c = GetParam();
  const std::string line = ProgressLine(c.view, c.width);
  // The comparison is strict, which keeps the last column free; a full row could make the terminal
  // wrap.
  EXPECT_LT(static_cast<int>(line.size()), c.width) << "the line never wraps: " << line;
  for (const std::string& part : c.shows)
    EXPECT_NE(line.find(part), std::string::npos) << part << " in \"" << line << "\"";
  // Where there is a bar, it is as full as the share done.
  const size_t open = line.rfind(" [");
  // The search for the opening bracket runs from the end, so in "[2/5] b.wav [" it finds the bar's
  // bracket and not the file counter's.
  const size_t close = line.find(']', open);
  // A line with no '#' before the closing bracket is passed over, so a bar with nothing filled is
  // not measured.
  if (open != std::string::npos && close != std::string::npos && line.find('#', open) < close + 1)
  {
    // The 2 skips the space and the bracket, leaving just the cells.
    const std::string bar = line.substr(open + 2, close - open - 2);
    const auto filled = static_cast<size_t>(std::count(bar.begin(), bar.end(), '#'));
    // The share is rounded down: 0.42 of a bar of 30 cells is 12.6, so 12 are filled.
    EXPECT_EQ(filled, static_cast<size_t>(c.view.fraction * static_cast<double>(bar.size()))) << line;
    // Filled and empty cells together must make up the whole bar, so no other character can stand
    // in it.
    EXPECT_EQ(filled + static_cast<size_t>(std::count(bar.begin(), bar.end(), '-')), bar.size()) << line;
  }
}

ProgressView View(const char* name, double fraction, double elapsed, double audio, size_t files = 1,
                  size_t finished = 0)
{
  ProgressView v;
  v.name = name;
  v.fraction = fraction;
  v.elapsed = elapsed;
  v.audioSeconds = audio;
  v.files = files;
  v.finished = finished;
  return v;
}

// Share and sound stay at zero, since only bytes and time are known while the input is being kept.
ProgressView Keeping(const char* name, int64_t bytes, double elapsed)
{
  ProgressView v = View(name, 0.0, elapsed, 0.0);
  v.keeping = true;
  v.bytesKept = bytes;
  return v;
}

// The sound so far is known but the whole is not, so the share stays zero and the flag tells the
// line to leave it out.
ProgressView Unknown(const char* name, double elapsed, double audio)
{
  ProgressView v = View(name, 0.0, elapsed, audio);
  v.lengthUnknown = true;
  return v;
}

// The figures follow from each view. 3725 s is 1:02:05, and at half done as much again is left. 50
// s of sound in 5 s gives 10.0x, and 84 s in 3 s gives 1:24 and 28.0x. Megabytes are decimal, so
// 12345678 bytes show as 12.3 MB. The counter shows files finished, so 2 of 5 is "[2/5]".
INSTANTIATE_TEST_SUITE_P(
  Cases, ProgressLineShows,
  testing::Values(
    // 3 s for 42%: 4.1 s more; 126 s of sound in 3 s is 42 times real time.
    LineCase{"under way", View("vocal.wav", 0.42, 3.0, 126.0), 80,
             {"vocal.wav [", "]  42%", "0:03 elapsed", "0:04 left", "42.0x"}},
    LineCase{"half done", View("a.wav", 0.5, 2.0, 10.0), 80, {"[#", "#-", "-]  50%", "0:02 left"}},
    LineCase{"no pace yet", View("a.wav", 0.0, 0.2, 0.0), 80, {"0:00 elapsed", "-:-- left"}},
    LineCase{"nothing timed yet", View("a.wav", 0.0, 0.0, 0.0), 80, {"-.-x"}},
    LineCase{"an hour and more", View("long.flac", 0.5, 3725.0, 90000.0), 80, {"1:02:05 elapsed", "1:02:05 left"}},
    LineCase{"several files", View("b.wav", 0.3, 5.0, 50.0, 5, 2), 80, {"[2/5] b.wav [", "10.0x"}},
    LineCase{"a long name is shortened from its start",
             View("a-very-long-folder-name/and-a-longer-file-name-for-the-take-of-the-day.wav", 0.1, 1.0, 5.0), 80,
             {"...", "take-of-the-day.wav [", "5.0x"}},
    LineCase{"a narrow terminal drops the bar", View("vocal.wav", 0.42, 3.0, 126.0), 44, {" 42%", "42.0x"}},
    LineCase{"a stream kept whole first", Keeping("standard input", 12345678, 3.0), 80,
             {"standard input: reading the input, 12.3 MB  0:03 elapsed"}},
    LineCase{"a stream of unknown length", Unknown("standard input", 3.0, 84.0), 80,
             {"standard input: 1:24 of sound  0:03 elapsed  28.0x"}}),
  corvalstrip::test::WhatName{});

// The program itself, with its standard error on a terminal.
TEST(ProgressBarOnATerminal, IsDrawnAndClearedWhileAFileRenders)
{
  apptest::Terminal terminal;
  ASSERT_TRUE(terminal.Ok());
  std::string drawn;
  // Reading has to go on beside the program, since a terminal's buffer is small and a full one
  // would block the writer.
  std::thread reader([&] { drawn = apptest::ReadAll(terminal.Master(), std::chrono::seconds(60)); });

  apptest::TempDir dir;
  // Long enough, with oversampling, to be drawn at least once (ten times a second).
  apptest::WriteSound(dir.Path("take.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                      apptest::TestSignal(2, 48000 * 30, 48000));
  apptest::RunOptions options;
  options.stderrFd = terminal.Fd();
  const apptest::Started child = apptest::StartProgram(
    {"render", dir.Path("take.wav"), dir.Path("out.wav"), "--oversampling", "1"}, dir.Path("o"), dir.Path("e"),
    options);
  const apptest::ProgramResult r = apptest::WaitProgram(child, std::chrono::seconds(60));
  // The test's own end must be closed before the join, as the reader sees no end while a
  // descriptor for it stays open.
  terminal.CloseTerminal();
  reader.join();
  ASSERT_EQ(r.exitCode, 0) << drawn;
  EXPECT_NE(drawn.find("\rtake.wav ["), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(" elapsed  "), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(" left  "), std::string::npos) << drawn;
  // The escape sequence erases to the end of the row, so a shorter line leaves nothing of a longer
  // one before it.
  EXPECT_NE(drawn.find("x\033[K"), std::string::npos) << "the speed ends the line: " << drawn;
  // Carriage return, escape, '[' and 'K' are the four bytes compared.
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << "the line is cleared at the end";
  EXPECT_NE(r.out.find("take.wav -> "), std::string::npos) << "the closing line goes to standard output";
}

// A stream that must be kept whole before it is read (CAF is read by seeking) says so while it
// comes, rather than showing a share done of nothing.
TEST(ProgressBarOnATerminal, SaysTheInputIsBeingReadWhileAStreamIsKept)
{
  apptest::Terminal terminal;
  ASSERT_TRUE(terminal.Ok());
  std::string drawn;
  std::thread reader([&] { drawn = apptest::ReadAll(terminal.Master(), std::chrono::seconds(60)); });

  apptest::TempDir dir;
  // 48000 stereo frames of 16 bits are 192000 bytes and a header, so the first half is about 0.1
  // MB, the figure looked for below.
  apptest::WriteSound(dir.Path("take.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000,
                      apptest::TestSignal(2, 48000, 48000));
  const std::string bytes = apptest::ReadBytes(dir.Path("take.caf"));
  int feed[2];
  ASSERT_EQ(pipe(feed), 0);
  apptest::RunOptions options;
  options.stderrFd = terminal.Fd();
  options.stdinFd = feed[0];
  const apptest::Started child =
    apptest::StartProgram({"render", "-", dir.Path("out.wav")}, dir.Path("o"), dir.Path("e"), options);
  // The program has its own copy of the read end. With this one closed, a write fails if the
  // program has ended, instead of waiting on a pipe nobody reads.
  close(feed[0]);
  // Half of it, a pause of several ticks of the line, then the rest.
  ASSERT_EQ(write(feed[1], bytes.data(), bytes.size() / 2), static_cast<ssize_t>(bytes.size() / 2));
  // At ten draws a second, 600 ms leaves room for several lines with only half the input there.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  // Subtracting, rather than halving again, keeps the last byte when the size is odd.
  const size_t rest = bytes.size() - bytes.size() / 2;
  ASSERT_EQ(write(feed[1], bytes.data() + bytes.size() / 2, rest), static_cast<ssize_t>(rest));
  // Closing the write end is what tells the program that the input is complete; it must come
  // before the wait.
  close(feed[1]);
  const apptest::ProgramResult r = apptest::WaitProgram(child, std::chrono::seconds(60));
  terminal.CloseTerminal();
  reader.join();
  ASSERT_EQ(r.exitCode, 0) << drawn;
  const size_t first = drawn.find("\rstandard input: reading the input, ");
  const size_t last = drawn.rfind("\rstandard input: reading the input, 0.1 MB  0:0");
  ASSERT_NE(first, std::string::npos) << drawn;
  ASSERT_NE(last, std::string::npos) << drawn;
  // Only the stretch between the first and last reading lines is searched, because the render that
  // follows may well show a time left.
  EXPECT_EQ(drawn.substr(first, last - first).find(" left "), std::string::npos)
    << "no share done or time left while the input is being read: " << drawn;
  // The frame count equals the input's, so both halves of the stream reached the render.
  EXPECT_EQ(apptest::ReadSound(dir.Path("out.wav")).info.frames, 48000);
}

} // namespace
