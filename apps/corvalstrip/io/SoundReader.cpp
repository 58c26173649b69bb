// Reading a sound file as 32-bit float frames, in large pieces: plain 16- and 24-bit PCM
// converted here, every other format by libsndfile; the length the header promised noted, and
// what stopped the reading early told apart: a file that cannot be read, or a decoder that
// stopped where the file is damaged or cut.

#include "AudioFile.h"

#include "InputStream.h"
#include "OggPages.h"
#include "PromisedLength.h"
#include "SoundIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// A length of more samples than this is libsndfile's reckoning of a stream of unknown length
// (its own largest count, less the header, in frames), never a file's: 2^56 samples last
// thousands of years at any rate.
constexpr int64_t kLongestKnownSamples = int64_t{1} << 56;
// The end of an Ogg file looked at for its last page: more than a page holds.
constexpr uint64_t kOggTail = uint64_t{1} << 17;

uint64_t BigEndian(const std::string& bytes, size_t at, size_t size)
{
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// A CAF file cut short: its audio chunk claims more bytes than there are, which libsndfile
// refuses as malformed (as it does the length "unknown" that writers of streams give). The
// chunk's length is read as what is there instead; promised is the frames it claimed (-1 for
// the unknown length).
bool MendCutCaf(int fd, DescriptorIo& io, int64_t& promised)
{
  struct stat st{};
  if (fstat(fd, &st) != 0)
    return false;
  std::string head(1 << 16, '\0');
  const ssize_t n = pread(fd, head.data(), head.size(), 0);
  if (n < 8 + 12 + 32 || head.compare(0, 4, "caff") != 0)
    return false;
  head.resize(static_cast<size_t>(n));
  uint64_t bytesPerPacket = 0;
  for (size_t at = 8; at + 12 <= head.size();)
  {
    const std::string type = head.substr(at, 4);
    const auto size = static_cast<int64_t>(BigEndian(head, at + 4, 8));
    if (type == "desc" && at + 12 + 32 <= head.size())
      bytesPerPacket = BigEndian(head, at + 12 + 16, 4);
    if (type == "data")
    {
      const int64_t there = static_cast<int64_t>(st.st_size) - static_cast<int64_t>(at) - 12;
      if (there < 4 || (size >= 0 && size <= there))
        return false;
      promised = size > 4 && bytesPerPacket > 0 ? (size - 4) / static_cast<int64_t>(bytesPerPacket) : -1;
      io.patchAt = static_cast<sf_count_t>(at + 4);
      io.patch.clear();
      for (int shift = 56; shift >= 0; shift -= 8)
        io.patch += static_cast<char>(static_cast<uint64_t>(there) >> shift & 0xff);
      return true;
    }
    if (size < 0 || at + 12 + static_cast<uint64_t>(size) > head.size())
      return false;
    at += 12 + static_cast<size_t>(size);
  }
  return false;
}

} // namespace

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
  // MPEG audio goes to libmpg123 before libsndfile's decoder, which is not quiet, sees it.
  const MpegStart mpeg = MpegAtStart(DescriptorReader(fd));
  if (mpeg.layer > 0)
    return OpenMp3(fd, true, error);
  if (mpeg.syncOnly)
  {
    error = std::string("it is not a sound file that libsndfile can read (") + kNoMpegFrames + ")";
    return false;
  }
  // libsndfile reads through calls of ours, which see every failed read.
  mIo = DescriptorIo{};
  mIo.fd = fd;
  if (OpenVirtual(DescriptorIoCalls(), &mIo, error))
    return true;
  int64_t promised = -1;
  DescriptorIo mended;
  mended.fd = fd;
  if (!MendCutCaf(fd, mended, promised))
    return false;
  std::string again;
  mIo = mended;
  if (!OpenVirtual(DescriptorIoCalls(), &mIo, again))
    return false;
  mDeclaredFrames = std::max(mDeclaredFrames, promised);
  mDeclaredReckoned = false;
  return true;
}

