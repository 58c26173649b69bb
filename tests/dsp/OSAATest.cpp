#include "HalfBand.h"
#include "OSAA.h"
#include "Response.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using corvalstrip::OSAA;
using namespace corvalstrip::test;

namespace {

// Tap k of the full 129-tap impulse response.
double H(int k)
{
  return OSAA::coeffs[static_cast<size_t>(k <= 64 ? k : 128 - k)];
}

// The filter exactly as designed, every tap included: the shift, the offset, the fold over
// k = 0..63 and the centre.
struct PlainOSAA
{
  double antiDenormal = 1e-15;
  std::array<double, 129> buffer{};

  double process(double x)
  {
    antiDenormal = -antiDenormal;
    for (int k = 128; k >= 1; --k)
      buffer[static_cast<size_t>(k)] = buffer[static_cast<size_t>(k - 1)];
    buffer[0] = x + antiDenormal;
    double y = 0.0;
    for (size_t k = 0; k < 64; ++k)
      y += OSAA::coeffs[k] * (buffer[k] + buffer[128 - k]);
    y += OSAA::coeffs[64] * buffer[64];
    return y - antiDenormal;
  }
};

TEST(OSAA, TapTableIsTheKaiserHalfBandRuleRoundedToSixDecimals)
{
  for (int d = 0; d <= 64; ++d)
  {
    const double rule = KaiserHalfBandTap(d, 64);
    EXPECT_EQ(OSAA::coeffs[static_cast<size_t>(64 - d)], std::round(rule * 1e6) / 1e6) << "distance " << d;
    if (d % 2 == 0 && d != 0)
    {
      EXPECT_EQ(OSAA::coeffs[static_cast<size_t>(64 - d)], 0.0) << "distance " << d;
    }
  }
  EXPECT_EQ(OSAA::coeffs[64], 0.5);
  EXPECT_EQ(H(0), 0.0);
  EXPECT_EQ(H(128), 0.0);
  double sum = 0.0;
  for (int k = 0; k <= 128; ++k)
    sum += H(k);
  EXPECT_NEAR(sum, 1.0 - 6e-6, 1e-15);
}

TEST(OSAA, StartsEmptyWithAPositiveOffsetThatFlipsEveryCall)
{
  OSAA f;
  EXPECT_EQ(f.antiDenormal, 1e-15);
  for (double v : f.buffer)
    ASSERT_EQ(v, 0.0);
  f.process(0.0);
  EXPECT_EQ(f.antiDenormal, -1e-15);
  EXPECT_EQ(f.buffer[0], -1e-15);
  f.process(0.0);
  EXPECT_EQ(f.antiDenormal, 1e-15);
  EXPECT_EQ(f.buffer[0], 1e-15);
  EXPECT_EQ(f.buffer[1], -1e-15);
}

TEST(OSAA, ImpulseComesOutAsTheTapsFromTheSecondCall)
{
  OSAA impulse, silence;
  for (int call = 1; call <= 300; ++call)
  {
    const double out = impulse.process(call == 1 ? 1.0 : 0.0) - silence.process(0.0);
    // Calls 2..129 give h[1]..h[128]; the call that takes the impulse in gives 0.
    const double expected = (call >= 2 && call <= 129) ? H(call - 1) : 0.0;
    ASSERT_NEAR(out, expected, 1e-15) << "call " << call;
  }
}

TEST(OSAA, SilenceComesOutAsTheOffsetWithItsSignReversed)
{
  // Once the delay line is full the offset has passed the filter at half the rate it runs
  // at (gain sum of h[k] (-1)^k, about -104 dB), and the current offset is subtracted.
  double alternating = 0.0;
  for (int k = 0; k <= 128; ++k)
    alternating += (k % 2 == 0 ? 1.0 : -1.0) * H(k);
  EXPECT_NEAR(alternating, 6e-6, 1e-15);

  OSAA f;
  for (int call = 1; call <= 400; ++call)
  {
    const double out = f.process(0.0);
    if (call < 129)
      continue;
    ASSERT_NEAR(out, -(1.0 - alternating) * f.antiDenormal, 1e-28) << "call " << call;
    ASSERT_LT(out * f.antiDenormal, 0.0);
  }
}

TEST(OSAA, ConstantOneSettlesToTheTapSumFromCall128)
{
  OSAA f;
  for (int call = 1; call <= 1000; ++call)
  {
    const double out = f.process(1.0);
    if (call == 127)
    {
      EXPECT_NEAR(out, 1.0 - 6e-6 - H(127), 1e-14); // the last non-zero tap has not been reached
    }
    if (call >= 128)
    {
      ASSERT_NEAR(out, 1.0 - 6e-6, 1e-14) << "call " << call;
    }
  }
}

TEST(OSAA, SkippingTheZeroTapsGivesBitIdenticalResults)
{
  OSAA fast;
  PlainOSAA plain;
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-30, 3);
  for (int n = 0; n < 200000; ++n)
  {
    // Stretches of silence, zero stuffing and a wide range of magnitudes.
    double x = 0.0;
    if (n % 2 == 0 && (n / 5000) % 4 != 3)
      x = u(rng) * std::pow(10.0, e(rng));
    ASSERT_EQ(std::bit_cast<uint64_t>(fast.process(x)), std::bit_cast<uint64_t>(plain.process(x))) << "sample " << n;
  }
  EXPECT_EQ(fast.antiDenormal, plain.antiDenormal);
}

