#pragma once
// The length a sound file's header promises, read from libsndfile's account of the header (its
// log text), which notes the length the header gave where it trims a file cut short.

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace corvalstrip::app {

struct Promise
{
  int64_t frames = -1; // -1 where the header promised none (or a placeholder)
  // For a codec whose frames take no fixed number of bytes, a reckoning: the frames there are
  // in the proportion of the bytes promised to the bytes there are.
  bool reckoned = false;
};

// The frames the header promised; info is what libsndfile made of the file.
Promise PromisedFrames(const std::string& log, const SF_INFO& info);

// Whether a length of frames, as a stream's header gives it, is the placeholder that writers of
// streams leave where they cannot go back (the largest length the field holds, or near it).
bool IsPlaceholderLength(int64_t frames, const SF_INFO& info);

} // namespace corvalstrip::app
