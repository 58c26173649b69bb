/*
 * Feeds a parameter host positions, plain values, texts and NaN, and compares the value it then
 * holds with one worked out by hand. The table cases go from normalised position to value and
 * back. The other tests check the opposite mapping, rounding and clamping, the fallback for NaN,
 * the display texts and the exchange of a value. Each test builds its own parameter, so the tests
 * share no state and can run in any order.
 */
#include "IParam.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using iplug::IParam;

namespace {

struct RoundTripCase
{
  const char* what;
  // Chooses InitInt or InitDouble; step is used only by the double cases.
  bool isInt;
  double min, max, step;
  double normalized;
  double expectedValue;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's text instead
// of its raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
  *os << c.what;
}

class NormalizedRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(NormalizedRoundTrip, HostValueBecomesRoundedClampedValue)
{
  const RoundTripCase& c = GetParam();
  IParam p;
  if (c.isInt)
    p.InitInt("p", static_cast<int>(c.min), static_cast<int>(c.min), static_cast<int>(c.max));
  else
    p.InitDouble("p", c.min, c.min, c.max, c.step, "dB");
  p.SetNormalized(c.normalized);
  // Exact equality holds for the double cases because the expected value is min + normalised *
  // range: -24 + 0.30001 * 48, not the nearest multiple of 0.1.
  EXPECT_EQ(p.Value(), c.expectedValue) << c.what;
  // A value within the range goes back to the normalised value that names it.
  EXPECT_DOUBLE_EQ(p.FromNormalized(p.GetNormalized()), p.Value()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
  Cases, NormalizedRoundTrip,
  testing::Values(
    RoundTripCase{"int exact position", true, 0, 4, 1, 0.5, 2.0},
    RoundTripCase{"int rounds down below a half", true, 0, 4, 1, 0.6, 2.0},
    RoundTripCase{"int rounds a half away from zero", true, 0, 4, 1, 0.625, 3.0},
    RoundTripCase{"int rounds up above a half", true, 0, 6, 1, 0.99, 6.0},
    RoundTripCase{"int clamps above 1", true, 0, 4, 1, 1.7, 4.0},
    RoundTripCase{"int clamps below 0", true, 0, 4, 1, -0.3, 0.0},
    RoundTripCase{"double is not rounded to its step", false, -24, 24, 0.1, 0.30001, -24 + 0.30001 * 48},
    RoundTripCase{"double middle", false, -24, 24, 0.1, 0.5, 0.0},
    RoundTripCase{"double clamps above 1", false, -15, 15, 0.1, 2.0, 15.0},
    RoundTripCase{"double clamps below 0", false, -15, 15, 0.1, -1.0, -15.0}), corvalstrip::test::PrintedName{});

TEST(IParam, ToNormalizedIsLinearAndClamped)
{
  IParam p;
  p.InitDouble("Gain", 0, -24, 24, 0.1, "dB");
  EXPECT_EQ(p.ToNormalized(-24), 0.0);
  EXPECT_EQ(p.ToNormalized(0), 0.5);
  EXPECT_EQ(p.ToNormalized(24), 1.0);
  // 6 lies 30 above the minimum of -24 in a range of 48, so 0.625.
  EXPECT_EQ(p.ToNormalized(6), 30.0 / 48.0);
  EXPECT_EQ(p.ToNormalized(100), 1.0);
  EXPECT_EQ(p.ToNormalized(-100), 0.0);
}

TEST(IParam, SteppedConstrainRoundsHalvesAwayFromZeroThenClamps)
{
  IParam p;
  p.InitInt("HighPass", 0, 0, 4);
  EXPECT_TRUE(p.GetStepped());
  EXPECT_EQ(p.Constrain(2.5), 3.0);
  EXPECT_EQ(p.Constrain(2.49), 2.0);
  EXPECT_EQ(p.Constrain(-7.0), 0.0);
  EXPECT_EQ(p.Constrain(9.5), 4.0);
  EXPECT_EQ(p.Constrain(-0.5), 0.0); // rounds to -1, clamped
}

TEST(IParam, NotANumberBecomesTheDefault)
{
  IParam p;
  p.InitInt("Bypass", 1, 0, 1);
  // The value is moved off the default first, so the 1 read back after the NaN can only be the
  // default.
  p.Set(0);
  p.Set(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.Value(), 1.0);
  p.SetNormalized(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.Value(), 1.0);
}

TEST(IParam, DisplayUsesTextsWherePresentElseStepPrecision)
{
  IParam sel;
  sel.InitInt("HighPass", 0, 0, 4);
  sel.SetDisplayText(0, "OFF");
  sel.SetDisplayText(2, "80Hz");
  std::string s;
  sel.GetDisplay(0, s);
  EXPECT_EQ(s, "OFF");
  sel.GetDisplay(2, s);
  EXPECT_EQ(s, "80Hz");
  sel.GetDisplay(3, s);
  EXPECT_EQ(s, "3");
  // With false as the last argument the text "OFF" is passed over and the number is given.
  sel.GetDisplay(0, s, false);
  EXPECT_EQ(s, "0");
  double v = -1;
  EXPECT_TRUE(sel.MapDisplayText("80Hz", v));
  EXPECT_EQ(v, 2.0);
  EXPECT_FALSE(sel.MapDisplayText("81Hz", v));

  IParam gain;
  gain.InitDouble("Gain", 0, -15, 15, 0.1, "dB");
  gain.GetDisplay(3.2, s);
  EXPECT_EQ(s, "3.2");
  // A step of 0.1 gives one decimal.
  EXPECT_EQ(gain.GetDisplayPrecision(), 1);
}

TEST(IParam, ExchangeStoresAsGivenAndReturnsOld)
{
  IParam p;
  p.InitDouble("Gain", 0, -15, 15, 0.1, "dB");
  p.Set(3.0);
  EXPECT_EQ(p.Exchange(-2.0), 3.0);
  EXPECT_EQ(p.Value(), -2.0);
}

} // namespace
