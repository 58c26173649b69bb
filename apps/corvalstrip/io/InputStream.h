#pragma once
// A sound file's input, as it comes. A regular file is read where it lies. A stream (standard
// input, a named descriptor, a pipe, a FIFO, a device) is recognised from its first bytes
// before any of it is kept, and a stream that starts as no sound file libsndfile reads is
// refused at once. A recognised stream is then read as it comes: through a pipe of the
// program's own where libsndfile reads its format from a pipe (WAV, AIFF, AU, W64, Ogg, MP3),
// through a view that can go back only within its first bytes where that is all the format
// needs (FLAC), and only otherwise (formats read by seeking, such as CAF and RF64) kept whole
// first in an unnamed temporary file. Every wait ends on a stop.

#include "StopRequest.h"
#include "Streams.h"

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace corvalstrip::app {

// How far the keeping of a stream that must be kept whole has come; read from another thread.
struct InputProgress
{
  std::atomic<bool> keeping{false};
  std::atomic<int64_t> bytesKept{0};
};

class InputStream
{
public:
  enum class Kind
  {
    kFile,    // a regular file, read where it lies
    kPipe,    // a stream, relayed into a pipe of the program's own that libsndfile reads
    kForward, // a stream read through a view that goes back only within its first bytes
    kCopy,    // a stream kept whole in an unnamed temporary file first
  };

  InputStream();
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Opens what path names ("-" is standard input). Sentences are said of the input ("cannot
  // open it: ...", "it is not a sound file that libsndfile can read (...)").
  Step Open(const std::string& path, const StopRequest* stop, InputProgress* progress, std::string& error);

  Kind GetKind() const { return mKind; }
  // A stream's format as its first bytes show it (libsndfile's); 0 for a regular file.
  int Format() const { return mFormat; }
  // A stream's first bytes, those its format was known by (its header, and tags within it).
  const std::string& FirstBytes() const { return mFirst; }
  // A relayed stream's last bytes so far (64 KiB or more); "" for other inputs.
  std::string LastBytes() const;
  // kFile and kCopy: a regular file, to be read from its start at positions of the reader's
  // own; kPipe: the read end of the pipe. Owned by this object.
  int Fd() const { return mFd; }
  // kForward: the calls that read the view, and their user data.
  SF_VIRTUAL_IO* ForwardCalls() const;
  void* ForwardData() const;
  // Why the stream could not be read to its end ("cannot read it: ..."), or "" where nothing
  // went wrong; known once the reader has come to the end of what it was given.
  std::string Failure() const;

  struct Relay;
  struct Forward;

private:
  Step OpenStream(int source, bool ownSource, const StopRequest* stop, InputProgress* progress, std::string& error);
  Step Keep(int source, std::string prefix, const StopRequest* stop, InputProgress* progress, std::string& error);

  Kind mKind = Kind::kFile;
  int mFormat = 0;
  std::string mFirst;
  int mFd = -1;
  std::unique_ptr<Relay> mRelay;
  std::unique_ptr<Forward> mForward;
};

// Whether libsndfile reads a stream of this format correctly from a pipe (InputStream's kPipe),
// through a view that goes back only within its first bytes (kForward), or neither (kCopy).
InputStream::Kind StreamKind(int format);

} // namespace corvalstrip::app
