// What the sound reader and writer share: the size of the pieces they move, and the one lock
// around libsndfile's opens.

#include "SoundIo.h"

#include <algorithm>

namespace corvalstrip::app {

namespace {

// Frames converted by libsndfile at a time (it moves them to and from the file in pieces of its
// own), and bytes of plain words moved at a time: few enough system calls, and pieces of the
// file's pages large enough, that reading and writing cost little beside the processing.
constexpr int64_t kIoFrames = 16384;
constexpr int64_t kIoBytes = int64_t{1} << 18;

} // namespace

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

} // namespace corvalstrip::app
