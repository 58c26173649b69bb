// Instances of the bundle's plug-ins, loaded by lilv, against the strip driven directly through
// the processor entry: the same audio bit for bit, the latency port, the host's bypass, port
// values from the first run on, blocks longer than announced, and values a host should not
// send.

#include "LV2TestHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

constexpr double kRate = 48000.0;

struct Setting
{
  int param;
  double value;
};

struct AudioCase
{
  const char* name;
  int nChans;
  int block;
  std::vector<Setting> settings;
};

void PrintTo(const AudioCase& c, std::ostream* os)
{
  *os << c.name;
}

// Runs audio through an instance and through the reference in blocks of the case's length, the
// settings applied before the first block (ports on one side, parameters before the reset on
// the other).
class InstanceAudio : public ::testing::TestWithParam<AudioCase>
{
};

TEST_P(InstanceAudio, MatchesTheProcessorEntryBitForBit)
{
  const AudioCase& c = GetParam();
  const char* uri = c.nChans == 1 ? kMonoURI : kStereoURI;
  const size_t frames = 6000;

  Instance lv2(uri, HostSetup{kRate, c.block, 0, true});
  ASSERT_TRUE(lv2.Valid());
  Reference ref(c.nChans);
  for (const Setting& s : c.settings)
  {
    lv2.Param(s.param) = static_cast<float>(s.value);
    ref.Set(s.param, s.value);
  }
  ref.Initialise(kRate, c.block);
  lv2.Activate();

  Audio in = Audio::Signal(c.nChans, frames);
  Audio outLv2(c.nChans, frames);
  Audio outRef(c.nChans, frames);
  for (size_t done = 0; done < frames; done += static_cast<size_t>(c.block))
  {
    const auto n = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(c.block), frames - done));
    lv2.Run(in.In(done), outLv2.Out(done), n);
    ref.Process(in.In(done), outRef.Out(done), static_cast<int>(n));
  }
  std::string difference;
  EXPECT_TRUE(SameBits(outLv2, outRef, difference)) << difference;
  EXPECT_EQ(lv2.Latency(), static_cast<float>(ref.Strip().GetLatency()));
}

const std::vector<Setting> kColoured = {{kPreampGain, 9.5},  {kOutputTrim, -3.0}, {kHighPass, 2}, {kLowFreq, 3},
                                        {kLowGain, 6.0},     {kMidFreq, 4},       {kMidGain, -4.5}, {kHighGain, 7.25},
                                        {kMicPre, 1}};

INSTANTIATE_TEST_SUITE_P(
  Cases, InstanceAudio,
  ::testing::Values(AudioCase{"mono_defaults_512", 1, 512, {}}, AudioCase{"stereo_defaults_512", 2, 512, {}},
                    AudioCase{"stereo_coloured_64", 2, 64, kColoured},
                    AudioCase{"mono_coloured_1", 1, 1, kColoured},
                    AudioCase{"stereo_oversampled_333", 2, 333, {{kOversampling, 1}, {kPreampGain, 18.0}}},
                    AudioCase{"stereo_strip_out_256", 2, 256, {{kBypass, 0}, {kLowGain, 12.0}}},
                    AudioCase{"stereo_long_blocks_4096", 2, 4096, kColoured}),
  [](const auto& info) { return std::string(info.param.name); });

// Runs equal blocks through both sides with the same sequence of changes between blocks.
struct Step
{
  std::vector<Setting> changes; // applied before this block
};

class Pair
{
public:
  Pair(int nChans, int block, const std::vector<Setting>& before = {})
    : lv2(nChans == 1 ? kMonoURI : kStereoURI, HostSetup{kRate, block, 0, true})
    , ref(nChans)
    , nChans(nChans)
    , block(block)
  {
    for (const Setting& s : before)
    {
      lv2.Param(s.param) = static_cast<float>(s.value);
      ref.Set(s.param, s.value);
    }
    ref.Initialise(kRate, block);
    lv2.Activate();
  }

