// The rates the strip runs at. Its fixed colour filters reach up to 5 kHz, so it needs a rate
// above 10 kHz; below that their designs break down and the output runs away. Hosts and the
// program refuse such rates; at every rate above, up to far beyond what hosts use, a full-scale
// input at the hottest settings stays finite and within the strip's ceiling.

#include "StripHost.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using corvalstrip::Corvalstrip;

namespace {

TEST(SampleRate, TheStripNamesItsLowestRate)
{
  striphost::Strip strip;
  EXPECT_EQ(strip.plug->LowestSampleRate(), 10000.0);
}

class RefusedRate : public testing::TestWithParam<double>
{
};

TEST_P(RefusedRate, IsNotSupported)
{
  striphost::Strip strip;
  EXPECT_FALSE(strip.plug->SupportsSampleRate(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRate,
                         testing::Values(10000.0, 9999.0, 8000.0, 1.0, 0.0, -48000.0, 10000001.0, 2147483647.0,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity()), corvalstrip::test::PrintedName{});

struct RateCase
{
  float rate;
  bool oversampling;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
  *os << c.rate << " Hz" << (c.oversampling ? ", oversampled" : "");
}

class AcceptedRate : public testing::TestWithParam<RateCase>
{
};

TEST_P(AcceptedRate, KeepsAFullScaleInputAtTheHottestSettingsBounded)
{
  const RateCase& c = GetParam();
  striphost::Strip strip(c.rate);
  ASSERT_EQ(strip.initResult, AAX_SUCCESS);
  Corvalstrip& plug = *strip.plug;
  EXPECT_TRUE(plug.SupportsSampleRate(c.rate));
  // Every gain at its maximum, the low shelf at 110 Hz and the mid at 7.2 kHz (the selections
  // whose responses sum to most), the high-pass off.
  for (const auto& [idx, n] : std::vector<std::pair<int, double>>{{corvalstrip::kPreampGain, 1.0},
                                                                  {corvalstrip::kOutputTrim, 1.0},
                                                                  {corvalstrip::kLowFreq, 0.75},
                                                                  {corvalstrip::kLowGain, 1.0},
                                                                  {corvalstrip::kMidFreq, 1.0},
                                                                  {corvalstrip::kMidGain, 1.0},
                                                                  {corvalstrip::kHighGain, 1.0},
                                                                  {corvalstrip::kOversampling, c.oversampling ? 1.0 : 0.0}})
    plug.SetParameterValue(idx, n);

  // Full-scale noise, then squares, 32 blocks of 512 each.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> l(512), r(512), outL(512), outR(512);
  const float* ins[2] = {l.data(), r.data()};
  float* outs[2] = {outL.data(), outR.data()};
  const int blocks = 32;
  double peak = 0.0;
  for (int b = 0; b < 2 * blocks; ++b)
  {
    for (size_t i = 0; i < l.size(); ++i)
    {
      l[i] = b < blocks ? u(rng) : ((i / 64) % 2 ? 1.0f : -1.0f);
      r[i] = b < blocks ? u(rng) : ((i / 16) % 2 ? 1.0f : -1.0f);
    }
    plug.ProcessBuffers(ins, outs, 512);
    for (size_t i = 0; i < l.size(); ++i)
    {
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "block " << b << ", sample " << i;
      peak = std::max({peak, std::fabs(static_cast<double>(outL[i])), std::fabs(static_cast<double>(outR[i]))});
    }
  }
  EXPECT_LT(peak, striphost::kOutputBound);
  EXPECT_GT(peak, 1.0) << "the settings add gain";
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedRate,
                         testing::Values(RateCase{10001.0f, false}, RateCase{10001.0f, true}, RateCase{11025.0f, false},
                                         RateCase{16000.0f, true}, RateCase{22050.0f, false}, RateCase{44100.0f, true},
                                         RateCase{96000.0f, false}, RateCase{192000.0f, true},
                                         RateCase{384000.0f, false}, RateCase{768000.0f, true},
                                         RateCase{1.0e7f, false}), corvalstrip::test::PrintedName{});

} // namespace
