// The containers and sample formats of sound files: the names --format takes, the extensions
// of output names, how messages describe a format, and the choice of the format to write.

#include "AudioFile.h"

#include "AtomicFile.h"
#include "Words.h"

#include <algorithm>
#include <array>
#include <bit>

namespace corvalstrip::app {

namespace {

struct Container
{
  const char* name;    // as --format takes it
  int format;          // major format, with the codec for the lossy ones
  const char* display; // as messages show it
};

constexpr std::array<Container, 11> kContainers{{
  {"wav", SF_FORMAT_WAV, "WAV"},
  {"wavex", SF_FORMAT_WAVEX, "WAVEX"},
  {"rf64", SF_FORMAT_RF64, "RF64"},
  {"w64", SF_FORMAT_W64, "W64"},
  {"aiff", SF_FORMAT_AIFF, "AIFF"},
  {"caf", SF_FORMAT_CAF, "CAF"},
  {"au", SF_FORMAT_AU, "AU"},
  {"flac", SF_FORMAT_FLAC, "FLAC"},
  {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg"},
  {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Ogg"},
  {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3"},
}};

// File-name extensions, the container each picks, and the input containers it fits as they
// are (a .wav name keeps a WAVEX or RF64 input's container; .ogg keeps an Ogg input's codec).
// A fit with a codec fits only that codec. In the order messages list them.
struct Extension
{
  const char* ext;
  int container;
  std::array<int, 3> fits;
};

constexpr std::array<Extension, 14> kExtensions{{
  {"wav", SF_FORMAT_WAV, {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64}},
  {"flac", SF_FORMAT_FLAC, {SF_FORMAT_FLAC}},
  {"aif", SF_FORMAT_AIFF, {SF_FORMAT_AIFF}},
  {"aiff", SF_FORMAT_AIFF, {SF_FORMAT_AIFF}},
  {"aifc", SF_FORMAT_AIFF, {SF_FORMAT_AIFF}},
  {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {SF_FORMAT_OGG}},
  {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {SF_FORMAT_OGG}},
  {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, {SF_FORMAT_OGG | SF_FORMAT_OPUS}},
  {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {SF_FORMAT_MPEG}},
  {"caf", SF_FORMAT_CAF, {SF_FORMAT_CAF}},
  {"w64", SF_FORMAT_W64, {SF_FORMAT_W64}},
  {"au", SF_FORMAT_AU, {SF_FORMAT_AU}},
  {"snd", SF_FORMAT_AU, {SF_FORMAT_AU}},
  {"rf64", SF_FORMAT_RF64, {SF_FORMAT_RF64}},
}};

bool Fits(const Extension& e, int format)
{
  for (int fit : e.fits)
  {
    if (fit == 0)
      continue;
    const int mask = (fit & SF_FORMAT_SUBMASK) ? (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK) : SF_FORMAT_TYPEMASK;
    if ((format & mask) == fit)
      return true;
  }
  return false;
}

std::string LibraryName(int format)
{
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
    return info.name;
  return "format 0x" + std::to_string(format);
}

std::string MajorName(int format)
{
  const int major = format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_MPEG)
    return "MP3";
  for (const Container& c : kContainers)
    if ((c.format & SF_FORMAT_TYPEMASK) == major)
      return c.display;
  return LibraryName(major);
}

std::string SubtypeName(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8: return "8-bit PCM";
    case SF_FORMAT_PCM_U8: return "8-bit unsigned PCM";
    case SF_FORMAT_PCM_16: return "16-bit PCM";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_32: return "32-bit PCM";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    case SF_FORMAT_VORBIS: return "Vorbis";
    case SF_FORMAT_OPUS: return "Opus";
    case SF_FORMAT_MPEG_LAYER_III: return "Layer III";
    default: return LibraryName(format & SF_FORMAT_SUBMASK);
  }
}

// The input's encoding as a note names it: "32-bit float", "u-law", "Vorbis", "MP3".
std::string EncodingName(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_MPEG_LAYER_I: return "MPEG Layer I";
    case SF_FORMAT_MPEG_LAYER_II: return "MPEG Layer II";
    case SF_FORMAT_MPEG_LAYER_III: return "MP3";
    default: return SubtypeName(format);
  }
}

// The rates a lossy codec takes, as a message lists them; nullptr for a codec that takes any.
const char* CodecRates(int format)
{
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
    return "8000, 12000, 16000, 24000 and 48000";
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
    return "8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000";
  return nullptr;
}

bool TakesRate(int format, int rate)
{
  static constexpr int kOpus[] = {8000, 12000, 16000, 24000, 48000};
  static constexpr int kMpeg[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
    return std::find(std::begin(kOpus), std::end(kOpus), rate) != std::end(kOpus);
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
    return std::find(std::begin(kMpeg), std::end(kMpeg), rate) != std::end(kMpeg);
  return true;
}

bool IsLossy(int major)
{
  return major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

bool CanWrite(int format, int channels, int sampleRate)
{
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) != 0;
}

} // namespace

const std::vector<std::string>& FormatNames()
{
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Container& c : kContainers)
      v.emplace_back(c.name);
    return v;
  }();
  return names;
}