  // Runs one block of the signal on both sides; returns whether they agreed.
  ::testing::AssertionResult RunStep(const Step& step, uint32_t seed)
  {
    for (const Setting& s : step.changes)
    {
      lv2.Param(s.param) = static_cast<float>(s.value);
      ref.Set(s.param, s.value);
    }
    Audio in = Audio::Signal(nChans, static_cast<size_t>(block), seed);
    lastIn = in;
    Audio a(nChans, static_cast<size_t>(block));
    Audio b(nChans, static_cast<size_t>(block));
    lv2.Run(in.In(), a.Out(), static_cast<uint32_t>(block));
    ref.Process(in.In(), b.Out(), block);
    lastOut = a;
    std::string difference;
    if (!SameBits(a, b, difference))
      return ::testing::AssertionFailure() << difference;
    return ::testing::AssertionSuccess();
  }

  Instance lv2;
  Reference ref;
  int nChans;
  int block;
  Audio lastIn{1, 0};
  Audio lastOut{1, 0};
};

TEST(InstanceChanges, LaterPortChangesGlideAsHostChangesDo)
{
  Pair pair(2, 128);
  const std::vector<Step> steps = {
    {{}},
    {{{kPreampGain, 12.0}, {kLowGain, -9.0}}},
    {{}},
    {{{kHighGain, 15.0}, {kMidFreq, 2}, {kMidGain, 10.0}}},
    {{{kOutputTrim, -12.0}}},
    {{}},
  };
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_TRUE(pair.RunStep(steps[i], static_cast<uint32_t>(i + 1))) << "block " << i;
}

TEST(InstanceChanges, ValuesSetBeforeTheFirstRunStartWithoutAGlide)
{
  // Against the reference whose values were set before its reset, bit for bit ...
  Pair pair(2, 256, {{kOutputTrim, -18.0}, {kHighGain, 12.0}});
  EXPECT_TRUE(pair.RunStep({}, 7));

  // ... and not what a glide from the defaults would give: that reference is reset first and
  // set afterwards, so its smoothers start from the old values.
  Reference glide(2);
  glide.Initialise(kRate, 256);
  glide.Set(kOutputTrim, -18.0);
  glide.Set(kHighGain, 12.0);
  Audio in = Audio::Signal(2, 256, 7);
  Audio out(2, 256);
  glide.Process(in.In(), out.Out(), 256);
  std::string difference;
  EXPECT_FALSE(SameBits(pair.lastOut, out, difference));
}

TEST(InstanceChanges, ReactivationAppliesThePortsAndResetsAgain)
{
  Instance lv2(kStereoURI, HostSetup{kRate, 128, 0, true});
  ASSERT_TRUE(lv2.Valid());
  lv2.Activate();
  Audio in = Audio::Signal(2, 128, 3);
  Audio out(2, 128);
  lv2.Run(in.In(), out.Out(), 128);

  lv2.Deactivate();
  lv2.Param(kOutputTrim) = 6.0f;
  lv2.Activate();
  Audio again(2, 128);
  lv2.Run(in.In(), again.Out(), 128);

  // The reference that had the new value before a reset: the first block after reactivation
  // plays at the new trim without a glide.
  Reference ref(2);
  ref.Initialise(kRate, 128);
  Audio first(2, 128);
  ref.Process(in.In(), first.Out(), 128);
  ref.Set(kOutputTrim, 6.0);
  ref.Initialise(kRate, 128);
  Audio expected(2, 128);
  ref.Process(in.In(), expected.Out(), 128);
  std::string difference;
  EXPECT_TRUE(SameBits(again, expected, difference)) << difference;
}

// The latency port after each block, as settings change, the host's bypass switch included:
// the strip runs beneath it, so its latency goes on being reported.
struct LatencyCase
{
  std::vector<Setting> changes;
  bool hostBypass;
  float latency;
};

