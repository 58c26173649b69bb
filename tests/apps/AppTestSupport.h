#pragma once
// What the program's tests share: a temporary folder per test, sound files written and read
// with libsndfile, test signals, and the program binary run as a child process.

#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <sys/types.h>
#include <vector>

namespace apptest {

// A test name from a case's description, as corvalstrip::test::TestName makes it ("/dev/tty as
// the input" names "dev_tty_as_the_input").
std::string CaseName(const char* what);

// A fresh folder, removed with everything in it when the object goes.
class TempDir
{
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return mPath; }
  std::string Path(const std::string& name) const { return mPath + "/" + name; }
  // The names in the folder (hidden ones too), sorted.
  std::vector<std::string> List() const;

private:
  std::string mPath;
};

// 32-bit float WAV, the format that keeps a strip's output exactly.
inline constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

struct Sound
{
  SF_INFO info{};
  std::vector<float> samples; // interleaved
};

void WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<float>& interleaved);
Sound ReadSound(const std::string& path);
// The samples as libsndfile's 32-bit integers (the file's word in the top bits).
std::vector<int> ReadInts(const std::string& path);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// A few sines at -6 dBFS, different per channel, the same every time.
std::vector<float> TestSignal(int channels, int frames, int rate);
// The test signal at 80 % with a little noise (-32 dBFS) over it, the same every time: what
// every codec codes at a rate that changes little along the file, as music is.
std::vector<float> BusySignal(int channels, int frames, int rate);

struct ProgramResult
{
  bool exited = false;
  int exitCode = -1;
  bool signaled = false;
  int signal = 0;
  bool timedOut = false; // it had to be killed at the time limit
  std::string out;
  std::string err;
};

struct RunOptions
{
  long fileSizeLimit = 0; // bytes; SIGXFSZ keeps its default action, which ends the child unless it ignores it
  int stdinFd = -1;       // the child's standard input (default /dev/null); the caller keeps and closes it
  int stdoutFd = -1;      // the child's standard output (default the output file); the caller keeps and closes it
  int stderrFd = -1;      // the child's standard error (default the error file); the caller keeps and closes it
  bool asNobody = false;  // run as the user nobody, without groups (see CanRunAsNobody)
  // Run with a /dev of its own (an empty file system in a mount namespace of its own, holding only
  // the links /dev/stdout and /dev/fd), so that nothing the program does can reach the system's
  // /dev. Needs root (see CanGiveOwnDev).
  bool ownDev = false;
  // Run with a file system of its own, this many bytes large, on this existing folder (in a mount
  // namespace of its own), so that a write there finds the disk full. Needs root (see
  // CanMountSmallDisk).
  std::string smallDisk;
  long smallDiskBytes = 0;
  // The child's environment gets these (NAME=VALUE) besides the parent's.
  std::vector<std::string> environment;
  // A terminal (the terminal side of a Terminal) made the child's controlling terminal, in a
  // session of its own, so that /dev/tty names it.
  int controllingTerminal = -1;
  // Standard streams (0, 1, 2) the child starts with closed, as a shell's <&- or >&- leaves them.
  std::vector<int> closedStreams;
};

// Whether this test can give the program a small file system of its own; says why not otherwise.
bool CanMountSmallDisk(std::string& why);

// Whether this test can give the program a /dev of its own; says why not otherwise.
bool CanGiveOwnDev(std::string& why);

// Whether this test can run the program as the user nobody: only as root, with setpriv.
// Says why not otherwise.
bool CanRunAsNobody(std::string& why);
// The user and group IDs of nobody and nogroup.
uid_t NobodyUid();
gid_t NogroupGid();

// The corvalstrip program with these arguments, to its end.
ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});
// The corvalstrip program with a pipe as its standard input, fed with bytes (a write that the
// program's end cuts short fails rather than end the test), to its end or the time limit.
ProgramResult RunFed(const std::vector<std::string>& args, const std::string& bytes, RunOptions options = {});
// Another program (found on the PATH, as a shell finds it) with these arguments, to its end:
// the tools that make fixtures and read results by a route of their own (metaflac, lame, ...).
ProgramResult RunTool(const std::vector<std::string>& argv);

// The program started in the background, its output going to two files.
struct Started
{
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
};
Started StartProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                     const RunOptions& options = {});
ProgramResult WaitProgram(const Started& started);
// Waits at most limit; a child still running then is killed and reported as timed out.
ProgramResult WaitProgram(const Started& started, std::chrono::milliseconds limit);

// Waits until cond() holds, looking every 10 ms; false after the limit.
template <class Cond>
bool WaitUntil(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond())
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether the process has a descriptor open on path (as /proc shows it).
bool HasOpen(pid_t pid, const std::string& path);
// Whether the process has a descriptor open on any file in folder other than those named.
bool HasOpenIn(pid_t pid, const std::string& folder, const std::vector<std::string>& except);

// The commands that the program's own help lists.
std::vector<std::string> ProgramCommands();

// A pseudo-terminal: what the program writes to the terminal side is read from the other.
class Terminal
{
public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Ok() const { return mMaster >= 0 && mTerminal >= 0; }
  int Master() const { return mMaster; }
  int Fd() const { return mTerminal; } // the terminal side, for the program
  const std::string& Name() const { return mName; } // the terminal side's device, /dev/pts/N
  void CloseTerminal();

private:
  int mMaster = -1;
  int mTerminal = -1;
  std::string mName;
};

// Everything readable from fd until its writer closes it, or until the limit passes.
std::string ReadAll(int fd, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Blocks SIGPIPE on the calling thread (a thread that feeds the program's standard input): a
// write into a pipe whose reader has gone then fails rather than end the test.
void BlockPipeSignal();
// Writes bytes into fd to their end, or as far as the first write that fails.
void WriteAll(int fd, const std::string& bytes);

} // namespace apptest
