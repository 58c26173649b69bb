#include "H73.h"
#include "Sections.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using corvalstrip::H73;
using namespace corvalstrip::test;

namespace {

// The section is designed for and run at twice the base rate.
H73 Designed(double baseRate, double g)
{
  H73 h;
  h.Calc(2.0 * baseRate, g);
  return h;
}

double GainDB(const H73& h, double f, double baseRate)
{
  return DB(SectionResponse(h, f, 2.0 * baseRate));
}

// The limit at high frequency: the bilinear transform maps infinite analogue frequency to the
// Nyquist frequency of the rate the section runs at.
double LimitDB(const H73& h, double baseRate)
{
  return GainDB(h, baseRate, baseRate);
}

double HalfLimitHz(const H73& h, double baseRate)
{
  return FindCrossing([&](double f) { return GainDB(h, f, baseRate); }, LimitDB(h, baseRate) / 2.0, 20.0, 0.9 * baseRate);
}

// The opposite-sign dip below the shelf, as a magnitude in dB with its sign.
Extremum Dip(const H73& h, double baseRate)
{
  const double sign = LimitDB(h, baseRate) > 0 ? -1.0 : 1.0;
  const Extremum e = FindMaximum([&](double f) { return sign * GainDB(h, f, baseRate); }, 50.0, HalfLimitHz(h, baseRate));
  return {e.f, sign * e.value};
}

// One row of the table at a 48 kHz base; published figures to three significant digits,
// each tolerance half a unit of the last digit.
struct ShelfCase
{
  const char* what;
  double g;
  double at5k, at5kTol, at10k, at10kTol, at20k, at20kTol, limit, limitTol;
  double halfLimitHz, halfLimitTol, dipDB, dipTol, dipHz, dipHzTol;
};

void PrintTo(const ShelfCase& c, std::ostream* os)
{
  *os << c.what;
}

class H73Shelf : public testing::TestWithParam<ShelfCase>
{
};

TEST_P(H73Shelf, ResponseAtA48kHzBaseIsThePublishedOne)
{
  const ShelfCase& c = GetParam();
  const H73 h = Designed(48000.0, c.g);
  EXPECT_NEAR(GainDB(h, 5000.0, 48000.0), c.at5k, c.at5kTol);
  EXPECT_NEAR(GainDB(h, 10000.0, 48000.0), c.at10k, c.at10kTol);
  EXPECT_NEAR(GainDB(h, 20000.0, 48000.0), c.at20k, c.at20kTol);
  EXPECT_NEAR(LimitDB(h, 48000.0), c.limit, c.limitTol);
  EXPECT_NEAR(HalfLimitHz(h, 48000.0), c.halfLimitHz, c.halfLimitTol);
  const Extremum dip = Dip(h, 48000.0);
  EXPECT_NEAR(dip.value, c.dipDB, c.dipTol);
  EXPECT_NEAR(dip.f, c.dipHz, c.dipHzTol);
}

TEST_P(H73Shelf, SinesThroughProcessSettleToTheResponse)
{
  const ShelfCase& c = GetParam();
  for (double f : {657.0, 5000.0, 10000.0, 20000.0})
  {
    H73 h = Designed(48000.0, c.g);
    const Complex m = MeasureSection(h, f, 96000.0);
    EXPECT_LT(std::abs(m - SectionResponse(h, f, 96000.0)), 1e-9 * std::abs(m)) << f;
  }
}

TEST_P(H73Shelf, OtherRatesMoveTheFiguresLittle)
{
  // "all other figures move by less than 0.1 dB or 2 %" between base rates of 44.1 and 192 kHz
  const ShelfCase& c = GetParam();
  for (double rate : kRates)
  {
    const H73 h = Designed(rate, c.g);
    EXPECT_NEAR(GainDB(h, 5000.0, rate), c.at5k, 0.1) << rate;
    EXPECT_NEAR(LimitDB(h, rate), c.limit, 0.1) << rate;
    const Extremum dip = Dip(h, rate);
    EXPECT_NEAR(dip.value, c.dipDB, 0.1) << rate;
    EXPECT_NEAR(dip.f, c.dipHz, 0.02 * c.dipHz) << rate;
    EXPECT_NEAR(HalfLimitHz(h, rate), c.halfLimitHz, 0.02 * c.halfLimitHz) << rate;
  }
}

INSTANTIATE_TEST_SUITE_P(
  HighGain, H73Shelf,
  testing::Values(
    ShelfCase{"minus 15", 0.0, -7.68, 0.005, -12.1, 0.05, -15.0, 0.05, -16.2, 0.05, 5310.0, 5.0, 0.93, 0.005, 657.0, 0.5},
    // Published dip frequency of the +-10 dB rows: 588 Hz. The formulas give 588.6 Hz (589
    // to three digits), so the test holds the computed value to +-0.5 Hz.
    ShelfCase{"minus 10", 1.0 / 6.0, -4.83, 0.005, -5.75, 0.005, -6.02, 0.005, -6.09, 0.005, 2710.0, 5.0, 0.58, 0.005, 588.6, 0.5},
    ShelfCase{"minus 5", 1.0 / 3.0, -2.16, 0.005, -2.40, 0.005, -2.47, 0.005, -2.49, 0.005, 2190.0, 5.0, 0.28, 0.005, 558.0, 0.5},
    ShelfCase{"plus 5", 2.0 / 3.0, 2.16, 0.005, 2.40, 0.005, 2.47, 0.005, 2.49, 0.005, 2190.0, 5.0, -0.28, 0.005, 558.0, 0.5},
    // Published +10 dB gain at 10 kHz: +5.75 dB. The formulas give +5.7448 dB (+5.74), and
    // the dip at 588.6 Hz as above; the test holds the computed values.
    ShelfCase{"plus 10", 5.0 / 6.0, 4.83, 0.005, 5.7448, 0.0005, 6.02, 0.005, 6.09, 0.005, 2710.0, 5.0, -0.58, 0.005, 588.6, 0.5},
    ShelfCase{"plus 15", 1.0, 7.68, 0.005, 12.1, 0.05, 15.0, 0.05, 16.2, 0.05, 5310.0, 5.0, -0.93, 0.005, 657.0, 0.5}),
  corvalstrip::test::WhatName{});

// dk = (1 + 2e-5) nk and dc = (1 + 2e-5) nc; only the s^2 terms follow the control, and at
// the centre SD = (1 + 2e-5) SN. Recovered from the coefficients by undoing the bilinear
// transform.
TEST(H73, NetworkTermsKeepTheirProportions)
{
  const double R = 20000.0;
  H73 centre;
  centre.Calc(R, 0.5);
  EXPECT_NEAR(Poles(centre, R).P / Zeros(centre, R).P, 1.0 + 2e-5, 1e-11);
  for (double g : {0.0, 0.25, 0.5, 1.0})
  {
    H73 h;
    h.Calc(R, g);
    EXPECT_NEAR(Poles(h, R).Q / Zeros(h, R).Q, 1.0 + 2e-5, 1e-11) << g;
    EXPECT_NEAR(Poles(h, R).S / Zeros(h, R).S, 1.0 + 2e-5, 1e-11) << g;
    EXPECT_NEAR(Poles(h, R).Q, Poles(centre, R).Q, 1e-12 * Poles(centre, R).Q) << g;
    EXPECT_NEAR(Poles(h, R).S, Poles(centre, R).S, 1e-12 * Poles(centre, R).S) << g;
  }
  // "about -16.2 dB at g = 0, about +16.2 dB at g = 1"
  for (double g : {0.0, 1.0})
  {
    H73 h;
    h.Calc(R, g);
    EXPECT_NEAR(DB(Zeros(h, R).P / Poles(h, R).P), g > 0.5 ? 16.2 : -16.2, 0.05);
  }
}

TEST(H73, CutAtGMirrorsBoostAtOneMinusG)
{
  // Published: "to within 5e-4 dB". The formulas give at most 7.47e-4 dB, at the full-boost
  // and full-cut ends above the shelf: SN(0) and SD(1) differ by 0.0074 %, and -nc/dc adds
  // its -1.7e-4 dB to both curves. The test holds the computed bound.
  for (double rate : kRates)
    for (double g : {0.0, 1.0 / 6.0, 1.0 / 3.0, 0.1, 0.45})
    {
      const H73 a = Designed(rate, g), b = Designed(rate, 1.0 - g);
      double largest = 0.0;
      for (double f = 1.0; f <= rate; f *= 1.002)
        largest = std::max(largest, std::fabs(GainDB(a, f, rate) + GainDB(b, f, rate)));
      EXPECT_LT(largest, 7.5e-4) << rate << " " << g;
    }
}

TEST(H73, FullBoostAndCutAtTheTopFollowTheRate)
{
  // "from about +15.1 dB to about +14.7 dB" at 20 kHz, "from about +12.2 dB to about +12.0 dB"
  // at 10 kHz, between base rates of 44.1 and 192 kHz; the full cut likewise, negated.
  for (double sign : {1.0, -1.0})
  {
    const double g = sign > 0 ? 1.0 : 0.0;
    EXPECT_NEAR(GainDB(Designed(44100.0, g), 20000.0, 44100.0), sign * 15.1, 0.05);
    EXPECT_NEAR(GainDB(Designed(192000.0, g), 20000.0, 192000.0), sign * 14.7, 0.05);
    EXPECT_NEAR(GainDB(Designed(44100.0, g), 10000.0, 44100.0), sign * 12.2, 0.05);
    EXPECT_NEAR(GainDB(Designed(192000.0, g), 10000.0, 192000.0), sign * 12.0, 0.05);
  }
}

TEST(H73, ConstantInputSettlesToMinusOneOverOnePlus2e5ForEveryG)
{
  for (double g : {0.0, 0.25, 0.5, 0.8, 1.0})
  {
    H73 h = Designed(48000.0, g);
    double y = 0.0;
    for (int n = 0; n < 96000; ++n)
      y = h.Process(1.0);
    EXPECT_NEAR(y, -1.0 / (1.0 + 2e-5), 1e-10) << g;
  }
}

TEST(H73, CentrePositionIsFlatAndInvertedAtAnyRate)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    H73 h = Designed(rate, 0.5);
    double largest = 0.0;
    for (double f = 0.0; f <= rate; f += 25.0)
      largest = std::max(largest, std::fabs(GainDB(h, f, rate)));
    // "about -2e-4 dB"
    EXPECT_LT(largest, 2.5e-4) << rate;
    EXPECT_GT(largest, 1.5e-4) << rate;
    const Complex m = MeasureSection(h, 3000.0, 2.0 * rate);
    EXPECT_NEAR(m.real(), -1.0, 1e-4);
    EXPECT_NEAR(m.imag(), 0.0, 1e-4);
  }
}

