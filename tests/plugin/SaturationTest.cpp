#include "Saturation.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using corvalstrip::CurveA;
using corvalstrip::CurveB;

namespace {

struct CurveCase
{
  const char* what;
  double (*curve)(double);
  double u;
  double expected, tol;
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
  *os << c.what;
}

class SaturationCurve : public testing::TestWithParam<CurveCase>
{
};

TEST_P(SaturationCurve, ValueIsThePublishedOne)
{
  const CurveCase& c = GetParam();
  EXPECT_NEAR(c.curve(c.u), c.expected, c.tol);
}

constexpr double kLimitBPlus = 0.25 + 0.3 * std::numbers::pi;
constexpr double kLimitBMinus = -0.35 - 0.3 * std::numbers::pi;

// Published figures to their own rounding; "to within rounding" for u = +-10 is the 4.1e-9
// by which tanh(10) falls short of 1.
INSTANTIATE_TEST_SUITE_P(
  Figures, SaturationCurve,
  testing::Values(CurveCase{"A at 0", CurveA, 0.0, 0.0, 0.0}, CurveCase{"B at 0", CurveB, 0.0, 0.0, 0.0},
                  CurveCase{"A at 1", CurveA, 1.0, 1.14, 0.005}, CurveCase{"A at -1", CurveA, -1.0, -0.23, 0.005},
                  CurveCase{"B at 1", CurveB, 1.0, 0.66, 0.005}, CurveCase{"B at -1", CurveB, -1.0, -0.74, 0.005},
                  CurveCase{"A at 10", CurveA, 10.0, 1.5, 5e-9}, CurveCase{"A at -10", CurveA, -10.0, -0.3, 5e-9},
                  CurveCase{"B at 10", CurveB, 10.0, 1.19, 0.005}, CurveCase{"B at -10", CurveB, -10.0, -1.29, 0.005},
                  CurveCase{"A large positive", CurveA, 1e3, 1.5, 1e-15},
                  CurveCase{"A large negative", CurveA, -1e3, -0.3, 1e-15},
                  CurveCase{"A huge positive", CurveA, 1e300, 1.5, 1e-15},
                  CurveCase{"A huge negative", CurveA, -1e300, -0.3, 1e-15},
                  CurveCase{"B large positive", CurveB, 1e3, kLimitBPlus, 1e-15},
                  CurveCase{"B large negative", CurveB, -1e3, kLimitBMinus, 1e-15},
                  CurveCase{"B huge positive", CurveB, 1e300, kLimitBPlus, 1e-15},
                  CurveCase{"B huge negative", CurveB, -1e300, kLimitBMinus, 1e-15},
                  CurveCase{"B limit about 1.19", CurveB, 1e6, 1.19, 0.005},
                  CurveCase{"B limit about -1.29", CurveB, -1e6, -1.29, 0.005}),
  [](const testing::TestParamInfo<CurveCase>& info) {
    std::string name = info.param.what;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return name;
  });

// Near 0: A(u) = u - (1/3 + 0.1) u^3 + 0.6 u^4 + ..., B(u) = u - 0.05 u^2 - (1/3 + 0.7) u^3 + ...:
// slope 1 through the origin, the weights in the low-order terms.
TEST(Saturation, BothCurvesPassThroughZeroWithSlopeOne)
{
  for (double u : {1e-3, -1e-3, 2e-3})
  {
    EXPECT_NEAR((CurveA(u) - u) / (u * u * u), -(1.0 / 3.0 + 0.1) + 0.6 * u, 1e-5) << u;
    EXPECT_NEAR((CurveB(u) - u) / (u * u), -0.05 - (1.0 / 3.0 + 0.7) * u, 1e-6) << u;
  }
  for (double u : {1e-9, -1e-9})
  {
    EXPECT_NEAR(CurveA(u) / u, 1.0, 1e-15);
    EXPECT_NEAR(CurveB(u) / u, 1.0, 1e-9);
  }
}

// The even part is the DC-producing term: 0.6 tanh(u^4) twice in A, -0.05 tanh(u^2) twice in
// B; the odd part the rest.
TEST(Saturation, EvenAndOddPartsCarryTheirWeights)
{
  for (double u = 0.05; u < 3.0; u += 0.05)
  {
    const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u7 = u4 * u3;
    EXPECT_NEAR(CurveA(u) + CurveA(-u), 1.2 * std::tanh(u4), 1e-15) << u;
    EXPECT_NEAR(CurveA(u) - CurveA(-u), 2.0 * std::tanh(u) - 0.2 * std::tanh(u3), 1e-15) << u;
    EXPECT_NEAR(CurveB(u) + CurveB(-u), -0.1 * std::tanh(u2), 1e-15) << u;
    EXPECT_NEAR(CurveB(u) - CurveB(-u), 2.0 * std::tanh(u) - 1.4 * std::tanh(u3) + 1.2 * std::atan(u7), 2e-15) << u;
  }
}

// The chain is verified bit for bit, so the curves must keep their evaluation order: the
// powers by repeated multiplication in the stated order and the stated grouping of the sum.
double ReferenceA(double u)
{
  const double u2 = u * u;
  const double u3 = u2 * u;
  const double u4 = u3 * u;
  const double t1 = std::tanh(u);
  const double t3 = std::tanh(u3);
  const double t4 = std::tanh(u4);
  const double inner = 0.1 * t3 + -0.6 * t4;
  return t1 - inner;
}

double ReferenceB(double u)
{
  const double u2 = u * u;
  const double u3 = u * u2;
  double u7 = u3 * u;
  u7 = u7 * u;
  u7 = u7 * u;
  u7 = u7 * u;
  const double inner = 0.05 * std::tanh(u2) + 0.7 * std::tanh(u3);
  const double odd = std::tanh(u) - inner;
  return odd + 0.6 * std::atan(u7);
}

TEST(Saturation, CurvesAreBitExactInTheirEvaluationOrder)
{
  int powDiffers = 0;
  for (int i = -40000; i <= 40000; ++i)
  {
    const double u = i * 1.37e-4;
    ASSERT_EQ(std::bit_cast<uint64_t>(CurveA(u)), std::bit_cast<uint64_t>(ReferenceA(u))) << u;
    ASSERT_EQ(std::bit_cast<uint64_t>(CurveB(u)), std::bit_cast<uint64_t>(ReferenceB(u))) << u;
    // The check has teeth: forming u^7 another way changes some results.
    const double other = (std::tanh(u) - (0.05 * std::tanh(u * u) + 0.7 * std::tanh(u * u * u))) +
                         0.6 * std::atan((u * u * u) * (u * u * u) * u);
    if (other != CurveB(u))
      ++powDiffers;
  }
  EXPECT_GT(powDiffers, 0);
}

uint64_t Bits(double x)
{
  return std::bit_cast<uint64_t>(x);
}

// The atan that curve B's optimised evaluation makes against the running library, bit for bit:
// on every power u^7 the curve forms for u across the range a drive gives it, on both sides of
// the boundary and at it, and over every binade below it.
TEST(SmallArgumentAtan, GivesTheLibrarysResultsWhereTheCurveCallsIt)
{
  auto expectSame = [](double x, const char* where) {
    ASSERT_EQ(Bits(corvalstrip::Atan(x)), Bits(std::atan(x))) << where << ": " << std::hexfloat << x;
  };
  // u from 1e-20 to 1e3 on a logarithmic grid, both signs, u^7 formed as the curve forms it.
  for (int k = 0; k <= 230000; ++k)
    for (double sign : {1.0, -1.0})
    {
      const double u = sign * std::pow(10.0, -20.0 + k * 1e-4);
      const double u3 = u * (u * u);
      expectSame(u3 * u * u * u * u, "u^7");
    }
  // Around the boundary: a million doubles on either side, and the boundary itself.
  const double b = corvalstrip::kAtanIsItsArgumentBelow;
  double below = b, above = b;
  for (int k = 0; k < (1 << 20); ++k)
  {
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, 1.0);
    for (double x : {below, -below, above, -above})
      expectSame(x, "near the boundary");
  }
  for (double x : {b, -b, 0.0, -0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()})
    expectSame(x, "at the boundary and the smallest magnitudes");
  // Every binade below the boundary, subnormals included, at random mantissas.
  std::mt19937_64 rng(27);
  for (int e = -1074; e < -27; ++e)
    for (int k = 0; k < 256; ++k)
    {
      const double x = std::ldexp(1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52), e);
      expectSame(x, "below the boundary");
      expectSame(-x, "below the boundary");
    }
}

