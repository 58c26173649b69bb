#pragma once
// The half-band filters of the signal path (OSAA and OSEQ) in polyphase form, both channels in
// the lanes of a vector or the left channel alone (Stereo.h): every non-zero tap other than the
// centre lies at an odd distance from it, so a filter run at two calls per sample folds one of
// its two input streams with those taps and meets the other only at its centre. The folds here
// sum the taps in the filters' own order, so they give the filters' bits. A stereo stream holds a
// pair per sample and a fold makes each output's pair in one vector; a mono stream holds a double
// per sample and a fold makes consecutive outputs side by side in one vector.

#include "OSAA.h"
#include "OSEQ.h"
#include "Stereo.h"

#include <array>

namespace corvalstrip {

// The taps at odd distances from the centre of a half-band table (first half, centre last),
// outermost first (the order in which the filters accumulate them), each twice: one vector of
// the tap for both lanes.
template <size_t kHalf>
constexpr std::array<double, kHalf> OddTapPairs(const std::array<double, kHalf + 1>& coeffs)
{
  std::array<double, kHalf> taps{};
  for (size_t j = 0; j < kHalf / 2; ++j)
    taps[2 * j] = taps[2 * j + 1] = coeffs[2 * j + 1];
  return taps;
}

alignas(16) inline constexpr auto kOversamplingTaps = OddTapPairs<OSAA::kCentre>(OSAA::coeffs);
alignas(16) inline constexpr auto kDecimatorTaps = OddTapPairs<OSEQ::kCentre>(OSEQ::coeffs);

// The symmetric fold of a half-band filter over one polyphase stream for one output: y = 0.0,
// then y += tap[j] * (x[newest - j] + x[oldest + j]) for the taps j in order, exactly as the
// filters sum it.
template <size_t kTwice>
inline Pair FoldOne(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs)
{
  const Pair* hi = x + newest;
  const Pair* lo = x + oldest;
  Pair y = _mm_setzero_pd();
  for (int j = 0; j < static_cast<int>(kTwice / 2); ++j)
    y = _mm_add_pd(y, _mm_mul_pd(_mm_add_pd(hi[-j], lo[j]), _mm_load_pd(tapPairs.data() + 2 * j)));
  return y;
}

// The same fold for each of `count` outputs i, over x[newest + i - j] and x[oldest + i + j].
// Four outputs are summed side by side, each in its own order, so that the additions of
// different outputs overlap.
template <size_t kTwice>
inline void FoldOddTaps(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, Pair* out,
                        int count)
{
  constexpr int kTaps = static_cast<int>(kTwice / 2);
  const double* taps = tapPairs.data();
  int i = 0;
  for (; i + 4 <= count; i += 4)
  {
    const Pair* hi = x + newest + i;
    const Pair* lo = x + oldest + i;
    Pair y0 = _mm_setzero_pd(), y1 = _mm_setzero_pd(), y2 = _mm_setzero_pd(), y3 = _mm_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
    {
      const Pair c = _mm_load_pd(taps + 2 * j);
      y0 = _mm_add_pd(y0, _mm_mul_pd(_mm_add_pd(hi[0 - j], lo[0 + j]), c));
      y1 = _mm_add_pd(y1, _mm_mul_pd(_mm_add_pd(hi[1 - j], lo[1 + j]), c));
      y2 = _mm_add_pd(y2, _mm_mul_pd(_mm_add_pd(hi[2 - j], lo[2 + j]), c));
      y3 = _mm_add_pd(y3, _mm_mul_pd(_mm_add_pd(hi[3 - j], lo[3 + j]), c));
    }
    out[i] = y0;
    out[i + 1] = y1;
    out[i + 2] = y2;
    out[i + 3] = y3;
  }
  for (; i < count; ++i)
    out[i] = FoldOne(x, newest + i, oldest + i, tapPairs);
}

// The same folds over a mono stream: y = 0.0, then y += (x[newest - j] + x[oldest + j]) * tap[j].
template <size_t kTwice>
inline double FoldOne(const double* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs)
{
  double y = 0.0;
  for (int j = 0; j < static_cast<int>(kTwice / 2); ++j)
    y = y + (x[newest - j] + x[oldest + j]) * tapPairs[static_cast<size_t>(2 * j)];
  return y;
}

// Two consecutive outputs per vector, four vectors side by side.
template <size_t kTwice>
inline void FoldOddTaps(const double* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs,
                        double* out, int count)
{
  constexpr int kTaps = static_cast<int>(kTwice / 2);
  const double* taps = tapPairs.data();
  int i = 0;
  for (; i + 8 <= count; i += 8)
  {
    const double* hi = x + newest + i;
    const double* lo = x + oldest + i;
    Pair y0 = _mm_setzero_pd(), y1 = _mm_setzero_pd(), y2 = _mm_setzero_pd(), y3 = _mm_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
    {
      const Pair c = _mm_load_pd(taps + 2 * j);
      y0 = y0 + (_mm_loadu_pd(hi - j) + _mm_loadu_pd(lo + j)) * c;
      y1 = y1 + (_mm_loadu_pd(hi + 2 - j) + _mm_loadu_pd(lo + 2 + j)) * c;
      y2 = y2 + (_mm_loadu_pd(hi + 4 - j) + _mm_loadu_pd(lo + 4 + j)) * c;
      y3 = y3 + (_mm_loadu_pd(hi + 6 - j) + _mm_loadu_pd(lo + 6 + j)) * c;
    }
    _mm_storeu_pd(out + i, y0);
    _mm_storeu_pd(out + i + 2, y1);
    _mm_storeu_pd(out + i + 4, y2);
    _mm_storeu_pd(out + i + 6, y3);
  }
  for (; i < count; ++i)
    out[i] = FoldOne(x, newest + i, oldest + i, tapPairs);
}

// Whether this processor runs 256-bit AVX vectors (and the system saves their registers).
bool CpuHasAvx();

// FoldOddTaps with AVX vectors, two outputs per vector: the same sums in the same order, so the
// same bits. Only to be called where CpuHasAvx() says so.
template <size_t kTwice>
void FoldOddTapsAvx(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, Pair* out,
                    int count);

template <size_t kTwice>
void FoldOddTapsAvx(const double* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, double* out,
                    int count);

// The fold with the wider vectors where the processor has them; V is Pair or double.
template <class V, size_t kTwice>
inline void FoldOddTaps(bool avx, const V* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs,
                        V* out, int count)
{
  if (avx)
    FoldOddTapsAvx(x, newest, oldest, tapPairs, out, count);
  else
    FoldOddTaps(x, newest, oldest, tapPairs, out, count);
}

} // namespace corvalstrip
