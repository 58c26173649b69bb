/*
 * Runs one strip instance block by block on double buffers and checks the samples it writes as
 * well as the filter, smoother and latency state it leaves in its public members. A small wrapper
 * owns the instance, sets a parameter together with its change handler, and runs a block on copies
 * of the input. The state tests build up history with noise, copy it by value, change a setting or
 * reset, then compare with the copy. A changed latency reaches the host at the end of a block, so
 * a test runs a block before it reads the new figure.
 */
#include "Corvalstrip.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using corvalstrip::Corvalstrip;
using iplug::sample;

namespace {

// An instance at a sample rate, driven through ProcessBlock with double buffers.
struct Strip
{
  explicit Strip(float rate = 48000.0f)
    : plug(corvalstrip::MakePlug(iplug::InstanceInfo{}))
  {
    plug->InitialiseProcessing(rate);
  }

  // The value is in the parameter's own units, not normalised. Setting the parameter stores the
  // value; the handler, called by hand here, passes it on to the processor.
  void Set(int idx, double value)
  {
    plug->GetParam(idx)->Set(value);
    plug->OnParamChange(idx);
  }

  // Runs one block; returns the two output channels.
  std::vector<std::vector<sample>> Run(const std::vector<sample>& l, const std::vector<sample>& r)
  {
    const int n = static_cast<int>(l.size());
    // ProcessBlock takes non-const pointers, so it gets copies and the caller's noise stays fit
    // for comparison afterwards. The left channel gives the block length; the right must be as
    // long.
    std::vector<sample> inL = l, inR = r;
    // One sample more than the block, filled with a value the processor would not produce, so that
    // a write past the end shows.
    std::vector<std::vector<sample>> out(2, std::vector<sample>(l.size() + 1, 12345.0));
    sample* ins[2] = {inL.data(), inR.data()};
    sample* outs[2] = {out[0].data(), out[1].data()};
    plug->ProcessBlock(ins, outs, n);
    return out;
  }

  std::vector<std::vector<sample>> Run(int n, double value = 0.0)
  {
    return Run(std::vector<sample>(static_cast<size_t>(n), value), std::vector<sample>(static_cast<size_t>(n), value));
  }

  std::unique_ptr<Corvalstrip> plug;
};

// A fixed seed gives the same noise on each run. Tests give the two channels different seeds, so
// swapped or mixed channels cannot pass.
std::vector<sample> Noise(int n, unsigned seed, double amplitude = 0.5)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-amplitude, amplitude);
  std::vector<sample> v(static_cast<size_t>(n));
  for (auto& x : v)
    x = dist(rng);
  return v;
}

// Both channels share one offset, which changes sign once per frame, not once per channel: frame 0
// comes out as input + first, frame 1 as input - first.
TEST(BlockProcessor, SwitchedOutPassesInputWithAlternatingOffsetAndReportsNoLatency)
{
  Strip s;
  s.Set(corvalstrip::kPreampGain, 12); // settings that would change the sound if heard
  s.Set(corvalstrip::kHighGain, 15);
  s.Run(64, 0.1); // in circuit first: latency 16
  EXPECT_EQ(s.plug->GetLatency(), 16);
  s.Set(corvalstrip::kBypass, 0);
  const auto inL = Noise(200, 1), inR = Noise(200, 2);
  const double first = s.plug->antiDenormal; // the offset the next sample is taken down by
  const auto out = s.Run(inL, inR);
  for (size_t i = 0; i < inL.size(); ++i)
  {
    // The sign flips before each sample is written: sample i carries -(first * (-1)^(i+1)).
    const double D = (i % 2 == 0) ? -first : first;
    ASSERT_EQ(out[0][i], inL[i] - D) << i;
    ASSERT_EQ(out[1][i], inR[i] - D) << i;
  }
  EXPECT_EQ(out[0][inL.size()], 12345.0); // nothing written past the block
  EXPECT_EQ(s.plug->GetLatency(), 0);
  s.Set(corvalstrip::kBypass, 1);
  s.Run(1);
  EXPECT_EQ(s.plug->GetLatency(), 16); // back in circuit: the previous report returns
}

