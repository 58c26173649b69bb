#include "StopRequest.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvalstrip::app {

StopRequest::StopRequest()
{
  if (pipe2(mPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    mPipe[0] = mPipe[1] = -1;
}

StopRequest::~StopRequest()
{
  for (int fd : mPipe)
    if (fd >= 0)
      close(fd);
}

void StopRequest::Raise(int sig) noexcept
{
  const int savedErrno = errno; // a handler must leave errno as it found it
  mSignal.store(sig, std::memory_order_relaxed);
  if (mPipe[1] >= 0)
  {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(mPipe[1], &byte, 1); // a full pipe is awake already
  }
  errno = savedErrno;
}

} // namespace corvalstrip::app
