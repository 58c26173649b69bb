// Hosts hand over whatever the plug-in before the strip made of the signal, NaNs and
// infinities included. The processor entry replaces every such sample by 0 before the strip
// sees it, so no filter ever holds one: the output is finite from the very first sample after
// a burst, and equals, bit for bit, the output for the same input with those samples at 0.
// Finite input passes the entry untouched. The same holds through the wrapper's processing
// procedure and through the built bundle, and the program says how many samples it replaced.

#include "AAXHostSimulator.h"
#include "AppTestSupport.h"
#include "LoadedBundle.h"
#include "SameBits.h"
#include "StripHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using corvalstrip::Corvalstrip;

namespace {

using Channels = std::vector<std::vector<float>>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSNaN = std::numeric_limits<float>::signaling_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The ways a host reaches the strip.
enum class Way
{
  kEntry,     // the processor entry, called directly
  kProcedure, // the wrapper's processing procedure with a render record
  kBundle,    // the built bundle, loaded and driven by the host simulator
};

const char* NameOf(Way way)
{
  switch (way)
  {
    case Way::kEntry: return "entry";
    case Way::kProcedure: return "procedure";
    case Way::kBundle: return "bundle";
  }
  return "?";
}

void PrintTo(Way way, std::ostream* os)
{
  *os << NameOf(way);
}

// Settings as normalised host values by parameter index.
struct Settings
{
  const char* what;
  std::vector<std::pair<int, double>> values;
};

void PrintTo(const Settings& s, std::ostream* os)
{
  *os << s.what;
}

const Settings kDefaults{"defaults", {}};
// Everything that adds gain at its maximum, oversampling and the second preamp character on.
const Settings kHot{"hot",
                    {{corvalstrip::kPreampGain, 1.0},
                     {corvalstrip::kOutputTrim, 1.0},
                     {corvalstrip::kHighPass, 0.5},
                     {corvalstrip::kLowFreq, 0.25},
                     {corvalstrip::kLowGain, 1.0},
                     {corvalstrip::kMidFreq, 1.0},
                     {corvalstrip::kMidGain, 1.0},
                     {corvalstrip::kHighGain, 1.0},
                     {corvalstrip::kMicPre, 1.0},
                     {corvalstrip::kOversampling, 1.0}}};

// One strip, mono or stereo, at 48 kHz, reached one way.
class Reached
{
public:
  Reached(Way way, int channels, const Settings& settings)
    : mWay(way)
    , mChannels(channels)
  {
    if (way == Way::kBundle)
    {
      std::string error;
      mHosted = aaxhost::Instance::Create(LoadedBundle(), 0, channels - 1, 48000.0f, 8192, error);
      EXPECT_TRUE(mHosted) << error;
      if (mHosted)
      {
        for (const auto& [idx, n] : settings.values)
          EXPECT_EQ(mHosted->SetParameter(iplug::IPlugAAX::HostParamID(idx), n), AAX_SUCCESS);
      }
      return;
    }
    mStrip = std::make_unique<striphost::Strip>(48000.0f, channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo);
    EXPECT_EQ(mStrip->initResult, AAX_SUCCESS);
    for (const auto& [idx, n] : settings.values)
      mStrip->plug->SetParameterValue(idx, n);
    mRecord = std::make_unique<striphost::RenderRecord>(*mStrip->plug);
  }

  bool Ready() const { return mWay == Way::kBundle ? mHosted != nullptr : mStrip != nullptr; }

  // One block of in, from frame offset, into out.
  void Process(const Channels& in, Channels& out, int offset, int n)
  {
    const float* ins[2] = {};
    float* outs[2] = {};
    for (int c = 0; c < mChannels; ++c)
    {
      ins[c] = in[static_cast<size_t>(c)].data() + offset;
      outs[c] = out[static_cast<size_t>(c)].data() + offset;
    }
    switch (mWay)
    {
      case Way::kEntry: mStrip->plug->ProcessBuffers(ins, outs, n); break;
      case Way::kProcedure: mRecord->Render(ins, outs, mChannels, n); break;
      case Way::kBundle: mHosted->Render(ins, outs, n); break;
    }
  }

  Channels Run(const Channels& in, const std::vector<int>& blocks)
  {
    Channels out(in.size(), std::vector<float>(in[0].size(), -99.0f));
    int offset = 0;
    for (int n : blocks)
    {
      Process(in, out, offset, n);
      offset += n;
    }
    return out;
  }

