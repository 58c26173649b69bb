#include "HalfBand.h"
#include "OSEQ.h"
#include "Response.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using corvalstrip::OSEQ;
using namespace corvalstrip::test;

namespace {

// Tap k of the full 65-tap impulse response.
double H(int k)
{
  return OSEQ::coeffs[static_cast<size_t>(k <= 32 ? k : 64 - k)];
}

// The decimator exactly as designed: the whole window X = first, buffer[0..63], every tap
// folded, then the shift by two and the factor 2.
struct PlainOSEQ
{
  std::array<double, 65> buffer{};

  double process(double first, double second)
  {
    std::array<double, 65> X;
    X[0] = first;
    for (size_t k = 1; k <= 64; ++k)
      X[k] = buffer[k - 1];
    double y = 0.0;
    for (size_t k = 0; k < 32; ++k)
      y += OSEQ::coeffs[k] * (X[k] + X[64 - k]);
    y += OSEQ::coeffs[32] * X[32];
    for (size_t k = 64; k >= 2; --k)
      buffer[k] = buffer[k - 2];
    buffer[1] = first;
    buffer[0] = second;
    return 2 * y;
  }
};

TEST(OSEQ, TapTableIsTheKaiserHalfBandRuleRoundedToSixDecimals)
{
  for (int d = 0; d <= 32; ++d)
  {
    const double rule = KaiserHalfBandTap(d, 32);
    EXPECT_EQ(OSEQ::coeffs[static_cast<size_t>(32 - d)], std::round(rule * 1e6) / 1e6) << "distance " << d;
    if (d % 2 == 0 && d != 0)
    {
      EXPECT_EQ(OSEQ::coeffs[static_cast<size_t>(32 - d)], 0.0) << "distance " << d;
    }
  }
  EXPECT_EQ(OSEQ::coeffs[32], 0.5);
  EXPECT_EQ(H(0), 0.0);
  EXPECT_EQ(H(64), 0.0);
  double sum = 0.0;
  for (int k = 0; k <= 64; ++k)
    sum += H(k);
  EXPECT_NEAR(sum, 1.0 - 6e-6, 1e-15);
}

TEST(OSEQ, ZeroStuffedConstantComesBackAtItsOwnLevelFromCall17)
{
  for (double c : {1.0, -0.37, 1e-300, 12345.678})
  {
    OSEQ f;
    for (int call = 1; call <= 200; ++call)
      ASSERT_EQ(f.process(c, 0.0), call >= 17 ? c : 0.0) << "c " << c << " call " << call;
  }
}

TEST(OSEQ, SignalSampleMeetsOnlyTheCentreTap)
{
  OSEQ f;
  for (int call = 1; call <= 100; ++call)
    ASSERT_EQ(f.process(call == 1 ? 1.0 : 0.0, 0.0), call == 17 ? 1.0 : 0.0) << "call " << call;
}

TEST(OSEQ, StuffedSlotSampleMeetsTheOddTaps)
{
  OSEQ f;
  for (int call = 1; call <= 100; ++call)
  {
    const double out = f.process(0.0, call == 1 ? 1.0 : 0.0);
    // Call m + 1 gives 2 h[2m - 1] for m = 1..32, then nothing.
    const int m = call - 1;
    const double expected = (m >= 1 && m <= 32) ? 2.0 * H(2 * m - 1) : 0.0;
    ASSERT_EQ(out, expected) << "call " << call;
  }
  // The published examples of that sequence.
  OSEQ g;
  std::vector<double> out;
  out.push_back(g.process(0.0, 1.0));
  for (int call = 2; call <= 40; ++call)
    out.push_back(g.process(0.0, 0.0));
  EXPECT_EQ(out[1], 2 * -0.000016);
  EXPECT_EQ(out[16], 2 * 0.316897);
  EXPECT_EQ(out[17], 2 * 0.316897);
  EXPECT_EQ(out[32], 2 * -0.000016);
  EXPECT_EQ(out[33], 0.0);
}

TEST(OSEQ, ConstantStreamComesOutDoubledTimesTheTapSumFromCall33)
{
  for (double c : {1.0, -0.25})
  {
    OSEQ f;
    for (int call = 1; call <= 200; ++call)
    {
      const double out = f.process(c, c);
      if (call == 32)
      {
        EXPECT_NEAR(out, 2 * (1 - 6e-6 - H(63)) * c, 1e-15); // the last non-zero tap not yet reached
      }
      if (call >= 33)
      {
        ASSERT_NEAR(out, 2 * (1 - 6e-6) * c, 1e-15) << "call " << call;
      }
    }
  }
}

// A zero-stuffed stream meets only the centre tap on its signal samples, so the decimator is an
// exact delay of 16 host-rate samples for it.
TEST(OSEQ, ZeroStuffedStreamIsDelayedBy16SamplesExactly)
{
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> in(5000);
  for (double& x : in)
    x = u(rng);
  OSEQ f;
  for (size_t n = 0; n < in.size(); ++n)
    ASSERT_EQ(f.process(in[n], 0.0), n >= 16 ? in[n - 16] : 0.0) << n;
}

TEST(OSEQ, SplitFormGivesBitIdenticalResultsToThePlainFilter)
{
  OSEQ fast;
  PlainOSEQ plain;
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-30, 3);
  for (int n = 0; n < 200000; ++n)
  {
    // Both slots carrying signal, the stuffed slot silent, and silence, at many magnitudes.
    const int mode = (n / 4000) % 3;
    const double first = mode == 2 ? 0.0 : u(rng) * std::pow(10.0, e(rng));
    const double second = mode == 0 ? u(rng) * std::pow(10.0, e(rng)) : 0.0;
    ASSERT_EQ(std::bit_cast<uint64_t>(fast.process(first, second)), std::bit_cast<uint64_t>(plain.process(first, second)))
      << "call " << n;
  }
  for (size_t k = 0; k < 65; ++k)
    EXPECT_EQ(fast.buffer[k], plain.buffer[k]);
}

