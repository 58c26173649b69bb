#pragma once
// The design rule of the two half-band FIR filters, computed independently of their tables,
// and the amplitude response of a symmetric tap table.

#include <cmath>
#include <numbers>

namespace corvalstrip::test {

// Zeroth-order modified Bessel function of the first kind, by its power series.
inline double BesselI0(double x)
{
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 100; ++k)
  {
    term *= (x / 2.0) / k;
    term *= (x / 2.0) / k;
    sum += term;
  }
  return sum;
}

// Kaiser's rule for the shape parameter at 96 dB of stop-band attenuation.
inline const double kKaiserBeta = 0.1102 * (96.0 - 8.7);

// Tap at distance d from the centre of a Kaiser-windowed ideal half-band low-pass whose
// window reaches zero weight `half` taps from the centre.
inline double KaiserHalfBandTap(int d, int half)
{
  if (d == 0)
    return 0.5;
  const double r = static_cast<double>(d) / half;
  const double w = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / BesselI0(kKaiserBeta);
  return w * std::sin(std::numbers::pi * d / 2.0) / (std::numbers::pi * d);
}

// Zero-phase amplitude of the symmetric filter whose first half (centre last) is `coeffs`,
// at f given as a fraction of the rate the filter runs at.
template <class Table>
double HalfBandAmplitude(const Table& coeffs, double f)
{
  const int centre = static_cast<int>(coeffs.size()) - 1;
  double a = coeffs[static_cast<size_t>(centre)];
  for (int d = 1; d <= centre; ++d)
    a += 2.0 * coeffs[static_cast<size_t>(centre - d)] * std::cos(2.0 * std::numbers::pi * f * d);
  return a;
}

} // namespace corvalstrip::test