  // Samples the entry has replaced; the bundle's instance keeps its own count out of reach.
  bool Counts() const { return mStrip != nullptr; }
  uint64_t Replaced() const { return mStrip->plug->GetNonFiniteInputCount(); }
  Corvalstrip& Plug() { return *mStrip->plug; }

private:
  Way mWay;
  int mChannels;
  std::unique_ptr<striphost::Strip> mStrip;
  std::unique_ptr<striphost::RenderRecord> mRecord;
  std::unique_ptr<aaxhost::Instance> mHosted;
};

Channels Noise(int channels, int frames, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Channels x(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (auto& ch : x)
    for (float& v : ch)
      v = u(rng);
  return x;
}

int Total(const std::vector<int>& blocks)
{
  int total = 0;
  for (int n : blocks)
    total += n;
  return total;
}

using iplug::SameBits;

// ---- Bursts -------------------------------------------------------------------------------

enum class Pattern
{
  kNaN,
  kSignalling,
  kPlusInf,
  kMinusInf,
  kMixed,       // NaN, +inf, -inf, signalling NaN in turn
  kEveryOther,  // a NaN in every second sample, the signal between
};

struct Burst
{
  int channel;
  int from; // frame in the stream
  int count;
  Pattern pattern;
};

struct BurstCase
{
  const char* what;
  int channels;
  std::vector<int> blocks;
  std::vector<Burst> bursts;
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
  *os << c.what;
}

float BurstValue(Pattern p, int k)
{
  switch (p)
  {
    case Pattern::kNaN: return kNaN;
    case Pattern::kSignalling: return kSNaN;
    case Pattern::kPlusInf: return kInf;
    case Pattern::kMinusInf: return -kInf;
    case Pattern::kMixed:
    {
      constexpr float kTurns[] = {kNaN, kInf, -kInf, kSNaN};
      return kTurns[k % 4];
    }
    case Pattern::kEveryOther: return k % 2 ? kNaN : 0.0f;
  }
  return 0.0f;
}

// The signal with the bursts in it, the same signal with 0 in their place, and how many
// samples are not finite.
void WithBursts(const BurstCase& c, const Channels& signal, Channels& dirty, Channels& cleaned, uint64_t& count)
{
  dirty = signal;
  cleaned = signal;
  count = 0;
  for (const Burst& b : c.bursts)
    for (int k = 0; k < b.count; ++k)
    {
      if (b.pattern == Pattern::kEveryOther && k % 2 == 0)
        continue;
      const auto i = static_cast<size_t>(b.from + k);
      dirty[static_cast<size_t>(b.channel)][i] = BurstValue(b.pattern, k);
      cleaned[static_cast<size_t>(b.channel)][i] = 0.0f;
      ++count;
    }
}

const BurstCase kBursts[] = {
  {"one NaN in the very first sample", 2, {256, 256}, {{0, 0, 1, Pattern::kNaN}}},
  {"infinities of both signs in mid-block", 2, {300, 300}, {{0, 100, 2, Pattern::kPlusInf}, {1, 101, 3, Pattern::kMinusInf}}},
  {"a whole block of NaN in both channels", 2, {128, 128, 128}, {{0, 128, 128, Pattern::kNaN}, {1, 128, 128, Pattern::kNaN}}},
  {"every other sample NaN across a block boundary", 2, {256, 256}, {{0, 150, 200, Pattern::kEveryOther}}},
  {"signalling NaNs in the right channel only", 2, {512}, {{1, 10, 50, Pattern::kSignalling}}},
  {"a mixed burst in a mono input", 1, {512, 512}, {{0, 500, 30, Pattern::kMixed}}},
  {"a burst across the pieces of a block longer than the entry holds", 2, {9001}, {{0, 8180, 40, Pattern::kMixed}, {1, 8191, 2, Pattern::kNaN}}},
  {"bursts in single-sample and empty blocks", 2, {1, 0, 1, 1, 64}, {{0, 0, 3, Pattern::kMixed}, {1, 1, 1, Pattern::kMinusInf}}},
};

using BurstParam = std::tuple<Way, Settings, BurstCase>;

class NonFiniteBurst : public testing::TestWithParam<BurstParam>
{
};

TEST_P(NonFiniteBurst, BecomesSilenceBeforeTheStripSoTheOutputIsFiniteAtOnce)
{
  const auto& [way, settings, c] = GetParam();
  Reached burst(way, c.channels, settings);
  Reached clean(way, c.channels, settings);
  ASSERT_TRUE(burst.Ready() && clean.Ready());

  const Channels signal = Noise(c.channels, Total(c.blocks), 7);
  Channels dirty, cleaned;
  uint64_t count = 0;
  WithBursts(c, signal, dirty, cleaned, count);

  const Channels out = burst.Run(dirty, c.blocks);
  const Channels reference = clean.Run(cleaned, c.blocks);
  for (int ch = 0; ch < c.channels; ++ch)
    for (size_t i = 0; i < out[static_cast<size_t>(ch)].size(); ++i)
    {
      const float y = out[static_cast<size_t>(ch)][i];
      ASSERT_TRUE(std::isfinite(y)) << "channel " << ch << ", sample " << i;
      ASSERT_TRUE(SameBits(y, reference[static_cast<size_t>(ch)][i]))
        << "channel " << ch << ", sample " << i << ": " << y << " against " << reference[static_cast<size_t>(ch)][i];
    }
  if (burst.Counts())
  {
    EXPECT_EQ(burst.Replaced(), count);
    EXPECT_EQ(clean.Replaced(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NonFiniteBurst,
                         testing::Combine(testing::Values(Way::kEntry, Way::kProcedure, Way::kBundle),
                                          testing::Values(kDefaults, kHot), testing::ValuesIn(kBursts)),
                         [](const testing::TestParamInfo<BurstParam>& info) {
                           std::string name = std::string(NameOf(std::get<0>(info.param))) + "_" +
                                              std::get<1>(info.param).what + "_" + std::to_string(info.index);
                           return name;
                         });

// ---- Finite input -------------------------------------------------------------------------

struct FiniteCase
{
  const char* what;
  std::vector<float> values; // repeated to fill the stream
};

void PrintTo(const FiniteCase& c, std::ostream* os)
{
  *os << c.what;
}

const FiniteCase kFinite[] = {
  {"noise", {}},
  {"subnormal numbers", {FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN / 2.0f, -FLT_MIN / 4.0f, 0.0f}},
  {"zeros of both signs", {0.0f, -0.0f, -0.0f, 0.0f}},
  {"the largest and smallest normal numbers", {FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, 0.0f, 0.0f, 0.0f}},
  {"full scale and beyond", {1.0f, -1.0f, 1.0f, 8.0f, -1000.0f, 1e30f}},
};

using FiniteParam = std::tuple<Way, int, FiniteCase>;

class FiniteInput : public testing::TestWithParam<FiniteParam>
{
};

// The strip run by hand: the input widened to double as it is, a silent second channel for a
// mono host, the block processor called directly, the result narrowed again.
Channels ByHand(int channels, const Channels& in, const std::vector<int>& blocks)
{
  striphost::Strip strip(48000.0f, channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo);
  Channels out(in.size(), std::vector<float>(in[0].size(), -99.0f));
  std::vector<double> x[2], y[2];
  int offset = 0;
  for (int n : blocks)
  {
    for (int c = 0; c < 2; ++c)
    {
      x[c].assign(static_cast<size_t>(n) + 1, 0.0);
      y[c].assign(static_cast<size_t>(n) + 1, 0.0);
    }
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i)
        x[c][static_cast<size_t>(i)] = static_cast<double>(in[static_cast<size_t>(c)][static_cast<size_t>(offset + i)]);
    double* ins[2] = {x[0].data(), x[1].data()};
    double* outs[2] = {y[0].data(), y[1].data()};
    strip.plug->ProcessBlock(ins, outs, n);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(c)][static_cast<size_t>(offset + i)] = static_cast<float>(y[c][static_cast<size_t>(i)]);
    offset += n;
  }
  return out;
}

TEST_P(FiniteInput, PassesTheEntryUntouched)
{
  const auto& [way, channels, c] = GetParam();
  // Blocks no longer than the entry's first reset threshold, so that the run by hand, which
  // makes no resets of its own, sees the same stream of calls.
  const std::vector<int> blocks = {512, 1, 0, 127, 512, 300};
  Channels in = Noise(channels, Total(blocks), 11);
  if (!c.values.empty())
    for (auto& ch : in)
      for (size_t i = 0; i < ch.size(); ++i)
        ch[i] = c.values[i % c.values.size()];

  Reached reached(way, channels, kDefaults);
  ASSERT_TRUE(reached.Ready());
  const Channels out = reached.Run(in, blocks);
  const Channels expected = ByHand(channels, in, blocks);
  // The strip's output is the entry's as long as it is finite. A sample near the largest float
  // overflows the single-precision filters, and the run by hand stays NaN from there on; the
  // entry instead sends silence and has the strip start its filters again, so its output
  // stays finite.
  for (int ch = 0; ch < channels; ++ch)
    for (size_t i = 0; i < out[static_cast<size_t>(ch)].size(); ++i)
    {
      const float want = expected[static_cast<size_t>(ch)][i];
      const float got = out[static_cast<size_t>(ch)][i];
      if (std::isfinite(want))
        ASSERT_TRUE(SameBits(got, want)) << "channel " << ch << ", sample " << i << ": " << got << " against " << want;
      else
        ASSERT_TRUE(std::isfinite(got)) << "channel " << ch << ", sample " << i;
    }
  if (reached.Counts())
  {
    EXPECT_EQ(reached.Replaced(), 0u) << "a finite sample was counted as replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FiniteInput,
                         testing::Combine(testing::Values(Way::kEntry, Way::kProcedure, Way::kBundle),
                                          testing::Values(1, 2), testing::ValuesIn(kFinite)),
                         [](const testing::TestParamInfo<FiniteParam>& info) {
                           return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                  (std::get<1>(info.param) == 1 ? "mono" : "stereo") + "_" +
                                  std::to_string(info.index);
                         });

// ---- Loud finite input ----------------------------------------------------------------------

class LoudClick : public testing::TestWithParam<std::tuple<float, Settings>>
{
};

// A finite sample far beyond full scale is the strip's to process, not the entry's to remove:
// it rings out through the filters and leaves nothing behind (the chain settles below 1e-6
// within about 0.55 s of the loudest of these clicks). The largest float overflows the
// single-precision filters: that block is sent as silence and the filters start again.
TEST_P(LoudClick, RingsOutAndLeavesTheStripAsItWas)
{
  const auto& [level, settings] = GetParam();
  Reached strip(Way::kEntry, 2, settings);
  ASSERT_TRUE(strip.Ready());
  const int frames = 2 * 48000;
  Channels in(2, std::vector<float>(frames, 0.0f));
  in[0][100] = level;
  in[1][100] = -level;
  const Channels out = strip.Run(in, std::vector<int>(frames / 480, 480));
  for (int c = 0; c < 2; ++c)
  {
    for (int i = 0; i < frames; ++i)
      ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(c)][static_cast<size_t>(i)])) << "sample " << i;
    for (int i = frames - 4800; i < frames; ++i)
      ASSERT_LT(std::fabs(out[static_cast<size_t>(c)][static_cast<size_t>(i)]), 1e-6f) << "sample " << i;
  }
  EXPECT_EQ(strip.Replaced(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, LoudClick,
                         testing::Combine(testing::Values(1e5f, 1e15f, 1e30f, FLT_MAX), testing::Values(kDefaults, kHot)),
                         [](const testing::TestParamInfo<std::tuple<float, Settings>>& info) {
                           return std::string(std::get<1>(info.param).what) + "_" + std::to_string(info.index);
                         });

// The largest float overflows the single-precision colour filters and leaves NaN in every
// recursive filter after them, which no reset clears. The entry sends that block as silence
// and the strip starts its filters again, so what follows the click is heard.
TEST(LoudClick, TheLargestFloatDoesNotSilenceTheStripForGood)
{
  for (int oversampling : {0, 1})
  {
    std::unique_ptr<Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
    plug->GetParam(corvalstrip::kOversampling)->Set(oversampling);
    plug->OnParamChange(corvalstrip::kOversampling);
    plug->InitialiseProcessing(48000.0f);
    const int block = 480;
    std::vector<float> in(block), out0(block), out1(block);
    const float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out0.data(), out1.data()};
    double tail = 0.0;
    for (int b = 0; b < 200; ++b)
    {
      for (int i = 0; i < block; ++i)
      {
        const int t = b * block + i;
        in[static_cast<size_t>(i)] = t == 100 ? FLT_MAX : (t >= 24000 ? 0.25f * std::sin(0.13f * t) : 0.0f);
      }
      plug->ProcessBuffers(ins, outs, block);
      for (int i = 0; i < block; ++i)
      {
        ASSERT_TRUE(std::isfinite(out0[static_cast<size_t>(i)])) << "block " << b << " sample " << i;
        if (b >= 190)
          tail += double(out0[static_cast<size_t>(i)]) * out0[static_cast<size_t>(i)];
      }
    }
    EXPECT_GT(plug->GetNonFiniteOutputCount(), 0u);
    // The tone comes out at about its own level (RMS 0.18), not as silence.
    EXPECT_GT(std::sqrt(tail / (10 * block)), 0.05) << "oversampling " << oversampling;
  }
}

// ---- The program --------------------------------------------------------------------------

TEST(NonFiniteInputFile, IsRenderedAsSilenceAndAWarningSaysHowManySamples)
{
  apptest::TempDir dir;
  std::vector<float> in = apptest::TestSignal(2, 4000, 48000);
  in[2 * 100] = kNaN;
  in[2 * 100 + 1] = kNaN;
  in[2 * 2500] = -kInf;
  in[2 * 3999 + 1] = kNaN;
  apptest::WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, in);

  const apptest::ProgramResult r = apptest::RunProgram({"render", dir.Path("in.wav"), dir.Path("out.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "corvalstrip render: warning: " + dir.Path("in.wav") +
                     ": 4 non-finite input samples (NaN or infinite) were replaced by silence\n");
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one closing line: " << r.out;

  const apptest::Sound out = apptest::ReadSound(dir.Path("out.wav"));
  ASSERT_EQ(out.samples.size(), in.size());
  for (size_t i = 0; i < out.samples.size(); ++i)
    ASSERT_TRUE(std::isfinite(out.samples[i])) << "sample " << i / 2 << ", channel " << i % 2;
}

} // namespace
