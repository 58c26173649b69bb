#pragma once
// The two static transfer curves of the preamp stage, and the saturation of a run of samples.
// Both curves pass through 0 with slope 1; their even-order terms make them asymmetric (and give
// the DC that the output band-pass removes). Powers are formed by repeated multiplication in the
// order written; the weights are exact.

#include "Stereo.h"

#include <cmath>

namespace corvalstrip {

// Character 0: tanh(u) - 0.1 tanh(u^3) + 0.6 tanh(u^4). Tends to 1.5 for large positive u and
// to -0.3 for large negative u.
inline double CurveA(double u)
{
  const double u2 = u * u;
  const double u3 = u2 * u;
  const double u4 = u3 * u;
  return std::tanh(u) - (0.1 * std::tanh(u3) + (-0.6) * std::tanh(u4));
}

// Character 1: tanh(u) - 0.05 tanh(u^2) - 0.7 tanh(u^3) + 0.6 atan(u^7). Tends to
// 0.25 + 0.3 pi for large positive u and to -0.35 - 0.3 pi for large negative u.
inline double CurveB(double u)
{
  const double u2 = u * u;
  const double u3 = u * u2;
  const double u7 = u3 * u * u * u * u;
  return (std::tanh(u) - (0.05 * std::tanh(u2) + 0.7 * std::tanh(u3))) + 0.6 * std::atan(u7);
}

// The library's atan, with the arguments below 2^-27 in magnitude taken as they are: there the
// arctangent rounds to x itself (x - x^3/3 lies within half an ulp of x) and the library's first
// branch returns x. Curve B's atan(u^7) meets such arguments whenever |u| < 0.069.
inline constexpr double kAtanIsItsArgumentBelow = 0x1p-27;

inline double Atan(double x)
{
  return std::fabs(x) < kAtanIsItsArgumentBelow ? x : std::atan(x);
}

// The saturation of a run of n samples (V: both channels or the left one, Stereo.h) with their
// drive steps: output(i, curve(u) / make-up) with u = input(i) * drive. On silence the arguments
// come back every two samples (the anti-denormal offset's sign flips every sample, and a settled
// drive makes the same products of the same values): in the run's tail whose every argument is
// bit for bit the one two samples before it, the curve's value is the one it gave two samples
// before, and the curve is not evaluated again. Music ends that tail at the run's last sample.
template <class V, class Curve, class Input, class Output>
inline void SaturateRun(Curve curve, Input input, const V* drive, const V* makeUp, Output output, int n)
{
  auto argument = [&](int i) { return input(i) * drive[i]; };
  int repeatsFrom = n;
  while (repeatsFrom > 2 && SameBits(argument(repeatsFrom - 1), argument(repeatsFrom - 3)))
    --repeatsFrom;
  V values[2] = {}; // the curve's latest values at even and odd samples
  for (int i = 0; i < repeatsFrom; ++i)
  {
    values[i & 1] = curve(argument(i));
    output(i, values[i & 1] / makeUp[i]);
  }
  for (int i = repeatsFrom; i < n; ++i)
    output(i, values[i & 1] / makeUp[i]);
}

} // namespace corvalstrip
