#pragma once
// What the strip must sound like at neutral settings, worked out from the analogue prototypes
// its fixed colour filters are designed from, not from any filter object: the pre-emphasis
// before the preamp, the de-emphasis after the equaliser and the wide band-pass at the end.
// With the bilinear transform pre-warped to the design frequency fc, the digital filter at f is
// the prototype at s = j tan(pi f / fs) / tan(pi fc / fs). For a gain of g dB, V = 10^(|g|/20):
//   band-pass   (s/Q) / (s^2 + s/Q + 1)
//   peak        (s^2 + V s/Q + 1) / (s^2 + s/Q + 1)
//   low shelf   (s^2 + V s/Q + V) / (s^2 + s/Q + 1)
//   high shelf  (V s^2 + V s/Q + 1) / (s^2 + s/Q + 1)
// and a cut (g < 0) is the reciprocal of the boost of the same size.
//
// The strip's response at its default settings is ColourDB, within kNeutralToleranceDb, at the
// frequencies of kNeutralHz (below the decimator's band edge at every rate from 44.1 kHz).

#include <cmath>
#include <complex>
#include <numbers>

namespace corvalstrip::test {

enum class Shape
{
  BandPass,
  Peak,
  LowShelf,
  HighShelf
};

struct ColourFilter
{
  Shape shape;
  double hz, q, db;
};

inline constexpr ColourFilter kColour[] = {
  {Shape::LowShelf, 200.0, 0.4, -3.0},  {Shape::Peak, 830.0, 0.38, 2.0},      {Shape::HighShelf, 5000.0, 0.28, -3.0},
  {Shape::LowShelf, 140.0, 0.4, 3.1},   {Shape::Peak, 830.0, 0.38, -1.1},     {Shape::HighShelf, 5000.0, 0.28, 2.8},
  {Shape::BandPass, 700.0, 0.009, 0.0},
};

inline std::complex<double> Prototype(const ColourFilter& c, double f, double fs)
{
  constexpr double kPi = std::numbers::pi;
  const std::complex<double> s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * c.hz / fs));
  const double v = std::pow(10.0, std::fabs(c.db) / 20.0);
  const std::complex<double> poles = s * s + s / c.q + 1.0;
  std::complex<double> h;
  switch (c.shape)
  {
  case Shape::BandPass:
    return (s / c.q) / poles;
  case Shape::Peak:
    h = (s * s + v * s / c.q + 1.0) / poles;
    break;
  case Shape::LowShelf:
    h = (s * s + v * s / c.q + v) / poles;
    break;
  case Shape::HighShelf:
    h = (v * s * s + v * s / c.q + 1.0) / poles;
    break;
  }
  return c.db < 0.0 ? 1.0 / h : h;
}

// The level of the colour filters together at f, in dB, at the sample rate fs.
inline double ColourDB(double f, double fs)
{
  double db = 0.0;
  for (const ColourFilter& c : kColour)
    db += 20.0 * std::log10(std::abs(Prototype(c, f, fs)));
  return db;
}

inline constexpr double kNeutralHz[] = {20.0,   50.0,   100.0,  140.0,   200.0,   400.0,  830.0,
                                        1500.0, 3000.0, 5000.0, 8000.0, 12000.0, 16000.0};

// How near the strip at neutral settings comes to the colour filters: the sections each stay
// within 2e-4 dB of 0 dB there, and the decimator's and the oversampling filters' pass bands
// within 2e-4 dB.
inline constexpr double kNeutralToleranceDb = 0.002;

} // namespace corvalstrip::test
