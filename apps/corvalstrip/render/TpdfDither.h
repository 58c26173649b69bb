#pragma once
// Triangular (TPDF) dither of output samples to an integer word, from a generator with a fixed
// seed, so that a dithered render is reproducible; it counts the samples that full scale cuts.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvalstrip::app {

// Triangular dither of one step of the output word: the difference of two uniform values,
// from a generator with a fixed seed so that a dithered render is reproducible. The sample
// is rounded to the word here, so the writer's own rounding keeps it exactly.
class TpdfDither
{
public:
  explicit TpdfDither(int bits)
    : mScale(std::ldexp(1.0, bits - 1))
  {
  }

  // Counts in clipped a sample that full scale cuts.
  float Apply(float x, uint64_t& clipped)
  {
    if (!std::isfinite(x))
      return x;
    const double noise = Uniform() - Uniform();
    const double q = std::nearbyint(static_cast<double>(x) * mScale + noise);
    clipped += q > mScale - 1.0 || q < -mScale;
    return static_cast<float>(std::clamp(q, -mScale, mScale - 1.0) / mScale);
  }

private:
  double Uniform()
  {
    // splitmix64, top 53 bits as a fraction in [0, 1)
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

  double mScale;
  uint64_t mState = 0x436F7276616C7374ull;
};

} // namespace corvalstrip::app