TEST(OSAA, ClearEmptiesTheDelayLineAndKeepsTheOffset)
{
  OSAA f;
  for (int n = 0; n < 77; ++n)
    f.process(0.3 * n);
  ASSERT_EQ(f.antiDenormal, -1e-15);
  f.Clear();
  EXPECT_EQ(f.antiDenormal, -1e-15);
  for (double v : f.buffer)
    ASSERT_EQ(v, 0.0);

  // It then behaves as a new filter whose offset has the kept sign.
  PlainOSAA fresh;
  fresh.antiDenormal = -1e-15;
  for (int n = 0; n < 300; ++n)
    ASSERT_EQ(f.process(std::sin(0.1 * n)), fresh.process(std::sin(0.1 * n)));
}

TEST(OSAA, ImpulseResponseIsSymmetricSoTheGroupDelayIs64)
{
  for (int k = 0; k <= 128; ++k)
    EXPECT_EQ(H(k), H(128 - k));
  // A sine comes out delayed by exactly 64 samples: the measured phase is -64 w.
  for (double f : {0.01, 0.1, 0.2})
  {
    OSAA filter;
    const Complex m = MeasureSine([&](double x) { return filter.process(x); }, f, 1.0, 1000, 5000);
    const Complex expected = HalfBandAmplitude(OSAA::coeffs, f) * std::polar(1.0, -2.0 * std::numbers::pi * f * 64);
    EXPECT_LT(std::abs(m - expected), 1e-12) << f;
  }
}

TEST(OSAA, PassBandIsFlatTo2e4dBUpTo022OfTheRate)
{
  EXPECT_NEAR(HalfBandAmplitude(OSAA::coeffs, 0.0), 1.0 - 6e-6, 1e-15);
  for (double f = 0.0; f <= 0.22; f += 1e-4)
    ASSERT_LT(std::fabs(DB(HalfBandAmplitude(OSAA::coeffs, f))), 2e-4) << f;
  const auto gainDB = [](double f) { return DB(std::fabs(HalfBandAmplitude(OSAA::coeffs, f))); };
  // "-0.1 dB near 0.23", "-3 dB just below 0.25"
  EXPECT_NEAR(FindCrossing(gainDB, -0.1, 0.2, 0.25), 0.23, 0.005);
  const double f3 = FindCrossing(gainDB, -3.0, 0.2, 0.25);
  EXPECT_GT(f3, 0.24);
  EXPECT_LT(f3, 0.25);
}

TEST(OSAA, QuarterOfTheRateComesOutAtHalfAmplitudeDelayed64)
{
  EXPECT_NEAR(HalfBandAmplitude(OSAA::coeffs, 0.25), 0.5, 1e-15);
  EXPECT_NEAR(DB(HalfBandAmplitude(OSAA::coeffs, 0.25)), -6.02, 0.005);
  OSAA filter;
  const double w = std::numbers::pi / 2;
  for (int n = 0; n < 2000; ++n)
  {
    const double out = filter.process(std::sin(w * n + 0.3));
    if (n >= 128)
    {
      ASSERT_NEAR(out, 0.5 * std::sin(w * (n - 64) + 0.3), 1e-12) << n;
    }
  }
}

TEST(OSAA, StopBandIsAtLeast95dBDownFrom028OfTheRate)
{
  for (double f = 0.28; f <= 0.5; f += 1e-5)
    ASSERT_LT(DB(std::fabs(HalfBandAmplitude(OSAA::coeffs, f))), -95.0) << f;
  EXPECT_NEAR(DB(std::fabs(HalfBandAmplitude(OSAA::coeffs, 0.5))), -104.0, 0.5);
  // Measured: a sine at 0.4 of the rate is removed to the same depth.
  OSAA filter;
  const Complex m = MeasureSine([&](double x) { return filter.process(x); }, 0.4, 1.0, 1000, 5000);
  EXPECT_NEAR(std::abs(m), std::fabs(HalfBandAmplitude(OSAA::coeffs, 0.4)), 1e-12);
  EXPECT_LT(DB(m), -95.0);
}

} // namespace