// Two switch positions and the latency, in samples, that the host must hold after the next block.
// Bypass at 1 means in circuit.
struct LatencyCase
{
  int bypass;
  int oversampling;
  int expected;
};

void PrintTo(const LatencyCase& c, std::ostream* os)
{
  *os << "Bypass " << c.bypass << ", Oversampling " << c.oversampling;
}

class LatencyReport : public testing::TestWithParam<LatencyCase>
{
};

// Both switches move before a single block runs, so the host must hear of the combined result
// alone: for bypass 0 with oversampling 1 the record is 16, 0, with no 80 in between.
TEST_P(LatencyReport, ArrivesAtTheEndOfTheNextBlock)
{
  const LatencyCase& c = GetParam();
  struct Told : Corvalstrip
  {
    using Corvalstrip::Corvalstrip;
    // Records each report in order. A call made from the base constructor would not arrive here,
    // as virtual calls do not reach a derived class during construction.
    void InformHostOfLatency(int samples) override { told.push_back(samples); }
    std::vector<int> told;
  } plug{iplug::InstanceInfo{}};
  plug.InitialiseProcessing(44100.0f);
  std::vector<sample> buf(32, 0.0), out0(32), out1(32);
  sample* ins[2] = {buf.data(), buf.data()};
  sample* outs[2] = {out0.data(), out1.data()};
  plug.ProcessBlock(ins, outs, 32);
  ASSERT_EQ(plug.GetLatency(), 16);

  plug.GetParam(corvalstrip::kBypass)->Set(c.bypass);
  plug.OnParamChange(corvalstrip::kBypass);
  plug.GetParam(corvalstrip::kOversampling)->Set(c.oversampling);
  plug.OnParamChange(corvalstrip::kOversampling);
  EXPECT_EQ(plug.GetLatency(), 16); // the handler does not tell the host
  plug.ProcessBlock(ins, outs, 32);
  EXPECT_EQ(plug.GetLatency(), c.expected);
  // The host hears of a change once, and not at all when nothing changed.
  const std::vector<int> told = c.expected == 16 ? std::vector<int>{16} : std::vector<int>{16, c.expected};
  EXPECT_EQ(plug.told, told);
  plug.ProcessBlock(ins, outs, 32);
  EXPECT_EQ(plug.told.size(), c.expected == 16 ? 1u : 2u);
}

// In circuit the figure is 16, or 80 with oversampling; switched out it is 0 whichever way the
// oversampling switch stands.
INSTANTIATE_TEST_SUITE_P(Settings, LatencyReport,
                         testing::Values(LatencyCase{1, 0, 16}, LatencyCase{1, 1, 80}, LatencyCase{0, 0, 0},
                                         LatencyCase{0, 1, 0}), corvalstrip::test::PrintedName{});

TEST(BlockProcessor, EmptyBlockWritesNothingButReportsLatency)
{
  Strip s;
  s.Set(corvalstrip::kOversampling, 1);
  // A negative count must act as an empty block. Converted to an unsigned length, -5 would run far
  // beyond the four samples.
  for (int n : {0, -5})
  {
    std::vector<sample> in(4, 0.3), out0(4, 7.0), out1(4, 7.0);
    sample* ins[2] = {in.data(), in.data()};
    sample* outs[2] = {out0.data(), out1.data()};
    const double offset = s.plug->antiDenormal;
    s.plug->ProcessBlock(ins, outs, n);
    EXPECT_EQ(out0, std::vector<sample>(4, 7.0));
    EXPECT_EQ(out1, std::vector<sample>(4, 7.0));
    EXPECT_EQ(s.plug->antiDenormal, offset);
    EXPECT_EQ(s.plug->GetLatency(), 80);
  }
}