// A saturation run against the curve evaluated at every sample: the same bits, and in a tail
// whose arguments repeat every two samples no evaluation at all.
struct RunCase
{
  const char* what;
  std::vector<double> inputs;
  std::vector<double> drives;
  int evaluations; // the curve's evaluations the run may make
};

void PrintTo(const RunCase& c, std::ostream* os)
{
  *os << c.what;
}

class SaturationRun : public testing::TestWithParam<RunCase>
{
};

TEST_P(SaturationRun, IsTheCurveAtEverySampleEvaluatedOnlyWhereNew)
{
  const RunCase& c = GetParam();
  const int n = static_cast<int>(c.inputs.size());
  std::vector<double> makeUp(c.drives.size());
  for (size_t i = 0; i < makeUp.size(); ++i)
    makeUp[i] = c.drives[i] * 1.25;
  std::vector<double> out(static_cast<size_t>(n), 7.0);
  int evaluations = 0;
  auto curve = [&](double u) {
    ++evaluations;
    return CurveA(u);
  };
  corvalstrip::SaturateRun(
    curve, [&](int i) { return c.inputs[static_cast<size_t>(i)]; }, c.drives.data(), makeUp.data(),
    [&](int i, double v) { out[static_cast<size_t>(i)] = v; }, n);
  for (int i = 0; i < n; ++i)
  {
    const size_t k = static_cast<size_t>(i);
    ASSERT_EQ(Bits(out[k]), Bits(CurveA(c.inputs[k] * c.drives[k]) / makeUp[k])) << "sample " << i;
  }
  EXPECT_EQ(evaluations, c.evaluations);
}

