/*
 * Gives a writer one descriptor to fill, then delivers the result. A new or regular file goes
 * through mFile; a named descriptor, FIFO or device gets its bytes from an unnamed temporary file,
 * mSpool, which Commit sends on to mDest. The order is Open, writing to Fd(), then Commit or
 * Abandon. For the spooled kinds Commit ends in Abandon however it turns out, so a second Commit
 * fails with "nothing to write".
 */
#include "OutputFile.h"

#include "StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// How often a FIFO without a reader is tried again.
constexpr int kReaderPollMs = 50;

std::string Shown(const std::string& path)
{
  return path == "-" ? "standard output" : path;
}

} // namespace

OutputFile::~OutputFile()
{
  Abandon();
}

bool OutputFile::Open(const std::string& path, const OutputOptions& options, std::string& error)
{
  Abandon();
  mPath = path;
  mPartial = false;
  const int named = path == "-" ? STDOUT_FILENO : DescriptorNamed(path);
  struct stat st{};
  if (named >= 0)
  {
    const int flags = fcntl(named, F_GETFL);
    if (flags < 0 || IsClosedStream(named) || (flags & O_ACCMODE) == O_RDONLY || fstat(named, &st) != 0)
    {
      error = "cannot write " + Shown(path) + ": " +
              (flags < 0                ? std::strerror(errno)
               : IsClosedStream(named) ? "it is closed"
                                       : "it is open for reading only");
      return false;
    }
    mKind = Kind::kDescriptor;
    mDest = named;
    // Standard output redirected to a regular file is still kDescriptor, but SendFile is told that
    // it is no stream.
    mDestIsStream = !S_ISREG(st.st_mode);
  }
  else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
  {
    mDestIsStream = true;
    if (S_ISFIFO(st.st_mode))
    {
      mKind = Kind::kFifo;
      // Only permission is checked here: a non-blocking open for writing fails while the FIFO has
      // no reader, so Commit opens it.
      if (access(path.c_str(), W_OK) != 0)
      {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
      }
    }
    else
    {
      mKind = Kind::kDevice;
      // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal.
      mDest = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (mDest < 0)
      {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
      }
      // Abandon closes mDest only where this is set, so a descriptor named by the caller stays
      // open.
      mOwnDest = true;
    }
  }
  else
  {
    // A path that stat cannot find, and a directory too, come here, and mFile.Create decides.
    mKind = Kind::kFile;
    return mFile.Create(path, error, options.noClobber);
  }
  mSpool = OpenUnnamedTemporary(error);
  if (mSpool < 0)
  {
    error = "cannot write " + Shown(path) + ": " + error;
    Abandon();
    return false;
  }
  return true;
}

int OutputFile::Fd() const
{
  return mKind == Kind::kFile ? mFile.Fd() : mSpool;
}

Step OutputFile::Commit(const StopRequest* stop, std::string& error)
{
  if (mKind == Kind::kFile)
    return mFile.Commit(error) ? Step::kDone : Step::kFailed;
  if (mSpool < 0)
  {
    error = "nothing to write";
    return Step::kFailed;
  }
  // A FIFO opens for writing only once it has a reader; until then the open is refused
  // (ENXIO) rather than waited for, and tried again.
  while (mKind == Kind::kFifo && mDest < 0)
  {
    mDest = open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (mDest >= 0)
    {
      mOwnDest = true;
      break;
    }
    if (errno != ENXIO && errno != EINTR)
    {
      error = "cannot write " + mPath + ": " + std::strerror(errno);
      Abandon();
      return Step::kFailed;
    }
    std::string why;
    // With no descriptor to watch, this is a pause between tries; any result but a stop leads to
    // another open.
    if (WaitFor(-1, 0, stop, kReaderPollMs, why) == Step::kStopped)
    {
      Abandon();
      return Step::kStopped;
    }
  }
  std::string why;
  const Step sent = SendFile(mSpool, mDest, mDestIsStream, stop, mPartial, why);
  if (sent == Step::kFailed)
    error = "cannot write " + Shown(mPath) + ": " + why;
  const bool partial = mPartial;
  Abandon();
  // True only where a send that did not finish had been marked partial.
  mPartial = partial && sent != Step::kDone;
  return sent;
}

void OutputFile::Abandon()
{
  mFile.Abandon();
  if (mSpool >= 0)
    close(mSpool);
  mSpool = -1;
  if (mOwnDest && mDest >= 0)
    close(mDest);
  mDest = -1;
  mOwnDest = false;
}

} // namespace corvalstrip::app
