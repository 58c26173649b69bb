// Writing float frames into a sound file, collected into large pieces: integer output rounded
// to its word and clipped, plain 16- and 24-bit PCM converted here; a whole signal at once.

#include "AudioFile.h"

#include "OutputFile.h"
#include "SoundIo.h"

#include <algorithm>
#include <cstring>

namespace corvalstrip::app {

SoundWriter::~SoundWriter()
{
  if (mFile)
    sf_close(mFile);
}

bool SoundWriter::Open(int fd, int format, int channels, int sampleRate, std::string& error, double compression)
{
  // libsndfile writes through calls of ours at a position of their own: the caller's descriptor
  // and its offset stay the caller's, and the cause of a failed write is ours to report.
  mIo = DescriptorIo{};
  mIo.fd = fd;
  std::lock_guard<std::mutex> lock(OpenMutex());
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  mFile = sf_open_virtual(DescriptorIoCalls(), SFM_WRITE, &info, &mIo);
  if (!mFile)
  {
    error = Cause(LibraryError(nullptr));
    return false;
  }
  // The codec takes its setting before the first sample.
  if (compression >= 0.0 &&
      sf_command(mFile, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression) != SF_TRUE)
  {
    error = "libsndfile takes no compression level for " + DescribeFormat(format) + " files";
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
    error = Cause(LibraryError(mFile));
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
  const std::string before = LibraryError(mFile);
  const int result = sf_close(mFile);
  mFile = nullptr;
  if (!before.empty() || result != 0 || mIo.failure)
  {
    // A codec's own failure to finish (-1) has no text of libsndfile's; the write's has one.
    error = Cause(!before.empty() ? before : result > 0 ? sf_error_number(result) : std::string());
    return false;
  }
  return true;
}

std::string SoundWriter::Cause(const std::string& library) const
{
  if (mIo.failure)
    return std::strerror(mIo.failure);
  return library.empty() ? std::string("the encoder could not write every sample") : library;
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
