// MPEG audio through libmpg123, quietly, with its ID3 texts as tags.

#include "Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

ssize_t PullFrom(void* decoder, void* to, size_t size)
{
  return static_cast<Mp3Decoder*>(decoder)->Pull(to, size);
}

off_t MoveIn(void* decoder, off_t offset, int whence)
{
  return static_cast<Mp3Decoder*>(decoder)->Move(offset, whence);
}

std::string Text(const mpg123_string* s)
{
  if (!s || !s->p || s->fill == 0)
    return {};
  return std::string(s->p, strnlen(s->p, s->fill));
}

// The values of a text frame: ID3v2.4 separates several values of one frame by a zero byte.
std::vector<std::string> Values(const mpg123_string* s)
{
  std::vector<std::string> values;
  if (!s || !s->p)
    return values;
  for (size_t at = 0; at < s->fill;)
  {
    const size_t n = strnlen(s->p + at, s->fill - at);
    if (n > 0)
      values.emplace_back(s->p + at, n);
    at += n + 1;
  }
  return values;
}

// The length in bytes of the MPEG audio frame whose header is h, or 0 where h is no header
// (or one of the free bitrate, whose length it does not give); its layer comes with it.
size_t FrameLength(const unsigned char h[4], int& layer)
{
  static constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
  };
  static constexpr int kRates[3] = {44100, 48000, 32000};
  if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
    return 0;
  const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: none
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return 0;
  layer = 4 - layerBits;
  const bool mpeg1 = version == 3;
  const long bitrate = 1000L * kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
  const long rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const long padding = (h[2] >> 1) & 1;
  if (layer == 1)
    return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
  return static_cast<size_t>((layer == 3 && !mpeg1 ? 72 : 144) * bitrate / rate + padding);
}

} // namespace

MpegStart MpegAtStart(const ByteReader& read)
{
  MpegStart start;
  unsigned char head[10];
  if (read(0, reinterpret_cast<char*>(head), 10) < 10)
  {
    start.needsMore = true;
    return start;
  }
  uint64_t at = 0;
  if (std::memcmp(head, "ID3", 3) == 0)
  {
    // The tag's length, in four bytes of seven bits, after its header (and its footer).
    if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
      return start;
    at = 10 + (uint64_t{head[6]} << 21 | uint64_t{head[7]} << 14 | uint64_t{head[8]} << 7 | head[9]) +
         ((head[5] & 0x10) ? 10 : 0);
  }
  unsigned char frame[4];
  const size_t got = read(at, reinterpret_cast<char*>(frame), 4);
  if (got < 4)
  {
    start.needsMore = got == 0 && at > 0;
    return start;
  }
  if (frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0)
    return start;
  start.syncOnly = true;
  int layer = 0;
  const size_t length = FrameLength(frame, layer);
  if (length == 0)
    return start;
  unsigned char next[4];
  int nextLayer = 0;
  const size_t more = read(at + length, reinterpret_cast<char*>(next), 4);
  if (more > 0 && more < 4)
  {
    start.needsMore = true;
    return start;
  }
  if (more == 0 || (FrameLength(next, nextLayer) != 0 && nextLayer == layer))
  {
    start.layer = layer;
    start.syncOnly = false;
  }
  return start;
}

Mp3Decoder::~Mp3Decoder()
{
  if (mHandle)
  {
    mpg123_close(mHandle);
    mpg123_delete(mHandle);
  }
}

ssize_t Mp3Decoder::Pull(void* to, size_t size)
{
  for (;;)
  {
    const ssize_t n = mSeekable ? pread(mFd, to, size, mPosition) : read(mFd, to, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
    {
      mFailure = mFailure ? mFailure : errno;
      return -1;
    }
    mPosition += n;
    return n;
  }
}

off_t Mp3Decoder::Move(off_t offset, int whence)
{
  if (!mSeekable)
    return -1;
  off_t base = whence == SEEK_CUR ? mPosition : 0;
  if (whence == SEEK_END && (base = lseek(mFd, 0, SEEK_END)) < 0)
    return -1;
  if (base + offset < 0)
    return -1;
  mPosition = base + offset;
  return mPosition;
}

bool Mp3Decoder::Open(int fd, bool seekable, std::string& error)
{
  mFd = fd;
  mSeekable = seekable;
  int code = MPG123_OK;
  mHandle = mpg123_new(nullptr, &code);
  if (!mHandle)
  {
    error = mpg123_plain_strerror(code);
    return false;
  }
  mpg123_param(mHandle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
  mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0.0);
  mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_NO_FRANKENSTEIN, 0.0);
  // Damage is skipped to the next frame, as other players skip it, rather than end the file
  // there; a megabyte without a frame ends it.
  mpg123_param(mHandle, MPG123_RESYNC_LIMIT, 1 << 20, 0.0);
  if (!seekable)
    mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_NO_PEEK_END, 0.0);
  mpg123_replace_reader_handle(mHandle, PullFrom, MoveIn, nullptr);
  int encoding = 0;
  if (mpg123_open_handle(mHandle, this) != MPG123_OK ||
      mpg123_getformat(mHandle, &mRate, &mChannels, &encoding) != MPG123_OK)
  {
    error = mFailure ? std::strerror(mFailure) : mpg123_strerror(mHandle);
    return false;
  }
  mpg123_format_none(mHandle);
  mpg123_format(mHandle, mRate, mChannels, MPG123_ENC_FLOAT_32);
  mpg123_frameinfo info{};
  if (mpg123_info(mHandle, &info) == MPG123_OK)
    mLayer = info.layer;

  // A LAME or Xing header in the first frame gives the exact length, which a file cut short
  // does not reach; without one the length is only reckoned from the size, so a file is
  // counted through instead.
  long accurate = 0;
  mpg123_getstate(mHandle, MPG123_ACCURATE, &accurate, nullptr);
  const off_t given = mpg123_length(mHandle);
  if (accurate && given >= 0)
    mPromised = given;
  if (accurate && given >= 0)
    mFrames = given;
  else if (seekable && mpg123_scan(mHandle) == MPG123_OK && mpg123_length(mHandle) >= 0)
    mFrames = mpg123_length(mHandle);
  return true;
}

