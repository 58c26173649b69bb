#pragma once
// The pages of an Ogg stream, found by libogg in bytes read in order, and whether a stream
// ends with the page that marks its end.

#include "SoundIo.h"

#include <ogg/ogg.h>

#include <cstdint>

namespace corvalstrip::app {

class OggPages
{
public:
  // Reads at most limit bytes (0: to the end). Bytes before the first page (a stream's tail
  // cut anywhere) are passed over where skipToFirst; else they end the pages.
  OggPages(const ByteReader& read, uint64_t limit, bool skipToFirst = false);
  ~OggPages();
  OggPages(const OggPages&) = delete;
  OggPages& operator=(const OggPages&) = delete;

  // The next page, and the offset of its first byte in what was read; false at the end.
  bool Next(ogg_page& page, uint64_t& at);

private:
  ByteReader mRead;
  uint64_t mLimit;
  bool mSkipToFirst;
  bool mFound = false;
  ogg_sync_state mSync;
  uint64_t mOffset = 0;
  uint64_t mPageStart = 0;
};

// Whether the last whole page among the last bytes of an Ogg stream (a page or more of them)
// is the one that marks the end of its stream. A stream cut short ends without it.
bool OggEndsWithItsMark(const ByteReader& lastBytes);

} // namespace corvalstrip::app