int FormatFromName(std::string_view name)
{
  const std::string lowered = Lowered(name);
  for (const Container& c : kContainers)
    if (lowered == c.name)
      return c.format;
  return 0;
}

std::string ExtensionOf(int format)
{
  const int major = format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_OGG)
    return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "opus" : "ogg";
  if (major == SF_FORMAT_WAVEX)
    return "wav";
  for (const Container& c : kContainers)
    if ((c.format & SF_FORMAT_TYPEMASK) == major)
      return c.name;
  SF_FORMAT_INFO info{};
  info.format = major;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.extension)
    return info.extension;
  return "snd";
}

std::string DescribeFormat(int format)
{
  return MajorName(format) + ", " + SubtypeName(format);
}

namespace {

// The encodings that only their own container holds: libsndfile's checks let some of them
// through into others (MP3 into WAV) that it then cannot write.
bool IsLossyEncoding(int subtype)
{
  switch (subtype)
  {
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return true;
    default: return false;
  }
}

// The plain sample formats that hold what an encoding decodes to, nearest first: its own word
// length (an 8-bit word signed or not, 20 bits in 24, 12 in 16, companded and ADPCM codes as the
// 16-bit words they decode to), float for the floats. Lossy encodings decode to float that may
// lie beyond full scale: float where the container holds it, else 24-bit PCM.
std::vector<int> PlainFormatsFor(int subtype)
{
  switch (subtype)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16};
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_ALAC_16: return {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
    case SF_FORMAT_DWVW_12: return {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24: return {SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return {SF_FORMAT_PCM_32, SF_FORMAT_PCM_24};
    case SF_FORMAT_FLOAT: return {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24};
    case SF_FORMAT_DOUBLE: return {SF_FORMAT_DOUBLE, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24};
    default:
      if (IsLossyEncoding(subtype))
        return {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
      return {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
  }
}

} // namespace

bool ChooseOutputFormat(int inputFormat, int channels, int sampleRate, int container, int bits,
                        OutputChoice& choice, std::string& error)
{
  const int major = container ? (container & SF_FORMAT_TYPEMASK) : (inputFormat & SF_FORMAT_TYPEMASK);
  const int endian = container ? 0 : (inputFormat & SF_FORMAT_ENDMASK);
  const int codec = container & SF_FORMAT_SUBMASK;
  choice = OutputChoice{};

  int candidate = 0;
  if (bits != 0)
  {
    if (IsLossy(major))
    {
      error = "--bits does not apply to " + MajorName(major | codec) + " output, which is lossy; leave it out";
      return false;
    }
    const int subtype = bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    candidate = major | subtype | endian;
    if (!CanWrite(candidate, channels, sampleRate))
    {
      error = "libsndfile cannot write " + DescribeFormat(candidate) + " files";
      return false;
    }
    choice.format = candidate;
    return true;
  }

  if (codec != 0)
  {
    // The lossy codecs take only their own rates, and the renderer does not resample.
    if (const char* rates = CodecRates(major | codec); rates && !TakesRate(major | codec, sampleRate))
    {
      error = std::string(codec == SF_FORMAT_OPUS ? "Opus" : "MP3") + " holds only " + rates +
              " Hz and the input is at " + std::to_string(sampleRate) +
              " Hz, which the renderer does not resample; choose another container";
      return false;
    }
    candidate = major | codec;
    if (!CanWrite(candidate, channels, sampleRate))
    {
      error = "libsndfile cannot write " + DescribeFormat(candidate) + " files of " + std::to_string(channels) +
              " channel(s) at " + std::to_string(sampleRate) + " Hz";
      return false;
    }
    choice.format = candidate;
    return true;
  }

  // The input's encoding where the container holds it.
  const int inputSubtype = inputFormat & SF_FORMAT_SUBMASK;
  const bool ownContainer = (inputFormat & SF_FORMAT_TYPEMASK) == major;
  if ((ownContainer || !IsLossyEncoding(inputSubtype)) && CanWrite(major | inputSubtype | endian, channels, sampleRate))
  {
    choice.format = major | inputSubtype | endian;
    return true;
  }
  // Else the container's plain sample format nearest to what the input decodes to; a lossy
  // container (Ogg, MP3) has its codec.
  std::vector<int> subtypes = PlainFormatsFor(inputSubtype);
  subtypes.insert(subtypes.end(), {SF_FORMAT_PCM_24, SF_FORMAT_FLOAT, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS});
  for (int subtype : subtypes)
  {
    candidate = major | subtype | endian;
    if (CanWrite(candidate, channels, sampleRate))
    {
      choice.format = candidate;
      if (!IsLossyEncoding(subtype))
        choice.note = MajorName(major) + " cannot hold the input's " + EncodingName(inputFormat);
      return true;
    }
  }
  error = "libsndfile cannot write " + MajorName(major) + " files like " + DescribeFormat(inputFormat) +
          "; choose another --format";
  return false;
}

namespace {

// The output name's extension in lower case, or "" where it has none.
std::string ExtensionOfName(const std::string& path)
{
  const std::string name = NameOf(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : Lowered(name.substr(dot + 1));
}

const Extension* FindExtension(const std::string& ext)
{
  for (const Extension& e : kExtensions)
    if (ext == e.ext)
      return &e;
  return nullptr;
}

} // namespace

std::string KnownExtensions()
{
  std::string list;
  for (const Extension& e : kExtensions)
    list += (list.empty() ? "." : ", .") + std::string(e.ext);
  return list;
}

bool CheckOutputName(const std::string& path, int container, bool refuseUnknown, std::string& error)
{
  const std::string ext = ExtensionOfName(path);
  if (ext.empty())
    return true;
  const Extension* e = FindExtension(ext);
  if (!e)
  {
    if (container || !refuseUnknown)
      return true;
    error = "the output name " + path + " ends in ." + ext +
            ", which names no container; the known extensions are " + KnownExtensions() +
            " (or choose the container with --format)";
    return false;
  }
  if (container && !Fits(*e, container))
  {
    error = "the output name " + path + " ends in ." + ext + " but --format asks for " + MajorName(container) +
            "; choose a name ending in ." + ExtensionOf(container) + ", or leave --format out";
    return false;
  }
  return true;
}

int ContainerForName(const std::string& path, int inputFormat)
{
  const Extension* e = FindExtension(ExtensionOfName(path));
  return !e || Fits(*e, inputFormat) ? 0 : e->container;
}

bool IsLossyFormat(int format)
{
  return IsLossy(format & SF_FORMAT_TYPEMASK);
}

int IntegerWordBits(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    default: return 0;
  }
}

PcmWords PlainWords(SNDFILE* file, int format)
{
  switch (format & SF_FORMAT_TYPEMASK)
  {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_CAF:
    case SF_FORMAT_AU: break;
    default: return {};
  }
  const int bits = IntegerWordBits(format);
  if ((bits != 16 && bits != 24) || !file || std::endian::native != std::endian::little)
    return {};
  PcmWords words;
  words.bytes = bits / 8;
  // libsndfile's raw words are in the file's byte order; on this machine a swap means big-endian.
  words.bigEndian = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
  return words;
}

} // namespace corvalstrip::app
