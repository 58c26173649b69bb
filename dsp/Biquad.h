#pragma once
// General second-order IIR section (transposed direct form II) with seven designs made by the
// bilinear transform with pre-warping. It runs at the host rate on single-precision samples:
// the sample entering and the sample leaving are floats, coefficients and state are doubles.

namespace corvalstrip {

// Design codes of Biquad::type.
enum BiquadType : int
{
  kBiquadLowpass = 0,
  kBiquadHighpass = 1,
  kBiquadBandpass = 2, // 0 dB at the centre frequency
  kBiquadNotch = 3,
  kBiquadPeak = 4,
  kBiquadLowShelf = 5,
  kBiquadHighShelf = 6,
};

class Biquad
{
public:
  // A pass-through: b0 = 1, every other coefficient and both state words 0.
  Biquad() = default;
  // Designs the filter and starts from zero state.
  Biquad(int type, double Fc, double Q, double peakGain);

  // Re-design. The state words are kept, so a running filter continues with the new
  // coefficients from its next sample. A type outside 0-6 is stored but keeps the old
  // coefficients.
  void setBiquad(int type, double Fc, double Q, double peakGain);
  void setType(int type);
  void setQ(double Q);
  void setFc(double Fc);
  void setPeakGain(double peakGainDB);

  // Recomputes b0, b1, b2, a1, a2 from type, Fc, Q and peakGain.
  void calcBiquad();

  // One sample; the arithmetic is double precision, the result is rounded to float.
  float process(float in)
  {
    const double x = in;
    const double y = b0 * x + s1;
    s1 = b1 * x + s2 - a1 * y;
    s2 = b2 * x - a2 * y;
    return static_cast<float>(y);
  }

  int type = kBiquadLowpass;
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double Fc = 0.5;      // frequency divided by the sample rate, 0 < Fc < 0.5
  double Q = 0.707;     // quality factor, > 0
  double peakGain = 0.0; // dB, peak and shelves only; its sign chooses boost or cut
  double s1 = 0.0;
  double s2 = 0.0;
};

} // namespace corvalstrip
