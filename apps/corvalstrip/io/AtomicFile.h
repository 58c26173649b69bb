#pragma once
// A regular file that appears whole or not at all: it is written into an unnamed file in the
// folder of its final name (O_TMPFILE, which vanishes with the program however it ends, even
// killed), flushed to disk and linked into place only when complete. Where the file system has
// no unnamed files, a hidden temporary file beside the final name is renamed instead, and
// removed if the write is abandoned. Until the commit the final name keeps whatever it held.
//
// An existing file is replaced only where the user may write it (as cp and sox refuse), and
// the new one takes its mode, and its owner and group where the user may set them.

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
  // exist or cannot be written, finalPath is a folder or another non-regular file, the user may
  // not write the existing file, or (with noClobber) a file of that name exists. With
  // namedTemporary the temporary file is the named one even where unnamed files exist.
  bool Create(const std::string& finalPath, std::string& error, bool noClobber = false, bool namedTemporary = false);

  // Open for reading and writing.
  int Fd() const { return mFd; }
  const std::string& FinalPath() const { return mFinalPath; }

  // Flushes the temporary file to disk and puts it in place under the final name.
  bool Commit(std::string& error);
  // Closes and removes the temporary file.
  void Abandon();

private:
  bool PlaceUnnamed(std::string& error);
  bool PlaceNamed(std::string& error);

  int mFd = -1;
  bool mUnnamed = false;  // the file has no name until the commit links it
  bool mReplaces = false; // a file of the final name existed when it was created
  bool mNoClobber = false;
  std::string mTempPath;  // the named temporary file, where there is one
  std::string mFinalPath;
};

// Writes bytes to path as an output of the program: a regular file atomically (see
// OutputFile for FIFOs, devices and the standard output).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);

// True when both names lead to one file (same device and inode, through any links).
bool SameFile(const std::string& a, const std::string& b);

// Whether path names an existing folder (through any links).
bool IsDirectory(const std::string& path);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

} // namespace corvalstrip::app
