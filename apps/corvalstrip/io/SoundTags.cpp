// Tags: libsndfile's strings by name, and the Vorbis comments of FLAC (its metadata blocks,
// read and written here) and of Ogg Vorbis and Opus (their comment packets, paged by libogg).

#include "SoundTags.h"

#include "OggPages.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// The most of a file's start that is looked through for its comments.
constexpr uint64_t kLongestHeaders = uint64_t{64} << 20;
constexpr size_t kPiece = 1 << 16;

uint32_t Le32(const char* p)
{
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} | uint32_t{u[1]} << 8 | uint32_t{u[2]} << 16 | uint32_t{u[3]} << 24;
}

void PutLe32(std::string& out, size_t v)
{
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string Upper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A comment list as Vorbis, Opus and FLAC share it: the vendor, then NAME=value entries, each
// with its length (little-endian).
struct Comments
{
  std::string vendor;
  std::vector<std::string> entries;
};

bool ParseComments(const char* p, size_t size, Comments& c)
{
  size_t at = 0;
  auto length = [&](uint32_t& n) {
    if (size - at < 4)
      return false;
    n = Le32(p + at);
    at += 4;
    return n <= size - at;
  };
  uint32_t n = 0;
  if (!length(n))
    return false;
  c.vendor.assign(p + at, n);
  at += n;
  uint32_t count = 0;
  if (size - at < 4)
    return false;
  count = Le32(p + at);
  at += 4;
  for (uint32_t i = 0; i < count; ++i)
  {
    if (!length(n))
      return false;
    c.entries.emplace_back(p + at, n);
    at += n;
  }
  return true;
}

std::string BuildComments(const Comments& c)
{
  std::string out;
  PutLe32(out, c.vendor.size());
  out += c.vendor;
  PutLe32(out, c.entries.size());
  for (const std::string& e : c.entries)
  {
    PutLe32(out, e.size());
    out += e;
  }
  return out;
}

SoundTags TagsOf(const Comments& c)
{
  SoundTags tags;
  for (const std::string& e : c.entries)
    if (const size_t eq = e.find('='); eq != std::string::npos && eq > 0)
      tags.push_back({e.substr(0, eq), e.substr(eq + 1)});
  return tags;
}

// The writer's own entries of old, then the tags.
Comments Replaced(const Comments& old, const SoundTags& tags)
{
  Comments c;
  c.vendor = old.vendor;
  for (const SoundTag& t : TagsOf(old))
    if (IsWriterTag(t.name))
      c.entries.push_back(t.name + "=" + t.value);
  for (const SoundTag& t : tags)
    if (!IsWriterTag(t.name))
      c.entries.push_back(t.name + "=" + t.value);
  return c;
}

bool IsOgg(int format)
{
  return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
}

bool IsOpus(int format)
{
  return IsOgg(format) && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
}

bool IsFlac(int format)
{
  return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
}

// --- Files on descriptors ---

bool WriteAt(int fd, const char* data, size_t size, uint64_t offset, std::string& error)
{
  while (size > 0)
  {
    const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Moves the bytes of fd from from to its end by delta bytes (forward from the end, backward
// from the start, so that nothing is overwritten before it is moved), and ends the file after
// them.
bool MoveTail(int fd, uint64_t from, int64_t delta, std::string& error)
{
  struct stat st{};
  if (fstat(fd, &st) != 0)
  {
    error = std::strerror(errno);
    return false;
  }
  const auto end = static_cast<uint64_t>(st.st_size);
  if (delta == 0 || from >= end)
    return delta >= 0 || ftruncate(fd, static_cast<off_t>(static_cast<int64_t>(end) + delta)) == 0;
  const ByteReader read = DescriptorReader(fd);
  std::vector<char> buffer(kPiece);
  const uint64_t length = end - from;
  for (uint64_t moved = 0; moved < length;)
  {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - moved));
    const uint64_t at = delta > 0 ? end - moved - n : from + moved;
    if (read(at, buffer.data(), n) != n ||
        !WriteAt(fd, buffer.data(), n, static_cast<uint64_t>(static_cast<int64_t>(at) + delta), error))
    {
      if (error.empty())
        error = "the file changed while its tags were written";
      return false;
    }
    moved += n;
  }
  if (delta < 0 && ftruncate(fd, static_cast<off_t>(static_cast<int64_t>(end) + delta)) != 0)
  {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// --- FLAC: "fLaC", then metadata blocks (a byte of the last-block flag and the type, three
// bytes of length, big-endian), the Vorbis comments in block 4 ---

constexpr int kFlacComments = 4;
constexpr int kFlacPadding = 1;

struct FlacBlock
{
  int type;
  std::string data;
};

bool ReadFlacBlocks(const ByteReader& read, std::vector<FlacBlock>& blocks, uint64_t& audioStart)
{
  char magic[4];
  if (read(0, magic, 4) != 4 || std::memcmp(magic, "fLaC", 4) != 0)
    return false;
  uint64_t at = 4;
  for (bool last = false; !last;)
  {
    unsigned char head[4];
    if (read(at, reinterpret_cast<char*>(head), 4) != 4)
      return false;
    last = (head[0] & 0x80) != 0;
    const size_t length = size_t{head[1]} << 16 | size_t{head[2]} << 8 | head[3];
    if (at + 4 + length > kLongestHeaders)
      return false;
    FlacBlock block{head[0] & 0x7f, std::string(length, '\0')};
    if (read(at + 4, block.data.data(), length) != length)
      return false;
    blocks.push_back(std::move(block));
    at += 4 + length;
  }
  audioStart = at;
  return true;
}

bool ReadFlacComments(const ByteReader& read, SoundTags& tags)
{
  std::vector<FlacBlock> blocks;
  uint64_t audioStart = 0;
  if (!ReadFlacBlocks(read, blocks, audioStart))
    return false;
  for (const FlacBlock& b : blocks)
  {
    Comments c;
    if (b.type == kFlacComments && ParseComments(b.data.data(), b.data.size(), c))
    {
      tags = TagsOf(c);
      return true;
    }
  }
  return false;
}

bool RewriteFlacComments(int fd, const SoundTags& tags, std::string& error)
{
  std::vector<FlacBlock> blocks;
  uint64_t audioStart = 0;
  if (!ReadFlacBlocks(DescriptorReader(fd), blocks, audioStart) || blocks.empty())
  {
    error = "its FLAC header could not be read back";
    return false;
  }
  Comments old;
  std::vector<FlacBlock> kept;
  for (FlacBlock& b : blocks)
  {
    if (b.type == kFlacComments)
      ParseComments(b.data.data(), b.data.size(), old);
    else if (b.type != kFlacPadding)
      kept.push_back(std::move(b));
  }
  const std::string comments = BuildComments(Replaced(old, tags));
  if (comments.size() >= (size_t{1} << 24))
  {
    error = "its tags are longer than a FLAC header holds";
    return false;
  }
  // STREAMINFO stays first; the comments follow it.
  kept.insert(kept.begin() + 1, FlacBlock{kFlacComments, comments});
  std::string head = "fLaC";
  for (size_t i = 0; i < kept.size(); ++i)
  {
    const size_t n = kept[i].data.size();
    head += static_cast<char>((i + 1 == kept.size() ? 0x80 : 0) | kept[i].type);
    head += static_cast<char>((n >> 16) & 0xff);
    head += static_cast<char>((n >> 8) & 0xff);
    head += static_cast<char>(n & 0xff);
    head += kept[i].data;
  }
  return MoveTail(fd, audioStart, static_cast<int64_t>(head.size()) - static_cast<int64_t>(audioStart), error) &&
         WriteAt(fd, head.data(), head.size(), 0, error);
}

// --- Ogg: pages, each with its number in the stream (bytes 18 to 21) and a checksum (22 to 25);
// the first packet alone on the first page, the comment packet (and Vorbis's codebooks) on the
// pages after it, the audio from the next page on ---

// The header packets of the first stream of an Ogg file (two for Opus, three for Vorbis), the
// number of pages they fill, the stream's serial number and where its audio begins.
struct OggHeaders
{
  std::vector<std::string> packets;
  int pages = 0;
  int serial = 0;
  uint64_t audioStart = 0;
};

bool ReadOggHeaders(const ByteReader& read, size_t wanted, OggHeaders& headers)
{
  OggPages pages(read, kLongestHeaders);
  ogg_stream_state stream;
  bool started = false;
  ogg_page page;
  uint64_t at = 0;
  bool ok = false;
  while (!ok && pages.Next(page, at))
  {
    if (!started)
    {
      headers.serial = ogg_page_serialno(&page);
      ogg_stream_init(&stream, headers.serial);
      started = true;
    }
    if (ogg_page_serialno(&page) != headers.serial || ogg_stream_pagein(&stream, &page) != 0)
      continue;
    ++headers.pages;
    ogg_packet packet;
    while (headers.packets.size() < wanted && ogg_stream_packetout(&stream, &packet) == 1)
      headers.packets.emplace_back(reinterpret_cast<const char*>(packet.packet), static_cast<size_t>(packet.bytes));
    ok = headers.packets.size() == wanted;
    headers.audioStart = at + static_cast<uint64_t>(page.header_len + page.body_len);
  }
  if (started)
    ogg_stream_clear(&stream);
  return ok;
}

// The comment packet's frame: its leading signature and, for Vorbis, the framing bit after it.
const char* CommentSignature(bool opus, size_t& size)
{
  size = opus ? 8 : 7;
  return opus ? "OpusTags" : "\x03vorbis";
}

bool ParseCommentPacket(const std::string& packet, bool opus, Comments& c)
{
  size_t size = 0;
  const char* signature = CommentSignature(opus, size);
  return packet.size() >= size && packet.compare(0, size, signature, size) == 0 &&
         ParseComments(packet.data() + size, packet.size() - size, c);
}

bool ReadOggComments(int format, const ByteReader& read, SoundTags& tags)
{
  OggHeaders headers;
  Comments c;
  if (!ReadOggHeaders(read, 2, headers) || !ParseCommentPacket(headers.packets[1], IsOpus(format), c))
    return false;
  tags = TagsOf(c);
  return true;
}

bool RewriteOggComments(int fd, bool opus, const SoundTags& tags, std::string& error)
{
  OggHeaders headers;
  Comments old;
  if (!ReadOggHeaders(DescriptorReader(fd), opus ? 2 : 3, headers) ||
      !ParseCommentPacket(headers.packets[1], opus, old))
  {
    error = "its Ogg headers could not be read back";
    return false;
  }
  size_t size = 0;
  const char* signature = CommentSignature(opus, size);
  headers.packets[1] = std::string(signature, size) + BuildComments(Replaced(old, tags)) + (opus ? "" : "\x01");

  // The headers paged again: the first packet alone, the others flushed after it.
  ogg_stream_state stream;
  ogg_stream_init(&stream, headers.serial);
  std::string head;
  int pages = 0;
  ogg_page page;
  for (size_t i = 0; i < headers.packets.size(); ++i)
  {
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(headers.packets[i].data());
    packet.bytes = static_cast<long>(headers.packets[i].size());
    packet.b_o_s = i == 0;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    if (i == 0 || i + 1 == headers.packets.size())
      while (ogg_stream_flush(&stream, &page) != 0)
      {
        head.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        head.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
        ++pages;
      }
  }
  ogg_stream_clear(&stream);

  const int64_t delta = static_cast<int64_t>(head.size()) - static_cast<int64_t>(headers.audioStart);
  if (!MoveTail(fd, headers.audioStart, delta, error) || !WriteAt(fd, head.data(), head.size(), 0, error))
    return false;
  if (pages == headers.pages)
    return true;
  // The audio pages keep their places in the stream after the new number of header pages.
  OggPages audio(DescriptorReader(fd), 0);
  uint64_t at = 0;
  while (audio.Next(page, at))
  {
    if (at < head.size() || ogg_page_serialno(&page) != headers.serial)
      continue;
    const long number = ogg_page_pageno(&page) + pages - headers.pages;
    for (int i = 0; i < 4; ++i)
      page.header[18 + i] = static_cast<unsigned char>((static_cast<unsigned long>(number) >> (8 * i)) & 0xff);
    ogg_page_checksum_set(&page);
    if (!WriteAt(fd, reinterpret_cast<const char*>(page.header) + 18, 8, at + 18, error))
      return false;
  }
  return true;
}

// --- MP3: an ID3v2.4 tag at the start, of UTF-8 text frames ---

struct Id3Field
{
  const char* frame;
  const char* tag;
};

constexpr Id3Field kId3Fields[] = {
  {"TIT2", "TITLE"},       {"TPE1", "ARTIST"},       {"TALB", "ALBUM"},     {"TPE2", "ALBUMARTIST"},
  {"TCOM", "COMPOSER"},    {"TRCK", "TRACKNUMBER"},  {"TPOS", "DISCNUMBER"}, {"TDRC", "DATE"},
  {"TYER", "DATE"},        {"TCON", "GENRE"},        {"TCOP", "COPYRIGHT"},  {"TPUB", "ORGANIZATION"},
  {"TSRC", "ISRC"},        {"TPE3", "CONDUCTOR"},    {"TEXT", "LYRICIST"},   {"TBPM", "BPM"},
  {"TIT1", "GROUPING"},    {"TIT3", "SUBTITLE"},     {"TLAN", "LANGUAGE"},   {"TKEY", "INITIALKEY"},
};

void PutSyncSafe(std::string& out, size_t v)
{
  for (int shift = 21; shift >= 0; shift -= 7)
    out += static_cast<char>((v >> shift) & 0x7f);
}

void AddId3Frame(std::string& tag, const char* id, const std::string& data)
{
  tag.append(id, 4);
  PutSyncSafe(tag, data.size());
  tag.append(2, '\0');
  tag += data;
}

// An ID3v2.4 tag of the tags: a text frame for the names that have one, TXXX for the others,
// COMM for the comment; the values of a name, in the order given, separated as v2.4 does.
std::string Id3Tag(const SoundTags& tags)
{
  std::vector<std::pair<std::string, std::string>> frames; // frame id (or TXXX:name), values
  for (const SoundTag& t : tags)
  {
    if (IsWriterTag(t.name))
      continue;
    std::string key = "TXXX:" + t.name;
    if (SameTagName(t.name, "COMMENT") || SameTagName(t.name, "DESCRIPTION"))
      key = "COMM";
    for (const Id3Field& f : kId3Fields)
      if (SameTagName(t.name, f.tag))
      {
        key = f.frame;
        break;
      }
    auto it = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.first == key; });
    if (it == frames.end())
      frames.emplace_back(key, t.value);
    else
      it->second += std::string(1, '\0') + t.value;
  }
  std::string body;
  for (const auto& [key, values] : frames)
  {
    const std::string utf8(1, '\3');
    if (key == "COMM")
      AddId3Frame(body, "COMM", utf8 + "eng" + std::string(1, '\0') + values);
    else if (key.rfind("TXXX:", 0) == 0)
      AddId3Frame(body, "TXXX", utf8 + key.substr(5) + std::string(1, '\0') + values);
    else
      AddId3Frame(body, key.c_str(), utf8 + values);
  }
  std::string tag = "ID3";
  tag += '\4';
  tag += '\0';
  tag += '\0';
  PutSyncSafe(tag, body.size());
  return tag + body;
}

bool RewriteId3(int fd, const SoundTags& tags, std::string& error)
{
  // A tag that is there already (of another writer) is replaced.
  unsigned char head[10];
  uint64_t old = 0;
  if (DescriptorReader(fd)(0, reinterpret_cast<char*>(head), 10) == 10 && std::memcmp(head, "ID3", 3) == 0 &&
      !((head[6] | head[7] | head[8] | head[9]) & 0x80))
    old = 10 + (uint64_t{head[6]} << 21 | uint64_t{head[7]} << 14 | uint64_t{head[8]} << 7 | head[9]) +
          ((head[5] & 0x10) ? 10 : 0);
  const std::string tag = Id3Tag(tags);
  return MoveTail(fd, old, static_cast<int64_t>(tag.size()) - static_cast<int64_t>(old), error) &&
         WriteAt(fd, tag.data(), tag.size(), 0, error);
}

} // namespace

const char* TagOfId3Frame(const char frame[4])
{
  for (const Id3Field& f : kId3Fields)
    if (std::memcmp(frame, f.frame, 4) == 0)
      return f.tag;
  return nullptr;
}

std::string TagNameOf(int stringType)
{
  switch (stringType)
  {
    case SF_STR_TITLE: return "TITLE";
    case SF_STR_COPYRIGHT: return "COPYRIGHT";
    case SF_STR_SOFTWARE: return "SOFTWARE";
    case SF_STR_ARTIST: return "ARTIST";
    case SF_STR_COMMENT: return "COMMENT";
    case SF_STR_DATE: return "DATE";
    case SF_STR_ALBUM: return "ALBUM";
    case SF_STR_LICENSE: return "LICENSE";
    case SF_STR_TRACKNUMBER: return "TRACKNUMBER";
    case SF_STR_GENRE: return "GENRE";
    default: return {};
  }
}

bool SameTagName(const std::string& a, const std::string& b)
{
  return Upper(a) == Upper(b);
}

std::string TagNameInCapitals(std::string name)
{
  return Upper(std::move(name));
}

bool IsWriterTag(const std::string& name)
{
  return SameTagName(name, "ENCODER") || SameTagName(name, "SOFTWARE");
}

bool HoldsAnyTag(int format)
{
  return IsFlac(format) || (IsOgg(format) && ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS || IsOpus(format))) ||
         (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

bool ReadComments(int format, const ByteReader& read, SoundTags& tags)
{
  if (IsFlac(format))
    return ReadFlacComments(read, tags);
  if (IsOgg(format) && HoldsAnyTag(format))
    return ReadOggComments(format, read, tags);
  return false;
}

bool RewriteComments(int fd, int format, const SoundTags& tags, std::string& error)
{
  if (IsFlac(format))
    return RewriteFlacComments(fd, tags, error);
  if (IsOgg(format))
    return RewriteOggComments(fd, IsOpus(format), tags, error);
  return RewriteId3(fd, tags, error);
}

} // namespace corvalstrip::app
