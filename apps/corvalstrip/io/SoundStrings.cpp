// The texts a sound file carries (title, artist, comment, date, ...): those of an input, their
// names in messages, and those an output's container kept, read back from the written file.

#include "AudioFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvalstrip::app {

SoundStrings SoundReader::Strings() const
{
  if (mMp3)
    return Mp3Strings();
  SoundStrings strings;
  for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
  {
    if (type == SF_STR_SOFTWARE)
      continue; // the program that wrote the input; this program writes the output
    const char* text = mFile ? sf_get_string(mFile, type) : nullptr;
    if (text && *text)
      strings.emplace_back(type, text);
  }
  return strings;
}

SoundTags SoundReader::Tags() const
{
  SoundTags tags;
  const ByteReader fromFile = [fd = mFd](uint64_t offset, char* to, size_t size) -> size_t {
    const ssize_t n = pread(fd, to, size, static_cast<off_t>(offset));
    return n > 0 ? static_cast<size_t>(n) : 0;
  };
  const ByteReader fromFirstBytes = [this](uint64_t offset, char* to, size_t size) -> size_t {
    if (offset >= mFirstBytes.size())
      return 0;
    const size_t n = std::min<size_t>(size, mFirstBytes.size() - static_cast<size_t>(offset));
    std::memcpy(to, mFirstBytes.data() + offset, n);
    return n;
  };
  if (mMp3)
    tags = mMp3->Tags();
  else if (!HoldsAnyTag(mInfo.format) || !ReadComments(mInfo.format, mFd >= 0 ? fromFile : fromFirstBytes, tags))
    for (const auto& [type, text] : Strings())
      tags.push_back({TagNameOf(type), text});
  tags.erase(std::remove_if(tags.begin(), tags.end(), [](const SoundTag& t) { return IsWriterTag(t.name); }),
             tags.end());
  return tags;
}

std::string StringName(int type)
{
  switch (type)
  {
    case SF_STR_TITLE: return "title";
    case SF_STR_COPYRIGHT: return "copyright";
    case SF_STR_SOFTWARE: return "software";
    case SF_STR_ARTIST: return "artist";
    case SF_STR_COMMENT: return "comment";
    case SF_STR_DATE: return "date";
    case SF_STR_ALBUM: return "album";
    case SF_STR_LICENSE: return "license";
    case SF_STR_TRACKNUMBER: return "track number";
    case SF_STR_GENRE: return "genre";
    default: return "text " + std::to_string(type);
  }
}

SoundStrings ReadStrings(int fd)
{
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0 || lseek(own, 0, SEEK_SET) != 0)
  {
    if (own >= 0)
      close(own);
    return {};
  }
  SoundReader reader;
  std::string error;
  return reader.Open(own, error) ? reader.Strings() : SoundStrings{};
}

SoundTags ReadTags(int fd)
{
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0)
    return {};
  SoundReader reader;
  std::string error;
  return reader.Open(own, error) ? reader.Tags() : SoundTags{};
}

} // namespace corvalstrip::app