TEST(OSEQ, ClearEmptiesTheDelayLine)
{
  OSEQ f;
  for (int n = 0; n < 50; ++n)
    f.process(n, -n);
  f.Clear();
  for (double v : f.buffer)
    ASSERT_EQ(v, 0.0);
  for (int call = 1; call <= 40; ++call)
    ASSERT_EQ(f.process(2.0, 0.0), call >= 17 ? 2.0 : 0.0);
}

TEST(OSEQ, ImpulseResponseIsSymmetricSoTheGroupDelayIs32)
{
  for (int k = 0; k <= 64; ++k)
    EXPECT_EQ(H(k), H(64 - k));
  // A sine at the doubled rate: the kept outputs are 2 A(w) sin(w (2n - 32)), a delay of 32
  // doubled-rate samples, 16 host-rate samples.
  for (double f : {0.02, 0.1, 0.2, 0.24})
  {
    const double w = 2.0 * std::numbers::pi * f;
    OSEQ filter;
    std::vector<double> y;
    const int settle = 100, measure = 4000;
    for (int n = 0; n < settle + measure; ++n)
    {
      const double out = filter.process(std::sin(w * 2 * n), std::sin(w * (2 * n + 1)));
      if (n >= settle)
        y.push_back(out);
    }
    const Complex m = FitSine(y, 2 * w, settle);
    const Complex expected = 2.0 * HalfBandAmplitude(OSEQ::coeffs, f) * std::polar(1.0, -w * 32);
    EXPECT_LT(std::abs(m - expected), 1e-12) << f;
  }
}

TEST(OSEQ, PassBandIsFlatTo2e4dBUpTo02OfTheDoubledRate)
{
  EXPECT_NEAR(HalfBandAmplitude(OSEQ::coeffs, 0.0), 1.0 - 6e-6, 1e-15);
  for (double f = 0.0; f <= 0.2; f += 1e-4)
    ASSERT_LT(std::fabs(DB(HalfBandAmplitude(OSEQ::coeffs, f))), 2e-4) << f;
  const auto gainDB = [](double f) { return DB(std::fabs(HalfBandAmplitude(OSEQ::coeffs, f))); };
  // "-0.1 dB near 0.22", "-3 dB near 0.24", "-6.02 dB exactly at 0.25"
  EXPECT_NEAR(FindCrossing(gainDB, -0.1, 0.15, 0.25), 0.22, 0.005);
  EXPECT_NEAR(FindCrossing(gainDB, -3.0, 0.15, 0.25), 0.24, 0.005);
  EXPECT_NEAR(HalfBandAmplitude(OSEQ::coeffs, 0.25), 0.5, 1e-15);
  EXPECT_NEAR(gainDB(0.25), -6.02, 0.005);
}

TEST(OSEQ, StopBandIsAtLeast95point5dBDownFrom03OfTheDoubledRate)
{
  for (double f = 0.3; f <= 0.5; f += 1e-5)
    ASSERT_LT(DB(std::fabs(HalfBandAmplitude(OSEQ::coeffs, f))), -95.5) << f;
}

} // namespace
