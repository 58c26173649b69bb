// The preamp's harmonics as the sweep reads them: each curve's lowest terms set how fast its
// harmonics grow with the level, a strip switched out adds none, and the fundamental follows
// the measured response.

#include "HarmonicSweep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvalstrip::analysis {
namespace {

ParamValues Drive(double preampGain, int micPre)
{
  ParamValues values = DefaultParamValues();
  values[kPreampGain] = preampGain;
  values[kMicPre] = micPre;
  return values;
}

const HarmonicLevels& At(const HarmonicSweep& sweep, double inputDbfs)
{
  for (const HarmonicLevels& l : sweep.levels)
    if (std::fabs(l.inputDbfs - inputDbfs) < 1e-9)
      return l;
  ADD_FAILURE() << "no level " << inputDbfs;
  return sweep.levels.front();
}

TEST(HarmonicSweep, HarmonicsGrowAsTheCurvesLowestTermsSay)
{
  // Curve A (tanh(u) - 0.1 tanh(u^3) + 0.6 tanh(u^4)): its cubic term makes a 3rd harmonic
  // that grows 2 dB per dB of level relative to the fundamental, its quartic term a 2nd that
  // grows 3 dB per dB. Curve B (tanh(u) - 0.05 tanh(u^2) - 0.7 tanh(u^3) + ...): its square term
  // makes a 2nd that grows 1 dB per dB, its cubic term a 3rd that grows 2 dB per dB.
  struct Case
  {
    int micPre;
    int harmonic;
    double dbPerDb;
  };
  HarmonicSweepOptions options;
  options.fromDbfs = -50;
  options.toDbfs = -40;
  options.stepDb = 10;
  const HarmonicSweep sweeps[2] = {MeasureHarmonics(Drive(24, 0), options), MeasureHarmonics(Drive(24, 1), options)};
  for (const Case& c : {Case{0, 2, 3.0}, Case{0, 3, 2.0}, Case{0, 4, 3.0}, Case{1, 2, 1.0}, Case{1, 3, 2.0}})
  {
    const HarmonicSweep& sweep = sweeps[c.micPre];
    const size_t h = static_cast<size_t>(c.harmonic - 2);
    const double low = At(sweep, -50).harmonicsDbc[h];
    const double high = At(sweep, -40).harmonicsDbc[h];
    EXPECT_GT(low, kHarmonicFloorDbc + 10) << "Mic Pre " << c.micPre << ", harmonic " << c.harmonic;
    EXPECT_NEAR((high - low) / 10.0, c.dbPerDb, 0.05) << "Mic Pre " << c.micPre << ", harmonic " << c.harmonic;
  }
}

TEST(HarmonicSweep, StripSwitchedOutAddsNoHarmonics)
{
  ParamValues values = Drive(24, 1);
  values[kBypass] = 0;
  HarmonicSweepOptions options;
  options.fromDbfs = -6;
  options.toDbfs = 0;
  options.stepDb = 6;
  const HarmonicSweep sweep = MeasureHarmonics(values, options);
  ASSERT_EQ(sweep.levels.size(), 2u);
  for (const HarmonicLevels& l : sweep.levels)
  {
    EXPECT_NEAR(l.fundamentalDbfs, l.inputDbfs, 1e-4);
    ASSERT_EQ(l.harmonicsDbc.size(), 4u);
    for (double dbc : l.harmonicsDbc)
      EXPECT_EQ(dbc, kHarmonicFloorDbc);
  }
}

TEST(HarmonicSweep, SmallFundamentalFollowsTheResponse)
{
  for (double rate : {44100.0, 48000.0})
  {
    const ParamValues values = [] {
      ParamValues v = Drive(12, 0);
      v[kMidFreq] = 2;
      v[kMidGain] = -9;
      return v;
    }();
    HarmonicSweepOptions options;
    options.sampleRate = rate;
    options.frequency = 700;
    options.fromDbfs = options.toDbfs = -60;
    const HarmonicSweep sweep = MeasureHarmonics(values, options);
    ASSERT_EQ(sweep.levels.size(), 1u);
    EXPECT_NEAR(sweep.frequency, 700.0, 5.0);
    const double f[] = {sweep.frequency};
    ResponsePoint p[1];
    ASSERT_GE(MeasureResponse(values, rate, f, p), 0);
    EXPECT_NEAR(sweep.levels[0].fundamentalDbfs - sweep.levels[0].inputDbfs, p[0].magnitudeDb, 0.002) << rate;
  }
}

TEST(HarmonicSweep, HarmonicsAtOrAboveHalfTheRateAreNotRead)
{
  HarmonicSweepOptions options;
  options.sampleRate = 12000;
  options.frequency = 2000;
  options.fromDbfs = options.toDbfs = -6;
  const HarmonicSweep sweep = MeasureHarmonics(Drive(12, 1), options);
  ASSERT_EQ(sweep.levels.size(), 1u);
  const std::vector<double>& h = sweep.levels[0].harmonicsDbc;
  ASSERT_EQ(h.size(), 4u);
  EXPECT_TRUE(std::isfinite(h[0])); // 4 kHz
  EXPECT_TRUE(std::isnan(h[1]));    // 6 kHz, half the rate
  EXPECT_TRUE(std::isnan(h[2]));
  EXPECT_TRUE(std::isnan(h[3]));
}

TEST(HarmonicSweep, LevelsRunFromFirstToLastInSteps)
{
  HarmonicSweepOptions options;
  options.fromDbfs = -12;
  options.toDbfs = 0;
  options.stepDb = 4;
  const HarmonicSweep sweep = MeasureHarmonics(DefaultParamValues(), options);
  ASSERT_EQ(sweep.levels.size(), 4u);
  EXPECT_EQ(sweep.levels.front().inputDbfs, -12.0);
  EXPECT_EQ(sweep.levels.back().inputDbfs, 0.0);
  EXPECT_EQ(sweep.frequency, 1000.0);
}

} // namespace
} // namespace corvalstrip::analysis
