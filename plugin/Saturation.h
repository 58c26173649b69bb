#pragma once
// The two static transfer curves of the preamp stage. Both pass through 0 with slope 1; their
// even-order terms make them asymmetric (and give the DC that the output band-pass removes).
// Powers are formed by repeated multiplication in the order written; the weights are exact.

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

} // namespace corvalstrip
