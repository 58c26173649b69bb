#pragma once
// One-pole parameter smoother of the signal path: each call moves the state one step
// towards the target and flushes a zero or subnormal result to +0.

#include <bit>
#include <cstdint>

namespace corvalstrip {

struct Smoother
{
  double a; // pole coefficient
  double b; // input coefficient, 1 - a
  double z; // state, the last output

  double Process(double target)
  {
    z = target * b + a * z;
    if ((std::bit_cast<uint64_t>(z) & 0x7FF0000000000000ull) == 0)
      z = 0.0;
    return z;
  }
};

} // namespace corvalstrip
