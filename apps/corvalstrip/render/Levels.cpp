// The meters of a render: the peak and the RMS level of a stream of samples, summed four at a
// time (in vector lanes where the processor has SSE2), non-finite samples left out.

#include "Levels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalstrip::app {

void Levels::Add(float x)
{
  Add(&x, 1);
}

void Levels::Add(const float* x, int64_t n)
{
  // Four running sums and peaks, so that the loop is not one long chain of dependent
  // additions. A sample that is not finite counts as nothing: it is rare, so the block is
  // first measured as if there were none, and measured again with the test only if there was.
  double p[4] = {peak, 0.0, 0.0, 0.0};
  double s[4] = {sumSquares, 0.0, 0.0, 0.0};
  int64_t i = 0;
#if defined(__SSE2__)
  // The same four sums and peaks in the lanes of two double vectors (sample i + k in sum k);
  // max(a, p) is p < a ? a : p, lane by lane.
  {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m128d p01 = _mm_loadu_pd(p), p23 = _mm_loadu_pd(p + 2);
    __m128d s01 = _mm_loadu_pd(s), s23 = _mm_loadu_pd(s + 2);
    for (; i + 4 <= n; i += 4)
    {
      const __m128 v = _mm_loadu_ps(x + i);
      const __m128d a01 = _mm_and_pd(_mm_cvtps_pd(v), magnitude);
      const __m128d a23 = _mm_and_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), magnitude);
      p01 = _mm_max_pd(a01, p01);
      p23 = _mm_max_pd(a23, p23);
      s01 = _mm_add_pd(s01, _mm_mul_pd(a01, a01));
      s23 = _mm_add_pd(s23, _mm_mul_pd(a23, a23));
    }
    _mm_storeu_pd(p, p01);
    _mm_storeu_pd(p + 2, p23);
    _mm_storeu_pd(s, s01);
    _mm_storeu_pd(s + 2, s23);
  }
#endif
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k)
    {
      const double a = std::fabs(static_cast<double>(x[i + k]));
      p[k] = p[k] < a ? a : p[k];
      s[k] += a * a;
    }
  for (; i < n; ++i)
  {
    const double a = std::fabs(static_cast<double>(x[i]));
    p[0] = p[0] < a ? a : p[0];
    s[0] += a * a;
  }
  const double blockPeak = std::max(std::max(p[0], p[1]), std::max(p[2], p[3]));
  const double blockSum = (s[0] + s[1]) + (s[2] + s[3]);
  if (std::isfinite(blockPeak) && std::isfinite(blockSum))
  {
    peak = blockPeak;
    sumSquares = blockSum;
    samples += n;
    return;
  }
  for (i = 0; i < n; ++i)
  {
    const double v = x[i];
    if (!std::isfinite(v))
      continue;
    peak = std::max(peak, std::fabs(v));
    sumSquares += v * v;
    ++samples;
  }
}

double Levels::PeakDb() const
{
  return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double Levels::RmsDb() const
{
  const double meanSquare = samples > 0 ? sumSquares / static_cast<double>(samples) : 0.0;
  return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

} // namespace corvalstrip::app
