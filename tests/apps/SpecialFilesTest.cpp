// The program with the files a shell user hands it besides plain ones: "-" for the standard
// streams, names of descriptors, FIFOs and devices, outputs of other users, and the signals that
// end it while it waits for one of them.

#include "AppTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using apptest::ProgramResult;
using apptest::kFloatWav;
using apptest::ReadSound;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteSound;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

std::string Input(const TempDir& dir, const std::string& name = "in.wav", int frames = 3000)
{
  WriteSound(dir.Path(name), kFloatWav, 2, 48000, apptest::TestSignal(2, frames, 48000));
  return dir.Path(name);
}

// The samples of a sound file held in memory.
std::vector<float> SamplesOf(const std::string& bytes)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("got.wav"), bytes);
  return ReadSound(dir.Path("got.wav")).samples;
}

// What the program writes for in as a plain file: what every other kind of output must hold.
std::vector<float> RenderedAsAFile(const std::string& in)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadSound(dir.Path("out.wav")).samples;
}

mode_t TypeOf(const std::string& path)
{
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

struct Pipe
{
  int read = -1;
  int write = -1;
  Pipe()
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0)
    {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe()
  {
    CloseRead();
    CloseWrite();
  }
  void CloseRead()
  {
    if (read >= 0)
      close(read);
    read = -1;
  }
  void CloseWrite()
  {
    if (write >= 0)
      close(write);
    write = -1;
  }
};

// Runs the program with a pipe as standard input (fed with in) and one as standard output;
// returns what came out of it.
ProgramResult RunPiped(const std::vector<std::string>& args, const std::string& in, std::string& out)
{
  TempDir io;
  Pipe input, output;
  apptest::RunOptions options;
  options.stdinFd = input.read;
  options.stdoutFd = output.write;
  const apptest::Started child = apptest::StartProgram(args, io.Path("out"), io.Path("err"), options);
  input.CloseRead();
  output.CloseWrite();
  std::thread feeder([&] {
    // A program that does not read its standard input may be gone before the feeder writes:
    // the write then fails rather than end the test.
    apptest::BlockPipeSignal();
    apptest::WriteAll(input.write, in);
    input.CloseWrite();
  });
  out = apptest::ReadAll(output.read, kLimit);
  feeder.join();
  return apptest::WaitProgram(child, kLimit);
}

// --- Standard streams and the names of descriptors ---

TEST(Streams, DashReadsStandardInputAndWritesStandardOutputThroughPipes)
{
  TempDir dir;
  const std::string in = Input(dir);
  std::string out;
  const ProgramResult r = RunPiped({"render", "-", "-"}, apptest::ReadBytes(in), out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SamplesOf(out), RenderedAsAFile(in));
  // The closing line cannot share standard output with the sound.
  EXPECT_NE(r.err.find("- -> -: 3000 frames at 48000 Hz"), std::string::npos) << r.err;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

struct DescriptorCase
{
  const char* what;
  const char* in;  // "" for the file
  const char* out; // "" for a file of the test's own
};

void PrintTo(const DescriptorCase& c, std::ostream* os)
{
  *os << c.what;
}

class DescriptorNames : public testing::TestWithParam<DescriptorCase>
{
};

TEST_P(DescriptorNames, AreTheProgramsOwnDescriptorsNeverFilesToReplace)
{
  const DescriptorCase& c = GetParam();
  TempDir dir;
  const std::string in = Input(dir);
  const std::string out = *c.out ? c.out : dir.Path("out.wav");
  std::string piped;
  const ProgramResult r = RunPiped({"render", *c.in ? c.in : in, out, "-q"}, apptest::ReadBytes(in), piped);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SamplesOf(*c.out ? piped : apptest::ReadBytes(out)), RenderedAsAFile(in));
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptorNames,
                         testing::Values(DescriptorCase{"/dev/fd/1 as the output", "", "/dev/fd/1"},
                                         DescriptorCase{"/proc/self/fd/1 as the output", "", "/proc/self/fd/1"},
                                         DescriptorCase{"/dev/stdin as the input", "/dev/stdin", ""},
                                         DescriptorCase{"/dev/fd/0 to /dev/fd/1", "/dev/fd/0", "/dev/fd/1"}), corvalstrip::test::PrintedName{});

// The name users reach for first: as root, a rename over /dev/stdout would replace the
// system's link with a regular file. The program gets a /dev of its own, so that even a fault
// cannot reach the real one.
TEST(Streams, DevStdoutIsStandardOutput)
{
  std::string why;
  if (!apptest::CanGiveOwnDev(why))
    GTEST_SKIP() << why;
  TempDir dir;
  TempDir io;
  const std::string in = Input(dir);
  Pipe output;
  apptest::RunOptions options;
  options.stdoutFd = output.write;
  options.ownDev = true;
  const apptest::Started child =
    apptest::StartProgram({"render", in, "/dev/stdout", "-q"}, io.Path("out"), io.Path("err"), options);
  output.CloseWrite();
  const std::string got = apptest::ReadAll(output.read, kLimit);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SamplesOf(got), RenderedAsAFile(in));
}

