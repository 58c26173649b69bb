/*
 * Moves bytes between descriptors while heeding a stop request, and finds out which open
 * descriptor a path names. SendFile reads its source piece by piece and hands each piece to
 * WriteAll, which goes through WaitFor before each write to a stream but only looks at the stop
 * flag before a write to a regular file. A Step other than kDone passes up through these calls
 * unchanged, and the error text is set only with kFailed. DescriptorNamed follows links one hop at
 * a time, testing each path with OwnDescriptor before it goes further.
 */
#include "Streams.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

constexpr size_t kPiece = 1 << 16;
// Where the stop request has no pipe, its flag is looked at this often.
constexpr int kFlagPollMs = 100;

} // namespace

std::string TemporaryFolder()
{
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : folder.string();
}

namespace {

bool AllDigits(const std::string& s)
{
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor path names when its folder is this process's descriptor folder
// (/proc/PID/fd, or a thread's /proc/PID/task/TID/fd), else -1.
int OwnDescriptor(const std::string& path)
{
  const std::string name = NameOf(path);
  // Nine digits at most keep the number, 999999999 at the largest, within an int for atoi.
  if (!AllDigits(name) || name.size() > 9)
    return -1;
  // Only the folder is resolved. The last part is itself a link to the open file, and following it
  // would lose the descriptor's number.
  char resolved[PATH_MAX];
  if (!realpath(FolderOf(path).c_str(), resolved))
    return -1;
  const std::string folder = resolved;
  // The closing slash keeps process 12 from matching the folder of process 123.
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  if (folder.rfind(own, 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0)
    return -1;
  const int fd = std::atoi(name.c_str());
  return fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

Step WriteAll(int fd, const char* data, size_t size, bool toStream, const StopRequest* stop, bool& started,
              std::string& error)
{
  while (size > 0)
  {
    if (toStream)
    {
      const Step ready = WaitFor(fd, POLLOUT, stop, -1, error);
      if (ready != Step::kDone)
        return ready;
    }
    else if (Stopped(stop))
      return Step::kStopped;
    // Once a pipe has room, a piece of at most PIPE_BUF bytes goes in without blocking, even
    // where the descriptor (standard output, shared with others) blocks.
    const size_t piece = toStream ? std::min<size_t>(size, PIPE_BUF) : size;
    const ssize_t n = write(fd, data, piece);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
    {
      // A write that returns 0 sets no errno, so it is reported as EIO.
      error = std::strerror(n < 0 ? errno : EIO);
      return Step::kFailed;
    }
    started = true;
    data += n;
    // A write may take only part of the piece; the loop goes on with the rest.
    size -= static_cast<size_t>(n);
  }
  return Step::kDone;
}

} // namespace

Step WaitFor(int fd, short events, const StopRequest* stop, int timeoutMs, std::string& error)
{
  // poll skips an entry with a negative descriptor, so without a stop pipe the second entry does
  // nothing.
  const int stopFd = stop ? stop->WaitFd() : -1;
  const bool watchFlag = stop && stopFd < 0;
  for (;;)
  {
    if (Stopped(stop))
      return Step::kStopped;
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // Without a stop pipe the wait is cut into slices: a timeout of 250 ms becomes waits of 100,
    // 100 and 50, with the flag looked at between them.
    const int wait = !watchFlag ? timeoutMs : timeoutMs < 0 ? kFlagPollMs : std::min(timeoutMs, kFlagPollMs);
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
    {
      error = std::strerror(errno);
      return Step::kFailed;
    }
    // Looked at again after the wait, so a stop wins over a descriptor that became ready at the
    // same time.
    if (Stopped(stop))
      return Step::kStopped;
    // Any event counts, also POLLHUP and POLLERR, which poll reports unasked; the caller's next
    // read or write then meets the end or the error.
    if (ready > 0 && fds[0].revents != 0)
      return Step::kDone;
    if (ready == 0 && timeoutMs >= 0 && (timeoutMs -= wait) <= 0)
      return Step::kDone;
  }
}

int OpenUnnamedTemporary(std::string& error)
{
  const std::string folder = TemporaryFolder();
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  // These errors mean that the kernel or the file system has no O_TMPFILE; others, such as a
  // folder that may not be written, are reported as they are.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
  {
    std::string name = folder + "/corvalstrip-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
    {
      unlink(name.c_str());
      return fd;
    }
  }
  error = "cannot make a temporary file in " + folder + ": " + std::strerror(errno);
  return -1;
}

int DescriptorNamed(const std::string& path)
{
  std::string p = path;
  // The limit ends a ring of links. /dev/stdout takes one hop, to /proc/self/fd/1, whose folder
  // resolves to this process's own.
  for (int hop = 0; hop < 40; ++hop)
  {
    const int fd = OwnDescriptor(p);
    if (fd >= 0)
      return fd;
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return -1;
    char target[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), target, sizeof target - 1);
    if (n <= 0)
      return -1;
    const std::string next(target, static_cast<size_t>(n));
    // A relative target counts from the folder of the link, not from the working directory.
    p = next.front() == '/' ? next : FolderOf(p) + "/" + next;
  }
  return -1;
}

// The C library lets a program point its standard streams elsewhere by assignment.
StdioOutputToStandardError::StdioOutputToStandardError()
  : mSaved(stdout)
{
  // Text already buffered goes out to where it was printed for, before the stream is switched.
  std::fflush(stdout);
  stdout = stderr;
}

StdioOutputToStandardError::~StdioOutputToStandardError()
{
  std::fflush(stdout);
  stdout = mSaved;
}

Step SendFile(int file, int to, bool toStream, const StopRequest* stop, bool& started, std::string& error)
{
  std::vector<char> buffer(kPiece);
  off_t at = 0;
  for (;;)
  {
    // pread works at an offset of its own and leaves the file's position alone.
    const ssize_t n = pread(file, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      error = std::strerror(errno);
      return Step::kFailed;
    }
    if (n == 0)
      return Step::kDone;
    const Step wrote = WriteAll(to, buffer.data(), static_cast<size_t>(n), toStream, stop, started, error);
    if (wrote != Step::kDone)
      return wrote;
    at += n;
  }
}

} // namespace corvalstrip::app
