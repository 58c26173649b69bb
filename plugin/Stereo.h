#pragma once
// The strip's channels as the lanes of one value. Stereo: both channels side by side in the two
// lanes of an SSE2 double vector (lane 0 left, lane 1 right). Mono: the left channel alone in a
// double, for an insert whose second channel is silent and never heard. The channels run the
// same operations in the same order, and every lane of a vector operation is the IEEE double
// operation of the scalar chain, so the filters here give bit for bit what the per-channel
// filter objects give. The single-precision rounding points are explicit conversions
// (cvtsd2ss/cvtpd2ps then back), which no optimiser removes.
//
// The filters below are written once for both: V is Pair or double, and GCC's vector operators
// on Pair are the lane-wise operations of the SSE2 intrinsics.

#include "Biquad.h"
#include "SameBits.h"

#include <emmintrin.h>
#include <type_traits>

namespace corvalstrip {

using Pair = __m128d;

template <class V>
inline constexpr bool kStereo = std::is_same_v<V, Pair>;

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

// The value of V for a left and a right channel's values: the pair of them, or in mono the left.
template <class V>
inline V Lanes(double left, [[maybe_unused]] double right)
{
  if constexpr (kStereo<V>)
    return MakePair(left, right);
  else
    return left;
}

// One value in every lane.
template <class V>
inline V Splat(double v)
{
  if constexpr (kStereo<V>)
    return Both(v);
  else
    return v;
}

inline double Left(double v)
{
  return v;
}

inline Pair Negate(Pair p)
{
  return _mm_xor_pd(p, _mm_set1_pd(-0.0));
}

inline double Negate(double v)
{
  return -v;
}

// Each lane rounded to single precision and back.
inline Pair RoundToFloat(Pair p)
{
  return _mm_cvtps_pd(_mm_cvtpd_ps(p));
}

inline double RoundToFloat(double v)
{
  return _mm_cvtsd_f64(_mm_cvtss_sd(_mm_setzero_pd(), _mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(v))));
}

// Both lanes hold exactly the bits of `other`'s lanes; a double is the same to the bit as
// another double as iplug::SameBits judges it.
inline bool SameBits(Pair a, Pair b)
{
  const __m128i x = _mm_xor_si128(_mm_castpd_si128(a), _mm_castpd_si128(b));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
}

using iplug::SameBits;

// Writes the lanes to the channels' buffers at k: both, or in mono the left.
inline void StoreLanes(Pair v, double* left, double* right, int k)
{
  _mm_storel_pd(left + k, v);
  _mm_storeh_pd(right + k, v);
}

inline void StoreLanes(double v, double* left, [[maybe_unused]] double* right, int k)
{
  left[k] = v;
}

// Two Biquad objects (transposed direct form II) run as one, or the left one alone: coefficients
// and state are loaded from the left and right objects and the state is stored back.
template <class V>
struct BiquadLanes
{
  BiquadLanes(const Biquad& l, const Biquad& r)
    : b0(Lanes<V>(l.b0, r.b0)), b1(Lanes<V>(l.b1, r.b1)), b2(Lanes<V>(l.b2, r.b2)), a1(Lanes<V>(l.a1, r.a1)),
      a2(Lanes<V>(l.a2, r.a2)), s1(Lanes<V>(l.s1, r.s1)), s2(Lanes<V>(l.s2, r.s2))
  {
  }

  // x holds single-precision values; the result is rounded to single precision, as
  // Biquad::process returns it.
  [[gnu::always_inline]] V Process(V x)
  {
    const V y = b0 * x + s1;
    s1 = b1 * x + s2 - a1 * y;
    s2 = b2 * x - a2 * y;
    return RoundToFloat(y);
  }

  void Store(Biquad& l, Biquad& r) const
  {
    l.s1 = Left(s1);
    l.s2 = Left(s2);
    if constexpr (kStereo<V>)
    {
      r.s1 = Right(s1);
      r.s2 = Right(s2);
    }
  }

  V b0, b1, b2, a1, a2, s1, s2;
};

// Two equaliser sections of one kind (F73, L73, M73 or H73: the same direct form I record) run
// as one, or the left one alone.
template <class V>
struct SectionLanes
{
  template <class Section>
  SectionLanes(const Section& l, const Section& r)
    : x1(Lanes<V>(l.x1, r.x1)), x2(Lanes<V>(l.x2, r.x2)), y1(Lanes<V>(l.y1, r.y1)), y2(Lanes<V>(l.y2, r.y2))
  {
    Design(l, r);
  }

  // Takes over the coefficients the two objects hold; the history is kept.
  template <class Section>
  void Design(const Section& l, const Section& r)
  {
    a0 = Lanes<V>(l.a0, r.a0);
    a1 = Lanes<V>(l.a1, r.a1);
    a2 = Lanes<V>(l.a2, r.a2);
    b0 = Lanes<V>(l.b0, r.b0);
    b1 = Lanes<V>(l.b1, r.b1);
    b2 = Lanes<V>(l.b2, r.b2);
  }

  // (((b0 x + b1 x1) + b2 x2) - a1 y1 - a2 y2) / a0, in this order.
  [[gnu::always_inline]] V Process(V x)
  {
    const V y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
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
    l.x2 = Left(x2);
    l.y0 = l.y1 = Left(y1);
    l.y2 = Left(y2);
    if constexpr (kStereo<V>)
    {
      r.x0 = r.x1 = Right(x1);
      r.x2 = Right(x2);
      r.y0 = r.y1 = Right(y1);
      r.y2 = Right(y2);
    }
  }

  V x1, x2, y1, y2;
  V a0, a1, a2, b0, b1, b2;
};

} // namespace corvalstrip
