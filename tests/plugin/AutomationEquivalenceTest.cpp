// The optimised block processor makes a design again only when its inputs changed; the
// reference processor makes every design at every block. With one setting automated at every
// block while the others stay put, in blocks of 1 to 64 frames, the two give the same output
// and hold the same coefficients bit for bit after every block: while the setting moves, while
// it rests (the smoothers settle and the designs are kept), and when it comes back to an
// earlier value.

#include "Corvalstrip.h"
#include "PlainBlockProcessor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using corvalstrip::Corvalstrip;

struct Automation
{
  const char* what;
  int param;                  // the parameter that moves, or -1 for none
  std::vector<double> values; // visited in turn
  float rate;
  int oversampling;
  std::vector<float> rates = {}; // when given: the rate moves instead, without a reset
};

void PrintTo(const Automation& a, std::ostream* os)
{
  *os << a.what;
}

// How long each value is held: one block each at first (never settled), then long enough for
// the fast smoothers, stepped twice per block, to settle on it.
constexpr int kMovingBlocks = 64;
constexpr int kRestingBlocks = 160;
constexpr int kBlocks = kMovingBlocks + 4 * kRestingBlocks;

size_t Step(int block, size_t count)
{
  const int k = block < kMovingBlocks ? block : (block - kMovingBlocks) / kRestingBlocks;
  return static_cast<size_t>(k) % count;
}

int BlockLength(int block)
{
  return 1 + (block * 37) % 64;
}

// Every coefficient the per-block and per-sample designs write, and the smoothers.
void ExpectSameDesigns(const Corvalstrip& a, const Corvalstrip& b, const std::string& where)
{
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  EXPECT_TRUE(same(a.hpL, b.hpL) && same(a.hpR, b.hpR)) << where << ": high-pass";
  EXPECT_TRUE(same(a.lowL, b.lowL) && same(a.lowR, b.lowR)) << where << ": low shelf";
  EXPECT_TRUE(same(a.midL, b.midL) && same(a.midR, b.midR)) << where << ": mid";
  EXPECT_TRUE(same(a.highL, b.highL) && same(a.highR, b.highR)) << where << ": high shelf";
  for (auto m : {&Corvalstrip::driveSmooth, &Corvalstrip::trimSmooth, &Corvalstrip::lowSmooth,
                 &Corvalstrip::midSmooth, &Corvalstrip::highSmooth})
    EXPECT_TRUE(same(a.*m, b.*m)) << where << ": smoother";
  for (auto m : {&Corvalstrip::outBandL, &Corvalstrip::outBandR, &Corvalstrip::preLowL, &Corvalstrip::preLowR,
                 &Corvalstrip::postLowL, &Corvalstrip::postLowR, &Corvalstrip::preMidL, &Corvalstrip::preMidR,
                 &Corvalstrip::postMidL, &Corvalstrip::postMidR, &Corvalstrip::preHighL, &Corvalstrip::preHighR,
                 &Corvalstrip::postHighL, &Corvalstrip::postHighR})
  {
    const corvalstrip::Biquad& x = a.*m;
    const corvalstrip::Biquad& y = b.*m;
    EXPECT_TRUE(x.type == y.type && same(x.b0, y.b0) && same(x.b1, y.b1) && same(x.b2, y.b2) && same(x.a1, y.a1) &&
                same(x.a2, y.a2) && same(x.Fc, y.Fc) && same(x.Q, y.Q) && same(x.peakGain, y.peakGain))
      << where << ": colour filter";
  }
}

class AutomatedEveryBlock : public testing::TestWithParam<Automation>
{
};