TEST(InstanceLatency, FollowsTheStripAfterEveryBlock)
{
  const std::vector<LatencyCase> steps = {
    {{}, false, 16.0f},
    {{{kOversampling, 1}}, false, 80.0f},
    {{}, false, 80.0f},
    {{{kBypass, 0}}, false, 0.0f},
    {{{kOversampling, 0}}, false, 0.0f},
    {{{kBypass, 1}}, false, 16.0f},
    {{}, true, 16.0f},
    {{{kOversampling, 1}}, true, 80.0f},
    {{}, false, 80.0f},
  };
  for (int nChans : {1, 2})
  {
    Instance lv2(nChans == 1 ? kMonoURI : kStereoURI, HostSetup{kRate, 64, 0, true});
    ASSERT_TRUE(lv2.Valid());
    lv2.Activate();
    for (size_t i = 0; i < steps.size(); ++i)
    {
      for (const Setting& s : steps[i].changes)
        lv2.Param(s.param) = static_cast<float>(s.value);
      lv2.Port(kEnabledPort) = steps[i].hostBypass ? 0.0f : 1.0f;
      Audio in = Audio::Signal(nChans, 64, static_cast<uint32_t>(i));
      Audio out(nChans, 64);
      lv2.Run(in.In(), out.Out(), 64);
      EXPECT_EQ(lv2.Latency(), steps[i].latency) << nChans << " channels, block " << i;
    }
  }
}

// A host may show the latency before any audio runs (Qtractor reads it once the plug-in is
// activated): activation writes what the first block will report.
struct ActivationLatencyCase
{
  const char* name;
  std::vector<Setting> settings;
  float latency;
};

