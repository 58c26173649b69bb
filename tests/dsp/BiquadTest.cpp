/*
 * Checks the second-order filter from two sides: the coefficients a design produces, and the
 * samples that come out when it runs. Design tests take the frequency response from the
 * coefficients and compare it with an analogue prototype, with known gains, or with a sine
 * measured through process. The running tests follow the two state values, s1 and s2, through
 * redesigns and check exactly where samples are rounded to float. Frequencies are fractions of the
 * sample rate throughout, so 0.5 is Nyquist.
 */
#include "Biquad.h"
#include "Response.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using corvalstrip::Biquad;
using namespace corvalstrip::test;

namespace {

// The denominator's leading coefficient is passed as 1 because process never scales its output by
// an a0. With a rate of 1.0, fNorm is a fraction of the sample rate.
Complex BiquadResponse(const Biquad& q, double fNorm)
{
  return Response(q.b0, q.b1, q.b2, 1.0, q.a1, q.a2, fNorm, 1.0);
}

// Amplitude decibels, not power: 6 dB gives 1.995 and -6 dB gives 0.501.
double Lin(double dB)
{
  return std::pow(10.0, dB / 20.0);
}

// Goes through the default constructor, so the filter returned has its coefficients designed and
// its state still at zero.
Biquad Designed(int type, double Fc, double Q, double gain)
{
  Biquad q;
  q.setBiquad(type, Fc, Q, gain);
  return q;
}

// The analogue prototype of each design, in s normalised to the design frequency; the digital
// filter must equal it at s = j tan(pi f) / tan(pi Fc).
Complex Prototype(int type, double Q, double gain, Complex s)
{
  // The magnitude of the gain keeps V at 1 or above; the sign is applied only in the return. For a
  // peak of -6 dB at s = j, num is jV/Q and den is j/Q, so the exchanged quotient is 1/1.995 =
  // 0.501.
  const double V = Lin(std::fabs(gain));
  const Complex den = s * s + s / Q + 1.0;
  Complex num;
  // There is no default: a type outside 0 to 6 would leave num at zero, so callers must pass a
  // known one.
  switch (type)
  {
  case 0: num = 1.0; break;
  case 1: num = s * s; break;
  case 2: num = s / Q; break;
  case 3: num = s * s + 1.0; break;
  case 4: num = s * s + V * s / Q + 1.0; break;
  // The two shelves mirror each other: this one tends to V at s = 0 and to 1 as s grows, the next
  // does the reverse.
  case 5: num = s * s + V / Q * s + V; break;
  case 6: num = V * s * s + V / Q * s + 1.0; break;
  }
  // A cut is the boost with numerator and denominator exchanged.
  return (type >= 4 && gain < 0) ? den / num : num / den;
}

struct DesignCase
{
  const char* what;
  int type;
  // Fc is a fraction of the sample rate and gain is in dB; the prototype uses gain only for types
  // 4 to 6.
  double Fc, Q, gain;
  double atZero, atFc, atNyquist; // magnitudes; NaN where no figure applies
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages.
void PrintTo(const DesignCase& c, std::ostream* os)
{
  *os << c.what;
}

class BiquadDesign : public testing::TestWithParam<DesignCase>
{
};

// The shelves use this at Fc, where their gain depends on Q as well as V: a 9 dB low shelf with Q
// 0.7 has about 3.09 there, not 2.82. NaN compares unequal even to itself, hence the isnan test
// below.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

TEST_P(BiquadDesign, GainsAtZeroCentreAndNyquistAreTheDesignedOnes)
{
  const DesignCase& c = GetParam();
  const Biquad q = Designed(c.type, c.Fc, c.Q, c.gain);
  // Nyquist is checked here, on the digital response, because the prototype's frequency is
  // infinite there.
  const struct
  {
    double f, expected;
  } points[] = {{0.0, c.atZero}, {c.Fc, c.atFc}, {0.5, c.atNyquist}};
  for (const auto& p : points)
  {
    if (std::isnan(p.expected))
      continue;
    EXPECT_NEAR(std::abs(BiquadResponse(q, p.f)), p.expected, 1e-12) << "at " << p.f;
  }
}

TEST_P(BiquadDesign, EqualsItsAnaloguePrototypeAtThePrewarpedFrequency)
{
  const DesignCase& c = GetParam();
  const Biquad q = Designed(c.type, c.Fc, c.Q, c.gain);
  // Pre-warping maps Fc to s = j. With Fc 0.1, K is 0.325, and f = 0.2 maps to 0.727 / 0.325 =
  // 2.236j.
  const double K = std::tan(std::numbers::pi * c.Fc);
  // The bound leaves out f = 0.5, where the tangent has its pole; the last point is about 0.4875.
  for (double f = 0.0; f < 0.4999; f += 0.0125)
  {
    const Complex h = BiquadResponse(q, f);
    const Complex p = Prototype(c.type, c.Q, c.gain, Complex(0.0, std::tan(std::numbers::pi * f) / K));
    // The tolerance is relative where the response exceeds 1 and absolute below that, so zeros of
    // the response can be compared too.
    EXPECT_LT(std::abs(h - p), 1e-12 * std::max(1.0, std::abs(p))) << "at " << f;
  }
}

TEST_P(BiquadDesign, SineThroughProcessSettlesToTheResponse)
{
  const DesignCase& c = GetParam();
  // Not const, since process advances the state. The lambda holds it by reference, so each
  // frequency starts from the state the previous one left.
  Biquad q = Designed(c.type, c.Fc, c.Q, c.gain);
  // The cap keeps the third tone below Nyquist: an Fc of 0.3 would otherwise ask for 0.6.
  for (double f : {c.Fc, c.Fc * 0.5, std::min(0.45, c.Fc * 2.0)})
  {
    const Complex m = MeasureSine([&](double x) { return q.process(static_cast<float>(x)); }, f, 1.0, 20000, 4000);
    // The samples entering and leaving are floats: the fit sees their rounding.
    EXPECT_LT(std::abs(m - BiquadResponse(q, f)), 2e-6 * std::max(1.0, std::abs(m))) << "at " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
  Types, BiquadDesign,
  testing::Values(
    // A second-order low-pass or high-pass designed with pre-warping has gain Q at Fc.
    DesignCase{"low-pass", 0, 0.1, 0.707, 0, 1.0, 0.707, 0.0},
    DesignCase{"low-pass, Q 2", 0, 0.02, 2.0, 0, 1.0, 2.0, 0.0},
    DesignCase{"high-pass", 1, 0.1, 0.707, 0, 0.0, 0.707, 1.0},
    DesignCase{"high-pass, Q 3", 1, 0.3, 3.0, 0, 0.0, 3.0, 1.0},
    DesignCase{"band-pass", 2, 0.1, 0.5, 0, 0.0, 1.0, 0.0},
    DesignCase{"band-pass, output band", 2, 700.0 / 48000.0, 0.009, 0, 0.0, 1.0, 0.0},
    DesignCase{"notch", 3, 0.15, 1.0, 0, 1.0, 0.0, 1.0},
    DesignCase{"peak boost 6 dB", 4, 0.1, 1.0, 6, 1.0, Lin(6), 1.0},
    DesignCase{"peak cut 6 dB", 4, 0.1, 1.0, -6, 1.0, Lin(-6), 1.0},
    DesignCase{"peak +2 dB at 830 Hz", 4, 830.0 / 44100.0, 0.38, 2, 1.0, Lin(2), 1.0},
    DesignCase{"peak -1.1 dB at 830 Hz", 4, 830.0 / 44100.0, 0.38, -1.1, 1.0, Lin(-1.1), 1.0},
    DesignCase{"low shelf boost 9 dB", 5, 0.05, 0.7, 9, Lin(9), kNone, 1.0},
    DesignCase{"low shelf cut 9 dB", 5, 0.05, 0.7, -9, Lin(-9), kNone, 1.0},
    DesignCase{"low shelf -3 dB at 200 Hz", 5, 200.0 / 48000.0, 0.4, -3, Lin(-3), kNone, 1.0},
    DesignCase{"low shelf +3.1 dB at 140 Hz", 5, 140.0 / 48000.0, 0.4, 3.1, Lin(3.1), kNone, 1.0},
    DesignCase{"high shelf boost 9 dB", 6, 0.2, 0.7, 9, 1.0, kNone, Lin(9)},
    DesignCase{"high shelf cut 9 dB", 6, 0.2, 0.7, -9, 1.0, kNone, Lin(-9)},
    DesignCase{"high shelf -3 dB at 5 kHz", 6, 5000.0 / 96000.0, 0.28, -3, 1.0, kNone, Lin(-3)},
    DesignCase{"high shelf +2.8 dB at 5 kHz", 6, 5000.0 / 96000.0, 0.28, 2.8, 1.0, kNone, Lin(2.8)}),
  corvalstrip::test::WhatName{});

TEST(Biquad, CutIsTheExactReciprocalOfBoost)
{
  for (int type : {4, 5, 6})
    for (double gain : {0.5, 3.0, 12.0, 24.0})
    {
      // The complex product is compared with 1, so the phases must cancel as well as the
      // magnitudes.
      const Biquad boost = Designed(type, 0.07, 0.6, gain);
      const Biquad cut = Designed(type, 0.07, 0.6, -gain);
      for (double f = 0.0; f <= 0.5; f += 0.01)
        EXPECT_NEAR(std::abs(BiquadResponse(boost, f) * BiquadResponse(cut, f) - 1.0), 0.0, 1e-13)
          << "type " << type << " gain " << gain << " at " << f;
    }
}

TEST(Biquad, ZeroGainPeakAndShelvesAreFlat)
{
  for (int type : {4, 5, 6})
    for (double Fc : {0.001, 0.05, 0.3})
    {
      SCOPED_TRACE(testing::Message() << "type " << type << " Fc " << Fc);
      const Biquad q = Designed(type, Fc, 0.5, 0.0);
      // At 0 dB V is 1 and numerator and denominator are the same polynomial, so these pairs must
      // match exactly.
      EXPECT_EQ(q.b1, q.a1);
      EXPECT_EQ(q.b2, q.a2);
      // b0 is x * (1 / x) for the same x, which is 1 to within one rounding.
      EXPECT_NEAR(q.b0, 1.0, std::numeric_limits<double>::epsilon());
      for (double f = 0.0; f <= 0.5; f += 0.01)
        EXPECT_NEAR(std::abs(BiquadResponse(q, f)), 1.0, 1e-15);
    }
}

// Compares without tolerance and leaves out the stored parameters and the state, which callers
// check themselves where they matter.
void ExpectSameCoefficients(const Biquad& a, const Biquad& b)
{
  EXPECT_EQ(a.b0, b.b0);
  EXPECT_EQ(a.b1, b.b1);
  EXPECT_EQ(a.b2, b.b2);
  EXPECT_EQ(a.a1, b.a1);
  EXPECT_EQ(a.a2, b.a2);
}

TEST(Biquad, UnknownTypeKeepsThePreviousCoefficients)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // 7 is the first value past the known types; the others lie below the range or far outside it.
  for (int bad : {7, -1, 100, std::numeric_limits<int>::min()})
  {
    SCOPED_TRACE(bad);
    Biquad reference = Designed(4, 0.05, 0.8, 5.0);
    Biquad q = reference;
    q.setType(bad);
    EXPECT_EQ(q.type, bad);
    ExpectSameCoefficients(q, reference);

    // A full re-design with an unknown type stores the values but keeps the coefficients.
    q.setBiquad(bad, 0.2, 3.0, -7.0);
    EXPECT_EQ(q.Fc, 0.2);
    EXPECT_EQ(q.Q, 3.0);
    EXPECT_EQ(q.peakGain, -7.0);
    ExpectSameCoefficients(q, reference);

    // Both filters start from zero state, so equal outputs show that the rejected designs left the
    // state alone too.
    for (int n = 0; n < 100; ++n)
    {
      const float x = u(rng);
      ASSERT_EQ(q.process(x), reference.process(x));
    }
  }
}

TEST(Biquad, RedesignKeepsTheRunningState)
{
  Biquad q = Designed(5, 0.01, 0.4, -3.0);
  for (int n = 0; n < 50; ++n)
    q.process(n % 7 == 0 ? 1.0f : -0.25f);
  const double s1 = q.s1, s2 = q.s2;
  // With a state of zero, a redesign that wrongly cleared it would go unnoticed.
  ASSERT_NE(s1, 0.0);
  ASSERT_NE(s2, 0.0);

  q.setBiquad(6, 0.1, 0.28, 2.8);
  EXPECT_EQ(q.s1, s1);
  EXPECT_EQ(q.s2, s2);
  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. The redesigns accumulate on the same filter, and none may touch the state.
  for (auto redesign : {+[](Biquad& b) { b.setType(4); }, +[](Biquad& b) { b.setQ(0.9); },
                        +[](Biquad& b) { b.setFc(0.2); }, +[](Biquad& b) { b.setPeakGain(-4.0); },
                        +[](Biquad& b) { b.calcBiquad(); }})
  {
    redesign(q);
    EXPECT_EQ(q.s1, s1);
    EXPECT_EQ(q.s2, s2);
  }

  // The next output comes from the stored state with the new coefficients.
  const float x = 0.5f;
  // Halving is exact in binary floating point, so the expected value carries no extra rounding
  // from the product.
  EXPECT_EQ(q.process(x), static_cast<float>(q.b0 * 0.5 + s1));
}

TEST(Biquad, DesignConstructorDesignsAndStartsFromZeroState)
{
  // The constructor must give the same coefficients, bit for bit, as default construction followed
  // by setBiquad.
  const Biquad q(6, 0.1, 0.28, -3.0);
  const Biquad reference = Designed(6, 0.1, 0.28, -3.0);
  ExpectSameCoefficients(q, reference);
  EXPECT_EQ(q.type, 6);
  EXPECT_EQ(q.Fc, 0.1);
  EXPECT_EQ(q.Q, 0.28);
  EXPECT_EQ(q.peakGain, -3.0);
  EXPECT_EQ(q.s1, 0.0);
  EXPECT_EQ(q.s2, 0.0);
}

TEST(Biquad, EachSetterRedesignsLikeSetBiquad)
{
  // The changes build up: every expected design carries all the earlier ones, so a setter that
  // disturbed another parameter would show.
  Biquad q = Designed(4, 0.05, 0.8, 5.0);
  q.setType(5);
  ExpectSameCoefficients(q, Designed(5, 0.05, 0.8, 5.0));
  q.setQ(0.3);
  ExpectSameCoefficients(q, Designed(5, 0.05, 0.3, 5.0));
  q.setFc(0.12);
  ExpectSameCoefficients(q, Designed(5, 0.12, 0.3, 5.0));
  q.setPeakGain(-2.5);
  ExpectSameCoefficients(q, Designed(5, 0.12, 0.3, -2.5));
}

TEST(Biquad, DefaultConstructedIsAPassThrough)
{
  Biquad q;
  // The stored type is a low-pass, yet the coefficients simply pass the input on: the parameters
  // take effect only once a design is run.
  EXPECT_EQ(q.type, 0);
  EXPECT_EQ(q.b0, 1.0);
  EXPECT_EQ(q.b1, 0.0);
  EXPECT_EQ(q.b2, 0.0);
  EXPECT_EQ(q.a1, 0.0);
  EXPECT_EQ(q.a2, 0.0);
  EXPECT_EQ(q.Fc, 0.5);
  EXPECT_EQ(q.Q, 0.707); // the decimal, not 1/sqrt(2)
  EXPECT_EQ(q.peakGain, 0.0);
  EXPECT_EQ(q.s1, 0.0);
  EXPECT_EQ(q.s2, 0.0);

  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  // The exponent cycles from -4 to 4, so the samples span many magnitudes, up to 20000.
  for (int n = 0; n < 1000; ++n)
  {
    // A double sample comes back rounded to float, and otherwise unchanged.
    const double d = u(rng) * std::pow(10.0, n % 9 - 4);
    ASSERT_EQ(q.process(static_cast<float>(d)), static_cast<float>(d));
  }
  // The smallest subnormal float must survive, which it would not if tiny values were flushed to
  // zero.
  EXPECT_EQ(q.process(std::numeric_limits<float>::denorm_min()), std::numeric_limits<float>::denorm_min());
}

TEST(Biquad, OnlyTheSampleEnteringAndLeavingIsSinglePrecision)
{
  Biquad q;
  // Set by hand rather than designed. The poles lie at radius 0.5, so the state stays bounded over
  // the whole run.
  q.b0 = 0.1;
  q.b1 = 0.3;
  q.b2 = -0.2;
  q.a1 = -0.5;
  q.a2 = 0.25;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int roundedAway = 0; // steps at which rounding the output would have changed the state
  for (int n = 0; n < 2000; ++n)
  {
    const float x = u(rng);
    // Taken before process overwrites them; the checks below need the old s2 and the old s1.
    const double s1 = q.s1, s2 = q.s2;
    const double y = q.b0 * static_cast<double>(x) + s1;
    const float out = q.process(x);
    ASSERT_EQ(out, static_cast<float>(y));
    // The state is fed back from the unrounded double output.
    ASSERT_EQ(q.s1, q.b1 * static_cast<double>(x) + s2 - q.a1 * y);
    ASSERT_EQ(q.s2, q.b2 * static_cast<double>(x) - q.a2 * y);
    if (static_cast<double>(out) != y)
      ++roundedAway;
  }
  // Guards the test itself: if rounding rarely altered the output, the state checks could not tell
  // feedback of the double from feedback of the float.
  EXPECT_GT(roundedAway, 1000);
}

// One step written so that each rounding to float is a store the compiler must keep.
struct ReferenceBiquad
{
  double b0, b1, b2, a1, a2, s1 = 0.0, s2 = 0.0;

