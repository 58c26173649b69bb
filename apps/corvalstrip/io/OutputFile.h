#pragma once
// Where a program's output goes, from whatever the user named. A regular file (new, or one
// the user may write) is written atomically through AtomicFile. "-" (standard output), a
// descriptor name (/dev/stdout, /dev/fd/N), a FIFO or a device is written in place and never
// replaced: the whole file is made in an unnamed temporary file first (sound file writers seek
// back to finish their headers, and a stream cannot), then sent, so its reader gets a valid,
// complete file. Waiting for a FIFO's reader, or for a slow reader, ends on a stop.

#include "AtomicFile.h"
#include "Streams.h"

#include <string>

namespace corvalstrip::app {

struct OutputOptions
{
  bool noClobber = false; // refuse to replace an existing regular file
};

class OutputFile
{
public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks that path can be written and makes the file to write into; fails with a sentence.
  bool Open(const std::string& path, const OutputOptions& options, std::string& error);

  // Where the bytes are written: a regular file, open for reading and writing, that can seek.
  int Fd() const;
  // Writes in place rather than replacing a file.
  bool InPlace() const { return mKind != Kind::kFile; }
  // Sentences about what Open did besides (leftover temporary files it removed).
  const std::vector<std::string>& Notes() const { return mFile.Notes(); }

  // Puts the file in place, or sends it; kStopped leaves no file behind (and, where the
  // stream had received part of it already, Partial() says so).
  Step Commit(const StopRequest* stop, std::string& error);
  bool Partial() const { return mPartial; }
  // Drops what was written; an uncommitted file is abandoned on destruction too.
  void Abandon();

private:
  enum class Kind
  {
    kFile,       // a regular file, replaced atomically
    kDescriptor, // one of the program's descriptors (standard output, /dev/fd/N)
    kFifo,       // opened at the commit, once it has a reader
    kDevice,     // opened at once, so that a refusal comes before the work
  };

  Kind mKind = Kind::kFile;
  std::string mPath;
  AtomicFile mFile;
  int mSpool = -1;
  int mDest = -1;
  bool mOwnDest = false;
  bool mDestIsStream = false;
  bool mPartial = false;
};

} // namespace corvalstrip::app