SoundTags Mp3Decoder::Tags() const
{
  SoundTags tags;
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  if (mpg123_id3(mHandle, &v1, &v2) != MPG123_OK)
    return tags;
  if (v2)
  {
    for (size_t i = 0; i < v2->texts; ++i)
      if (const char* field = TagOfId3Frame(v2->text[i].id))
        for (const std::string& value : Values(&v2->text[i].text))
          tags.push_back({field, value});
    // TXXX: a text of a name of its own, as players store ReplayGain.
    for (size_t i = 0; i < v2->extras; ++i)
      if (std::memcmp(v2->extra[i].id, "TXXX", 4) == 0 && !Text(&v2->extra[i].description).empty())
        for (const std::string& value : Values(&v2->extra[i].text))
          tags.push_back({Text(&v2->extra[i].description), value});
    if (v2->comment && !Text(v2->comment).empty())
      tags.push_back({"COMMENT", Text(v2->comment)});
  }
  // The short fields of an ID3v1 tag at the end, for the names the ID3v2 tag does not give.
  if (v1)
  {
    auto field = [&](const char* name, const char* text, size_t size) {
      std::string value(text, strnlen(text, size));
      value.erase(value.find_last_not_of(' ') + 1);
      const bool given = std::any_of(tags.begin(), tags.end(), [&](const SoundTag& t) { return t.name == name; });
      if (!value.empty() && !given)
        tags.push_back({name, value});
    };
    field("TITLE", v1->title, sizeof v1->title);
    field("ARTIST", v1->artist, sizeof v1->artist);
    field("ALBUM", v1->album, sizeof v1->album);
    field("DATE", v1->year, sizeof v1->year);
    field("COMMENT", v1->comment, sizeof v1->comment);
  }
  return tags;
}

int64_t Mp3Decoder::PromisedFrames() const
{
  // Encoders count the padding of the last frames in their LAME header differently; a shortfall
  // within two frames' samples is that, not a file cut short.
  const int64_t padding = 2 * int64_t{mpg123_spf(mHandle) > 0 ? mpg123_spf(mHandle) : 1152};
  if (mEnded && mDecodeStop.empty() && mPromised > mRead && mPromised - mRead <= padding)
    return mRead;
  return mPromised;
}

int64_t Mp3Decoder::Read(float* interleaved, int64_t frames)
{
  if (mEnded || frames <= 0)
    return 0;
  const size_t want = static_cast<size_t>(frames) * static_cast<size_t>(mChannels) * sizeof(float);
  size_t done = 0;
  while (done < want && !mEnded)
  {
    size_t got = 0;
    const int code =
      mpg123_read(mHandle, reinterpret_cast<unsigned char*>(interleaved) + done, want - done, &got);
    done += got;
    if (code == MPG123_DONE)
      mEnded = true;
    else if (code == MPG123_NEW_FORMAT)
    {
      // Another rate or layout mid-stream: a file stitched together, read up to the seam.
      mDecodeStop = "its sample rate or channels change within it";
      mEnded = true;
    }
    else if (code != MPG123_OK)
    {
      if (!mFailure)
        mDecodeStop = mpg123_strerror(mHandle);
      mEnded = true;
    }
    else if (got == 0)
      mEnded = true;
  }
  const auto n = static_cast<int64_t>(done / (static_cast<size_t>(mChannels) * sizeof(float)));
  mRead += n;
  return n;
}

std::string Mp3Decoder::ReadError() const
{
  return mFailure ? std::strerror(mFailure) : std::string();
}

} // namespace corvalstrip::app