  // Copies the coefficients only; the state starts at zero whatever the source filter holds.
  explicit ReferenceBiquad(const Biquad& q) : b0(q.b0), b1(q.b1), b2(q.b2), a1(q.a1), a2(q.a2) {}

  double Step(double in)
  {
    volatile float xf = static_cast<float>(in);
    const double x = xf;
    const double y = b0 * x + s1;
    // s1 must be updated first, because it needs s2 from the previous step.
    s1 = b1 * x + s2 - a1 * y;
    s2 = b2 * x - a2 * y;
    volatile float yf = static_cast<float>(y);
    return yf;
  }
};

// Three sections per channel on two channels in one loop, rounding to float between them as the
// block processor does: vectorising the two channels together must not drop a rounding.
TEST(Biquad, StereoChainRoundsBetweenSectionsBitExactly)
{
  const Biquad designs[3] = {Designed(5, 200.0 / 44100.0, 0.4, -3.0), Designed(4, 830.0 / 44100.0, 0.38, 2.0),
                             Designed(6, 5000.0 / 44100.0, 0.28, -3.0)};
  // The channels share designs but need separate filters, as each keeps its own state.
  Biquad left[3] = {designs[0], designs[1], designs[2]};
  Biquad right[3] = {designs[0], designs[1], designs[2]};

  const int n = 4096;
  std::vector<double> inL(n), inR(n), outL(n), outR(n);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i)
  {
    inL[static_cast<size_t>(i)] = u(rng);
    // The smaller scale and separate draws make the channels differ, so a mix-up between them
    // would show.
    inR[static_cast<size_t>(i)] = u(rng) * 0.3;
  }

