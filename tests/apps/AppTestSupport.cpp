/*
 * Runs the program under test as a child process and gathers its exit status and output, and makes
 * the folders, sound files and signals its tests use. A run goes through StartProgram, which
 * forks, arranges descriptors, session, mounts, identity and limits in the child and then execs,
 * and through WaitProgram, which reaps the child and reads back the two files its output went to.
 * RunProgram and RunFed wrap that pair in a temporary folder that has to outlive the wait. The
 * checks whose names begin with Can tell a test beforehand whether the machine allows the options
 * that need root.
 */
#include "AppTestSupport.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sstream>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {

std::string CaseName(const char* what)
{
  return corvalstrip::test::TestName(what);
}

TempDir::TempDir()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "corvalstrip-test-XXXXXX").string();
  // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
  char* made = mkdtemp(pattern.data());
  if (!made)
    throw std::runtime_error("mkdtemp failed");
  mPath = made;
}

TempDir::~TempDir()
{
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

std::vector<std::string> TempDir::List() const
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mPath))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<float>& interleaved)
{
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  // Samples beyond full scale are held at the largest integer word; without this they could wrap
  // round to the other sign.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  EXPECT_EQ(sf_writef_float(f, interleaved.data(), frames), frames);
  EXPECT_EQ(sf_close(f), 0);
}

Sound ReadSound(const std::string& path)
{
  Sound s;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
  // ASSERT_NE returns without a value and so fits only void functions; here the failure is
  // recorded and an empty Sound goes back.
  EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  if (!f)
    return s;
  s.samples.resize(static_cast<size_t>(s.info.frames) * static_cast<size_t>(s.info.channels));
  EXPECT_EQ(sf_readf_float(f, s.samples.data(), s.info.frames), s.info.frames);
  sf_close(f);
  return s;
}

std::vector<int> ReadInts(const std::string& path)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  if (!f)
    return {};
  std::vector<int> v(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_int(f, v.data(), info.frames);
  sf_close(f);
  return v;
}