// Standard output redirected to a file: that file (the shell's, opened before the program ran)
// receives the sound; it is not swapped for a new one that the shell no longer writes to.
TEST(Streams, StandardOutputRedirectedToAFileFillsThatFile)
{
  TempDir dir;
  const std::string in = Input(dir);
  const int file = open(dir.Path("redirected.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  struct stat before{};
  ASSERT_EQ(fstat(file, &before), 0);
  apptest::RunOptions options;
  options.stdoutFd = file;
  TempDir io;
  const apptest::Started child =
    apptest::StartProgram({"render", in, "/dev/fd/1", "-q"}, io.Path("out"), io.Path("err"), options);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  close(file);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat after{};
  ASSERT_EQ(stat(dir.Path("redirected.wav").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadSound(dir.Path("redirected.wav")).samples, RenderedAsAFile(in));
}

TEST(Streams, TheSavedStateCanGoToStandardOutputButNotWithTheSound)
{
  TempDir dir;
  const std::string in = Input(dir);
  std::string out;
  ProgramResult r = RunPiped({"render", in, dir.Path("out.wav"), "--save-state", "-", "--preamp-gain", "3"}, "", out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(out.size(), 100u) << "the state, and nothing else";
  EXPECT_NE(r.err.find(" -> " + dir.Path("out.wav") + ": "), std::string::npos) << "the closing line: " << r.err;

  r = RunPiped({"render", in, "-", "--save-state", "/dev/stdout"}, "", out);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: --save-state /dev/stdout would mix the state into the sound on standard "
                   "output\n");
  EXPECT_EQ(out, "");
}

// A terminal as the sound's way in or out is a slip of the user, under whatever name it is
// reached; it gets a usage error, and the terminal gets nothing.
struct TerminalCase
{
  const char* what;
  std::vector<std::string> args; // after "render"; IN, OUT and DIR are files of the test's, TTY the terminal
  bool standardInput;            // the terminal is the program's standard input
  bool standardOutput;           // ... its standard output
  bool controlling;              // ... its controlling terminal, which /dev/tty names
  std::string message;           // after "corvalstrip render: "; TTY as above
};

void PrintTo(const TerminalCase& c, std::ostream* os)
{
  *os << c.what;
}

class TerminalName : public testing::TestWithParam<TerminalCase>
{
};

std::string Replaced(std::string text, const std::string& word, const std::string& by)
{
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
    text.replace(at, word.size(), by);
  return text;
}

TEST_P(TerminalName, IsNeitherReadNorWrittenForSound)
{
  const TerminalCase& c = GetParam();
  apptest::Terminal terminal;
  ASSERT_TRUE(terminal.Ok());
  TempDir dir;
  TempDir io;
  const std::string in = Input(dir);
  std::vector<std::string> args{"render"};
  for (const std::string& a : c.args)
    args.push_back(a == "IN" ? in : a == "OUT" ? dir.Path("out.wav") : a == "NEW" ? dir.Path("new") : a == "TTY" ? terminal.Name() : a);
  apptest::RunOptions options;
  options.stdinFd = c.standardInput ? terminal.Fd() : -1;
  options.stdoutFd = c.standardOutput ? terminal.Fd() : -1;
  options.controllingTerminal = c.controlling ? terminal.Fd() : -1;
  const ProgramResult r =
    apptest::WaitProgram(apptest::StartProgram(args, io.Path("out"), io.Path("err"), options), kLimit);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: " + Replaced(c.message, "TTY", terminal.Name()) + "\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
  terminal.CloseTerminal();
  fcntl(terminal.Master(), F_SETFL, O_NONBLOCK);
  char byte = 0;
  EXPECT_LE(read(terminal.Master(), &byte, 1), 0) << "the terminal got something";
}

constexpr const char* kNotFromATerminal =
  " is a terminal, not a sound file; sound is not read from a terminal, so name a file or pipe one in";
constexpr const char* kNotToATerminal = " is a terminal; sound is not written to a terminal, so name a file or redirect it";

INSTANTIATE_TEST_SUITE_P(
  Cases, TerminalName,
  testing::Values(
    TerminalCase{"a dash as the input on a terminal", {"-", "OUT"}, true, false, false,
                 "standard input is a terminal, not a sound file; pipe one into it, or name the input file"},
    TerminalCase{"/dev/stdin on a terminal", {"/dev/stdin", "OUT"}, true, false, false,
                 (std::string("the input /dev/stdin") + kNotFromATerminal)},
    TerminalCase{"/dev/fd/0 on a terminal", {"/dev/fd/0", "OUT"}, true, false, false,
                 (std::string("the input /dev/fd/0") + kNotFromATerminal)},
    TerminalCase{"the terminal's device as the input", {"TTY", "OUT"}, false, false, false,
                 (std::string("the input TTY") + kNotFromATerminal)},
    TerminalCase{"/dev/tty as the input", {"/dev/tty", "OUT"}, false, false, true,
                 (std::string("the input /dev/tty") + kNotFromATerminal)},
    TerminalCase{"a terminal among the inputs of a batch", {"IN", "TTY", "-o", "NEW"}, false, false, false,
                 (std::string("the input TTY") + kNotFromATerminal)},
    TerminalCase{"a dash as the output on a terminal", {"IN", "-"}, false, true, false,
                 "standard output is a terminal; redirect it into a file or a pipe, or name the output file"},
    TerminalCase{"/dev/stdout on a terminal", {"IN", "/dev/stdout"}, false, true, false,
                 (std::string("the output /dev/stdout") + kNotToATerminal)},
    TerminalCase{"/dev/fd/1 on a terminal", {"IN", "/dev/fd/1"}, false, true, false,
                 (std::string("the output /dev/fd/1") + kNotToATerminal)},
    TerminalCase{"the terminal's device as the output", {"IN", "TTY"}, false, false, false,
                 (std::string("the output TTY") + kNotToATerminal)},
    TerminalCase{"/dev/tty as the output", {"IN", "/dev/tty"}, false, false, true,
                 (std::string("the output /dev/tty") + kNotToATerminal)},
    TerminalCase{"the saved state to the terminal", {"IN", "OUT", "--save-state", "TTY"}, false, false, false,
                 "--save-state TTY: it is a terminal; the state is 100 bytes of binary, so name a file or redirect it"},
    TerminalCase{"the saved state to standard output on a terminal", {"IN", "OUT", "--save-state", "-"}, false, true,
                 false,
                 "--save-state -: standard output is a terminal; the state is 100 bytes of binary, so name a file or "
                 "redirect it"}),
  [](const testing::TestParamInfo<TerminalCase>& info) { return apptest::CaseName(info.param.what); });

// The binary state is refused for a terminal as sound is; a preset file, which is text, is not.
TEST(Streams, StateSaveWritesTextButNoBinaryStateToATerminal)
{
  apptest::Terminal terminal;
  ASSERT_TRUE(terminal.Ok());
  TempDir io;
  apptest::RunOptions options;
  options.stdoutFd = terminal.Fd();
  ProgramResult r = apptest::WaitProgram(
    apptest::StartProgram({"state", "save", "--binary", "-"}, io.Path("out"), io.Path("err"), options), kLimit);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip state: -: standard output is a terminal; the state is 100 bytes of binary, so name a "
                   "file or redirect it\n");
  r = apptest::WaitProgram(
    apptest::StartProgram({"state", "save", "--binary", terminal.Name()}, io.Path("out"), io.Path("err")), kLimit);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(terminal.Name() + ": it is a terminal"), std::string::npos) << r.err;
  r = apptest::WaitProgram(apptest::StartProgram({"state", "save", "-"}, io.Path("out"), io.Path("err"), options),
                           kLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  terminal.CloseTerminal();
  EXPECT_NE(apptest::ReadAll(terminal.Master(), std::chrono::seconds(2)).find("Preamp Gain"), std::string::npos);
}

// A standard stream that the shell closed (<&-, >&-) is said to be closed; no file the program
// opens takes its place.
struct ClosedCase
{
  const char* what;
  std::vector<std::string> args; // after "render"; IN and OUT are files of the test's
  int stream;
  const char* message; // after "corvalstrip render: "
};

void PrintTo(const ClosedCase& c, std::ostream* os)
{
  *os << c.what;
}

class ClosedStream : public testing::TestWithParam<ClosedCase>
{
};

TEST_P(ClosedStream, IsSaidToBeClosed)
{
  const ClosedCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args{"render"};
  for (const std::string& a : c.args)
    args.push_back(a == "IN" ? Input(dir) : a == "OUT" ? dir.Path("out.wav") : a);
  apptest::RunOptions options;
  options.closedStreams = {c.stream};
  const ProgramResult r = RunProgram(args, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("corvalstrip render: ") + c.message + "\n");
  EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(
  Cases, ClosedStream,
  testing::Values(
    ClosedCase{"standard output as a dash", {"IN", "-"}, 1,
               "standard output is closed; redirect it into a file or a pipe, or name the output file"},
    ClosedCase{"standard output as /dev/stdout", {"IN", "/dev/stdout"}, 1, "the output /dev/stdout is closed"},
    ClosedCase{"standard input as a dash", {"-", "OUT"}, 0,
               "standard input is closed; pipe a sound file into it, or name the input file"},
    ClosedCase{"the saved state to standard output", {"IN", "OUT", "--save-state", "-"}, 1,
               "--save-state -: standard output is closed"}),
  [](const testing::TestParamInfo<ClosedCase>& info) { return apptest::CaseName(info.param.what); });

TEST(Streams, StandardInputHasNoNameToGiveItsOutputInAFolder)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"render", "-", "-o", dir.Path()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: - (standard input) has no name to give its output in " + dir.Path() +
                     "; render it with IN OUT\n");
}

// --- FIFOs and devices as outputs ---

TEST(SpecialOutputs, AFifoIsWrittenInPlaceAndItsReaderGetsTheWholeFile)
{
  TempDir dir;
  const std::string in = Input(dir);
  const std::string fifo = dir.Path("listen.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string got;
  std::thread listen([&] { got = apptest::ReadAll(reader, kLimit); });
  TempDir io;
  const ProgramResult r =
    apptest::WaitProgram(apptest::StartProgram({"render", in, fifo, "-q"}, io.Path("out"), io.Path("err")), kLimit);
  listen.join();
  close(reader);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TypeOf(fifo), static_cast<mode_t>(S_IFIFO)) << "the FIFO is still a FIFO";
  EXPECT_EQ(SamplesOf(got), RenderedAsAFile(in));
}

// A copy of /dev/null made with mknod: writing the system's own would risk it.
TEST(SpecialOutputs, ACharacterDeviceIsWrittenInPlace)
{
  TempDir dir;
  const std::string in = Input(dir);
  const std::string device = dir.Path("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device here (" << std::strerror(errno) << "); it needs root";
  const ProgramResult r = RunProgram({"render", in, device, "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TypeOf(device), static_cast<mode_t>(S_IFCHR)) << "the device is still a device";
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "null"}));
}

// --- Signals while the program waits for a file ---

enum class Wait
{
  kInputFifoWithoutWriter,
  kInputFifoThatStalls,
  kSilentStandardInput,
  kOutputFifoWithoutReader,
};

struct WaitCase
{
  const char* what;
  Wait wait;
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
  *os << c.what;
}

class BlockedProgram : public testing::TestWithParam<std::tuple<WaitCase, int>>
{
};

TEST_P(BlockedProgram, EndsPromptlyOnTheSignalWithItsMessageAndLeavesNothing)
{
  const auto& [c, sig] = GetParam();
  TempDir dir;
  TempDir io;
  const std::string src = Input(io, "src.wav", 96000); // more than a pipe holds
  std::string in = dir.Path("in.wav");
  std::string out = dir.Path("out.wav");
  if (c.wait == Wait::kOutputFifoWithoutReader)
  {
    in = src;
    ASSERT_EQ(mkfifo(out.c_str(), 0666), 0);
  }
  else if (c.wait == Wait::kSilentStandardInput)
    in = "-";
  else
    ASSERT_EQ(mkfifo(in.c_str(), 0666), 0);
  const std::vector<std::string> before = dir.List();

  Pipe silent;
  apptest::RunOptions options;
  options.stdinFd = c.wait == Wait::kSilentStandardInput ? silent.read : -1;
  const apptest::Started child = apptest::StartProgram({"render", in, out}, io.Path("out"), io.Path("err"), options);
  silent.CloseRead();
  int writer = -1;
  if (c.wait == Wait::kInputFifoThatStalls)
  {
    // Half the file, then nothing: the write returns once the program has taken most of it.
    for (int i = 0; i < 2000 && writer < 0; ++i)
    {
      writer = open(in.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0) << "the program never opened its input";
    fcntl(writer, F_SETFL, 0);
    const std::string bytes = apptest::ReadBytes(src);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size() / 2), static_cast<ssize_t>(bytes.size() / 2));
  }
  else if (c.wait == Wait::kInputFifoWithoutWriter)
  {
    for (int i = 0; i < 500 && !apptest::HasOpen(child.pid, in); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(child.pid, sig), 0);
  const ProgramResult r = apptest::WaitProgram(child, std::chrono::seconds(10));
  const auto took = std::chrono::steady_clock::now() - sent;
  if (writer >= 0)
    close(writer);
  ASSERT_FALSE(r.timedOut) << "the signal did not end the program";
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(r.signaled) << r.err;
  EXPECT_EQ(r.signal, sig);
  EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
  EXPECT_EQ(dir.List(), before) << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(
  Cases, BlockedProgram,
  testing::Combine(testing::Values(WaitCase{"an input FIFO without a writer", Wait::kInputFifoWithoutWriter},
                                   WaitCase{"an input FIFO whose writer stalls", Wait::kInputFifoThatStalls},
                                   WaitCase{"a standard input that stays silent", Wait::kSilentStandardInput},
                                   WaitCase{"an output FIFO without a reader", Wait::kOutputFifoWithoutReader}),
                   testing::Values(SIGINT, SIGTERM, SIGHUP)),
  [](const testing::TestParamInfo<std::tuple<WaitCase, int>>& info) {
    std::string name = std::get<0>(info.param).what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return name + "_" + sigabbrev_np(std::get<1>(info.param));
  });

// --- A program ended mid-render ---

// SIGKILL cannot be caught, so only a temporary file that has no name can be sure to go with
// the program; SIGHUP (the terminal closing) is caught like Ctrl-C.
class EndedMidRender : public testing::TestWithParam<int>
{
};

TEST_P(EndedMidRender, LeavesNoTemporaryFileAndTheOldOutputAsItWas)
{
  const int sig = GetParam();
  TempDir dir;
  const int probe = open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0)
    GTEST_SKIP() << "the temporary folder's file system has no unnamed files (" << std::strerror(errno) << ")";
  close(probe);
  // Long enough, with oversampling, that the render is surely caught under way.
  const std::string in = Input(dir, "in.wav", 48000 * 40);
  apptest::WriteBytes(dir.Path("out.wav"), "the previous render");
  TempDir io;
  const apptest::Started child = apptest::StartProgram(
    {"render", in, dir.Path("out.wav"), "--oversampling", "1", "--preamp-gain", "12"}, io.Path("out"),
    io.Path("err"));
  bool underWay = false;
  for (int i = 0; i < 20000 && !underWay; ++i)
  {
    underWay = apptest::HasOpenIn(child.pid, dir.Path(), {in});
    if (!underWay)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(underWay) << "the render was never seen writing";
  ASSERT_EQ(kill(child.pid, sig), 0);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.signal, sig);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.wav")), "the previous render");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedMidRender, testing::Values(SIGKILL, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A batch ended mid-render names the file it cut off and counts those it had not started; the
// state it was to save is not saved, and an earlier one stays as it was.
TEST(EndedMidBatch, NamesTheFileCutOffAndCountsThoseNotStarted)
{
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  const std::string longOne = Input(dir, "long.wav", 48000 * 40);
  std::vector<std::string> args{"render", longOne};
  for (const char* name : {"a.wav", "b.wav", "c.wav"})
    args.push_back(Input(dir, name));
  apptest::WriteBytes(dir.Path("earlier.state"), "an earlier state");
  args.insert(args.end(), {"-o", dir.Path("out"), "--jobs", "1", "--oversampling", "1", "--save-state",
                           dir.Path("earlier.state")});
  TempDir io;
  const apptest::Started child = apptest::StartProgram(args, io.Path("out"), io.Path("err"));
  bool underWay = false;
  for (int i = 0; i < 20000 && !underWay; ++i)
  {
    underWay = apptest::HasOpenIn(child.pid, dir.Path("out"), {});
    if (!underWay)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(underWay) << "the render was never seen writing";
  ASSERT_EQ(kill(child.pid, SIGINT), 0);
  const ProgramResult r = apptest::WaitProgram(child, kLimit);
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.err, "corvalstrip render: " + longOne + ": interrupted; " + dir.Path("out/long.wav") +
                     " was not written\ncorvalstrip render: interrupted; 3 of the 4 files were not started, and "
                     "nothing was written for them\ncorvalstrip render: --save-state " + dir.Path("earlier.state") +
                     ": not written, as the render was interrupted\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));
  EXPECT_EQ(apptest::ReadBytes(dir.Path("earlier.state")), "an earlier state");
}

// --- Existing outputs ---

// A folder that every user may write in, as shared project folders are.
void Share(const TempDir& dir)
{
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
}

TEST(ExistingOutput, AFileTheUserMayNotWriteIsRefusedAndKept)
{
  std::string why;
  if (!apptest::CanRunAsNobody(why))
    GTEST_SKIP() << why;
  TempDir dir;
  Share(dir);
  const std::string in = Input(dir);
  apptest::WriteBytes(dir.Path("out.wav"), "root's own render");
  ASSERT_EQ(chmod(dir.Path("out.wav").c_str(), 0644), 0);
  apptest::RunOptions nobody;
  nobody.asNobody = true;
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav")}, nobody);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: " + in + ": cannot write " + dir.Path("out.wav") + ": Permission denied\n");
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.wav")), "root's own render");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// The saved state goes the sound files' way: another user's file is refused, and before
// anything is rendered.
TEST(ExistingOutput, AStateFileTheUserMayNotWriteIsRefusedBeforeAnyRender)
{
  std::string why;
  if (!apptest::CanRunAsNobody(why))
    GTEST_SKIP() << why;
  TempDir dir;
  Share(dir);
  const std::string in = Input(dir);
  apptest::WriteBytes(dir.Path("root.state"), "root's own state");
  ASSERT_EQ(chmod(dir.Path("root.state").c_str(), 0644), 0);
  apptest::RunOptions nobody;
  nobody.asNobody = true;
  const ProgramResult r =
    RunProgram({"render", in, dir.Path("out.wav"), "--save-state", dir.Path("root.state")}, nobody);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: --save-state " + dir.Path("root.state") + ": cannot write " +
                     dir.Path("root.state") + ": Permission denied\n");
  EXPECT_EQ(apptest::ReadBytes(dir.Path("root.state")), "root's own state");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "root.state"}));
}

