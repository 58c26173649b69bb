/*
 * Turns a filter type, a normalised frequency, a Q and a gain into the five coefficients that the
 * inline process() in the header reads for each sample. Each setter stores its value and then runs
 * calcBiquad, which reads the stored parameters and writes only coefficients. Changing several
 * parameters through single setters therefore designs an intermediate filter at each step, while
 * setBiquad designs once.
 */
#include "Biquad.h"

#include <cmath>
#include <numbers>

namespace corvalstrip {

Biquad::Biquad(int type_, double Fc_, double Q_, double peakGain_)
{
  // The member initialisers have already run, so an unknown type leaves the pass-through
  // coefficients here.
  setBiquad(type_, Fc_, Q_, peakGain_);
  s1 = 0.0;
  s2 = 0.0;
}

void Biquad::setBiquad(int type_, double Fc_, double Q_, double peakGain_)
{
  type = type_;
  Fc = Fc_;
  Q = Q_;
  peakGain = peakGain_;
  calcBiquad();
}

void Biquad::setType(int type_)
{
  type = type_;
  calcBiquad();
}

void Biquad::setQ(double Q_)
{
  Q = Q_;
  calcBiquad();
}

void Biquad::setFc(double Fc_)
{
  Fc = Fc_;
  calcBiquad();
}

void Biquad::setPeakGain(double peakGainDB)
{
  peakGain = peakGainDB;
  calcBiquad();
}

// The boost rows of the peak and the shelves serve a gain of exactly 0 as well; their cut rows
// are the boost rows with numerator and denominator exchanged, so -g dB is the exact
// reciprocal of +g dB. The shelves take their slope from Q alone.
void Biquad::calcBiquad()
{
  // Linear gain from the magnitude alone, so V >= 1: +6 dB and -6 dB both give about 1.995, and
  // the sign only picks the branch below.
  const double V = std::pow(10.0, std::fabs(peakGain) / 20.0);
  // Fc = 0.25 gives K = 1; K grows without bound as Fc nears 0.5.
  const double K = std::tan(std::numbers::pi * Fc);
  double norm;

  switch (type)
  {
  case kBiquadLowpass:
    // norm is 1 / a0; process() has no a0 term and relies on this scaling. With K = 1 and Q = 0.5,
    // norm = 0.25, b = 0.25, 0.5, 0.25 and a1 = a2 = 0, so the gain at DC is 1.
    norm = 1 / (1 + K / Q + K * K);
    b0 = K * K * norm;
    b1 = 2 * b0;
    b2 = b0;
    a1 = 2 * (K * K - 1) * norm;
    a2 = (1 - K / Q + K * K) * norm;
    break;

  case kBiquadHighpass:
    norm = 1 / (1 + K / Q + K * K);
    b0 = norm;
    // b0 + b1 + b2 = 0, which blocks DC.
    b1 = -2 * b0;
    b2 = b0;
    a1 = 2 * (K * K - 1) * norm;
    a2 = (1 - K / Q + K * K) * norm;
    break;

  case kBiquadBandpass:
    norm = 1 / (1 + K / Q + K * K);
    b0 = K / Q * norm;
    b1 = 0;
    b2 = -b0;
    a1 = 2 * (K * K - 1) * norm;
    a2 = (1 - K / Q + K * K) * norm;
    break;

  case kBiquadNotch:
    norm = 1 / (1 + K / Q + K * K);
    b0 = (1 + K * K) * norm;
    b1 = 2 * (K * K - 1) * norm;
    b2 = b0;
    a1 = b1;
    a2 = (1 - K / Q + K * K) * norm;
    break;

  case kBiquadPeak:
    if (peakGain >= 0)
    {
      norm = 1 / (1 + K / Q + K * K);
      // V scales only the K / Q term, which cancels at DC and Nyquist, so both stay at unity gain.
      b0 = (1 + V * K / Q + K * K) * norm;
      b1 = 2 * (K * K - 1) * norm;
      b2 = (1 - V * K / Q + K * K) * norm;
      a1 = b1;
      a2 = (1 - K / Q + K * K) * norm;
    }
    else
    {
      norm = 1 / (1 + V * K / Q + K * K);
      b0 = (1 + K / Q + K * K) * norm;
      b1 = 2 * (K * K - 1) * norm;
      b2 = (1 - K / Q + K * K) * norm;
      a1 = b1;
      a2 = (1 - V * K / Q + K * K) * norm;
    }
    break;

  case kBiquadLowShelf:
    if (peakGain >= 0)
    {
      norm = 1 / (1 + K / Q + K * K);
      // The gain is V at DC and 1 at Nyquist.
      b0 = (1 + V * K / Q + V * K * K) * norm;
      b1 = 2 * (V * K * K - 1) * norm;
      b2 = (1 - V * K / Q + V * K * K) * norm;
      a1 = 2 * (K * K - 1) * norm;
      a2 = (1 - K / Q + K * K) * norm;
    }
    else
    {
      norm = 1 / (1 + V * K / Q + V * K * K);
      b0 = (1 + K / Q + K * K) * norm;
      b1 = 2 * (K * K - 1) * norm;
      b2 = (1 - K / Q + K * K) * norm;
      a1 = 2 * (V * K * K - 1) * norm;
      a2 = (1 - V * K / Q + V * K * K) * norm;
    }
    break;

  case kBiquadHighShelf:
    if (peakGain >= 0)
    {
      norm = 1 / (1 + K / Q + K * K);
      // The gain is 1 at DC and V at Nyquist.
      b0 = (V + V * K / Q + K * K) * norm;
      b1 = 2 * (K * K - V) * norm;
      b2 = (V - V * K / Q + K * K) * norm;
      a1 = 2 * (K * K - 1) * norm;
      a2 = (1 - K / Q + K * K) * norm;
    }
    else
    {
      norm = 1 / (V + V * K / Q + K * K);
      b0 = (1 + K / Q + K * K) * norm;
      b1 = 2 * (K * K - 1) * norm;
      b2 = (1 - K / Q + K * K) * norm;
      a1 = 2 * (K * K - V) * norm;
      a2 = (V - V * K / Q + K * K) * norm;
    }
    break;

  default:
    // Unknown design: the previous coefficients stay in force.
    break;
  }
}

} // namespace corvalstrip
