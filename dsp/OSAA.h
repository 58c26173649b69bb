#pragma once
// Interpolation and anti-aliasing filter of the oversampled preamp: a 129-tap linear-phase
// half-band low-pass FIR (Kaiser window, 96 dB design) running at twice the host rate, with
// its own alternating anti-denormal offset. Group delay 64 samples at the rate it runs at.

#include <array>

namespace corvalstrip {

class OSAA
{
public:
  static constexpr int kTaps = 129;
  static constexpr int kCentre = 64;

  // One sample in, one sample out. The newest sample meets the zero end tap, so it does not
  // reach this call's result.
  double process(double x)
  {
    antiDenormal = -antiDenormal;
    for (int k = kTaps - 1; k > 0; --k)
      buffer[k] = buffer[k - 1];
    buffer[0] = x + antiDenormal;

    // Symmetric fold over the taps at odd distances from the centre (the even-distance taps
    // other than the centre are zero and are skipped; they would add nothing), then the centre.
    double y = 0.0;
    for (int k = 1; k < kCentre; k += 2)
      y += coeffs[k] * (buffer[k] + buffer[kTaps - 1 - k]);
    y += coeffs[kCentre] * buffer[kCentre];
    return y - antiDenormal;
  }

  // The owner's reset: empties the delay line; the offset keeps its value and sign.
  void Clear();

  double antiDenormal = 1e-15;
  std::array<double, kTaps> buffer{}; // [0] newest, [128] oldest

  // First half of the symmetric impulse response; coeffs[64 - d] is the tap at distance d from
  // the centre, coeffs[64] the centre.
  static constexpr std::array<double, kCentre + 1> coeffs{
    0.0, -0.000005, 0.0, 0.000012, 0.0, -0.000025, 0.0, 0.000045,
    0.0, -0.000075, 0.0, 0.000118, 0.0, -0.00018, 0.0, 0.000264,
    0.0, -0.000377, 0.0, 0.000524, 0.0, -0.000713, 0.0, 0.000954,
    0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0, 0.002635,
    0.0, -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187,
    0.0, -0.007542, 0.0, 0.009163, 0.0, -0.011119, 0.0, 0.013505,
    0.0, -0.01647, 0.0, 0.020254, 0.0, -0.025272, 0.0, 0.032309,
    0.0, -0.043056, 0.0, 0.061915, 0.0, -0.105047, 0.0, 0.317956,
    0.5,
  };
};

} // namespace corvalstrip
