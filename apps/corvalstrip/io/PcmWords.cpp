#include "PcmWords.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>

namespace corvalstrip::app {

namespace {

// 2^(bits-1): the word of full scale. Scaling a float by it is exact, so the rounding below is
// the only one; a product too large for a float becomes infinite and is kept within range all
// the same.
float FullScale(int bits)
{
  return std::ldexp(1.0f, bits - 1);
}

int32_t ToWord(float x, float scale)
{
  float v = x * scale;
  if (v != v)
    v = 0.0f;
  v = v < -scale ? -scale : v;
  v = v > scale - 1.0f ? scale - 1.0f : v;
  return static_cast<int32_t>(std::nearbyint(v));
}

int32_t ReadWord(const unsigned char* p, int bytes, bool bigEndian)
{
  if (bytes == 2)
  {
    const unsigned v = bigEndian ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
    return static_cast<int16_t>(v);
  }
  const uint32_t v = bigEndian ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                               : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
  return static_cast<int32_t>(v << 8) >> 8;
}

void WriteWord(unsigned char* p, int32_t word, int bytes, bool bigEndian)
{
  const auto v = static_cast<uint32_t>(word);
  for (int k = 0; k < bytes; ++k)
    p[bigEndian ? bytes - 1 - k : k] = static_cast<unsigned char>(v >> (8 * k));
}

#if defined(__SSE2__)
// Four samples to their words, as ToWord does it lane by lane (the conversion rounds in the
// current mode, which is to the nearest, ties to even).
__m128i ToWords(__m128 x, __m128 scale, __m128 bottom, __m128 top)
{
  __m128 v = _mm_mul_ps(x, scale);
  v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
  return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, bottom), top));
}

// Four little-endian 24-bit words from the first 12 of 16 bytes: word k is shifted into the top
// three bytes of lane k, then brought down with its sign.
__m128i Load24(const unsigned char* p)
{
  const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  constexpr int top3 = static_cast<int>(0xFFFFFF00u);
  const __m128i m0 = _mm_setr_epi32(top3, 0, 0, 0), m1 = _mm_setr_epi32(0, top3, 0, 0);
  const __m128i m2 = _mm_setr_epi32(0, 0, top3, 0), m3 = _mm_setr_epi32(0, 0, 0, top3);
  const __m128i r = _mm_or_si128(
    _mm_or_si128(_mm_and_si128(_mm_slli_si128(u, 1), m0), _mm_and_si128(_mm_slli_si128(u, 2), m1)),
    _mm_or_si128(_mm_and_si128(_mm_slli_si128(u, 3), m2), _mm_and_si128(_mm_slli_si128(u, 4), m3)));
  return _mm_srai_epi32(r, 8);
}

// Four words as little-endian 24-bit words in the first 12 of 16 bytes (the last four are zero).
void Store24(unsigned char* p, __m128i q)
{
  constexpr int low3 = 0x00FFFFFF;
  const __m128i l0 = _mm_setr_epi32(low3, 0, 0, 0), l1 = _mm_setr_epi32(0, low3, 0, 0);
  const __m128i l2 = _mm_setr_epi32(0, 0, low3, 0), l3 = _mm_setr_epi32(0, 0, 0, low3);
  const __m128i packed = _mm_or_si128(
    _mm_or_si128(_mm_and_si128(q, l0), _mm_srli_si128(_mm_and_si128(q, l1), 1)),
    _mm_or_si128(_mm_srli_si128(_mm_and_si128(q, l2), 2), _mm_srli_si128(_mm_and_si128(q, l3), 3)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}
#endif

} // namespace

void DecodePcm(const PcmWords& words, const unsigned char* in, float* out, size_t n)
{
  const float unit = 1.0f / FullScale(words.Bits());
  size_t i = 0;
#if defined(__SSE2__)
  if (!words.bigEndian)
  {
    const __m128 units = _mm_set1_ps(unit);
    if (words.bytes == 3)
      // 16 bytes are loaded for four words of 12: the loop stops while they are all inside.
      for (; i + 6 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(Load24(in + 3 * i)), units));
    else
      for (; i + 4 <= n; i += 4)
      {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i w = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(w), units));
      }
  }
#endif
  for (; i < n; ++i)
    out[i] = static_cast<float>(ReadWord(in + words.bytes * i, words.bytes, words.bigEndian)) * unit;
}

void EncodePcm(const PcmWords& words, const float* in, unsigned char* out, size_t n)
{
  const float scale = FullScale(words.Bits());
  size_t i = 0;
#if defined(__SSE2__)
  if (!words.bigEndian)
  {
    const __m128 scales = _mm_set1_ps(scale), bottom = _mm_set1_ps(-scale), top = _mm_set1_ps(scale - 1.0f);
    if (words.bytes == 3)
      // 16 bytes are stored for four words of 12 (the next four overwrite the rest): the loop
      // stops while they are all inside.
      for (; i + 6 <= n; i += 4)
        Store24(out + 3 * i, ToWords(_mm_loadu_ps(in + i), scales, bottom, top));
    else
      for (; i + 4 <= n; i += 4)
      {
        const __m128i q = ToWords(_mm_loadu_ps(in + i), scales, bottom, top);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(q, q));
      }
  }
#endif
  for (; i < n; ++i)
    WriteWord(out + words.bytes * i, ToWord(in[i], scale), words.bytes, words.bigEndian);
}

void RoundToWord(float* x, size_t n, int bits)
{
  const float scale = FullScale(bits), unit = 1.0f / scale;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 scales = _mm_set1_ps(scale), units = _mm_set1_ps(unit);
  const __m128 bottom = _mm_set1_ps(-scale), top = _mm_set1_ps(scale - 1.0f);
  for (; i + 4 <= n; i += 4)
    _mm_storeu_ps(x + i, _mm_mul_ps(_mm_cvtepi32_ps(ToWords(_mm_loadu_ps(x + i), scales, bottom, top)), units));
#endif
  for (; i < n; ++i)
    x[i] = static_cast<float>(ToWord(x[i], scale)) * unit;
}

} // namespace corvalstrip::app