bool SoundReader::Open(const InputStream& input, std::string& error)
{
  mFirstBytes = input.FirstBytes();
  mInput = &input;
  switch (input.GetKind())
  {
    case InputStream::Kind::kPipe:
      if ((input.Format() & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        return OpenMp3(input.Fd(), false, error);
      return OpenPipe(input.Fd(), error);
    case InputStream::Kind::kForward: return OpenVirtual(input.ForwardCalls(), input.ForwardData(), error);
    case InputStream::Kind::kFile:
    case InputStream::Kind::kCopy: break;
  }
  const int fd = fcntl(input.Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0)
  {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return false;
  }
  return Open(fd, error);
}

bool SoundReader::OpenMp3(int fd, bool seekable, std::string& error)
{
  mMp3 = std::make_unique<Mp3Decoder>();
  std::string why;
  if (!mMp3->Open(fd, seekable, why))
  {
    error = "it is not a sound file that libsndfile can read (" + why + ")";
    return false;
  }
  mInfo = SF_INFO{};
  mInfo.channels = mMp3->Channels();
  mInfo.samplerate = mMp3->SampleRate();
  mInfo.format = SF_FORMAT_MPEG | (mMp3->Layer() == 1   ? SF_FORMAT_MPEG_LAYER_I
                                   : mMp3->Layer() == 2 ? SF_FORMAT_MPEG_LAYER_II
                                                        : SF_FORMAT_MPEG_LAYER_III);
  mInfo.frames = mMp3->Frames() >= 0 ? mMp3->Frames() : SF_COUNT_MAX;
  mWords = PcmWords{};
  return true;
}

bool SoundReader::OpenVirtual(SF_VIRTUAL_IO* calls, void* data, std::string& error)
{
  std::lock_guard<std::mutex> lock(OpenMutex());
  mInfo = SF_INFO{};
  mFile = sf_open_virtual(calls, SFM_READ, &mInfo, data);
  return Opened(error);
}

// libsndfile reads a pipe as the stream it is: it never goes back, and knows no length.
bool SoundReader::OpenPipe(int fd, std::string& error)
{
  std::lock_guard<std::mutex> lock(OpenMutex());
  mInfo = SF_INFO{};
  mFile = sf_open_fd(fd, SFM_READ, &mInfo, SF_FALSE);
  if (!Opened(error))
    return false;
  // A stream's writer that could not go back leaves the largest length its header holds, which
  // libsndfile takes as the length; it promises nothing.
  if (IsPlaceholderLength(mInfo.frames, mInfo))
  {
    mPlaceholderLength = true;
    if (mDeclaredFrames == mInfo.frames)
      mDeclaredFrames = -1;
  }
  return true;
}

bool SoundReader::Opened(std::string& error)
{
  if (!mFile)
  {
    const std::string why = LibraryError(nullptr);
    error = "it is not a sound file that libsndfile can read (" + (why.empty() ? "no sound in it" : why) + ")";
    return false;
  }
  mWords = PlainWords(mFile, mInfo.format);
  const std::string log = Log();
  const Promise promise = PromisedFrames(log, mInfo);
  mDeclaredFrames = std::max<int64_t>(promise.frames, LengthKnown() ? mInfo.frames : -1);
  mDeclaredReckoned = promise.reckoned && promise.frames > mInfo.frames;
  mUnfinishedAtOpen = log.find("File ended unexpectedly") != std::string::npos;
  return true;
}

std::string SoundReader::Log() const
{
  std::string log(1 << 14, '\0');
  sf_command(mFile, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(std::strlen(log.c_str()));
  return log;
}

int64_t SoundReader::DeclaredFrames() const
{
  return mMp3 ? mMp3->PromisedFrames() : mDeclaredFrames;
}

bool SoundReader::LengthKnown() const
{
  return !mPlaceholderLength && mInfo.frames >= 0 &&
         mInfo.frames < kLongestKnownSamples / std::max(mInfo.channels, 1);
}

bool SoundReader::Unfinished() const
{
  if ((mInfo.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG || !mFile)
    return mUnfinishedAtOpen;
  // An Ogg stream ends with a page that marks its end; libsndfile's reader says so of whole
  // streams too, and of Opus only once read, so the last page itself is looked at.
  if (mFd >= 0)
  {
    struct stat st{};
    const auto size = static_cast<uint64_t>(fstat(mFd, &st) == 0 ? st.st_size : 0);
    const uint64_t from = size > kOggTail ? size - kOggTail : 0;
    const ByteReader file = DescriptorReader(mFd);
    return !OggEndsWithItsMark([&](uint64_t offset, char* to, size_t n) { return file(from + offset, to, n); });
  }
  const std::string last = mInput ? mInput->LastBytes() : std::string();
  return !OggEndsWithItsMark(MemoryReader(last));
}

SoundStrings SoundReader::Mp3Strings() const
{
  SoundStrings strings;
  for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
    for (const SoundTag& tag : mMp3->Tags())
      if (tag.name == TagNameOf(type))
      {
        strings.emplace_back(type, tag.value);
        break;
      }
  return strings;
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
    n = mMp3 ? mMp3->Read(mAhead.data(), piece) : std::max<sf_count_t>(sf_readf_float(mFile, mAhead.data(), piece), 0);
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
  if (mMp3)
    return mMp3->ReadError();
  if (mIo.failure)
    return std::strerror(mIo.failure);
  if (mFile && sf_error(mFile) == SF_ERR_SYSTEM)
    return LibraryError(mFile);
  return {};
}

std::string SoundReader::DecodeStop() const
{
  if (mMp3)
    return ReadError().empty() ? mMp3->DecodeStop() : std::string();
  if (!ReadError().empty() || !mFile)
    return {};
  return LibraryError(mFile);
}

} // namespace corvalstrip::app
