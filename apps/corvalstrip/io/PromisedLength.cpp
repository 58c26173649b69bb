// The length a sound file's header promises, from libsndfile's log text: an AIFF header's frame
// count, an RF64 ds64 chunk's, the data bytes of WAV, RF64, AU and W64.

#include "PromisedLength.h"

namespace corvalstrip::app {

namespace {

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
// A W64 chunk's length counts its 24-byte header.
constexpr int64_t kW64ChunkHeader = 24;
// Lengths reckoned from a stream's length, which libsndfile takes as the largest it counts.
constexpr int64_t kNoLength = int64_t{1} << 53;

} // namespace

// What the header promised, from libsndfile's account of the header (its log): it trims the
// length of a file cut short to what is there, and notes the length the header gave.
Promise PromisedFrames(const std::string& log, const SF_INFO& info)
{
  const int64_t frameBytes = int64_t{info.channels} * BytesPerSample(info.format);
  const int major = info.format & SF_FORMAT_TYPEMASK;
  Promise promise;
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
    if (frameBytes > 0 && line.find("Frame count read from") != std::string::npos &&
        (at = line.find('(')) != std::string::npos)
      promise.frames = NumberFrom(line, at); // AIFF: the COMM chunk's frames
    else if ((at = line.find("value from 'ds64' chunk of")) != std::string::npos)
      promise.frames = NumberFrom(line, at + 26); // RF64
    else if (frameBytes > 0 && major == SF_FORMAT_W64 && line.rfind("data :", 0) == 0)
      promise.frames = (NumberFrom(line, 6) - kW64ChunkHeader) / frameBytes; // W64: the data chunk, its header in
    else if (line.find("(should be") != std::string::npos && (at = line.find(':')) != std::string::npos)
    {
      const std::string label = line.substr(0, line.find_last_not_of(" \t", at - 1) + 1);
      const int64_t given = NumberFrom(line, at);
      const int64_t there = NumberFrom(line, line.find("(should be"));
      // What should be there is reckoned from the file's length, which a stream does not have.
      if (given <= 0 || given >= kPlaceholderLength || there < 0 || there >= kNoLength)
        continue;
      const bool data = major != SF_FORMAT_W64 && (label == "data" || label == "Data Size");
      if (frameBytes > 0 && major == SF_FORMAT_W64 && label == "riff" && promise.frames < 0)
        promise.frames = info.frames + (given - there) / frameBytes; // W64 notes only the whole file's length
      else if (frameBytes > 0 && data)
        promise.frames = given / frameBytes; // WAV, RF64 and AU: the bytes of the data chunk
      else if (frameBytes == 0 && (data || label == "SSND") && there > 0 && given > there && info.frames > 0)
      {
        // ADPCM, GSM and the like: as many frames again as the bytes promised are more.
        promise.frames = static_cast<int64_t>(static_cast<double>(info.frames) * static_cast<double>(given) /
                                                  static_cast<double>(there) +
                                              0.5);
        promise.reckoned = true;
      }
    }
  }
  return promise;
}

bool IsPlaceholderLength(int64_t frames, const SF_INFO& info)
{
  const int64_t frameBytes = int64_t{info.channels} * BytesPerSample(info.format);
  return frameBytes > 0 && frames >= kPlaceholderLength / frameBytes;
}

} // namespace corvalstrip::app
