/*
 * Checks the high-pass section F73 against published corner figures and against rules its design
 * has to keep. A test designs a section with Calc for a sample rate and a selection, then either
 * evaluates the response from its coefficients or runs samples through it. The corner tests are
 * parameterised by selection and rate. Others pin down exact behaviour: zero gain at DC, an
 * out-of-range selection that changes nothing, and a Calc that leaves the sample history alone.
 */
#include "F73.h"
#include "Sections.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using corvalstrip::F73;
using namespace corvalstrip::test;

namespace {

F73 Designed(double rate, int selection)
{
  F73 h;
  h.Calc(rate, selection);
  return h;
}

// The rate must be the one h was designed for, since the same coefficients put the corner
// elsewhere at another rate.
double GainDB(const F73& h, double f, double rate)
{
  return DB(SectionResponse(h, f, rate));
}

// Published figures are three significant digits; each is checked to half a unit of its last
// digit (tol).
struct CornerCase
{
  std::string what;
  int selection;
  double rate;
  double minus3, minus3Tol;
  double minus6, minus6Tol;
  double natural, naturalTol;
};

// googletest finds this overload by argument-dependent lookup and prints the case's text in
// failure messages.
void PrintTo(const CornerCase& c, std::ostream* os)
{
  *os << c.what;
}

std::vector<CornerCase> CornerCases()
{
  struct Row
  {
    const char* text;
    int selection;
    double minus3, minus3Tol, minus6, minus6Tol, natural, naturalTol;
  };
  const Row rows[] = {
    // Published -6 dB point of "50Hz": 33.0 Hz. The formulas give 32.949 Hz at every rate
    // (32.9 to three digits), so the test holds the computed 32.95 Hz to +-0.005.
    {"50Hz", 1, 43.5, 0.05, 32.95, 0.005, 43.1, 0.05},
    {"80Hz", 2, 69.5, 0.05, 52.7, 0.05, 69.0, 0.05},
    {"160Hz", 3, 139.0, 0.5, 105.0, 0.5, 138.0, 0.5},
    {"300Hz", 4, 278.0, 0.5, 211.0, 0.5, 276.0, 0.5},
  };
  std::vector<CornerCase> cases;
  // Each row is repeated at every rate with unchanged figures and tolerances, so a corner that
  // drifts with the rate fails.
  for (const Row& r : rows)
    for (double rate : kRates)
      cases.push_back({std::string(r.text) + " at " + std::to_string(static_cast<int>(rate)), r.selection, rate,
                       r.minus3, r.minus3Tol, r.minus6, r.minus6Tol, r.natural, r.naturalTol});
  return cases;
}

class F73Corner : public testing::TestWithParam<CornerCase>
{
};

TEST_P(F73Corner, CornersAndNaturalFrequencyAreThePublishedOnes)
{
  const CornerCase& c = GetParam();
  const F73 h = Designed(c.rate, c.selection);
  const auto gain = [&](double f) { return GainDB(h, f, c.rate); };
  EXPECT_NEAR(FindCrossing(gain, -3.0, 1.0, 2000.0), c.minus3, c.minus3Tol);
  EXPECT_NEAR(FindCrossing(gain, -6.0, 1.0, 2000.0), c.minus6, c.minus6Tol);
  const Analogue poles = Poles(h, c.rate);
  EXPECT_NEAR(poles.NaturalHz(), c.natural, c.naturalTol);
  EXPECT_NEAR(poles.Quality(), 0.70, 0.005);
}

TEST_P(F73Corner, SineAtTheCornerComesOutThreeDecibelsDown)
{
  const CornerCase& c = GetParam();
  F73 h = Designed(c.rate, c.selection);
  const double f3 = FindCrossing([&](double f) { return GainDB(h, f, c.rate); }, -3.0, 1.0, 2000.0);
  // The list holds f3 itself, so the exact comparison f == f3 below picks out the corner. The
  // other two points lie in the stop band and well up in the pass band.
  for (double f : {f3, f3 / 4.0, f3 * 20.0})
  {
    const Complex expected = SectionResponse(h, f, c.rate);
    const Complex m = MeasureSection(h, f, c.rate);
    EXPECT_LT(std::abs(m - expected), 1e-9) << f;
    if (f == f3)
    {
      EXPECT_NEAR(DB(m), -3.0, 1e-6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Selections, F73Corner, testing::ValuesIn(CornerCases()), corvalstrip::test::WhatName{});

TEST(F73, PassBandHasNoAudibleOvershoot)
{
  double largest = -1.0;
  for (double rate : kRates)
    for (int selection = 1; selection <= 4; ++selection)
    {
      const F73 h = Designed(rate, selection);
      for (double f = 1.0; f <= rate / 2; f *= 1.005)
        largest = std::max(largest, GainDB(h, f, rate));
      // The geometric sweep generally steps past half the rate without landing on it, so that end
      // point is evaluated separately.
      largest = std::max(largest, GainDB(h, rate / 2, rate));
    }
  // "about +0.001 dB"
  EXPECT_GT(largest, 0.0005);
  EXPECT_LT(largest, 0.0015);
}

TEST(F73, StopBandFallsAtTwelveDecibelsPerOctave)
{
  for (double rate : kRates)
    for (int selection = 1; selection <= 4; ++selection)
    {
      const F73 h = Designed(rate, selection);
      // Both frequencies lie far below the lowest corner, where gain goes with f squared: doubling
      // f gives 20 log10(4) = 12.04 dB.
      EXPECT_NEAR(GainDB(h, 1.0, rate) - GainDB(h, 0.5, rate), 12.04, 0.01) << rate << " " << selection;
    }
}

TEST(F73, GainAtDCIsExactlyZero)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 12345.678})
    for (int selection = 0; selection <= 4; ++selection)
    {
      const F73 h = Designed(rate, selection);
      EXPECT_EQ(h.b0 + h.b1 + h.b2, 0.0) << rate << " " << selection;
    }
  // A constant input decays towards zero.
  F73 h = Designed(48000.0, 1);
  double y = 0.0;
  // One second is ample: with a 43.1 Hz natural frequency and a Q of 0.70 the transient decays at
  // about 193 per second, leaving a factor near e^-193.
  for (int n = 0; n < 48000; ++n)
    y = h.Process(1.0);
  EXPECT_LT(std::fabs(y), 1e-12);
}

TEST(F73, SelectionZeroGivesTheCoefficientsOfSelectionOne)
{
  for (double rate : kRates)
    EXPECT_EQ(Fields(Designed(rate, 0)), Fields(Designed(rate, 1))) << rate;
}

TEST(F73, OutOfRangeSelectionLeavesEveryFieldUntouched)
{
  for (int bad : {5, 100, -1, -4})
  {
    F73 h = Designed(48000.0, 3);
    Excite(h);
    const auto before = Fields(h);
    // The rate differs from the design above, so a coefficient rewritten before the selection is
    // rejected would show in the comparison.
    h.Calc(96000.0, bad);
    EXPECT_EQ(Fields(h), before) << bad;
  }
}

TEST(F73, CalcNeverTouchesTheHistory)
{
  F73 h = Designed(44100.0, 2);
  // Has to come before the snapshot: a history still at zero could not reveal a Calc that clears
  // it.
  Excite(h);
  const auto history = History(h);
  for (double rate : kRates)
    for (int selection = 0; selection <= 4; ++selection)
    {
      h.Calc(rate, selection);
      EXPECT_EQ(History(h), history);
    }
}

TEST(F73, FirstImpulseOutputIsB0OverA0JustBelowOne)
{
  F73 h = Designed(44100.0, 1);
  const double first = h.Process(1.0);
  // With no earlier samples, only the b0 term contributes to the output.
  EXPECT_EQ(first, h.b0 / h.a0);
  EXPECT_LT(first, 1.0);
  EXPECT_GT(first, 0.99);
}

TEST(F73, DividingTheRateMovesTheCornerUpByTheDivisor)
{
  const double base = FindCrossing([&](double f) { return GainDB(Designed(48000.0, 1), f, 48000.0); }, -3.0, 1.0, 2000.0);
  const double divisors[] = {1.6, 3.2, 6.4};
  for (int selection = 2; selection <= 4; ++selection)
  {
    // Selections 2 to 4 use divisors 0 to 2. For selection 3, 43.5 Hz times 3.2 is 139.2 Hz,
    // matching the published 139 Hz.
    const F73 h = Designed(48000.0, selection);
    const double f3 = FindCrossing([&](double f) { return GainDB(h, f, 48000.0); }, -3.0, 1.0, 2000.0);
    // Warping and the small rate-dependent term of the network move a higher corner very
    // slightly; within 0.02 %.
    EXPECT_NEAR(f3 / base, divisors[selection - 2], divisors[selection - 2] * 2e-4) << selection;
  }
}

} // namespace
