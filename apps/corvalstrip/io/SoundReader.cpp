// Reading a sound file as 32-bit float frames, in large pieces: plain 16- and 24-bit PCM
// converted here, every other format by libsndfile; the length the header promised noted.

#include "AudioFile.h"

#include "PromisedLength.h"
#include "SoundIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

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

} // namespace corvalstrip::app
