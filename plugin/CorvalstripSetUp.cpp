// The per-block set-up of the signal path, which both block processors run before a block's
// first sample: the smoothing coefficients, the high-pass, low and mid sections' designs, and
// the fourteen colour filters' designs. Each part is worked out from its own inputs (the rate;
// the settings and smoothed controls), which are gathered before the designs are made.

#include "Corvalstrip.h"
#include "SameBits.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace corvalstrip {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

using iplug::SameBits;

// One pair of fixed colour filters: identical for both channels, the frequency in hertz
// passed to the design divided by the rate.
struct ColourFilter
{
  Biquad Corvalstrip::*left;
  Biquad Corvalstrip::*right;
  int type;
  double hz, q, gainDB;
};

// Designed in this order, left before right in each pair.
constexpr ColourFilter kColourFilters[] = {
  // the final wide band-pass, before the output trim
  {&Corvalstrip::outBandL, &Corvalstrip::outBandR, kBiquadBandpass, 700.0, 0.009, 0.0},
  // pre-emphasis, before the preamp: the low end down 3 dB, 830 Hz up 2 dB, the top down 3 dB
  {&Corvalstrip::preLowL, &Corvalstrip::preLowR, kBiquadLowShelf, 200.0, 0.4, -3.0},
  // de-emphasis, after the equaliser, turning the other way
  {&Corvalstrip::postLowL, &Corvalstrip::postLowR, kBiquadLowShelf, 140.0, 0.4, 3.1},
  {&Corvalstrip::preMidL, &Corvalstrip::preMidR, kBiquadPeak, 830.0, 0.38, 2.0},
  {&Corvalstrip::postMidL, &Corvalstrip::postMidR, kBiquadPeak, 830.0, 0.38, -1.1},
  {&Corvalstrip::preHighL, &Corvalstrip::preHighR, kBiquadHighShelf, 5000.0, 0.28, -3.0},
  {&Corvalstrip::postHighL, &Corvalstrip::postHighR, kBiquadHighShelf, 5000.0, 0.28, 2.8},
};

} // namespace

void Corvalstrip::SetUpBlock(double fs)
{
  SetSmoothing(fs);
  mDesigned = NextSectionDesign(fs);
  DesignSections(mDesigned);
  DesignColourFilters(fs);
  mDesignKnown = true;
}

void Corvalstrip::SetUpChangedBlock(double fs)
{
  // The smoothing and colour filter coefficients follow the rate alone.
  const bool sameRate = mDesignKnown && SameBits(fs, mDesigned.rate);
  if (!sameRate)
    SetSmoothing(fs);
  const SectionDesign d = NextSectionDesign(fs);
  if (!sameRate)
  {
    DesignSections(d);
    DesignColourFilters(fs);
  }
  else
  {
    const SectionDesign& last = mDesigned;
    if (d.highPass != last.highPass)
      DesignHighPass(d);
    if (d.lowFreq != last.lowFreq || !SameBits(d.low[0], last.low[0]) || !SameBits(d.low[1], last.low[1]))
      DesignLow(d);
    if (d.midFreq != last.midFreq || !SameBits(d.mid[0], last.mid[0]) || !SameBits(d.mid[1], last.mid[1]))
      DesignMid(d);
  }
  mDesigned = d;
  mDesignKnown = true;
}

void Corvalstrip::SetSmoothing(double fs)
{
  constexpr double twoPi = 2.0 * std::numbers::pi;
  // The high shelf's control glides slowly (2 Hz at one step per sample), the others fast
  // (1000 Hz).
  const double aS = std::exp(-twoPi / (0.5 * fs));
  highSmooth.a = aS;
  highSmooth.b = 1.0 - aS;
  const double aF = std::exp(-twoPi / (0.001 * fs));
  for (Smoother* s : {&lowSmooth, &midSmooth, &driveSmooth, &trimSmooth})
  {
    s->a = aF;
    s->b = 1.0 - aF;
  }
}

Corvalstrip::SectionDesign Corvalstrip::NextSectionDesign(double fs)
{
  SectionDesign d;
  d.rate = fs;
  d.highPass = highPass.load(relaxed);
  // Each channel's design takes its own step of the smoother, the left first.
  d.lowFreq = lowFreq.load(relaxed);
  d.low[0] = lowSmooth.Process(lowGain.load(relaxed));
  d.low[1] = lowSmooth.Process(lowGain.load(relaxed));
  d.midFreq = midFreq.load(relaxed);
  d.mid[0] = midSmooth.Process(midGain.load(relaxed));
  d.mid[1] = midSmooth.Process(midGain.load(relaxed));
  return d;
}

void Corvalstrip::DesignSections(const SectionDesign& d)
{
  DesignHighPass(d);
  DesignLow(d);
  DesignMid(d);
}

void Corvalstrip::DesignHighPass(const SectionDesign& d)
{
  // Designed also at "OFF", where the block processor skips the high-pass.
  hpL.Calc(d.rate, d.highPass);
  hpR.Calc(d.rate, d.highPass);
}

void Corvalstrip::DesignLow(const SectionDesign& d)
{
  // The low sections are designed at three times the rate they run at, which puts their
  // corners at a third of the analogue network's.
  lowL.Calc(3.0 * d.rate, d.low[0], d.lowFreq);
  lowR.Calc(3.0 * d.rate, d.low[1], d.lowFreq);
}

void Corvalstrip::DesignMid(const SectionDesign& d)
{
  // The mid sections run, and are designed, at twice the rate.
  midL.Calc(2.0 * d.rate, d.mid[0], d.midFreq);
  midR.Calc(2.0 * d.rate, d.mid[1], d.midFreq);
}

void Corvalstrip::DesignColourFilters(double fs)
{
  for (const ColourFilter& c : kColourFilters)
  {
    (this->*c.left).setBiquad(c.type, c.hz / fs, c.q, c.gainDB);
    (this->*c.right).setBiquad(c.type, c.hz / fs, c.q, c.gainDB);
  }
}

} // namespace corvalstrip