  // A tiny offset whose sign flips every sample: the first input is lowered by 1e-15, the second
  // raised by it. The reference loop must follow the same sequence.
  double d = 1e-15;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
  {
    double xL = static_cast<float>(inL[i] - d);
    double xR = static_cast<float>(inR[i] - d);
    for (int s = 0; s < 3; ++s)
    {
      xL = left[s].process(static_cast<float>(xL));
      xR = right[s].process(static_cast<float>(xR));
    }
    outL[i] = xL;
    outR[i] = xR;
    d = -d;
  }

  for (int channel = 0; channel < 2; ++channel)
  {
    // Fresh references for each channel, so the second does not inherit the first one's state.
    ReferenceBiquad ref[3] = {ReferenceBiquad(designs[0]), ReferenceBiquad(designs[1]), ReferenceBiquad(designs[2])};
    const std::vector<double>& in = channel == 0 ? inL : inR;
    const std::vector<double>& out = channel == 0 ? outL : outR;
    double dr = 1e-15;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    {
      // Left in double here, since Step rounds its input to float first, just as the cast does in
      // the loop above.
      double x = in[i] - dr;
      for (auto& r : ref)
        x = r.Step(x);
      // Comparing bit patterns also tells +0 from -0, which a plain equality would not.
      ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(x)) << "channel " << channel << " sample " << i;
      dr = -dr;
    }
  }
}