// n samples of x, -x, x, ... (the offset alone), after `before` samples of music.
std::vector<double> Alternating(int before, int n, double x = 1e-15)
{
  std::vector<double> v;
  for (int i = 0; i < before; ++i)
    v.push_back(0.3 * std::sin(0.1 * i) + 0.01 * i);
  for (int i = 0; i < n; ++i)
    v.push_back(i % 2 ? -x : x);
  return v;
}

std::vector<double> Settled(int n, double g = 0.75)
{
  return std::vector<double>(static_cast<size_t>(n), g);
}

std::vector<double> Gliding(int n)
{
  std::vector<double> v;
  for (int i = 0; i < n; ++i)
    v.push_back(0.75 + 1e-3 * i);
  return v;
}

std::vector<double> With(std::vector<double> v, size_t at, double x)
{
  v[at] = x;
  return v;
}

INSTANTIATE_TEST_SUITE_P(
  Runs, SaturationRun,
  testing::Values(RunCase{"silence", Alternating(0, 64), Settled(64), 2},
                  RunCase{"music then silence", Alternating(20, 44), Settled(64), 22},
                  RunCase{"music", Alternating(64, 0), Settled(64), 64},
                  RunCase{"silence, drive gliding", Alternating(0, 64), Gliding(64), 64},
                  RunCase{"silence, drive settling late", Alternating(0, 64), With(Settled(64), 40, 0.7), 43},
                  RunCase{"silence broken at the end", With(Alternating(0, 64), 63, 2e-15), Settled(64), 64},
                  RunCase{"silence broken before the end", With(Alternating(0, 64), 61, 2e-15), Settled(64), 64},
                  RunCase{"three samples", Alternating(0, 3), Settled(3), 2},
                  RunCase{"two samples", Alternating(0, 2), Settled(2), 2},
                  RunCase{"one sample", Alternating(0, 1), Settled(1), 1}, RunCase{"no samples", {}, {}, 0},
                  RunCase{"signed zeros", {0.0, -0.0, 0.0, 0.0, 0.0}, Settled(5), 4}),
  corvalstrip::test::WhatName{});

} // namespace
