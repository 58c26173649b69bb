#pragma once
// What the sound reader and writer share: the frames they move to and from a file at a time,
// and the turns that libsndfile's opens take.

#include "PcmWords.h"

#include <cstdint>
#include <mutex>

namespace corvalstrip::app {

// Frames moved at a time: plain words in pieces of a fixed size in bytes, else a fixed count.
int64_t FramesPerPiece(const PcmWords& words, int channels);
// Held while a file is opened and the reason for a failed open is read.
std::mutex& OpenMutex();

} // namespace corvalstrip::app