// The strip's last filter: a band-pass at 700 Hz with Q 0.009, wide enough to be a DC blocker
// with a gentle roll-off towards Nyquist.
TEST(Biquad, OutputBandPassIsFlatAcrossTheBandAndBlocksDC)
{
  for (double fs : {44100.0, 48000.0})
  {
    SCOPED_TRACE(fs);
    // The lower -3 dB point of so wide a band lies near centre times Q: 700 * 0.009 = 6.3 Hz.
    const Biquad q = Designed(2, 700.0 / fs, 0.009, 0.0);
    const auto gainDB = [&](double f) { return DB(BiquadResponse(q, f / fs)); };
    // Steps of one per cent space the points evenly in pitch.
    for (double f = 50.0; f <= 5000.0; f *= 1.01)
      EXPECT_LT(std::fabs(gainDB(f)), 0.1) << f;
    // "near 6.3 Hz"
    EXPECT_NEAR(FindCrossing(gainDB, -3.0, 0.5, 700.0), 6.3, 0.05);
  }
  // "about -4 dB at 20 kHz when fs is 44.1 kHz, -1.9 dB at 48 kHz"
  EXPECT_NEAR(DB(BiquadResponse(Designed(2, 700.0 / 44100.0, 0.009, 0.0), 20000.0 / 44100.0)), -4.0, 0.5);
  // By the prototype, tan(pi * 20/48) = 3.732 over K = 0.0459 gives 81.4; times Q that is 0.733,
  // and 10 log10(1 + 0.733^2) is about 1.87 dB of loss.
  EXPECT_NEAR(DB(BiquadResponse(Designed(2, 700.0 / 48000.0, 0.009, 0.0), 20000.0 / 48000.0)), -1.9, 0.05);
}

} // namespace
