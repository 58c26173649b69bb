// The half-band folds with 256-bit AVX vectors, for processors that have them: two consecutive
// outputs per vector (lanes left, right, next left, next right). Every lane still sums its own
// output in the filters' order with the IEEE double operations of the SSE2 fold (AVX has no
// fused multiply-add), so the results are the same bits; the wider vectors only do twice the
// work per instruction.

#include "Stereo.h"

#include <immintrin.h>

namespace corvalstrip {

bool CpuHasAvx()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

namespace {

// Only this function is built for AVX: the inline functions of the headers keep the
// instructions of every x86-64, since any translation unit's copy of them may be the one linked.
template <size_t kTwice>
[[gnu::target("avx")]] void Fold(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs,
                                 Pair* out, int count)
{
  constexpr int kTaps = static_cast<int>(kTwice / 2);
  const double* taps = tapPairs.data();
  const double* samples = reinterpret_cast<const double*>(x);
  double* results = reinterpret_cast<double*>(out);
  int i = 0;
  // Eight outputs at a time, in four vectors of two.
  for (; i + 8 <= count; i += 8)
  {
    const double* hi = samples + 2 * (newest + i);
    const double* lo = samples + 2 * (oldest + i);
    __m256d y0 = _mm256_setzero_pd(), y1 = _mm256_setzero_pd(), y2 = _mm256_setzero_pd(), y3 = _mm256_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
    {
      const __m256d c = _mm256_broadcast_sd(taps + 2 * j);
      const double* h = hi - 2 * j;
      const double* l = lo + 2 * j;
      y0 = _mm256_add_pd(y0, _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(h), _mm256_loadu_pd(l)), c));
      y1 = _mm256_add_pd(y1, _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(h + 4), _mm256_loadu_pd(l + 4)), c));
      y2 = _mm256_add_pd(y2, _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(h + 8), _mm256_loadu_pd(l + 8)), c));
      y3 = _mm256_add_pd(y3, _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(h + 12), _mm256_loadu_pd(l + 12)), c));
    }
    _mm256_storeu_pd(results + 2 * i, y0);
    _mm256_storeu_pd(results + 2 * i + 4, y1);
    _mm256_storeu_pd(results + 2 * i + 8, y2);
    _mm256_storeu_pd(results + 2 * i + 12, y3);
  }
  // The rest, two at a time, then one.
  for (; i + 2 <= count; i += 2)
  {
    const double* hi = samples + 2 * (newest + i);
    const double* lo = samples + 2 * (oldest + i);
    __m256d y = _mm256_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
      y = _mm256_add_pd(
        y, _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(hi - 2 * j), _mm256_loadu_pd(lo + 2 * j)),
                         _mm256_broadcast_sd(taps + 2 * j)));
    _mm256_storeu_pd(results + 2 * i, y);
  }
  if (i < count)
    out[i] = FoldOne(x, newest + i, oldest + i, tapPairs);
}

} // namespace

template <size_t kTwice>
void FoldOddTapsAvx(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, Pair* out,
                    int count)
{
  Fold(x, newest, oldest, tapPairs, out, count);
}

template void FoldOddTapsAvx<OSAA::kCentre>(const Pair*, int, int, const std::array<double, OSAA::kCentre>&, Pair*,
                                            int);
template void FoldOddTapsAvx<OSEQ::kCentre>(const Pair*, int, int, const std::array<double, OSEQ::kCentre>&, Pair*,
                                            int);

} // namespace corvalstrip
