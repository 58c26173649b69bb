#pragma once
// Decimator of the mid and high sections: a 65-tap linear-phase half-band low-pass FIR (Kaiser
// window, 96 dB design) on the stream at twice the host rate, keeping one output per pair,
// doubled to restore a zero-stuffed stream's level. Output at the host rate, 16 samples late.

#include <array>

namespace corvalstrip {

class OSEQ
{
public:
  static constexpr int kTaps = 65;
  static constexpr int kCentre = 32;

  // Takes the two doubled-rate samples of one host sample in time order and returns the
  // filter's output at the instant of `first`, times two. Neither argument reaches this call's
  // result (the end tap is zero); both enter the history.
  double process(double first, double second)
  {
    // The window is first, buffer[0], buffer[1], ...: window position k is buffer[k - 1].
    // Non-zero taps other than the centre lie at odd window positions, which hold the
    // `second` samples (even buffer indices); the centre meets a `first` sample. The zero taps
    // are skipped, as they would add nothing.
    double y = 0.0;
    for (int k = 1; k < kCentre; k += 2)
      y += coeffs[k] * (buffer[k - 1] + buffer[kTaps - 2 - k]);
    y += coeffs[kCentre] * buffer[kCentre - 1];

    for (int k = kTaps - 1; k > 1; --k)
      buffer[k] = buffer[k - 2];
    buffer[1] = first;
    buffer[0] = second;
    return 2 * y;
  }

  // The owner's reset: empties the delay line.
  void Clear();

  std::array<double, kTaps> buffer{}; // [0] newest

  // First half of the symmetric impulse response; coeffs[32 - d] is the tap at distance d from
  // the centre, coeffs[32] the centre.
  static constexpr std::array<double, kCentre + 1> coeffs{
    0.0, -0.000016, 0.0, 0.000067, 0.0, -0.000189, 0.0, 0.000438,
    0.0, -0.000891, 0.0, 0.001653, 0.0, -0.002862, 0.0, 0.00469,
    0.0, -0.007364, 0.0, 0.011189, 0.0, -0.016631, 0.0, 0.0245,
    0.0, -0.036479, 0.0, 0.056928, 0.0, -0.101933, 0.0, 0.316897,
    0.5,
  };
};

} // namespace corvalstrip
