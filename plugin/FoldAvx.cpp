// The half-band folds with 256-bit AVX vectors, for processors that have them: in stereo two
// consecutive outputs per vector (lanes left, right, next left, next right), in mono four. Every
// lane still sums its own output in the filters' order with the IEEE double operations of the
// SSE2 fold (AVX has no fused multiply-add), so the results are the same bits; the wider vectors
// only do more of the work per instruction.

#include "HalfBandFold.h"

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
  // Four outputs at a time, in two vectors: y0 for outputs i and i + 1, y1 for i + 2 and i + 3.
  // At tap j, y0 folds H(j) and L(j), y1 folds H(j - 2) and L(j + 2), where H(t) is the vector at
  // hi - 2t and L(t) the one at lo + 2t; two taps per pass, so each H is loaded once and used
  // again two taps later.
  static_assert(kTaps % 2 == 0);
  for (; i + 4 <= count; i += 4)
  {
    const double* hi = samples + 2 * (newest + i);
    const double* lo = samples + 2 * (oldest + i);
    __m256d y0 = _mm256_setzero_pd(), y1 = _mm256_setzero_pd();
    __m256d hBack2 = _mm256_loadu_pd(hi + 4), hBack1 = _mm256_loadu_pd(hi + 2); // H(j - 2), H(j - 1)
    for (int j = 0; j < kTaps; j += 2)
    {
      const __m256d h0 = _mm256_loadu_pd(hi - 2 * j);
      const __m256d h1 = _mm256_loadu_pd(hi - 2 * j - 2);
      const __m256d c0 = _mm256_broadcast_sd(taps + 2 * j);
      const __m256d c1 = _mm256_broadcast_sd(taps + 2 * j + 2);
      y0 = _mm256_add_pd(y0, _mm256_mul_pd(_mm256_add_pd(h0, _mm256_loadu_pd(lo + 2 * j)), c0));
      y1 = _mm256_add_pd(y1, _mm256_mul_pd(_mm256_add_pd(hBack2, _mm256_loadu_pd(lo + 2 * j + 4)), c0));
      y0 = _mm256_add_pd(y0, _mm256_mul_pd(_mm256_add_pd(h1, _mm256_loadu_pd(lo + 2 * j + 2)), c1));
      y1 = _mm256_add_pd(y1, _mm256_mul_pd(_mm256_add_pd(hBack1, _mm256_loadu_pd(lo + 2 * j + 6)), c1));
      hBack2 = h0;
      hBack1 = h1;
    }
    _mm256_storeu_pd(results + 2 * i, y0);
    _mm256_storeu_pd(results + 2 * i + 4, y1);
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

// A mono stream: sixteen outputs at a time in four vectors, then four, then one.
template <size_t kTwice>
[[gnu::target("avx")]] void Fold(const double* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs,
                                 double* out, int count)
{
  constexpr int kTaps = static_cast<int>(kTwice / 2);
  const double* taps = tapPairs.data();
  int i = 0;
  for (; i + 16 <= count; i += 16)
  {
    const double* hi = x + newest + i;
    const double* lo = x + oldest + i;
    __m256d y0 = _mm256_setzero_pd(), y1 = _mm256_setzero_pd(), y2 = _mm256_setzero_pd(), y3 = _mm256_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
    {
      const __m256d c = _mm256_broadcast_sd(taps + 2 * j);
      y0 = y0 + (_mm256_loadu_pd(hi - j) + _mm256_loadu_pd(lo + j)) * c;
      y1 = y1 + (_mm256_loadu_pd(hi + 4 - j) + _mm256_loadu_pd(lo + 4 + j)) * c;
      y2 = y2 + (_mm256_loadu_pd(hi + 8 - j) + _mm256_loadu_pd(lo + 8 + j)) * c;
      y3 = y3 + (_mm256_loadu_pd(hi + 12 - j) + _mm256_loadu_pd(lo + 12 + j)) * c;
    }
    _mm256_storeu_pd(out + i, y0);
    _mm256_storeu_pd(out + i + 4, y1);
    _mm256_storeu_pd(out + i + 8, y2);
    _mm256_storeu_pd(out + i + 12, y3);
  }
  for (; i + 4 <= count; i += 4)
  {
    const double* hi = x + newest + i;
    const double* lo = x + oldest + i;
    __m256d y = _mm256_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
      y = y + (_mm256_loadu_pd(hi - j) + _mm256_loadu_pd(lo + j)) * _mm256_broadcast_sd(taps + 2 * j);
    _mm256_storeu_pd(out + i, y);
  }
  for (; i < count; ++i)
    out[i] = FoldOne(x, newest + i, oldest + i, tapPairs);
}

} // namespace

template <size_t kTwice>
void FoldOddTapsAvx(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, Pair* out,
                    int count)
{
  Fold(x, newest, oldest, tapPairs, out, count);
}

template <size_t kTwice>
void FoldOddTapsAvx(const double* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, double* out,
                    int count)
{
  Fold(x, newest, oldest, tapPairs, out, count);
}

template void FoldOddTapsAvx<OSAA::kCentre>(const Pair*, int, int, const std::array<double, OSAA::kCentre>&, Pair*,
                                            int);
template void FoldOddTapsAvx<OSEQ::kCentre>(const Pair*, int, int, const std::array<double, OSEQ::kCentre>&, Pair*,
                                            int);
template void FoldOddTapsAvx<OSAA::kCentre>(const double*, int, int, const std::array<double, OSAA::kCentre>&,
                                            double*, int);
template void FoldOddTapsAvx<OSEQ::kCentre>(const double*, int, int, const std::array<double, OSEQ::kCentre>&,
                                            double*, int);

} // namespace corvalstrip
