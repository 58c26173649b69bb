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
#include <vector>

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
  // namedTemporary the temporary file is the named one even where unnamed files exist. Where a
  // named one is made, the hidden temporary files that renders of this machine which have ended
  // (killed, say) left in the folder are removed first, and Notes says so.
  bool Create(const std::string& finalPath, std::string& error, bool noClobber = false, bool namedTemporary = false);

  // A sentence for every leftover removed by Create.
  const std::vector<std::string>& Notes() const { return mNotes; }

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
  std::vector<std::string> mNotes;
};

// Writes bytes to path as an output of the program: a regular file atomically (see
// OutputFile for FIFOs, devices and the standard output).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
// Writes all of the bytes to the regular file fd; false with the system's reason.
bool WriteWhole(int fd, const void* data, size_t size, std::string& error);

// True when both names lead to one file (same device and inode, through any links).
bool SameFile(const std::string& a, const std::string& b);
// True when both names would be written as one file: the same file where both exist, else the
// same name once the folders and links are resolved ("x.wav" and "./x.wav" before either is).
bool SameDestination(const std::string& a, const std::string& b);

// Whether --no-clobber keeps what path names: a regular file (through any links) or a link to
// nothing, as opposed to a FIFO or device, which is written in place; error then says so.
bool NoClobberKeeps(const std::string& path, std::string& error);

// A name as messages and texts show it: as it is, or, where it holds control characters (a line
// break, an escape), in double quotes with those written as \n, \t, \xHH (and " and \ as \" and
// \\), so that a line that quotes it stays one line that can be read back.
std::string QuotedName(const std::string& name);
// A message as one line: every control character in it (of a name it quotes, say) written as
// \n, \t, \r or \xHH.
std::string OneLine(const std::string& message);

// Whether path names an existing folder (through any links).
bool IsDirectory(const std::string& path);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

} // namespace corvalstrip::app
