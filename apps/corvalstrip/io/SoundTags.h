#pragma once
// The texts a sound file carries, as tags in the form Vorbis comments give them: a field's
// name (TITLE, ARTIST, COMPOSER, REPLAYGAIN_TRACK_GAIN, ...) and its value, in UTF-8. FLAC and
// Ogg (Vorbis, Opus) hold any tag, as Vorbis comments, which are read and written here in full,
// and so does an MP3's ID3v2 tag, which libsndfile does not write; libsndfile knows ten of them,
// which it reads and writes in every container that has a place for them.

#include "SoundIo.h"

#include <string>
#include <vector>

namespace corvalstrip::app {

struct SoundTag
{
  std::string name;
  std::string value;

  bool operator==(const SoundTag&) const = default;
};

using SoundTags = std::vector<SoundTag>;

// The tag of one of libsndfile's strings (SF_STR_TITLE gives "TITLE"); "" for none.
std::string TagNameOf(int stringType);
// Tag names compare without regard to case; messages show them in capitals.
bool SameTagName(const std::string& a, const std::string& b);
std::string TagNameInCapitals(std::string name);
// The names that say which program wrote the file (ENCODER, SOFTWARE): the writer's own.
bool IsWriterTag(const std::string& name);

// The tag of an ID3v2 text frame that has one ("TCOM" gives "COMPOSER"), or nullptr.
const char* TagOfId3Frame(const char frame[4]);

// Whether the format's container holds tags of any name (FLAC, Ogg Vorbis, Opus as Vorbis
// comments; MP3 in an ID3v2 tag).
bool HoldsAnyTag(int format);
// The Vorbis comments of a FLAC or Ogg file read through read; false where it has none.
bool ReadComments(int format, const ByteReader& read, SoundTags& tags);
// Replaces the Vorbis comments of the finished FLAC or Ogg file on fd (a regular file, from its
// start) with the writer's own entries and tags, or gives an MP3 an ID3v2 tag of them; the audio
// is moved, never changed. False with a sentence.
bool RewriteComments(int fd, int format, const SoundTags& tags, std::string& error);

} // namespace corvalstrip::app
