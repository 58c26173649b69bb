#pragma once
// MP3 (and MPEG Layer I and II) decoded by libmpg123 as libsndfile decodes it (32-bit float,
// gapless, no resampling, no stitched streams), but quietly: libmpg123 prints its notes about a
// damaged or cut file on standard error, where they would stand without the program's name;
// the reader says what matters in its own words instead. Its ID3 texts are read as tags.

#include "SoundIo.h"
#include "SoundTags.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

struct mpg123_handle_struct;

namespace corvalstrip::app {

// How a file starts, as MPEG audio would: an ID3v2 tag or none, then a frame header and the
// next frame's header where the first one's length says (or the end of the file).
struct MpegStart
{
  int layer = 0;          // 1 to 3: MPEG audio of that layer
  bool syncOnly = false;  // it starts as a frame's sync, but no frames follow: MPEG audio damaged
                          // from its start, or noise; no other sound file starts so
  bool needsMore = false; // the bytes read end first (a stream whose first bytes are not enough)
};
MpegStart MpegAtStart(const ByteReader& read);
// Why such a file is refused.
inline constexpr const char* kNoMpegFrames = "it starts as MPEG audio does, but no MPEG frames follow";

class Mp3Decoder
{
public:
  Mp3Decoder() = default;
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Opens the MPEG stream on fd (which stays the caller's): a regular file read at positions
  // of the decoder's own, else a stream read as it comes. Fails with libmpg123's reason.
  bool Open(int fd, bool seekable, std::string& error);

  int Channels() const { return mChannels; }
  int SampleRate() const { return mRate; }
  int Layer() const { return mLayer; }
  // The frames there are (-1 where unknown: a stream without a length in its first frame).
  int64_t Frames() const { return mFrames; }
  // The frames its first frame promises (a LAME or Xing header), or -1; once it has been read
  // to its end, the frames read where they fall short of that by no more than the encoder's
  // padding of its last frames, which not every encoder counts alike.
  int64_t PromisedFrames() const;
  SoundTags Tags() const;

  // Reads up to frames interleaved frames; returns how many (0 at the end).
  int64_t Read(float* interleaved, int64_t frames);
  // Why reading stopped early: the file could not be read (errno text), or the decoder gave
  // up on it (libmpg123's text); "" where it ended as it should.
  std::string ReadError() const;
  std::string DecodeStop() const { return mDecodeStop; }

  // The reader's calls, for libmpg123.
  ssize_t Pull(void* to, size_t size);
  off_t Move(off_t offset, int whence);

private:
  mpg123_handle_struct* mHandle = nullptr;
  int mFd = -1;
  bool mSeekable = false;
  off_t mPosition = 0;
  int mFailure = 0;
  int mChannels = 0;
  long mRate = 0;
  int mLayer = 0;
  int64_t mFrames = -1;
  int64_t mPromised = -1;
  int64_t mRead = 0;
  bool mEnded = false;
  std::string mDecodeStop;
};

} // namespace corvalstrip::app
