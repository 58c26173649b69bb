/*
 * Converts between Audio's separate channel arrays and the interleaved frames that libsndfile
 * transfers, where frame i of channel c sits at i * nChans + c.
 */
#include "WavFile.h"

#include <sndfile.h>

#include <vector>

namespace corvalstrip::lv2::test {

bool WriteWav(const std::string& path, const Audio& audio, int sampleRate)
{
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = audio.nChans;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  // In stereo, frame 3 of channel 1 lands at 3 * 2 + 1 = 7.
  std::vector<float> interleaved(audio.frames * static_cast<size_t>(audio.nChans));
  for (size_t i = 0; i < audio.frames; ++i)
    for (int c = 0; c < audio.nChans; ++c)
      interleaved[i * static_cast<size_t>(audio.nChans) + static_cast<size_t>(c)] = audio.data[static_cast<size_t>(c)][i];
  const bool ok = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(audio.frames)) ==
                  static_cast<sf_count_t>(audio.frames);
  // The close comes first in the condition so that it also runs after a short write; either
  // failure gives false.
  return sf_close(file) == 0 && ok;
}

Audio ReadWav(const std::string& path, std::string& error)
{
  // libsndfile needs the format field zero before opening for reading, and fills the struct from
  // the header.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    // With no handle to ask, the null argument fetches the error of the failed open.
    error = "cannot open " + path + ": " + sf_strerror(nullptr);
    return Audio(1, 0);
  }
  Audio audio(info.channels, static_cast<size_t>(info.frames));
  std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  for (size_t i = 0; i < audio.frames; ++i)
    for (int c = 0; c < audio.nChans; ++c)
      audio.data[static_cast<size_t>(c)][i] = interleaved[i * static_cast<size_t>(audio.nChans) + static_cast<size_t>(c)];
  // error is never cleared here, so callers must pass it in empty to test it afterwards.
  if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT)
    error = path + " is not 32-bit float";
  return audio;
}

} // namespace corvalstrip::lv2::test
