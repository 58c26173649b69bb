#include "StandardStreams.h"

#include "Streams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

void GuardStandardStreams()
{
  for (int fd = 0; fd <= 2; ++fd)
  {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // A descriptor of a path only (O_PATH): reads and writes on it fail, and nothing a shell
    // redirects makes one, so it is known for what it is.
    int placeholder = open("/dev/null", O_PATH);
    if (placeholder < 0)
      placeholder = open("/", O_PATH);
    if (placeholder >= 0 && placeholder != fd)
    {
      dup2(placeholder, fd);
      close(placeholder);
    }
  }
}

bool IsClosedStream(int fd)
{
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

bool ReachesTerminal(const std::string& path, int dashFd)
{
  const int named = path == "-" ? dashFd : DescriptorNamed(path);
  if (named >= 0)
    return isatty(named) == 1;
  // Only a character device can be a terminal; opening anything else (a FIFO) could wake the
  // process at its other end.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
    return false;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool terminal = isatty(fd) == 1;
  close(fd);
  return terminal;
}

} // namespace corvalstrip::app
