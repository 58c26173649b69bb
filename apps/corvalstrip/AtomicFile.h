#pragma once
// An output that appears whole or not at all: it is written to a temporary file beside its
// final name, flushed to disk and renamed over the final name only when complete. Until then
// the final name keeps whatever it held before; an abandoned or failed write removes the
// temporary file.

#include <string>

namespace corvalstrip::app {

class AtomicFile
{
public:
  AtomicFile() = default;
  ~AtomicFile(); // abandons an uncommitted file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the empty temporary file for finalPath (an existing symbolic link is followed,
  // so the file it points to is replaced). Fails, with a sentence, when the folder does not
  // exist or cannot be written, or finalPath is a folder.
  bool Create(const std::string& finalPath, std::string& error);

  int Fd() const { return mFd; }
  const std::string& TempPath() const { return mTempPath; }
  const std::string& FinalPath() const { return mFinalPath; }

  // Flushes the temporary file to disk and renames it to the final name.
  bool Commit(std::string& error);
  // Closes and removes the temporary file.
  void Abandon();

private:
  int mFd = -1;
  std::string mTempPath;
  std::string mFinalPath;
};

// Writes bytes to path atomically.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);

// True when both names lead to one file (same device and inode, through any links).
bool SameFile(const std::string& a, const std::string& b);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

} // namespace corvalstrip::app
