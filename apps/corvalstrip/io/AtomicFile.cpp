#include "AtomicFile.h"

#include "OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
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

// The machine a process number belongs to, as eight hexadecimal digits of its host name: a
// folder shared over the network, or between containers, holds temporary files of processes
// whose numbers mean nothing here.
std::string HostTag()
{
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  uint32_t hash = 2166136261u; // FNV-1a
  for (const char* c = host; *c; ++c)
    hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  return tag;
}

// A name in the same folder that no other writer uses, ".NAME.PID-HOST-COUNTER-CLOCK-ATTEMPT.part":
// the process and its machine, a counter and the clock.
std::string TempName(const std::string& finalPath, int attempt)
{
  static std::atomic<unsigned> counter{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  char tag[96];
  std::snprintf(tag, sizeof tag, ".%ld-%s-%u-%lx-%d.part", static_cast<long>(getpid()), HostTag().c_str(),
                counter.fetch_add(1, std::memory_order_relaxed), static_cast<unsigned long>(ts.tv_nsec), attempt);
  const std::string hidden = "." + NameOf(finalPath) + tag;
  return finalPath.find('/') == std::string::npos ? hidden : FolderOf(finalPath) + "/" + hidden;
}

bool AllOf(const std::string& s, const char* digits)
{
  return !s.empty() && s.find_first_not_of(digits) == std::string::npos;
}

// The process that made name, when name is a temporary file of TempName's made on this
// machine; 0 otherwise.
long LeftBy(const std::string& name, const std::string& host)
{
  const std::string suffix = ".part";
  if (name.size() <= suffix.size() + 1 || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const size_t dot = stem.find_last_of('.');
  if (dot == 0 || dot == std::string::npos)
    return 0;
  std::vector<std::string> fields;
  std::string field;
  for (const char c : stem.substr(dot + 1) + "-")
    if (c == '-')
    {
      fields.push_back(field);
      field.clear();
    }
    else
      field += c;
  if (fields.size() != 5 || !AllOf(fields[0], "0123456789") || fields[1] != host ||
      !AllOf(fields[2], "0123456789") || !AllOf(fields[3], "0123456789abcdef") || !AllOf(fields[4], "0123456789") ||
      fields[0].size() > 9)
    return 0;
  return std::atol(fields[0].c_str());
}

// Removes the temporary files in folder that ended processes of this machine left: a kill
// gives a render no chance to remove its own. Those of running processes (and of other users'
// processes, which this one may not signal) stay.
std::vector<std::string> RemoveLeftovers(const std::string& folder)
{
  std::vector<std::string> notes;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return notes;
  const std::string host = HostTag();
  while (const dirent* entry = readdir(dir))
  {
    const std::string name = entry->d_name;
    const long pid = LeftBy(name, host);
    if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    const std::string path = folder == "." ? name : folder + "/" + name;
    if (unlink(path.c_str()) == 0)
      notes.push_back("removed " + QuotedName(path) + ", which a render that was ended (process " +
                      std::to_string(pid) + ") left unfinished");
  }
  closedir(dir);
  return notes;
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
  mNotes.clear();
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
  if (noClobber && NoClobberKeeps(finalPath, error))
    return false;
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
  else
    mNotes = RemoveLeftovers(folder);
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

bool WriteWhole(int fd, const void* data, size_t size, std::string& error)
{
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size)
  {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      error = SystemError(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error)
{
  OutputFile file;
  if (!file.Open(path, OutputOptions{}, error))
    return false;
  if (!WriteWhole(file.Fd(), data, size, error))
  {
    error = "cannot write " + path + ": " + error;
    return false;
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

bool SameDestination(const std::string& a, const std::string& b)
{
  if (SameFile(a, b))
    return true;
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

bool NoClobberKeeps(const std::string& path, std::string& error)
{
  struct stat link{};
  if (lstat(path.c_str(), &link) != 0)
    return false;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0)
  {
    if (!S_ISREG(st.st_mode))
      return false;
    error = "the output " + path + " exists, and --no-clobber keeps it";
    return true;
  }
  char target[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : "nothing";
  error = "the output " + path + " exists (a link to " + to + ", which is missing), and --no-clobber keeps it";
  return true;
}

namespace {

bool IsControl(char c)
{
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

// text with its control characters (and, where quoted, " and \\) escaped.
std::string Escaped(const std::string& text, bool quoted)
{
  std::string out;
  for (const char c : text)
  {
    if (quoted && (c == '"' || c == '\\'))
      out += std::string("\\") + c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (IsControl(c))
    {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    }
    else
      out += c;
  }
  return out;
}

} // namespace

std::string QuotedName(const std::string& name)
{
  return std::none_of(name.begin(), name.end(), IsControl) ? name : "\"" + Escaped(name, true) + "\"";
}

std::string OneLine(const std::string& message)
{
  return Escaped(message, false);
}

bool IsDirectory(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace corvalstrip::app