void PrintTo(const ActivationLatencyCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceActivationLatency : public ::testing::TestWithParam<ActivationLatencyCase>
{
};

TEST_P(InstanceActivationLatency, IsWrittenBeforeTheFirstBlock)
{
  const ActivationLatencyCase& c = GetParam();
  for (int nChans : {1, 2})
  {
    SCOPED_TRACE(nChans);
    Instance lv2(nChans == 1 ? kMonoURI : kStereoURI);
    ASSERT_TRUE(lv2.Valid());
    for (const Setting& s : c.settings)
      lv2.Param(s.param) = static_cast<float>(s.value);
    lv2.Port(kLatencyPort) = -1.0f;
    lv2.Activate();
    EXPECT_EQ(lv2.Latency(), c.latency);
    // And the first block reports the same.
    Audio in = Audio::Signal(nChans, 64), out(nChans, 64);
    lv2.Run(in.In(), out.Out(), 64);
    EXPECT_EQ(lv2.Latency(), c.latency);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, InstanceActivationLatency,
                         ::testing::Values(ActivationLatencyCase{"defaults", {}, 16.0f},
                                           ActivationLatencyCase{"oversampling", {{kOversampling, 1}}, 80.0f},
                                           ActivationLatencyCase{"strip_out", {{kBypass, 0}, {kOversampling, 1}}, 0.0f}));

TEST(InstanceLatency, IsWrittenOnAnEmptyBlock)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  lv2.Param(kOversampling) = 1.0f;
  lv2.Port(kLatencyPort) = -1.0f;
  lv2.Activate();
  Audio none(2, 0);
  lv2.Run(none.In(), none.Out(), 0);
  EXPECT_EQ(lv2.Latency(), 80.0f);
}

// The host's bypass switch (the enabled port): while it is off the output is the input delayed
// by the latency the strip reports, so that the host's latency compensation keeps the track in
// time. Here it is off from the first run on, so there is no fade.
struct HostBypassCase
{
  const char* name;
  int nChans;
  std::vector<Setting> settings;
  int latency;
};

void PrintTo(const HostBypassCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceHostBypass : public ::testing::TestWithParam<HostBypassCase>
{
};

TEST_P(InstanceHostBypass, OutputsTheInputDelayedByTheReportedLatency)
{
  const HostBypassCase& c = GetParam();
  Instance lv2(c.nChans == 1 ? kMonoURI : kStereoURI, HostSetup{kRate, 512, 0, true});
  ASSERT_TRUE(lv2.Valid());
  for (const Setting& s : c.settings)
    lv2.Param(s.param) = static_cast<float>(s.value);
  lv2.Port(kEnabledPort) = 0.0f;
  lv2.Activate();

  const std::vector<uint32_t> blocks = {100, 37, 1, 500, 2000, 62};
  const size_t frames = std::accumulate(blocks.begin(), blocks.end(), size_t{0});
  Audio in = Audio::Signal(c.nChans, frames, 8);
  Audio out(c.nChans, frames);
  size_t done = 0;
  for (uint32_t n : blocks)
  {
    lv2.Run(in.In(done), out.Out(done), n);
    done += n;
    EXPECT_EQ(lv2.Latency(), static_cast<float>(c.latency));
  }
  Audio expected(c.nChans, frames);
  for (int ch = 0; ch < c.nChans; ++ch)
    for (size_t i = static_cast<size_t>(c.latency); i < frames; ++i)
      expected.data[static_cast<size_t>(ch)][i] = in.data[static_cast<size_t>(ch)][i - static_cast<size_t>(c.latency)];
  std::string difference;
  EXPECT_TRUE(SameBits(out, expected, difference)) << difference;
}

INSTANTIATE_TEST_SUITE_P(
  Settings, InstanceHostBypass,
  ::testing::Values(HostBypassCase{"stereo_in_circuit", 2, kColoured, 16},
                    HostBypassCase{"mono_in_circuit", 1, {{kPreampGain, 12.0}}, 16},
                    HostBypassCase{"stereo_oversampled", 2, {{kOversampling, 1}, {kHighGain, 9.0}}, 80},
                    HostBypassCase{"mono_oversampled", 1, {{kOversampling, 1}}, 80},
                    HostBypassCase{"stereo_strip_out", 2, {{kBypass, 0}, {kMidGain, 10.0}}, 0}),
  [](const auto& info) { return std::string(info.param.name); });

// Switching the host's bypass while audio runs: a cross-fade each way, which leaves no step in
// the output larger than the signal's own, and after which the output is exactly the target:
// the delayed input while off, and once back on, what a strip that was never bypassed gives,
// bit for bit (the strip ran beneath all along). The switch may turn back in the middle of a
// fade; the fade then turns where it stands.
struct SwitchCase
{
  const char* name;
  int nChans;
  double rate;
  std::vector<Setting> settings;
  int latency;
  // Blocks of kBlock frames, and from which block on the switch is off or on again.
  std::vector<std::pair<int, bool>> switches;
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceHostBypassSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

// Whether two signals hold the same samples from frame from to frame to.
bool SameFrames(const Audio& a, const Audio& b, size_t from, size_t to)
{
  for (size_t ch = 0; ch < a.data.size(); ++ch)
    for (size_t i = from; i < to; ++i)
      if (std::bit_cast<uint32_t>(a.data[ch][i]) != std::bit_cast<uint32_t>(b.data[ch][i]))
        return false;
  return true;
}

// The largest step from one sample to the next.
float LargestStep(const Audio& a, size_t from, size_t to)
{
  float largest = 0.0f;
  for (const auto& channel : a.data)
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
      largest = std::max(largest, std::fabs(channel[i] - channel[i - 1]));
  return largest;
}

TEST_P(InstanceHostBypassSwitch, FadesBothWaysAndComesBackToTheNeverBypassedOutput)
{
  const SwitchCase& c = GetParam();
  constexpr size_t kBlock = 128;
  const int fade = static_cast<int>(std::lround(0.02 * c.rate)); // the fade's length: 20 ms
  ASSERT_LE(fade, static_cast<int>(0.05 * c.rate));
  const char* uri = c.nChans == 1 ? kMonoURI : kStereoURI;
  Instance switched(uri, HostSetup{c.rate, static_cast<int>(kBlock), 0, true});
  Instance never(uri, HostSetup{c.rate, static_cast<int>(kBlock), 0, true});
  ASSERT_TRUE(switched.Valid() && never.Valid());
  for (const Setting& s : c.settings)
  {
    switched.Param(s.param) = static_cast<float>(s.value);
    never.Param(s.param) = static_cast<float>(s.value);
  }
  switched.Activate();
  never.Activate();

  // A low tone, so that the signal's own steps are small against the difference between the
  // strip's output (the trim takes it far down) and the input.
  const size_t blocks = static_cast<size_t>(c.switches.back().first) + static_cast<size_t>(3 * fade) / kBlock + 2;
  const size_t frames = blocks * kBlock;
  Audio in(c.nChans, frames);
  for (int ch = 0; ch < c.nChans; ++ch)
    for (size_t i = 0; i < frames; ++i)
      in.data[static_cast<size_t>(ch)][i] =
        static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * (150.0 + 50.0 * ch) * static_cast<double>(i) / c.rate));
  Audio out(c.nChans, frames);
  Audio wet(c.nChans, frames);
  Audio dry(c.nChans, frames);
  for (int ch = 0; ch < c.nChans; ++ch)
    for (size_t i = static_cast<size_t>(c.latency); i < frames; ++i)
      dry.data[static_cast<size_t>(ch)][i] = in.data[static_cast<size_t>(ch)][i - static_cast<size_t>(c.latency)];

  bool enabled = true;
  size_t next = 0;
  std::vector<std::pair<size_t, bool>> changes; // frame, new state
  for (size_t b = 0; b < blocks; ++b)
  {
    if (next < c.switches.size() && static_cast<size_t>(c.switches[next].first) == b)
    {
      enabled = c.switches[next++].second;
      changes.emplace_back(b * kBlock, enabled);
    }
    switched.Port(kEnabledPort) = enabled ? 1.0f : 0.0f;
    switched.Run(in.In(b * kBlock), out.Out(b * kBlock), kBlock);
    never.Run(in.In(b * kBlock), wet.Out(b * kBlock), kBlock);
    EXPECT_EQ(switched.Latency(), static_cast<float>(c.latency));
  }

  // Where the output must equal a target exactly: before the first change the strip's own
  // output; after each change, once the fade has gone all the way, the target of that change.
  auto sameFrom = [&](const Audio& target, size_t from, size_t to) -> ::testing::AssertionResult {
    for (int ch = 0; ch < c.nChans; ++ch)
      for (size_t i = from; i < to; ++i)
        if (std::bit_cast<uint32_t>(out.data[static_cast<size_t>(ch)][i]) !=
            std::bit_cast<uint32_t>(target.data[static_cast<size_t>(ch)][i]))
          return ::testing::AssertionFailure() << "frame " << i << " of channel " << ch << ": "
                                               << out.data[static_cast<size_t>(ch)][i] << " against "
                                               << target.data[static_cast<size_t>(ch)][i];
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(sameFrom(wet, 0, changes.front().first)) << "before the first change";
  // The position of the fade, in frames of it: the last change starts from where the fade stood.
  int position = fade;
  size_t at = 0;
  for (size_t k = 0; k < changes.size(); ++k)
  {
    const auto [frame, on] = changes[k];
    position = std::clamp(position + static_cast<int>(frame - at) * (k == 0 || changes[k - 1].second ? 1 : -1), 0, fade);
    at = frame;
    const size_t end = k + 1 < changes.size() ? changes[k + 1].first : frames;
    const size_t remaining = static_cast<size_t>(on ? fade - position : position);
    const size_t settled = frame + remaining - (remaining > 0 ? 1 : 0);
    if (settled < end)
    {
      EXPECT_TRUE(sameFrom(on ? wet : dry, settled, end)) << "after change " << k << " (" << (on ? "on" : "off") << ")";
      // The frame before is still a mix of the two, where they differ.
      if (remaining > 1 && !SameFrames(wet, dry, settled - 1, settled))
      {
        EXPECT_FALSE(sameFrom(on ? wet : dry, settled - 1, settled))
          << "change " << k << " faded for less than " << remaining << " frames";
      }
    }
  }

  // No click: no step larger than the larger of the two signals' own, where a hard switch
  // would jump by their difference.
  const float own = std::max(LargestStep(wet, 1, frames), LargestStep(dry, 1, frames));
  EXPECT_LE(LargestStep(out, 1, frames), own * 1.05f);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, InstanceHostBypassSwitch,
  ::testing::Values(SwitchCase{"stereo_off_and_on", 2, 48000.0, {{kOutputTrim, -24.0}}, 16, {{20, false}, {40, true}}},
                    SwitchCase{"mono_oversampled_96k", 1, 96000.0, {{kOutputTrim, -18.0}, {kOversampling, 1}}, 80,
                               {{30, false}, {60, true}}},
                    SwitchCase{"stereo_turning_back_mid_fade", 2, 48000.0, {{kOutputTrim, -24.0}}, 16,
                               {{20, false}, {23, true}, {30, false}, {33, true}}},
                    SwitchCase{"stereo_strip_out", 2, 48000.0, {{kBypass, 0}}, 0, {{10, false}, {30, true}}}),
  [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceBlocks, AnyLengthRunsAsTheProcessorEntryRunsPiecesOfTheAnnouncedLength)
{
  // Empty blocks, one frame, primes, the announced length and longer ones, up to ten times
  // longer: after the one reset before audio, the processor sees pieces of at most the
  // announced length and never resets again.
  const std::vector<int> lengths = {0, 1, 2, 3, 5, 0, 7, 13, 127, 512, 509, 1024, 8192, 4099, 0, 10007, 31};
  Pair pair(2, 1024, kColoured);
  for (size_t i = 0; i < lengths.size(); ++i)
  {
    pair.block = lengths[i];
    EXPECT_TRUE(pair.RunStep({}, static_cast<uint32_t>(i + 11))) << "block of " << lengths[i];
  }
}

double PeakDb(const Audio& a, size_t from, size_t to)
{
  double peak = 0.0;
  for (const auto& channel : a.data)
    for (size_t i = from; i < to; ++i)
      peak = std::max(peak, static_cast<double>(std::fabs(channel[i])));
  return 20.0 * std::log10(peak);
}

// A host that sends blocks of 4096 frames, then one of 4097 in which "High Gain" moves from
// -15 to +15 dB: the gain glides as it does in any block, and a 0 dBFS sine at 10 kHz (inside
// the shelf) never rises above the level it settles at. (A reset before the longer block
// would put the gain on its target at once, and the output would jump far above it.)
struct LongerBlockCase
{
  const char* name;
  double rate;
  int maxBlockLength;
  int nominalBlockLength;
};

void PrintTo(const LongerBlockCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceLongerBlock : public ::testing::TestWithParam<LongerBlockCase>
{
};

TEST_P(InstanceLongerBlock, GlidesToAGainMovedInIt)
{
  const LongerBlockCase& c = GetParam();
  Instance lv2(kStereoURI, HostSetup{c.rate, c.maxBlockLength, c.nominalBlockLength, true});
  ASSERT_TRUE(lv2.Valid());
  lv2.Param(kHighGain) = -15.0f;
  lv2.Activate();

  constexpr size_t kBlock = 4096;
  constexpr size_t kBefore = 8;
  const size_t after = static_cast<size_t>(0.6 * c.rate) / kBlock;
  const size_t frames = (kBefore + after + 1) * kBlock + 1;
  Audio in(2, frames);
  for (auto& channel : in.data)
    for (size_t i = 0; i < frames; ++i)
      channel[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 10000.0 * static_cast<double>(i) / c.rate));
  Audio out(2, frames);

  size_t done = 0;
  for (size_t b = 0; b < kBefore; ++b, done += kBlock)
    lv2.Run(in.In(done), out.Out(done), kBlock);
  const size_t change = done;
  lv2.Param(kHighGain) = 15.0f;
  lv2.Run(in.In(done), out.Out(done), kBlock + 1);
  done += kBlock + 1;
  for (size_t b = 0; b < after; ++b, done += kBlock)
    lv2.Run(in.In(done), out.Out(done), kBlock);

  const double settled = PeakDb(out, done - kBlock, done);
  EXPECT_GT(settled, 10.0) << "the shelf did not reach its gain";
  EXPECT_LE(PeakDb(out, change, change + kBlock + 1), settled + 0.05);
  EXPECT_LE(PeakDb(out, change, done), settled + 0.05);
}

INSTANTIATE_TEST_SUITE_P(Hosts, InstanceLongerBlock,
                         ::testing::Values(LongerBlockCase{"announcing_nothing_48k", 48000.0, 0, 0},
                                           LongerBlockCase{"announcing_4096_48k", 48000.0, 4096, 0},
                                           LongerBlockCase{"nominal_4096_48k", 48000.0, 0, 4096},
                                           LongerBlockCase{"announcing_nothing_768k", 768000.0, 0, 0},
                                           LongerBlockCase{"announcing_4096_768k", 768000.0, 4096, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceBlocks, RunsInPlace)
{
  Instance lv2(kStereoURI, HostSetup{kRate, 300, 0, true});
  ASSERT_TRUE(lv2.Valid());
  Reference ref(2);
  lv2.Param(kLowGain) = 9.0f;
  ref.Set(kLowGain, 9.0);
  ref.Initialise(kRate, 300);
  lv2.Activate();
  for (uint32_t seed = 1; seed <= 3; ++seed)
  {
    Audio buffer = Audio::Signal(2, 300, seed);
    Audio in = Audio::Signal(2, 300, seed);
    Audio expected(2, 300);
    ref.Process(in.In(), expected.Out(), 300);
    lv2.Run(buffer.In(), buffer.Out(), 300);
    std::string difference;
    EXPECT_TRUE(SameBits(buffer, expected, difference)) << difference;
  }
}

// Instantiation without options, with only the nominal length, and without any feature.
struct SetupCase
{
  const char* name;
  HostSetup setup;
};

void PrintTo(const SetupCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceSetups : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P(InstanceSetups, ProcessLikeTheReference)
{
  const HostSetup& setup = GetParam().setup;
  Instance lv2(kMonoURI, setup);
  ASSERT_TRUE(lv2.Valid());
  Reference ref(1);
  const int announced = setup.map ? (setup.maxBlockLength > 0 ? setup.maxBlockLength : setup.nominalBlockLength) : 0;
  ref.Initialise(setup.rate, announced);
  lv2.Activate();
  for (uint32_t seed = 1; seed <= 4; ++seed)
  {
    const int n = static_cast<int>(100 * seed);
    Audio in = Audio::Signal(1, static_cast<size_t>(n), seed);
    Audio a(1, static_cast<size_t>(n));
    Audio b(1, static_cast<size_t>(n));
    lv2.Run(in.In(), a.Out(), static_cast<uint32_t>(n));
    ref.Process(in.In(), b.Out(), n);
    std::string difference;
    EXPECT_TRUE(SameBits(a, b, difference)) << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, InstanceSetups,
                         ::testing::Values(SetupCase{"no_options", HostSetup{44100.0, 0, 0, true}},
                                           SetupCase{"nominal_only", HostSetup{96000.0, 0, 256, true}},
                                           SetupCase{"no_features", HostSetup{48000.0, 0, 0, false}},
                                           SetupCase{"max_above_default", HostSetup{48000.0, 16384, 0, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceSetups, RefuseARateThatIsNoRate)
{
  for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                      8000.0, 10000.0})
  {
    Instance lv2(kStereoURI, HostSetup{rate, 0, 0, true});
    EXPECT_FALSE(lv2.Valid()) << rate;
  }
}

TEST(InstanceSetups, AcceptTheLowestRatesTheStripRunsAt)
{
  for (double rate : {10001.0, 11025.0})
  {
    Instance lv2(kStereoURI, HostSetup{rate, 0, 0, true});
    EXPECT_TRUE(lv2.Valid()) << rate;
  }
}

// Port values a host should not send: the parameter takes what its own rules make of them,
// and the audio stays what those values give.
struct BadValueCase
{
  const char* name;
  int param;
  float hostValue;
  double stored;
};

void PrintTo(const BadValueCase& c, std::ostream* os)
{
  *os << c.name;
}

class InstanceBadValues : public ::testing::TestWithParam<BadValueCase>
{
};

TEST_P(InstanceBadValues, AreConstrainedLikeEveryOtherValue)
{
  const BadValueCase& c = GetParam();
  for (bool first : {true, false})
  {
    SCOPED_TRACE(first ? "before the first run" : "after it");
    Pair pair(2, 256);
    Reference& ref = pair.ref;
    if (!first)
    {
      ASSERT_TRUE(pair.RunStep({}, 1));
    }
    pair.lv2.Param(c.param) = c.hostValue;
    // The reference gets the value the parameter ends up with; before the first run, before
    // its reset too.
    ref.Set(c.param, c.stored);
    if (first)
      ref.Initialise(kRate, 256);
    EXPECT_EQ(ref.Strip().GetParam(c.param)->Value(), c.stored);
    Audio in = Audio::Signal(2, 256, 5);
    Audio a(2, 256);
    Audio b(2, 256);
    pair.lv2.Run(in.In(), a.Out(), 256);
    ref.Process(in.In(), b.Out(), 256);
    std::string difference;
    EXPECT_TRUE(SameBits(a, b, difference)) << difference;
    for (const auto& channel : a.data)
      for (size_t i = 0; i < a.frames; ++i)
        ASSERT_TRUE(std::isfinite(channel[i]));
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
  Values, InstanceBadValues,
  ::testing::Values(BadValueCase{"gain_nan_is_default", kPreampGain, kNaN, 0.0},
                    BadValueCase{"gain_huge_is_max", kPreampGain, 1e30f, 24.0},
                    BadValueCase{"trim_minus_inf_is_min", kOutputTrim, -kInf, -24.0},
                    BadValueCase{"low_gain_above_max", kLowGain, 40.0f, 15.0},
                    BadValueCase{"selector_rounds", kHighPass, 2.6f, 3.0},
                    BadValueCase{"selector_above_max", kMidFreq, 99.0f, 6.0},
                    BadValueCase{"selector_below_min", kLowFreq, -7.0f, 0.0},
                    BadValueCase{"switch_nan_is_default", kBypass, kNaN, 1.0},
                    BadValueCase{"switch_rounds", kOversampling, 0.7f, 1.0}),
  [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceBadValues, ANaNOnTheEnabledPortKeepsTheStripProcessing)
{
  Pair pair(2, 128, {{kPreampGain, 10.0}});
  pair.lv2.Port(kEnabledPort) = kNaN;
  Audio in = Audio::Signal(2, 128, 9);
  Audio a(2, 128);
  Audio b(2, 128);
  pair.lv2.Run(in.In(), a.Out(), 128);
  pair.ref.Process(in.In(), b.Out(), 128);
  std::string difference;
  EXPECT_TRUE(SameBits(a, b, difference)) << difference;
}

TEST(InstanceAudioChannels, MonoIsTheLeftOfStereo)
{
  Instance mono(kMonoURI, HostSetup{kRate, 256, 0, true});
  Instance stereo(kStereoURI, HostSetup{kRate, 256, 0, true});
  ASSERT_TRUE(mono.Valid() && stereo.Valid());
  for (const Setting& s : kColoured)
  {
    mono.Param(s.param) = static_cast<float>(s.value);
    stereo.Param(s.param) = static_cast<float>(s.value);
  }
  mono.Activate();
  stereo.Activate();
  Audio in = Audio::Signal(2, 256 * 4, 4);
  Audio outStereo(2, 256 * 4);
  Audio inMono(1, 256 * 4);
  inMono.data[0] = in.data[0];
  Audio outMono(1, 256 * 4);
  for (size_t done = 0; done < in.frames; done += 256)
  {
    stereo.Run(in.In(done), outStereo.Out(done), 256);
    mono.Run(inMono.In(done), outMono.Out(done), 256);
  }
  Audio left(1, in.frames);
  left.data[0] = outStereo.data[0];
  std::string difference;
  EXPECT_TRUE(SameBits(outMono, left, difference)) << difference;
}

} // namespace
} // namespace corvalstrip::lv2::test
