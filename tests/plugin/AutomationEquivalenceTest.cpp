// The optimised block processor makes a design again only when its inputs changed; the
// reference processor makes every design at every block. With one setting automated at every
// block while the others stay put, in blocks of 1 to 64 frames, the two give the same output
// and hold the same coefficients bit for bit after every block: while the setting moves, while
// it rests (the smoothers settle and the designs are kept), and when it comes back to an
// earlier value.

#include "ReferenceTwins.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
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

class AutomationEquivalence : public testing::TestWithParam<Automation>
{
};

TEST_P(AutomationEquivalence, GivesTheReferenceOutputAndDesignsBitForBit)
{
  const Automation& a = GetParam();
  corvalstrip::test::ReferenceTwins twins(a.rate, a.oversampling);
  std::mt19937 rng(7);
  for (int b = 0; b < kBlocks; ++b)
  {
    const std::string where = "block " + std::to_string(b);
    if (a.param >= 0)
      twins.Set(a.param, a.values[Step(b, a.values.size())]);
    if (!a.rates.empty())
      for (Corvalstrip* p : {&twins.Fast(), &twins.Plain()})
        p->SetSampleRate(a.rates[Step(b, a.rates.size())]);
    ASSERT_EQ(twins.Block(rng, BlockLength(b)), -1) << where << ": the first sample that differs";
    ExpectSameDesigns(twins.Fast(), twins.Plain(), where);
    ASSERT_FALSE(HasFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(
  OneSetting, AutomationEquivalence,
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
    Automation{"the rate, without a reset", -1, {}, 48000.0f, 0, {48000.0f, 44100.0f, 96000.0f}}), corvalstrip::test::PrintedName{});

} // namespace
