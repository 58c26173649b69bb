#pragma once
// The strip's two channels side by side in the two lanes of an SSE2 double vector (lane 0 left,
// lane 1 right). Both channels run the same operations in the same order, and every lane of a
// vector operation is the IEEE double operation of the scalar chain, so a stereo filter here
// gives bit for bit what the two per-channel filter objects give. The single-precision
// rounding points are explicit conversions (_mm_cvtpd_ps then _mm_cvtps_pd), which no
// optimiser removes.

#include "Biquad.h"
#include "OSAA.h"
#include "OSEQ.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace corvalstrip {

using Pair = __m128d;

inline Pair MakePair(double left, double right)
{
  return _mm_set_pd(right, left);
}

inline Pair Both(double v)
{
  return _mm_set1_pd(v);
}

inline double Left(Pair p)
{
  return _mm_cvtsd_f64(p);
}

inline double Right(Pair p)
{
  return _mm_cvtsd_f64(_mm_unpackhi_pd(p, p));
}

inline Pair Negate(Pair p)
{
  return _mm_xor_pd(p, _mm_set1_pd(-0.0));
}

// Each lane rounded to single precision and back.
inline Pair RoundToFloat(Pair p)
{
  return _mm_cvtps_pd(_mm_cvtpd_ps(p));
}

// Both lanes hold exactly the bits of `other`'s lanes.
inline bool SameBits(Pair a, Pair b)
{
  const __m128i x = _mm_xor_si128(_mm_castpd_si128(a), _mm_castpd_si128(b));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
}

// Two Biquad objects (transposed direct form II) run as one: coefficients and state are loaded
// from the left and right objects and the state is stored back.
struct StereoBiquad
{
  StereoBiquad(const Biquad& l, const Biquad& r)
    : b0(MakePair(l.b0, r.b0)), b1(MakePair(l.b1, r.b1)), b2(MakePair(l.b2, r.b2)), a1(MakePair(l.a1, r.a1)),
      a2(MakePair(l.a2, r.a2)), s1(MakePair(l.s1, r.s1)), s2(MakePair(l.s2, r.s2))
  {
  }

  // x holds single-precision values; the result is rounded to single precision, as
  // Biquad::process returns it.
  Pair Process(Pair x)
  {
    const Pair y = _mm_add_pd(_mm_mul_pd(b0, x), s1);
    s1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b1, x), s2), _mm_mul_pd(a1, y));
    s2 = _mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, y));
    return RoundToFloat(y);
  }

  void Store(Biquad& l, Biquad& r) const
  {
    l.s1 = Left(s1);
    r.s1 = Right(s1);
    l.s2 = Left(s2);
    r.s2 = Right(s2);
  }

  Pair b0, b1, b2, a1, a2, s1, s2;
};

// Two equaliser sections of one kind (F73, L73, M73 or H73: the same direct form I record) run
// as one.
struct StereoSection
{
  template <class Section>
  StereoSection(const Section& l, const Section& r)
    : x1(MakePair(l.x1, r.x1)), x2(MakePair(l.x2, r.x2)), y1(MakePair(l.y1, r.y1)), y2(MakePair(l.y2, r.y2))
  {
    Design(l, r);
  }

  // Takes over the coefficients the two objects hold; the history is kept.
  template <class Section>
  void Design(const Section& l, const Section& r)
  {
    a0 = MakePair(l.a0, r.a0);
    a1 = MakePair(l.a1, r.a1);
    a2 = MakePair(l.a2, r.a2);
    b0 = MakePair(l.b0, r.b0);
    b1 = MakePair(l.b1, r.b1);
    b2 = MakePair(l.b2, r.b2);
  }

  // (((b0 x + b1 x1) + b2 x2) - a1 y1 - a2 y2) / a0, in this order.
  Pair Process(Pair x)
  {
    const Pair sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1)), _mm_mul_pd(b2, x2));
    const Pair y = _mm_div_pd(_mm_sub_pd(_mm_sub_pd(sum, _mm_mul_pd(a1, y1)), _mm_mul_pd(a2, y2)), a0);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  // Stores the history back; the latest input and output are the newest history words.
  template <class Section>
  void Store(Section& l, Section& r) const
  {
    l.x0 = l.x1 = Left(x1);
    r.x0 = r.x1 = Right(x1);
    l.x2 = Left(x2);
    r.x2 = Right(x2);
    l.y0 = l.y1 = Left(y1);
    r.y0 = r.y1 = Right(y1);
    l.y2 = Left(y2);
    r.y2 = Right(y2);
  }

  Pair x1, x2, y1, y2;
  Pair a0, a1, a2, b0, b1, b2;
};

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

// The same fold for each of `count`
// outputs i, over x[newest + i - j] and x[oldest + i + j]. Four outputs are summed side by side, each in its own
// order, so that the additions of different outputs overlap.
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

// Whether this processor runs 256-bit AVX vectors (and the system saves their registers).
bool CpuHasAvx();

// FoldOddTaps with AVX vectors, two outputs per vector: the same sums in the same order, so the
// same bits. Only to be called where CpuHasAvx() says so.
template <size_t kTwice>
void FoldOddTapsAvx(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs, Pair* out,
                    int count);

// The fold with the wider vectors where the processor has them.
template <size_t kTwice>
inline void FoldOddTaps(bool avx, const Pair* x, int newest, int oldest, const std::array<double, kTwice>& tapPairs,
                        Pair* out, int count)
{
  if (avx)
    FoldOddTapsAvx(x, newest, oldest, tapPairs, out, count);
  else
    FoldOddTaps(x, newest, oldest, tapPairs, out, count);
}

} // namespace corvalstrip