std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path)
{
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::vector<float> TestSignal(int channels, int frames, int rate)
{
  std::vector<float> v(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
    {
      const double t = static_cast<double>(i) / rate;
      // The peaks add up to at most 0.3 + 0.2 = 0.5, which is -6 dBFS. Channel 0 has its low sine
      // at 220 Hz, channel 1 at 330 Hz; the 3150 Hz one is common to both.
      const double x = 0.3 * std::sin(2.0 * std::numbers::pi * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2.0 * std::numbers::pi * 3150.0 * t);
      v[static_cast<size_t>(i * channels + c)] = static_cast<float>(x);
    }
  return v;
}

std::vector<float> BusySignal(int channels, int frames, int rate)
{
  std::vector<float> v = TestSignal(channels, frames, rate);
  uint32_t x = 7;
  for (float& s : v)
  {
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every machine. The top
    // 24 bits become the noise: 0 gives -1 and 16777215 gives just under 1, which is then scaled
    // to 0.05. The sum stays within 0.8 * 0.5 + 0.05 = 0.45.
    x = x * 1664525u + 1013904223u;
    s = 0.8f * s + 0.05f * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

namespace {

// Changes the calling process for good, so it is called only in a forked child. The mounts are
// made private before the tmpfs goes on /dev, as a shared mount would carry it back to the
// system's own namespace. The links go through /proc/self, so they name the descriptors of
// whichever process opens them.
bool OwnDev()
{
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") == 0 && symlink("/proc/self/fd/1", "/dev/stdout") == 0 &&
         symlink("/proc/self/fd", "/dev/fd") == 0;
}

// Follows the same order as OwnDev, for the same reason. The new file system hides what the folder
// held before, but only for this process and its children.
bool SmallDisk(const std::string& folder, long bytes)
{
  const std::string size = "size=" + std::to_string(bytes);
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

} // namespace

bool CanMountSmallDisk(std::string& why)
{
  TempDir dir;
  const pid_t pid = fork();
  if (pid == 0)
    _exit(SmallDisk(dir.Path(), 65536) ? 0 : 1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    why = "no small file system can be mounted here (that needs root in a mount namespace)";
    return false;
  }
  return true;
}

bool CanGiveOwnDev(std::string& why)
{
  const pid_t pid = fork();
  if (pid == 0)
    _exit(OwnDev() ? 0 : 1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    why = "no file system of its own can be mounted on /dev here (that needs root in a mount namespace)";
    return false;
  }
  return true;
}

namespace {

// The program as the user nobody can reach it. The build tree may lie in a folder that nobody
// cannot enter (a checkout under /root, or in a private temporary folder), so that user runs a
// copy in a scratch folder of its own that everyone may search, made once per test process and
// removed at its end.
class ProgramForNobody
{
public:
  ProgramForNobody()
  {
    mFolder.reset(new TempDir);
    mPath = mFolder->Path(std::filesystem::path(CORVALSTRIP_PROGRAM).filename().string());
    std::error_code ec;
    std::filesystem::copy_file(CORVALSTRIP_PROGRAM, mPath, ec);
    // mkdtemp makes a folder that only its owner can enter, hence the chmod of the folder as well
    // as of the copy.
    if (ec || chmod(mPath.c_str(), 0755) != 0 || chmod(mFolder->Path().c_str(), 0755) != 0)
      mPath.clear();
  }

  // Empty when the copy could not be made; every folder above it must be searchable too,
  // which the system's temporary folder is.
  const std::string& Path() const { return mPath; }

private:
  std::unique_ptr<TempDir> mFolder;
  std::string mPath;
};

const std::string& ProgramPathFor(const RunOptions& options)
{
  static const std::string program = CORVALSTRIP_PROGRAM;
  if (!options.asNobody)
    return program;
  // Made at the first call that asks for nobody, so runs as the test's own user never pay for the
  // copy.
  static const ProgramForNobody copy;
  return copy.Path();
}

} // namespace

Started StartProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                     const RunOptions& options)
{
  std::vector<std::string> argv = {ProgramPathFor(options)};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv, which must not change or go away before the
  // exec.
  std::vector<char*> cargs;
  for (std::string& a : argv)
    cargs.push_back(a.data());
  cargs.push_back(nullptr);

  const uid_t nobody = options.asNobody ? NobodyUid() : 0;
  const gid_t nogroup = options.asNobody ? NogroupGid() : 0;
  Started s{-1, outPath, errPath};
  s.pid = fork();
  // The child leaves only through execv or _exit. Its codes tell the failed step: 127 for opening
  // the streams or the exec, 123 for the terminal, 124 for the folder, 125 for a mount and 126 for
  // the change of user.
  if (s.pid == 0)
  {
    const int out = options.stdoutFd >= 0 ? options.stdoutFd : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = options.stderrFd >= 0 ? options.stderrFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = options.stdinFd >= 0 ? options.stdinFd : open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Only a session leader can take a controlling terminal, so setsid comes first. Both precede
    // the loop below, which closes the terminal's descriptor.
    if (options.controllingTerminal >= 0 &&
        (setsid() < 0 || ioctl(options.controllingTerminal, TIOCSCTTY, 0) != 0))
      _exit(123);
    // Nothing else of the parent's stays open in the child (a pipe's other end would keep it
    // from ever seeing the end of its input).
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    // Closed only now, since an open made while 0, 1 or 2 was free would have taken that number.
    for (int fd : options.closedStreams)
      close(fd);
    // Whatever a program writes under a relative name lands beside its output, not in the tree.
    const size_t slash = outPath.find_last_of('/');
    if (slash != std::string::npos && chdir(outPath.substr(0, slash).c_str()) != 0)
      _exit(124);
    // The mounts need root and so come before the change of user. They also come after /dev/null
    // was opened, which a new /dev does not hold.
    if (options.ownDev && !OwnDev())
      _exit(125);
    if (!options.smallDisk.empty() && !SmallDisk(options.smallDisk, options.smallDiskBytes))
      _exit(125);
    for (const std::string& setting : options.environment)
      putenv(strdup(setting.c_str()));
    // The user changes last: once root is given up, the groups can no longer be changed.
    if (options.asNobody && (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0))
      _exit(126);
    if (options.fileSizeLimit > 0)
    {
      // An ignored signal stays ignored across an exec, so the default is put back in case the
      // parent ignored it. The limit holds for each file the child writes, its captured output
      // included.
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  return s;
}

namespace {

// Takes the status of a child already reaped. The exit code stays -1 when a signal ended the
// child, so it cannot be taken for a normal end.
ProgramResult Collect(const Started& started, int status)
{
  ProgramResult r;
  r.exited = WIFEXITED(status);
  r.exitCode = r.exited ? WEXITSTATUS(status) : -1;
  r.signaled = WIFSIGNALED(status);
  r.signal = r.signaled ? WTERMSIG(status) : 0;
  r.out = ReadBytes(started.outPath);
  r.err = ReadBytes(started.errPath);
  return r;
}

} // namespace

ProgramResult WaitProgram(const Started& started)
{
  int status = 0;
  if (waitpid(started.pid, &status, 0) != started.pid)
    return ProgramResult{};
  return Collect(started, status);
}

ProgramResult WaitProgram(const Started& started, std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;)
  {
    // The child is looked at before the clock, so one that has already ended is collected normally
    // even if the limit has passed.
    const pid_t done = waitpid(started.pid, &status, WNOHANG);
    if (done == started.pid)
      return Collect(started, status);
    if (done < 0)
      return ProgramResult{};
    if (std::chrono::steady_clock::now() >= deadline)
    {
      kill(started.pid, SIGKILL);
      // The killed child is still waited for, so that no zombie is left and its status and the
      // output so far can be reported.
      waitpid(started.pid, &status, 0);
      ProgramResult r = Collect(started, status);
      r.timedOut = true;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

std::vector<std::string> OpenFiles(pid_t pid)
{
  std::vector<std::string> files;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  // With the error code, a process that has gone or may not be inspected gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
  {
    char target[4096];
    const ssize_t n = readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n > 0)
      files.emplace_back(target, static_cast<size_t>(n));
  }
  return files;
}

} // namespace

bool HasOpen(pid_t pid, const std::string& path)
{
  const std::vector<std::string> files = OpenFiles(pid);
  // The comparison is with the resolved absolute path that /proc shows, so a path that leads
  // through a symbolic link does not match.
  return std::find(files.begin(), files.end(), path) != files.end();
}

bool HasOpenIn(pid_t pid, const std::string& folder, const std::vector<std::string>& except)
{
  for (const std::string& file : OpenFiles(pid))
    if (file.rfind(folder + "/", 0) == 0 && std::find(except.begin(), except.end(), file) == except.end())
      return true;
  return false;
}

std::string ReadAll(int fd, std::chrono::milliseconds limit)
{
  // A FIFO opened without a writer reads as ended at once; poll waits for a writer to come
  // (and go) first.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  char buf[65536];
  for (;;)
  {
    // Worked out anew in each round, so that data arriving in small pieces cannot stretch the
    // limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return bytes;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return bytes;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    // Zero is the end of the input. An error ends it too: on Linux a terminal's master side
    // reports EIO once the other side is closed everywhere, and what was read until then is
    // returned.
    if (n <= 0)
      return bytes;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

std::vector<std::string> ProgramCommands()
{
  const std::string help = RunProgram({"--help"}).out;
  std::vector<std::string> commands;
  const size_t start = help.find("Subcommands:");
  std::istringstream lines(start == std::string::npos ? "" : help.substr(start));
  std::string line;
  // Skips the heading. After it, the first word of each line indented by two spaces is a command,
  // up to the first line that is not; without the heading the list is empty.
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0)
  {
    std::istringstream words(line);
    std::string word;
    words >> word;
    commands.push_back(word);
  }
  return commands;
}

Terminal::Terminal()
{
  // O_NOCTTY keeps the test process from gaining a controlling terminal. The other side can be
  // opened only after grantpt and unlockpt; if a step fails, its descriptor stays negative and
  // Ok() is false.
  mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (mMaster >= 0 && grantpt(mMaster) == 0 && unlockpt(mMaster) == 0)
  {
    mName = ptsname(mMaster);
    mTerminal = open(mName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
}

Terminal::~Terminal()
{
  CloseTerminal();
  if (mMaster >= 0)
    close(mMaster);
}

void Terminal::CloseTerminal()
{
  if (mTerminal >= 0)
    close(mTerminal);
  // Marks it closed, so that the destructor does not close the number again after a test has done
  // so.
  mTerminal = -1;
}

uid_t NobodyUid()
{
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : static_cast<uid_t>(65534);
}

gid_t NogroupGid()
{
  const group* gr = getgrnam("nogroup");
  return gr ? gr->gr_gid : static_cast<gid_t>(65534);
}

bool CanRunAsNobody(std::string& why)
{
  if (geteuid() != 0)
  {
    why = "the program can be run as another user only by a test that runs as root";
    return false;
  }
  if (!getpwnam("nobody"))
  {
    why = "this machine has no user nobody";
    return false;
  }
  return true;
}

void BlockPipeSignal()
{
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

void WriteAll(int fd, const std::string& bytes)
{
  for (size_t done = 0; done < bytes.size();)
  {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
}

ProgramResult RunFed(const std::vector<std::string>& args, const std::string& bytes, RunOptions options)
{
  TempDir io;
  int feed[2];
  // Close-on-exec keeps the pipe's ends out of other programs started meanwhile; the dup2 in
  // StartProgram gives the child a standard input without that flag.
  if (pipe2(feed, O_CLOEXEC) != 0)
    return ProgramResult{};
  options.stdinFd = feed[0];
  const Started started = StartProgram(args, io.Path("stdout"), io.Path("stderr"), options);
  // With the parent's reading end gone, a write fails once the child has ended, where it would
  // otherwise block for good on a full pipe.
  close(feed[0]);
  // A pipe holds only a limited amount, so feeding it from this thread could block before the time
  // limit is even watched. The signal is blocked in the writer alone, after the fork, so the child
  // does not inherit the mask.
  std::thread writer([&] {
    BlockPipeSignal();
    WriteAll(feed[1], bytes);
    close(feed[1]);
  });
  ProgramResult r = WaitProgram(started, std::chrono::seconds(60));
  // Joined after the wait: a child killed at the limit no longer reads, which releases a writer
  // still blocked.
  writer.join();
  return r;
}

ProgramResult RunTool(const std::vector<std::string>& argv)
{
  TempDir io;
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (std::string& a : args)
    cargs.push_back(a.data());
  cargs.push_back(nullptr);
  // Parent and child both carry on from this fork and build the same two paths. The child must
  // leave by exec or _exit, or its copy of io would remove the folder.
  const Started started{fork(), io.Path("stdout"), io.Path("stderr")};
  if (started.pid == 0)
  {
    const int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvp(cargs[0], cargs.data());
    _exit(127);
  }
  return WaitProgram(started);
}

ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options)
{
  // The child's output goes to files of a folder of its own, so that it never blocks.
  TempDir io;
  // The output is read into the result before io is destroyed and its files go.
  return WaitProgram(StartProgram(args, io.Path("stdout"), io.Path("stderr"), options));
}

} // namespace apptest
