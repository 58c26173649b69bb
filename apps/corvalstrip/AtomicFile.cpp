/*
 * Replaces a file in one step: Create opens a temporary file beside the target, the caller writes
 * through Fd, and Commit syncs, closes and renames it. mFd and mTempPath record what is still to
 * be undone; Abandon closes the one and unlinks the other, and runs when Commit fails, when Create
 * starts and in the destructor. WriteFileAtomically runs the whole sequence for a block of memory.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

std::string SystemError(int err)
{
  return std::strerror(err);
}

// Where the bytes finally go: an existing symbolic link is followed to the file it names.
std::string ResolveFinal(const std::string& path)
{
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
  {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
      return resolved;
  }
  return path;
}

// A name in the same folder that no other writer uses: the process, a counter and the clock.
std::string TempName(const std::string& finalPath, int attempt)
{
  static std::atomic<unsigned> counter{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  char tag[64];
  std::snprintf(tag, sizeof tag, ".%ld-%u-%lx-%d.part", static_cast<long>(getpid()),
                counter.fetch_add(1, std::memory_order_relaxed), static_cast<unsigned long>(ts.tv_nsec), attempt);
  const std::string hidden = "." + NameOf(finalPath) + tag;
  // The temporary file has to share the target's folder, because rename works only within one file
  // system. A bare out.wav gives a name like .out.wav.71-0-3f2-0.part.
  return finalPath.find('/') == std::string::npos ? hidden : FolderOf(finalPath) + "/" + hidden;
}

} // namespace

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

AtomicFile::~AtomicFile()
{
  Abandon();
}

bool AtomicFile::Create(const std::string& finalPath, std::string& error)
{
  Abandon();
  const std::string target = ResolveFinal(finalPath);
  const std::string folder = FolderOf(target);

  struct stat st{};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
  {
    error = "the output folder " + folder + " does not exist";
    return false;
  }
  // A path ending in a slash has an empty name part, so it is refused even before the second stat.
  if (NameOf(target).empty() || (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
  {
    error = finalPath + " is a folder, not a file name";
    return false;
  }

  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string temp = TempName(target, attempt);
    // O_EXCL makes open fail with EEXIST when the name is taken, so an existing file is not
    // overwritten; only that error leads to another attempt.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
      mFd = fd;
      mTempPath = temp;
      mFinalPath = target;
      return true;
    }
    if (errno != EEXIST)
    {
      error = "cannot write in " + folder + ": " + SystemError(errno);
      return false;
    }
  }
  error = "cannot find a free temporary name in " + folder;
  return false;
}

bool AtomicFile::Commit(std::string& error)
{
  if (mFd < 0)
  {
    error = "nothing to write";
    return false;
  }
  // Syncing before the rename keeps the final name from leading, after a crash, to data that had
  // not reached the disk.
  if (fsync(mFd) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    Abandon();
    return false;
  }
  const int fd = mFd;
  // Cleared before the result of close is looked at, so that Abandon cannot close the same number
  // a second time.
  mFd = -1;
  if (close(fd) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    Abandon();
    return false;
  }
  if (rename(mTempPath.c_str(), mFinalPath.c_str()) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    Abandon();
    return false;
  }
  // The rename has used up the temporary name; with the path empty, a later Abandon has nothing to
  // unlink.
  mTempPath.clear();
  return true;
}

void AtomicFile::Abandon()
{
  if (mFd >= 0)
  {
    close(mFd);
    mFd = -1;
  }
  if (!mTempPath.empty())
  {
    unlink(mTempPath.c_str());
    mTempPath.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error)
{
  AtomicFile file;
  if (!file.Create(path, error))
    return false;
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // write may take fewer bytes than asked, so done advances by what it took. A result of 0 is
  // reported as EIO instead of being retried forever. With size 0 the loop is skipped and an empty
  // file is committed.
  while (done < size)
  {
    const ssize_t n = write(file.Fd(), bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      error = "cannot write " + path + ": " + SystemError(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return file.Commit(error);
}

bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa{}, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace corvalstrip::app
