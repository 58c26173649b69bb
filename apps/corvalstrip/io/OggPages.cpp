// Ogg pages through libogg's sync layer, which finds each page by its capture pattern and
// checks its checksum.

#include "OggPages.h"

namespace corvalstrip::app {

namespace {

constexpr long kPiece = 1 << 16;

} // namespace

OggPages::OggPages(const ByteReader& read, uint64_t limit, bool skipToFirst)
  : mRead(read)
  , mLimit(limit)
  , mSkipToFirst(skipToFirst)
{
  ogg_sync_init(&mSync);
}

OggPages::~OggPages()
{
  ogg_sync_clear(&mSync);
}

bool OggPages::Next(ogg_page& page, uint64_t& at)
{
  for (;;)
  {
    const int got = ogg_sync_pageout(&mSync, &page);
    if (got == 1)
    {
      mFound = true;
      at = mPageStart;
      mPageStart += static_cast<uint64_t>(page.header_len + page.body_len);
      return true;
    }
    if (got < 0)
    {
      // Bytes that are no page: a tail's start, else not a stream of ours.
      if (!mSkipToFirst || mFound)
        return false;
      continue;
    }
    char* to = ogg_sync_buffer(&mSync, kPiece);
    const size_t n = mRead(mOffset, to, static_cast<size_t>(kPiece));
    if (n == 0 || (mLimit && mOffset > mLimit))
      return false;
    ogg_sync_wrote(&mSync, static_cast<long>(n));
    mOffset += n;
  }
}

bool OggEndsWithItsMark(const ByteReader& lastBytes)
{
  OggPages pages(lastBytes, 0, true);
  ogg_page page;
  uint64_t at = 0;
  bool ended = false;
  while (pages.Next(page, at))
    ended = ogg_page_eos(&page) != 0;
  return ended;
}

} // namespace corvalstrip::app
