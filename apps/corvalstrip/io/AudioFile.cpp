#include "AudioFile.h"

#include "AtomicFile.h"
#include "OutputFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

// Frames converted by libsndfile at a time (it moves them to and from the file in pieces of its
// own), and bytes of plain words moved at a time: few enough system calls, and pieces of the
// file's pages large enough, that reading and writing cost little beside the processing.
constexpr int64_t kIoFrames = 16384;
constexpr int64_t kIoBytes = int64_t{1} << 18;

int64_t FramesPerPiece(const PcmWords& words, int channels)
{
  return words.bytes ? std::max<int64_t>(1, kIoBytes / (int64_t{words.bytes} * channels)) : kIoFrames;
}

// libsndfile keeps the reason for a failed open in one process-wide place, so opens (and
// the reading of that reason) take turns.
std::mutex& OpenMutex()
{
  static std::mutex m;
  return m;
}

std::string Lowered(std::string_view s)
{
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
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

int BytesPerSample(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// The first whole number in text from pos on, or -1.
int64_t NumberFrom(const std::string& text, size_t pos)
{
  while (pos < text.size() && !(text[pos] >= '0' && text[pos] <= '9'))
    ++pos;
  if (pos >= text.size())
    return -1;
  int64_t n = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && n < (int64_t{1} << 56); ++pos)
    n = n * 10 + (text[pos] - '0');
  return n;
}

// Writers of streams put a placeholder into the length fields that they cannot go back to
// (0, or the largest value the field holds); such a length promises nothing.
constexpr int64_t kPlaceholderLength = 0x7FFFF000;

// What the header promised, from libsndfile's account of the header (its log): it trims the
// length of a file cut short to what is there, and notes the length the header gave.
int64_t PromisedFrames(const std::string& log, const SF_INFO& info)
{
  const int64_t frameBytes = int64_t{info.channels} * BytesPerSample(info.format);
  const int major = info.format & SF_FORMAT_TYPEMASK;
  int64_t promised = -1;
  size_t start = 0;
  while (start < log.size())
  {
    size_t end = log.find('\n', start);
    if (end == std::string::npos)
      end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? std::string() : line.substr(first);
    size_t at = 0;
    if (line.find("Frame count read from") != std::string::npos && (at = line.find('(')) != std::string::npos)
      promised = NumberFrom(line, at); // AIFF: the COMM chunk's frames
    else if ((at = line.find("value from 'ds64' chunk of")) != std::string::npos)
      promised = NumberFrom(line, at + 26); // RF64
    else if (frameBytes > 0 && line.find("(should be") != std::string::npos &&
             (at = line.find(':')) != std::string::npos)
    {
      const std::string label = line.substr(0, line.find_last_not_of(" \t", at - 1) + 1);
      const int64_t given = NumberFrom(line, at);
      const int64_t there = NumberFrom(line, line.find("(should be"));
      if (given <= 0 || given >= kPlaceholderLength)
        continue;
      if (major == SF_FORMAT_W64 && label == "riff" && there >= 0)
        promised = info.frames + (given - there) / frameBytes; // W64 notes only the whole file's length
      else if (major != SF_FORMAT_W64 && (label == "data" || label == "Data Size"))
        promised = given / frameBytes; // WAV, RF64 and AU: the bytes of the data chunk
    }
  }
  return promised;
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

bool ChooseOutputFormat(int inputFormat, int channels, int sampleRate, int container, int bits, int& format,
                        std::string& error)
{
  const int major = container ? (container & SF_FORMAT_TYPEMASK) : (inputFormat & SF_FORMAT_TYPEMASK);
  const int endian = container ? 0 : (inputFormat & SF_FORMAT_ENDMASK);
  const int codec = container & SF_FORMAT_SUBMASK;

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
    format = candidate;
    return true;
  }

  if (codec != 0)
  {
    candidate = major | codec;
    if (!CanWrite(candidate, channels, sampleRate))
    {
      error = "libsndfile cannot write " + DescribeFormat(candidate) + " files of " + std::to_string(channels) +
              " channel(s) at " + std::to_string(sampleRate) + " Hz";
      return false;
    }
    format = candidate;
    return true;
  }

  // The input's sample format if the container takes it, else the closest it does take.
  const int subtypes[] = {inputFormat & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                          SF_FORMAT_VORBIS};
  for (int subtype : subtypes)
  {
    candidate = major | subtype | endian;
    if (CanWrite(candidate, channels, sampleRate))
    {
      format = candidate;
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

SoundReader::~SoundReader()
{
  if (mFile)
    sf_close(mFile);
  if (mFd >= 0)
    close(mFd);
}

bool SoundReader::Open(const std::string& path, std::string& error)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return false;
  }
  return Open(fd, error);
}

bool SoundReader::Open(int fd, std::string& error)
{
  mFd = fd;
  struct stat st{};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
  {
    error = "it is a folder, not a sound file";
    return false;
  }

  // The descriptor goes to libsndfile for good: it closes it when the file is closed, and
  // also when the open fails, whatever it was asked, so closing it here as well would close
  // whatever another thread opened under the same number in between.
  mFd = -1;
  std::lock_guard<std::mutex> lock(OpenMutex());
  mInfo = SF_INFO{};
  mFile = sf_open_fd(fd, SFM_READ, &mInfo, SF_TRUE);
  if (!mFile)
  {
    error = std::string("it is not a sound file that libsndfile can read (") + sf_strerror(nullptr) + ")";
    return false;
  }
  mWords = PlainWords(mFile, mInfo.format);

  std::string log(1 << 14, '\0');
  sf_command(mFile, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(std::strlen(log.c_str()));
  const bool knownLength = mInfo.frames >= 0 && mInfo.frames < SF_COUNT_MAX;
  mDeclaredFrames = std::max<int64_t>(PromisedFrames(log, mInfo), knownLength ? mInfo.frames : -1);
  mUnfinished = log.find("File ended unexpectedly") != std::string::npos;
  return true;
}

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

bool SoundReader::ReadAhead()
{
  const int64_t piece = FramesPerPiece(mWords, mInfo.channels);
  const auto samples = static_cast<size_t>(piece) * static_cast<size_t>(mInfo.channels);
  sf_count_t n = 0;
  if (mWords.bytes)
  {
    const auto frameBytes = static_cast<sf_count_t>(mWords.bytes) * mInfo.channels;
    mAheadWords.resize(samples * static_cast<size_t>(mWords.bytes));
    const sf_count_t bytes = sf_read_raw(mFile, mAheadWords.data(), piece * frameBytes);
    n = bytes > 0 ? bytes / frameBytes : 0;
  }
  else
  {
    mAhead.resize(samples);
    n = std::max<sf_count_t>(sf_readf_float(mFile, mAhead.data(), piece), 0);
  }
  mAheadPos = 0;
  mAheadFrames = n;
  mAtEnd = n < piece;
  return n > 0;
}

int64_t SoundReader::Read(float* interleaved, int64_t frames)
{
  const auto channels = static_cast<size_t>(mInfo.channels);
  int64_t got = 0;
  while (got < frames)
  {
    if (mAheadPos == mAheadFrames && (mAtEnd || !ReadAhead()))
      break;
    const int64_t take = std::min(frames - got, mAheadFrames - mAheadPos);
    float* to = interleaved + static_cast<size_t>(got) * channels;
    const size_t from = static_cast<size_t>(mAheadPos) * channels;
    const size_t samples = static_cast<size_t>(take) * channels;
    if (mWords.bytes)
      DecodePcm(mWords, mAheadWords.data() + from * static_cast<size_t>(mWords.bytes), to, samples);
    else
      std::memcpy(to, mAhead.data() + from, samples * sizeof(float));
    got += take;
    mAheadPos += take;
  }
  return got;
}

std::string SoundReader::ReadError() const
{
  if (mFile && sf_error(mFile) != SF_ERR_NO_ERROR)
    return sf_strerror(mFile);
  return {};
}

SoundWriter::~SoundWriter()
{
  if (mFile)
    sf_close(mFile);
}

bool SoundWriter::Open(int fd, int format, int channels, int sampleRate, std::string& error)
{
  // libsndfile gets a descriptor of its own, which it closes (also when the open fails); the
  // caller's stays open for its own syncing and closing.
  const int libraryFd = dup(fd);
  if (libraryFd < 0)
  {
    error = std::strerror(errno);
    return false;
  }
  std::lock_guard<std::mutex> lock(OpenMutex());
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  mFile = sf_open_fd(libraryFd, SFM_WRITE, &info, SF_TRUE);
  if (!mFile)
  {
    error = sf_strerror(nullptr);
    return false;
  }
  // Float samples beyond full scale become the largest integer, never a wrapped one.
  sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  mChannels = channels;
  mWordBits = IntegerWordBits(format);
  mWords = PlainWords(mFile, format);
  mPieceFrames = FramesPerPiece(mWords, channels);
  const size_t samples = static_cast<size_t>(mPieceFrames) * static_cast<size_t>(channels);
  if (mWords.bytes)
    mPendingWords.assign(samples * static_cast<size_t>(mWords.bytes), 0);
  else
    mPending.assign(samples, 0.0f);
  mPendingFrames = 0;
  return true;
}

void SoundWriter::SetStrings(const SoundStrings& strings)
{
  for (const auto& [type, text] : strings)
    sf_set_string(mFile, type, text.c_str());
}

bool SoundWriter::Write(const float* interleaved, int64_t frames, std::string& error)
{
  const auto channels = static_cast<size_t>(mChannels);
  while (frames > 0)
  {
    const int64_t take = std::min(frames, mPieceFrames - mPendingFrames);
    const size_t at = static_cast<size_t>(mPendingFrames) * channels;
    const size_t samples = static_cast<size_t>(take) * channels;
    if (mWords.bytes)
      EncodePcm(mWords, interleaved, mPendingWords.data() + at * static_cast<size_t>(mWords.bytes), samples);
    else
    {
      // libsndfile would take the step below a value between two steps, so the samples are
      // rounded first and it only rescales them.
      std::memcpy(mPending.data() + at, interleaved, samples * sizeof(float));
      if (mWordBits)
        RoundToWord(mPending.data() + at, samples, mWordBits);
    }
    mPendingFrames += take;
    interleaved += samples;
    frames -= take;
    if (mPendingFrames == mPieceFrames && !Flush(error))
      return false;
  }
  return true;
}

bool SoundWriter::Flush(std::string& error)
{
  if (mPendingFrames == 0)
    return true;
  sf_count_t n = 0;
  if (mWords.bytes)
  {
    const auto frameBytes = static_cast<sf_count_t>(mWords.bytes) * mChannels;
    n = sf_write_raw(mFile, mPendingWords.data(), mPendingFrames * frameBytes) / frameBytes;
  }
  else
    n = sf_writef_float(mFile, mPending.data(), mPendingFrames);
  const bool complete = n == mPendingFrames;
  mPendingFrames = 0;
  if (!complete)
  {
    error = sf_strerror(mFile);
    if (error.empty() || sf_error(mFile) == SF_ERR_NO_ERROR)
      error = "not all samples could be written";
    return false;
  }
  return true;
}

bool SoundWriter::Close(std::string& error)
{
  if (!mFile)
    return true;
  if (!Flush(error))
  {
    sf_close(mFile);
    mFile = nullptr;
    return false;
  }
  const bool failedBefore = sf_error(mFile) != SF_ERR_NO_ERROR;
  const std::string before = failedBefore ? sf_strerror(mFile) : std::string();
  const int result = sf_close(mFile);
  mFile = nullptr;
  if (failedBefore)
  {
    error = before;
    return false;
  }
  if (result != 0)
  {
    error = sf_error_number(result);
    return false;
  }
  return true;
}

bool WriteSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved, std::string& error)
{
  OutputFile file;
  if (!file.Open(path, OutputOptions{}, error))
    return false;
  SoundWriter writer;
  std::string why;
  if (!writer.Open(file.Fd(), format, channels, sampleRate, why) ||
      !writer.Write(interleaved.data(), static_cast<int64_t>(interleaved.size()) / channels, why) ||
      !writer.Close(why))
  {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  return file.Commit(nullptr, error) == Step::kDone;
}

} // namespace corvalstrip::app
