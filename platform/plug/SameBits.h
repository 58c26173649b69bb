#pragma once
// Whether two samples or values are the same to the bit: +0 and -0 differ, and a NaN is the same
// as a NaN of the same bits. What a changed value, a settled smoother and a bit-exact output
// are judged by.

#include <bit>
#include <cstdint>

namespace iplug {

inline bool SameBits(float a, float b)
{
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

inline bool SameBits(double a, double b)
{
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

} // namespace iplug
