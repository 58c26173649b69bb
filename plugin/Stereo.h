#pragma once
// The strip's two channels side by side in the two lanes of an SSE2 double vector (lane 0 left,
// lane 1 right). Both channels run the same operations in the same order, and every lane of a
// vector operation is the IEEE double operation of the scalar chain, so a stereo filter here
// gives bit for bit what the two per-channel filter objects give. The single-precision
// rounding points are explicit conversions (_mm_cvtpd_ps then _mm_cvtps_pd), which no
// optimiser removes.

#include "Biquad.h"

#include <emmintrin.h>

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

} // namespace corvalstrip