struct KeptCase
{
  const char* what;
  bool asNobody;
  bool nobodysFile; // the old output belongs to nobody (else to root)
  mode_t mode;
  bool ownerKept; // nobody cannot give root's file back to root
  bool byRoot;    // replaced by root, who may replace a file it may not write (another user may not)
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
  *os << c.what;
}

class ReplacedOutput : public testing::TestWithParam<KeptCase>
{
};

TEST_P(ReplacedOutput, KeepsTheModeAndWherePossibleTheOwner)
{
  const KeptCase& c = GetParam();
  std::string why;
  if ((c.asNobody || c.nobodysFile) && !apptest::CanRunAsNobody(why))
    GTEST_SKIP() << why;
  if (c.byRoot && geteuid() != 0)
    GTEST_SKIP() << "only root may replace a file it may not write";
  TempDir dir;
  Share(dir);
  const std::string in = Input(dir);
  const std::string out = dir.Path("out.wav");
  apptest::WriteBytes(out, "old");
  if (c.nobodysFile)
  {
    ASSERT_EQ(chown(out.c_str(), apptest::NobodyUid(), apptest::NogroupGid()), 0);
  }
  ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
  struct stat old{};
  ASSERT_EQ(stat(out.c_str(), &old), 0);

  apptest::RunOptions options;
  options.asNobody = c.asNobody;
  const ProgramResult r = RunProgram({"render", in, out, "-q"}, options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat now{};
  ASSERT_EQ(stat(out.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "replaced, not overwritten in place";
  EXPECT_EQ(now.st_mode & 07777, c.mode);
  if (c.ownerKept)
  {
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
  }
  EXPECT_EQ(ReadSound(out).samples, RenderedAsAFile(in));
}

INSTANTIATE_TEST_SUITE_P(
  Cases, ReplacedOutput,
  testing::Values(KeptCase{"a private file of one's own", false, false, 0600, true, false},
                  KeptCase{"a read-only file, replaced by root", false, false, 0444, true, true},
                  KeptCase{"another user's private file, replaced by root", false, true, 0600, true, true},
                  KeptCase{"a group-readable file of nobody's own", true, true, 0640, true, false},
                  KeptCase{"root's file that everyone may write, replaced by nobody", true, false, 0666, false, false}), corvalstrip::test::PrintedName{});

// A link to nothing is there, and -n keeps it; it never "appeared while rendered".
TEST(ExistingOutput, NoClobberKeepsALinkToNothingAndSaysWhatItIs)
{
  TempDir dir;
  const std::string in = Input(dir);
  ASSERT_EQ(symlink("gone.wav", dir.Path("out.wav").c_str()), 0);
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), "-n"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: " + in + ": the output " + dir.Path("out.wav") +
                     " exists (a link to gone.wav, which is missing), and --no-clobber keeps it\n");
  EXPECT_EQ(TypeOf(dir.Path("out.wav")), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(ExistingOutput, NoClobberRefusesToReplaceAnyExistingOutput)
{
  TempDir dir;
  const std::string in = Input(dir);
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  apptest::WriteBytes(dir.Path("out/in.wav"), "kept");
  apptest::WriteBytes(dir.Path("single.wav"), "kept too");
  for (const char* flag : {"-n", "--no-clobber"})
  {
    SCOPED_TRACE(flag);
    ProgramResult r = RunProgram({"render", in, dir.Path("single.wav"), flag});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "corvalstrip render: " + in + ": the output " + dir.Path("single.wav") +
                       " exists, and --no-clobber keeps it\n");
    EXPECT_EQ(apptest::ReadBytes(dir.Path("single.wav")), "kept too");

    Input(dir, "new.wav");
    r = RunProgram({"render", in, dir.Path("new.wav"), "-o", dir.Path("out"), flag, "-q"});
    EXPECT_EQ(r.exitCode, 1) << "one of the two outputs exists";
    EXPECT_EQ(apptest::ReadBytes(dir.Path("out/in.wav")), "kept");
    EXPECT_EQ(ReadSound(dir.Path("out/new.wav")).info.frames, 3000);
    unlink(dir.Path("out/new.wav").c_str());
  }
}

} // namespace
