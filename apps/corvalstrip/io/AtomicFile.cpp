#include "AtomicFile.h"

#include "OutputFile.h"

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
  return finalPath.find('/') == std::string::npos ? hidden : FolderOf(finalPath) + "/" + hidden;
}

std::string ProcName(int fd)
{
  return "/proc/self/fd/" + std::to_string(fd);
}

// The file system refuses unnamed files (or the kernel has none); a named one serves instead.
bool NoUnnamedFiles(int err)
{
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// The replaced file's owner and group where this user may give them (root may; others may
// keep a group they belong to), then its mode: chown clears the set-ID bits, so it goes first.
void TakeOwnerAndMode(int fd, const struct stat& old)
{
  struct stat mine{};
  if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
  {
    // Neither is allowed: the file keeps this user as its owner, and this user's group.
  }
  (void)fchmod(fd, old.st_mode & 07777);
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

bool AtomicFile::Create(const std::string& finalPath, std::string& error, bool noClobber, bool namedTemporary)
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
  struct stat old{};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (NameOf(target).empty() || (exists && S_ISDIR(old.st_mode)))
  {
    error = finalPath + " is a folder, not a file name";
    return false;
  }
  if (exists && noClobber)
  {
    error = "the output " + finalPath + " exists, and --no-clobber keeps it";
    return false;
  }
  if (exists && !S_ISREG(old.st_mode))
  {
    error = finalPath + " is not a regular file, so it is not replaced";
    return false;
  }
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
  {
    error = "cannot write " + finalPath + ": " + SystemError(errno);
    return false;
  }

  int fd = -1;
  errno = EOPNOTSUPP;
  if (!namedTemporary)
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // The commit links the file through its /proc name; without /proc it could not.
  if (fd >= 0 && access(ProcName(fd).c_str(), F_OK) != 0)
  {
    close(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  if (fd >= 0)
    mUnnamed = true;
  else if (!NoUnnamedFiles(errno))
  {
    error = "cannot write in " + folder + ": " + SystemError(errno);
    return false;
  }
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
  {
    const std::string temp = TempName(target, attempt);
    fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      mTempPath = temp;
    else if (errno != EEXIST)
    {
      error = "cannot write in " + folder + ": " + SystemError(errno);
      return false;
    }
  }
  if (fd < 0)
  {
    error = "cannot find a free temporary name in " + folder;
    return false;
  }
  if (exists)
    TakeOwnerAndMode(fd, old);
  mFd = fd;
  mReplaces = exists;
  mNoClobber = noClobber;
  mFinalPath = target;
  return true;
}

bool AtomicFile::Commit(std::string& error)
{
  if (mFd < 0)
  {
    error = "nothing to write";
    return false;
  }
  if (fsync(mFd) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    Abandon();
    return false;
  }
  const bool placed = mUnnamed ? PlaceUnnamed(error) : PlaceNamed(error);
  if (!placed)
  {
    Abandon();
    return false;
  }
  mTempPath.clear();
  const int fd = mFd;
  mFd = -1;
  mUnnamed = false;
  if (close(fd) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    return false;
  }
  return true;
}

// A new name is linked straight to the file, which fails if another file took the name
// meanwhile. An existing file is replaced by linking to a hidden name and renaming that over
// it, so that the final name never goes missing.
bool AtomicFile::PlaceUnnamed(std::string& error)
{
  const std::string proc = ProcName(mFd);
  if (!mReplaces || mNoClobber)
  {
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, mFinalPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST)
    {
      error = "cannot write " + mFinalPath + ": " + SystemError(errno);
      return false;
    }
    if (mNoClobber)
    {
      error = "the output " + mFinalPath + " appeared while it was rendered, and --no-clobber keeps it";
      return false;
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string temp = TempName(mFinalPath, attempt);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
    {
      if (errno == EEXIST)
        continue;
      error = "cannot write " + mFinalPath + ": " + SystemError(errno);
      return false;
    }
    if (rename(temp.c_str(), mFinalPath.c_str()) != 0)
    {
      error = "cannot write " + mFinalPath + ": " + SystemError(errno);
      unlink(temp.c_str());
      return false;
    }
    return true;
  }
  error = "cannot find a free temporary name in " + FolderOf(mFinalPath);
  return false;
}

bool AtomicFile::PlaceNamed(std::string& error)
{
  if (mNoClobber)
  {
    // link refuses a name that exists; rename would not.
    if (link(mTempPath.c_str(), mFinalPath.c_str()) != 0)
    {
      error = errno == EEXIST ? "the output " + mFinalPath + " appeared while it was rendered, and --no-clobber keeps it"
                              : "cannot write " + mFinalPath + ": " + SystemError(errno);
      return false;
    }
    unlink(mTempPath.c_str());
    return true;
  }
  if (rename(mTempPath.c_str(), mFinalPath.c_str()) != 0)
  {
    error = "cannot write " + mFinalPath + ": " + SystemError(errno);
    return false;
  }
  return true;
}

void AtomicFile::Abandon()
{
  if (mFd >= 0)
  {
    close(mFd);
    mFd = -1;
  }
  mUnnamed = false;
  if (!mTempPath.empty())
  {
    unlink(mTempPath.c_str());
    mTempPath.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error)
{
  OutputFile file;
  if (!file.Open(path, OutputOptions{}, error))
    return false;
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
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
  return file.Commit(nullptr, error) == Step::kDone;
}

bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa{}, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsDirectory(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace corvalstrip::app
