/*
 * Settles which libsndfile format an output gets, and moves sound between files and interleaved
 * float frames. SoundReader refills a read-ahead piece and hands out parts of it; SoundWriter
 * fills a pending piece and flushes it when full. For both, PlainWords decides whether that piece
 * holds the file's own words, converted by DecodePcm and EncodePcm, or floats that libsndfile
 * converts. A writer is opened, written and closed in that order, since Close flushes the last
 * partial piece; WriteSoundFile does this around an AtomicFile and commits last.
 */
#include "AudioFile.h"

#include "AtomicFile.h"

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

// The order is what FormatNames returns, and searches by major format stop at the first match. The
// ogg and opus entries share a major format, so such a search cannot tell them apart.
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

// File-name extensions and the containers they promise.
struct Extension
{
  const char* ext;
  int major;
  // Further containers that may carry the same extension, as .wav does for WAVEX and RF64; 0 marks
  // an unused slot.
  int alsoMajor;
  int alsoMajor2;
};

constexpr std::array<Extension, 13> kExtensions{{
  {"wav", SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64},
  {"rf64", SF_FORMAT_RF64, 0, 0},
  {"w64", SF_FORMAT_W64, 0, 0},
  {"aif", SF_FORMAT_AIFF, 0, 0},
  {"aiff", SF_FORMAT_AIFF, 0, 0},
  {"aifc", SF_FORMAT_AIFF, 0, 0},
  {"caf", SF_FORMAT_CAF, 0, 0},
  {"au", SF_FORMAT_AU, 0, 0},
  {"snd", SF_FORMAT_AU, 0, 0},
  {"flac", SF_FORMAT_FLAC, 0, 0},
  {"ogg", SF_FORMAT_OGG, 0, 0},
  {"oga", SF_FORMAT_OGG, 0, 0},
  {"opus", SF_FORMAT_OGG, 0, 0},
}};

// Frames converted by libsndfile at a time (it moves them to and from the file in pieces of its
// own), and bytes of plain words moved at a time: few enough system calls, and pieces of the
// file's pages large enough, that reading and writing cost little beside the processing.
constexpr int64_t kIoFrames = 16384;
constexpr int64_t kIoBytes = int64_t{1} << 18;

// With plain words the piece is as many whole frames as fit in kIoBytes: 24-bit stereo has 6 bytes
// a frame, so 262144 / 6 gives 43690 frames. The floor of one keeps a piece from being empty when
// a single frame is larger than kIoBytes.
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

// Changes ASCII letters only, so the result does not depend on the locale.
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

bool IsLossy(int major)
{
  return major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

// Asks libsndfile whether it accepts this exact mix of container, sample format, channel count and
// rate; no file is opened.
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
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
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
  // No container has the value 0, and ChooseOutputFormat reads 0 as "keep the input's container",
  // so a caller has to catch an unknown name itself.
  return 0;
}

std::string ExtensionOf(int format)
{
  const int major = format & SF_FORMAT_TYPEMASK;
  // Ogg is decided by its codec, because the table search below would stop at the ogg entry for
  // Opus too. WAVEX is handled apart because its table name is not its extension.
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

// Tries the choices in order of strength: an explicit bit depth, then a codec fixed by the
// container name, then the input's own sample format with fallbacks. format is set only on
// success.
bool ChooseOutputFormat(int inputFormat, int channels, int sampleRate, int container, int bits, int& format,
                        std::string& error)
{
  const int major = container ? (container & SF_FORMAT_TYPEMASK) : (inputFormat & SF_FORMAT_TYPEMASK);
  // The input's byte order is carried over only while its container is kept; a container chosen by
  // name gets its default order.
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
    // Values other than 16 and 24 select 32-bit float, so the caller must have limited bits to the
    // accepted depths.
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
  // The first accepted candidate wins. For a float WAV input and a flac container, FLOAT is
  // refused twice, once as the input's format and once as the first fallback, and then PCM_24 is
  // taken.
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

bool CheckOutputName(const std::string& path, int format, std::string& error)
{
  const std::string name = NameOf(path);
  const size_t dot = name.find_last_of('.');
  // A name without a dot, or with only a leading one such as .wav, has no extension and so
  // promises nothing.
  if (dot == std::string::npos || dot == 0)
    return true;
  const std::string ext = Lowered(name.substr(dot + 1));
  const int major = format & SF_FORMAT_TYPEMASK;
  for (const Extension& e : kExtensions)
  {
    if (ext != e.ext)
      continue;
    if (major == e.major || major == e.alsoMajor || major == e.alsoMajor2)
      return true;
    error = "the output name " + path + " ends in ." + ext + " but the output would be " + MajorName(format) +
            "; choose the format with --format, or a name ending in ." + ExtensionOf(format);
    return false;
  }
  // An extension that is not in the table is accepted with any format.
  return true;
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
  // The byte order below is worked out from whether libsndfile would swap, which means big-endian
  // only on a little-endian machine. Elsewhere the empty result leaves the conversion to
  // libsndfile.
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
  // mFd is still set only if Open stopped before handing the descriptor to libsndfile, as it does
  // for a folder.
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
  mFd = fd;
  struct stat st{};
  // Opening a folder for reading succeeds, so it has to be recognised here to get a message of its
  // own.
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
  // libsndfile expects the format field to be zero when it opens a file for reading and is to
  // detect the format itself.
  mInfo = SF_INFO{};
  mFile = sf_open_fd(fd, SFM_READ, &mInfo, SF_TRUE);
  if (!mFile)
  {
    error = std::string("it is not a sound file that libsndfile can read (") + sf_strerror(nullptr) + ")";
    return false;
  }
  mWords = PlainWords(mFile, mInfo.format);
  return true;
}

// Replaces the whole piece, so it may be called only when all frames of the previous one have been
// handed out. Returns false when no frame came.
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
    // Counts whole frames only; a negative result becomes 0.
    n = bytes > 0 ? bytes / frameBytes : 0;
  }
  else
  {
    mAhead.resize(samples);
    n = std::max<sf_count_t>(sf_readf_float(mFile, mAhead.data(), piece), 0);
  }
  mAheadPos = 0;
  mAheadFrames = n;
  // A short piece is taken as the end, whether the file ran out or a read failed, so Read does not
  // ask the library again; ReadError tells the two apart.
  mAtEnd = n < piece;
  return n > 0;
}

