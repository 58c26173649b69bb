#pragma once
// The length a sound file's header promises, read from libsndfile's account of the header (its
// log text), which notes the length the header gave where it trims a file cut short.

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace corvalstrip::app {

// The frames the header promised, or -1 where it promised none (or a placeholder).
int64_t PromisedFrames(const std::string& log, const SF_INFO& info);

} // namespace corvalstrip::app
