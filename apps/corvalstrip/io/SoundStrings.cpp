// The texts a sound file carries (title, artist, comment, date, ...): those of an input, their
// names in messages, and those an output's container kept, read back from the written file.

#include "AudioFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace corvalstrip::app {

SoundStrings SoundReader::Strings() const
{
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

} // namespace corvalstrip::app