// Copies from the current piece and refills it as often as needed. With 16-bit stereo a piece is
// 65536 frames: a first call for 50000 leaves 15536, and a second takes those, refills and takes
// 34464 more.
int64_t SoundReader::Read(float* interleaved, int64_t frames)
{
  const auto channels = static_cast<size_t>(mInfo.channels);
  int64_t got = 0;
  while (got < frames)
  {
    // Both positions start at 0, so the first call also comes through ReadAhead.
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

// Closes the library's handle without flushing, so frames still pending are dropped; Close has to
// be called to keep them.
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
  // Only the buffer that matches mWords is allocated, and it has room for exactly one piece. Write
  // relies on this when it computes where to put the samples.
  mPieceFrames = FramesPerPiece(mWords, channels);
  const size_t samples = static_cast<size_t>(mPieceFrames) * static_cast<size_t>(channels);
  if (mWords.bytes)
    mPendingWords.assign(samples * static_cast<size_t>(mWords.bytes), 0);
  else
    mPending.assign(samples, 0.0f);
  mPendingFrames = 0;
  return true;
}

// Needs a successful Open, which sets mPieceFrames; at 0 the loop would not advance. After a
// successful call fewer than mPieceFrames frames are pending.
bool SoundWriter::Write(const float* interleaved, int64_t frames, std::string& error)
{
  const auto channels = static_cast<size_t>(mChannels);
  while (frames > 0)
  {
    // Never takes more than the room left. With a piece of 16384 and 10000 pending, 20000 frames
    // are split into 6384, which fill and flush the piece, and 13616 that stay pending.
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
  // Reset even after a short write, so that a later Close does not send the same frames again.
  mPendingFrames = 0;
  if (!complete)
  {
    error = sf_strerror(mFile);
    // The library may have written too little without recording an error, and its text would then
    // say that nothing is wrong.
    if (error.empty() || sf_error(mFile) == SF_ERR_NO_ERROR)
      error = "not all samples could be written";
    return false;
  }
  return true;
}

bool SoundWriter::Close(std::string& error)
{
  // A second Close, or one without an open file, succeeds and does nothing.
  if (!mFile)
    return true;
  if (!Flush(error))
  {
    sf_close(mFile);
    mFile = nullptr;
    return false;
  }
  // The error text belongs to the open handle, so it is copied before sf_close frees it. This also
  // reports an error left by an earlier Write whose result was ignored.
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
    // The handle is gone by now, so the message has to come from the returned code.
    error = sf_error_number(result);
    return false;
  }
  return true;
}

bool WriteSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved, std::string& error)
{
  // Declared before the writer, so on an early return the writer closes its descriptor first and
  // the temporary file is removed after it.
  AtomicFile file;
  if (!file.Create(path, error))
    return false;
  SoundWriter writer;
  std::string why;
  // Each step runs only if the one before it succeeded. The division gives whole frames: 7 samples
  // in stereo make 3 frames, and the last sample is left out.
  if (!writer.Open(file.Fd(), format, channels, sampleRate, why) ||
      !writer.Write(interleaved.data(), static_cast<int64_t>(interleaved.size()) / channels, why) ||
      !writer.Close(why))
  {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  // Has to follow writer.Close, which writes the last frames and finishes the header; only then is
  // the file ready to be synced and renamed.
  return file.Commit(error);
}

} // namespace corvalstrip::app