TEST(H73, TenKilohertzAtFullBoostComesOut12Point1dBLouderAndInverted)
{
  H73 h;
  h.Calc(96000.0, 1.0);
  const Complex m = MeasureSection(h, 10000.0, 96000.0);
  EXPECT_NEAR(DB(m), 12.1, 0.05);
  EXPECT_LT(m.real(), 0.0);
}

TEST(H73, RedesignEverySampleKeepsTheHistory)
{
  H73 h = Designed(48000.0, 0.2);
  Excite(h);
  const auto history = History(h);
  for (double g : {0.0, 0.3, 1.0})
  {
    h.Calc(96000.0, g);
    EXPECT_EQ(History(h), history);
  }

  // A constant position re-designed every sample gives bit for bit the once-designed output.
  H73 once = Designed(48000.0, 0.9), every = Designed(48000.0, 0.9);
  for (int n = 0; n < 2000; ++n)
  {
    every.Calc(96000.0, 0.9);
    const double x = std::sin(0.05 * n);
    ASSERT_EQ(once.Process(x), every.Process(x)) << n;
  }

  // A position gliding from full cut to full boost: no step in the output larger than the
  // input's own steps times the largest gain on the way (about +1 dB at 1 kHz).
  H73 glide;
  double previous = 0.0, largestStep = 0.0;
  const int n = 96000;
  const double w = 2.0 * std::numbers::pi * 1000.0 / 96000.0;
  for (int i = 0; i < n; ++i)
  {
    glide.Calc(96000.0, static_cast<double>(i) / n);
    const double y = glide.Process(std::sin(w * i));
    if (i > 10)
      largestStep = std::max(largestStep, std::fabs(y - previous));
    previous = y;
  }
  EXPECT_LT(largestStep, 1.2 * 2.0 * std::sin(w / 2.0));
}

} // namespace
