// The texts a sound file carries (title, artist, comment, date, ...): libsndfile's strings of an
// input, its every tag, and those an output's container kept, read back from the written file.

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
  if (mMp3)
    tags = mMp3->Tags();
  else if (!HoldsAnyTag(mInfo.format) ||
           !ReadComments(mInfo.format, mFd >= 0 ? DescriptorReader(mFd) : MemoryReader(mFirstBytes), tags))
    for (const auto& [type, text] : Strings())
      tags.push_back({TagNameOf(type), text});
  tags.erase(std::remove_if(tags.begin(), tags.end(), [](const SoundTag& t) { return IsWriterTag(t.name); }),
             tags.end());
  return tags;
}

namespace {

// A reader of the sound file open on fd, through a descriptor of its own; false where there
// is no sound file to read.
bool OpenOwnCopy(int fd, SoundReader& reader)
{
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::string error;
  return own >= 0 && reader.Open(own, error);
}

} // namespace

SoundStrings ReadStrings(int fd)
{
  SoundReader reader;
  return OpenOwnCopy(fd, reader) ? reader.Strings() : SoundStrings{};
}

SoundTags ReadTags(int fd)
{
  SoundReader reader;
  return OpenOwnCopy(fd, reader) ? reader.Tags() : SoundTags{};
}

} // namespace corvalstrip::app
