#pragma once
// The counting of output samples that full scale cuts from an integer word, for a render without
// dither: a comparison against two float bounds, made only once the peak has reached them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace corvalstrip::app {

// The samples that full scale cuts from an integer word of bits: those that rounding to the
// nearest step (ties to the even one) takes above the largest word or below the smallest.
// With s = 2^(bits-1) that is x*s >= s - 1/2 (the tie goes up to the even s) or
// x*s < -s - 1/2 (the tie goes to the even -s); as a float comparison, against the smallest
// floats at or above those bounds.
class ClipCounter
{
public:
  explicit ClipCounter(int bits)
    : mActive(bits > 0)
  {
    if (!mActive)
      return;
    const double scale = std::ldexp(1.0, bits - 1);
    mHigh = AtOrAbove((scale - 0.5) / scale);
    mLow = AtOrAbove(-(scale + 0.5) / scale);
  }

  // The samples beyond full scale (above 1 or below -1), which a lossy file carries as they are
  // and its decoders clip when they become integers again.
  static ClipCounter BeyondFullScale()
  {
    ClipCounter counter(0);
    counter.mActive = true;
    counter.mHigh = std::nextafter(1.0f, std::numeric_limits<float>::infinity());
    counter.mLow = -1.0f;
    return counter;
  }

  // No sample can be cut while every one so far stays below the upper bound (the lower one is
  // further from zero), so blocks need counting only once the peak has reached it.
  bool MayClip(double peak) const { return mActive && peak >= mHigh; }

  uint64_t Count(const float* x, size_t n) const
  {
    if (!mActive)
      return 0;
    uint64_t clipped = 0;
    for (size_t i = 0; i < n; ++i)
      clipped += (x[i] >= mHigh) | (x[i] < mLow);
    return clipped;
  }

private:
  static float AtOrAbove(double bound)
  {
    const float f = static_cast<float>(bound);
    return static_cast<double>(f) < bound ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
  }

  bool mActive;
  float mHigh = 0.0f;
  float mLow = 0.0f;
};

} // namespace corvalstrip::app