TEST(BlockProcessor, HighPassAtOffFreezesItsHistoryAndResumesFromIt)
{
  Strip s;
  s.Set(corvalstrip::kHighPass, 2);
  s.Run(Noise(100, 3), Noise(100, 4));
  const corvalstrip::F73 before = s.plug->hpL;
  s.Set(corvalstrip::kHighPass, 0);
  s.Run(Noise(100, 5), Noise(100, 6));
  EXPECT_EQ(s.plug->hpL.x1, before.x1);
  EXPECT_EQ(s.plug->hpL.x2, before.x2);
  EXPECT_EQ(s.plug->hpL.y1, before.y1);
  EXPECT_EQ(s.plug->hpL.y2, before.y2);
  // Switched on again, the first sample is filtered from the frozen history.
  s.Set(corvalstrip::kHighPass, 3);
  s.Run(1);
  // One sample shifts the history by one place: the old x1 is now x2 and the old y1 is now y2. A
  // filter cleared on switching back in would hold zeros here.
  EXPECT_EQ(s.plug->hpL.x2, before.x1);
  EXPECT_EQ(s.plug->hpL.y2, before.y1);
}

TEST(BlockProcessor, OversamplingFiltersFreezeWhileOffAndResume)
{
  Strip s;
  s.Set(corvalstrip::kOversampling, 1);
  s.Run(Noise(50, 7), Noise(50, 8));
  // One filter of each kind, taken from opposite channels, stands for the four. These are value
  // copies, so later blocks cannot change them.
  const corvalstrip::OSAA up = s.plug->upL, down = s.plug->downR;
  s.Set(corvalstrip::kOversampling, 0);
  s.Run(Noise(300, 9), Noise(300, 10));
  for (size_t k = 0; k < std::size(up.buffer); ++k)
  {
    ASSERT_EQ(s.plug->upL.buffer[k], up.buffer[k]);
    ASSERT_EQ(s.plug->downR.buffer[k], down.buffer[k]);
  }
  EXPECT_EQ(s.plug->upL.antiDenormal, up.antiDenormal);
  s.Set(corvalstrip::kOversampling, 1);
  s.Run(1);
  // Two sub-steps: the old newest sample moved down by two places.
  EXPECT_EQ(s.plug->upL.buffer[2], up.buffer[0]);
}

// The 40 blocks of 4800 frames give the filters four seconds at 48 kHz to ring out. The upper
// limit shows that they decay; the lower one shows that the offset is still there, so the output
// does not fall to zero or into denormals.
TEST(BlockProcessor, SilenceSettlesToTheOrderOfTheOffset)
{
  for (int oversampling : {0, 1})
  {
    Strip s;
    s.Set(corvalstrip::kOversampling, oversampling);
    s.Set(corvalstrip::kHighPass, 1);
    s.Set(corvalstrip::kLowFreq, 2);
    s.Set(corvalstrip::kMidFreq, 4);
    for (int b = 0; b < 40; ++b)
      s.Run(4800);
    const auto out = s.Run(480);
    for (size_t i = 0; i < 480; ++i)
    {
      ASSERT_LT(std::fabs(out[0][i]), 1e-14) << i;
      ASSERT_GT(std::fabs(out[0][i]), 1e-16) << i;
    }
  }
}

TEST(BlockProcessor, MonoIsTheLeftChannelOfStereo)
{
  // Through the processor entry: a mono host's second channel is silent; the left output
  // depends on nothing but the left input.
  auto run = [](int nChans) {
    std::unique_ptr<Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
    plug->SetChannelCount(nChans);
    // These are raw parameter numbers, so the list depends on the order of the parameter enum.
    for (auto [idx, v] : std::vector<std::pair<int, double>>{{0, 9}, {2, 2}, {3, 3}, {4, 6}, {5, 5}, {6, -4}, {7, 3}, {9, 1}, {10, 1}})
    {
      plug->GetParam(idx)->Set(v);
      plug->OnParamChange(idx);
    }
    plug->InitialiseProcessing(44100.0f);
    // The right channel is louder and has its own seed, so any leak into the left output would
    // break the exact comparison.
    const auto l = Noise(3000, 11), r = Noise(3000, 12, 0.9);
    std::vector<float> inL(l.begin(), l.end()), inR(r.begin(), r.end()), outL(l.size()), outR(l.size());
    const float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (int off = 0; off < 3000; off += 600)
    {
      const float* i2[2] = {ins[0] + off, ins[1] + off};
      float* o2[2] = {outs[0] + off, outs[1] + off};
      plug->ProcessBuffers(i2, o2, 600);
    }
    return outL;
  };
  EXPECT_EQ(run(1), run(2));
}

