// A mono insert runs the left channel alone (ProcessMonoBlock). Its output must be, bit for bit,
// the left output of a stereo insert given the same left input and settings, whatever the stereo
// insert's right input: through the processor entry as hosts call it, with every setting changed
// before every block, oversampling off and on, both curves, at 44.1 and 96 kHz, for the
// optimised block processor and for the reference one. After every block, what the left output
// depends on (the smoothers, the offset's sign, the left channel's filters, the latency) is the
// same in both.

#include "Corvalstrip.h"
#include "PlainBlockProcessor.h"
#include "support/TestNames.h"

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

struct MonoCase
{
  const char* what;
  float rate;
  int oversampling; // 0 or 1; -1: switched before every other block
  int micPre;       // 0 or 1; -1: a new random curve before every block
};

void PrintTo(const MonoCase& c, std::ostream* os)
{
  *os << c.what;
}

// Noise in stretches of 480 samples at a level picked for each: digital silence (long enough
// for the filters to settle on the offset alone), a whisper, music, and far past full scale.
std::vector<float> Signal(std::mt19937& rng, int n)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> pick(0, 5);
  std::vector<float> v(static_cast<size_t>(n));
  double level = 0.0;
  for (size_t i = 0; i < v.size(); ++i)
  {
    if (i % 480 == 0)
    {
      const int p = pick(rng);
      level = p < 2 ? 0.0 : p == 2 ? 1e-3 : p == 3 ? 2.5 : 0.5;
    }
    v[i] = static_cast<float>(level * u(rng));
  }
  return v;
}

// The left channel's filters and what both channels share, bit for bit.
bool SameLeftState(const Corvalstrip& a, const Corvalstrip& b)
{
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(a.antiDenormal, b.antiDenormal) && same(a.driveSmooth, b.driveSmooth) &&
         same(a.trimSmooth, b.trimSmooth) && same(a.lowSmooth, b.lowSmooth) && same(a.midSmooth, b.midSmooth) &&
         same(a.highSmooth, b.highSmooth) && same(a.preLowL, b.preLowL) && same(a.preMidL, b.preMidL) &&
         same(a.preHighL, b.preHighL) && same(a.upL.buffer, b.upL.buffer) && same(a.downL.buffer, b.downL.buffer) &&
         same(a.upL.antiDenormal, b.upL.antiDenormal) && same(a.downL.antiDenormal, b.downL.antiDenormal) &&
         same(a.hpL, b.hpL) && same(a.lowL, b.lowL) && same(a.midL, b.midL) && same(a.highL, b.highL) &&
         same(a.decimL.buffer, b.decimL.buffer) && same(a.postLowL, b.postLowL) && same(a.postMidL, b.postMidL) &&
         same(a.postHighL, b.postHighL) && same(a.outBandL, b.outBandL) && a.GetLatency() == b.GetLatency();
}

class MonoInsert : public testing::TestWithParam<MonoCase>
{
};

template <class Strip>
void ExpectMonoIsTheLeftOfStereo(const MonoCase& c)
{
  std::unique_ptr<Corvalstrip> mono, stereo;
  {
    std::lock_guard<std::mutex> lock(corvalstrip::ConstructionMutex());
    mono = std::make_unique<Strip>(iplug::InstanceInfo{});
    stereo = std::make_unique<Strip>(iplug::InstanceInfo{});
  }
  auto set = [&](int idx, double v) {
    for (Corvalstrip* p : {mono.get(), stereo.get()})
    {
      p->GetParam(idx)->Set(v);
      p->OnParamChange(idx);
    }
  };
  mono->SetChannelCount(1);
  stereo->SetChannelCount(2);
  set(corvalstrip::kOversampling, c.oversampling == 1 ? 1 : 0);
  set(corvalstrip::kMicPre, c.micPre == 1 ? 1 : 0);
  mono->InitialiseProcessing(c.rate);
  stereo->InitialiseProcessing(c.rate);

  std::mt19937 rng(static_cast<unsigned>(c.rate) + static_cast<unsigned>(c.oversampling * 10 + c.micPre));
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // Lengths around the chunks and the entry's reset before a longer block than any before.
  const int lengths[] = {64, 1, 37, 512, 300, 0, 257, 2000, 64, 4096, 511, 2};
  for (int b = 0; b < 48; ++b)
  {
    // Every selector position in turn, every gain somewhere in its range, now and then the
    // strip switched out.
    set(corvalstrip::kHighPass, b % 5);
    set(corvalstrip::kLowFreq, (b + 2) % 5);
    set(corvalstrip::kMidFreq, b % 7);
    set(corvalstrip::kBypass, b % 11 == 6 ? 0 : 1);
    set(corvalstrip::kPreampGain, uniform(-24, 24));
    set(corvalstrip::kOutputTrim, uniform(-24, 24));
    set(corvalstrip::kLowGain, uniform(-15, 15));
    set(corvalstrip::kMidGain, uniform(-15, 15));
    set(corvalstrip::kHighGain, uniform(-15, 15));
    if (c.micPre < 0)
      set(corvalstrip::kMicPre, uniform(0, 1) < 0.5 ? 0 : 1);
    if (c.oversampling < 0)
      set(corvalstrip::kOversampling, (b / 2) % 2);

    const int n = lengths[b % std::size(lengths)];
    const std::vector<float> left = Signal(rng, n), right = Signal(rng, n);
    std::vector<float> monoOut(static_cast<size_t>(n)), stereoOut[2] = {monoOut, monoOut};
    const float* monoIn[1] = {left.data()};
    float* monoOuts[1] = {monoOut.data()};
    const float* stereoIn[2] = {left.data(), right.data()};
    float* stereoOuts[2] = {stereoOut[0].data(), stereoOut[1].data()};
    mono->ProcessBuffers(monoIn, monoOuts, n);
    stereo->ProcessBuffers(stereoIn, stereoOuts, n);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(monoOut[static_cast<size_t>(i)]),
                std::bit_cast<uint32_t>(stereoOut[0][static_cast<size_t>(i)]))
        << "block " << b << ", sample " << i;
    ASSERT_TRUE(SameLeftState(*mono, *stereo)) << "after block " << b;
  }
}

TEST_P(MonoInsert, OptimisedIsTheLeftOfStereo)
{
  ExpectMonoIsTheLeftOfStereo<Corvalstrip>(GetParam());
}

TEST_P(MonoInsert, ReferenceIsTheLeftOfStereo)
{
  ExpectMonoIsTheLeftOfStereo<corvalstrip::PlainCorvalstrip>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
  Settings, MonoInsert,
  testing::Values(MonoCase{"oversampling off, curve A, 44.1 kHz", 44100.0f, 0, 0},
                  MonoCase{"oversampling off, curve B, 44.1 kHz", 44100.0f, 0, 1},
                  MonoCase{"oversampling on, curve A, 44.1 kHz", 44100.0f, 1, 0},
                  MonoCase{"oversampling on, curve B, 44.1 kHz", 44100.0f, 1, 1},
                  MonoCase{"oversampling off, curve A, 96 kHz", 96000.0f, 0, 0},
                  MonoCase{"oversampling off, curve B, 96 kHz", 96000.0f, 0, 1},
                  MonoCase{"oversampling on, curve A, 96 kHz", 96000.0f, 1, 0},
                  MonoCase{"oversampling on, curve B, 96 kHz", 96000.0f, 1, 1},
                  MonoCase{"oversampling, curve switched, 44.1 kHz", 44100.0f, -1, -1},
                  MonoCase{"oversampling, curve switched, 96 kHz", 96000.0f, -1, -1}),
  corvalstrip::test::WhatName{});

} // namespace
