#pragma once
// The meters of a render: the peak and the RMS level, in dBFS, of a stream of samples of all
// channels together.

#include <cstdint>

namespace corvalstrip::app {

// Peak and RMS of a stream of samples (all channels together).
struct Levels
{
  double peak = 0.0;
  double sumSquares = 0.0;
  int64_t samples = 0;

  void Add(float x);
  void Add(const float* x, int64_t n); // samples that are not finite are left out
  double PeakDb() const; // dBFS; -inf for silence
  double RmsDb() const;
};

} // namespace corvalstrip::app