TEST(BlockProcessor, AfterResetEachSmootherStartsOnItsTarget)
{
  Strip s;
  s.Set(corvalstrip::kPreampGain, 10);
  s.Set(corvalstrip::kOutputTrim, -6);
  s.Set(corvalstrip::kLowGain, 7);
  s.Set(corvalstrip::kMidGain, -3);
  s.Set(corvalstrip::kHighGain, 12);
  s.plug->OnReset();
  Corvalstrip& p = *s.plug;
  EXPECT_EQ(p.driveSmooth.z, p.drive.load());
  EXPECT_EQ(p.trimSmooth.z, p.trim.load());
  EXPECT_EQ(p.lowSmooth.z, p.lowGain.load());
  EXPECT_EQ(p.midSmooth.z, p.midGain.load());
  EXPECT_EQ(p.highSmooth.z, p.highGain.load());
  // The tolerance below scales with the target, so the check can pass only for targets above zero.
  s.Run(1);
  // One step from the target onto the target lands on it to within rounding.
  for (auto [z, target] : {std::pair{p.driveSmooth.z, p.drive.load()}, std::pair{p.trimSmooth.z, p.trim.load()},
                           std::pair{p.lowSmooth.z, p.lowGain.load()}, std::pair{p.midSmooth.z, p.midGain.load()},
                           std::pair{p.highSmooth.z, p.highGain.load()}})
    EXPECT_NEAR(z, target, 4e-16 * target);
}

TEST(BlockProcessor, ResetClearsTheFirFiltersAndNothingElse)
{
  Strip s;
  s.Set(corvalstrip::kOversampling, 1);
  s.Set(corvalstrip::kHighPass, 1);
  s.Run(Noise(300, 13), Noise(300, 14));
  const double upOffset = s.plug->upL.antiDenormal, offset = s.plug->antiDenormal;
  const corvalstrip::L73 low = s.plug->lowL;
  const corvalstrip::F73 hp = s.plug->hpR;
  const float bandState = static_cast<float>(s.plug->outBandL.s1);
  // The reset must empty the FIR buffers, yet leave the recursive filters' history and the offsets
  // as they were.
  s.plug->OnReset();
  for (const corvalstrip::OSAA* f : {&s.plug->upL, &s.plug->upR, &s.plug->downL, &s.plug->downR})
    for (double v : f->buffer)
      ASSERT_EQ(v, 0.0);
  for (const corvalstrip::OSEQ* f : {&s.plug->decimL, &s.plug->decimR})
    for (double v : f->buffer)
      ASSERT_EQ(v, 0.0);
  EXPECT_EQ(s.plug->upL.antiDenormal, upOffset);
  EXPECT_EQ(s.plug->antiDenormal, offset);
  EXPECT_EQ(s.plug->lowL.y1, low.y1);
  EXPECT_EQ(s.plug->hpR.x1, hp.x1);
  EXPECT_EQ(static_cast<float>(s.plug->outBandL.s1), bandState);
}

TEST(BlockProcessor, DriveSmootherStepsFourTimesPerSampleOrTwelveWithOversampling)
{
  // From a reset, the drive target moved: after n samples the smoother has taken 4n or 12n
  // steps of the fast one-pole filter.
  for (int oversampling : {0, 1})
  {
    Strip s(48000.0f);
    s.Set(corvalstrip::kOversampling, oversampling);
    s.plug->OnReset();
    const double start = s.plug->drive.load();
    s.Set(corvalstrip::kPreampGain, 20);
    const double target = s.plug->drive.load();
    s.Run(10);
    // The pole is taken from the host rate even with oversampling: exp(-2 pi / 48), about 0.877.
    // Ten samples are 40 steps, leaving about 0.5% of the distance to the target, or 120 steps,
    // leaving about 1.5e-7 of it.
    const double aF = std::exp(-2.0 * 3.14159265358979323846 / (0.001 * 48000.0));
    const int steps = (oversampling ? 12 : 4) * 10;
    // Closed form of a one-pole filter with a constant target: each step multiplies the remaining
    // distance by the pole.
    const double expected = target + (start - target) * std::pow(aF, steps);
    EXPECT_NEAR(s.plug->driveSmooth.z, expected, 1e-12) << "oversampling " << oversampling;
  }
}

} // namespace