TEST_P(AutomatedEveryBlock, GivesTheReferenceOutputAndDesignsBitForBit)
{
  const Automation& a = GetParam();
  std::unique_ptr<Corvalstrip> plugs[2];
  {
    std::lock_guard<std::mutex> lock(corvalstrip::ConstructionMutex());
    plugs[0] = std::make_unique<Corvalstrip>(iplug::InstanceInfo{});
    plugs[1] = std::make_unique<corvalstrip::PlainCorvalstrip>(iplug::InstanceInfo{});
  }
  auto set = [&](int idx, double v) {
    for (auto& p : plugs)
    {
      p->GetParam(idx)->Set(v);
      p->OnParamChange(idx);
    }
  };
  // Every section in use.
  const std::pair<int, double> busy[] = {
    {corvalstrip::kHighPass, 2},   {corvalstrip::kLowFreq, 2},     {corvalstrip::kLowGain, 4},
    {corvalstrip::kMidFreq, 3},    {corvalstrip::kMidGain, -3},    {corvalstrip::kHighGain, 5},
    {corvalstrip::kPreampGain, 6}, {corvalstrip::kOutputTrim, -2}, {corvalstrip::kOversampling, double(a.oversampling)}};
  for (auto [idx, v] : busy)
    set(idx, v);
  for (auto& p : plugs)
    p->InitialiseProcessing(a.rate);

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-0.8, 0.8);
  for (int b = 0; b < kBlocks; ++b)
  {
    const std::string where = "block " + std::to_string(b);
    if (a.param >= 0)
      set(a.param, a.values[Step(b, a.values.size())]);
    if (!a.rates.empty())
      for (auto& p : plugs)
        p->SetSampleRate(a.rates[Step(b, a.rates.size())]);

    const int n = BlockLength(b);
    std::vector<double> in[2], out[2][2];
    for (auto& c : in)
      for (int i = 0; i < n; ++i)
        c.push_back(static_cast<float>(noise(rng)));
    for (int k = 0; k < 2; ++k)
    {
      out[k][0].assign(static_cast<size_t>(n), 0.0);
      out[k][1].assign(static_cast<size_t>(n), 0.0);
      double* ins[2] = {in[0].data(), in[1].data()};
      double* outs[2] = {out[k][0].data(), out[k][1].data()};
      plugs[k]->ProcessBlock(ins, outs, n);
    }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(out[0][c][i]), std::bit_cast<uint64_t>(out[1][c][i]))
          << where << ", channel " << c << ", sample " << i;
    ExpectSameDesigns(*plugs[0], *plugs[1], where);
    ASSERT_FALSE(HasFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(
  OneSetting, AutomatedEveryBlock,
  testing::Values(
    Automation{"nothing moves", -1, {}, 48000.0f, 0},
    Automation{"low gain", corvalstrip::kLowGain, {4, -15, 4.5, 15, 0}, 48000.0f, 0},
    Automation{"low gain, back and forth, oversampled", corvalstrip::kLowGain, {4, -3}, 44100.0f, 1},
    Automation{"mid gain", corvalstrip::kMidGain, {-3, 12, -3.5, -15}, 96000.0f, 0},
    Automation{"high gain", corvalstrip::kHighGain, {5, -15, 5.5, 15}, 48000.0f, 1},
    Automation{"preamp gain", corvalstrip::kPreampGain, {6, -24, 24, 6.5}, 48000.0f, 0},
    Automation{"output trim", corvalstrip::kOutputTrim, {-2, 24, -24, -2.5}, 44100.0f, 1},
    Automation{"low frequency", corvalstrip::kLowFreq, {2, 0, 4, 1, 3}, 48000.0f, 0},
    Automation{"mid frequency", corvalstrip::kMidFreq, {3, 0, 6, 1, 5, 2, 4}, 192000.0f, 1},
    Automation{"high-pass", corvalstrip::kHighPass, {2, 0, 4, 1, 3}, 44100.0f, 0},
    Automation{"mic pre", corvalstrip::kMicPre, {0, 1}, 48000.0f, 1},
    Automation{"oversampling", corvalstrip::kOversampling, {0, 1}, 48000.0f, 0},
    Automation{"bypass", corvalstrip::kBypass, {1, 0}, 96000.0f, 1},
    Automation{"the rate, without a reset", -1, {}, 48000.0f, 0, {48000.0f, 44100.0f, 96000.0f}}));

} // namespace
