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
// then y += (x[newest - j] + x[oldest + j]) * tap[j] for the taps j in order, exactly as the
// filters sum it; V is Pair (a stereo stream) or double (mono).
template <class V, size_t kTwice>
[[gnu::always_inline]] inline V FoldOne(const V* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs)
{
  V y = Splat<V>(0.0);
  for (int j = 0; j < static_cast<int>(kTwice / 2); ++j)
    y = y + (x[newest - j] + x[oldest + j]) * Splat<V>(tapPairs[static_cast<size_t>(2 * j)]);
  return y;
}

// The same fold for each of `count` outputs i, over x[newest + i - j] and x[oldest + i + j].
// Four vectors are summed side by side, each output in its own order, so that the additions of
// different outputs overlap: in stereo a vector holds one output's pair, in mono two consecutive
// outputs.
template <class V, size_t kTwice>
[[gnu::always_inline]] inline void FoldOddTaps(const V* x, int newest, int oldest,
                                               const std::array<double, kTwice>& tapPairs, V* out, int count)
{
  constexpr int kPerSample = kStereo<V> ? 2 : 1; // doubles per sample of the stream
  constexpr int kPass = 8 / kPerSample;          // the outputs of four vectors
  constexpr int kTaps = static_cast<int>(kTwice / 2);
  const double* taps = tapPairs.data();
  const double* samples = reinterpret_cast<const double*>(x);
  double* results = reinterpret_cast<double*>(out);
  // A stereo stream's vectors lie on their 16-byte boundaries, which lets a load be part of the
  // addition that takes it; a mono stream's two outputs start at any sample.
  auto load = [](const double* at) { return kStereo<V> ? _mm_load_pd(at) : _mm_loadu_pd(at); };
  int i = 0;
  for (; i + kPass <= count; i += kPass)
  {
    const double* hi = samples + kPerSample * (newest + i);
    const double* lo = samples + kPerSample * (oldest + i);
    Pair y0 = _mm_setzero_pd(), y1 = _mm_setzero_pd(), y2 = _mm_setzero_pd(), y3 = _mm_setzero_pd();
    for (int j = 0; j < kTaps; ++j)
    {
      const Pair c = _mm_load_pd(taps + 2 * j);
      const int back = kPerSample * j;
      y0 = y0 + (load(hi - back) + load(lo + back)) * c;
      y1 = y1 + (load(hi + 2 - back) + load(lo + 2 + back)) * c;
      y2 = y2 + (load(hi + 4 - back) + load(lo + 4 + back)) * c;
      y3 = y3 + (load(hi + 6 - back) + load(lo + 6 + back)) * c;
    }
    double* r = results + kPerSample * i;
    _mm_storeu_pd(r, y0);
    _mm_storeu_pd(r + 2, y1);
    _mm_storeu_pd(r + 4, y2);
    _mm_storeu_pd(r + 6, y3);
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
