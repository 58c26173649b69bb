// The sound of the assembled strip against the figures it is designed to, measured through
// ProcessBlock and computed by another route than the code's own:
//  - at neutral settings the strip is its fixed colour filters and nothing else; their response
//    is worked out here from the analogue prototypes they are designed from (shelf, peak and
//    band-pass), evaluated at the pre-warped frequency, not from any filter object;
//  - each equaliser section, heard as the strip's response with it engaged over the strip's
//    response at neutral settings, has its published corners, shelf gains and centres.
// Every response comes from the impulse response of a small impulse, so that the preamp stays
// in its small-signal range, less the response to silence (which carries only the alternating
// anti-denormal offset), transformed at the frequencies wanted.

#include "ColourFigures.h"
#include "Corvalstrip.h"
#include "Response.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace corvalstrip;
using corvalstrip::test::Complex;
using corvalstrip::test::DB;
using corvalstrip::test::FindCrossing;
using corvalstrip::test::FindMaximum;

constexpr double kPi = std::numbers::pi;

// Long enough for the slowest pole of any setting (the band-pass's, near 6 Hz) to die away far
// below the precision of the measurement.
constexpr int kLength = 1 << 15;
// Small enough that the saturation curves' terms beyond the linear one stay below 1e-9 of it.
constexpr double kImpulse = 1e-6;

using Settings = std::vector<std::pair<int, double>>;

// The two channels' impulse responses of a strip at `rate` with `settings` (parameter values
// in their own units; everything else at its default).
struct ImpulseResponse
{
  double rate;
  std::vector<double> channel[2];

  // The response at f, transformed from the impulse response.
  Complex At(int c, double f) const
  {
    const std::vector<double>& h = channel[c];
    const double w = -2.0 * kPi * f / rate;
    const Complex step = std::polar(1.0, w);
    Complex sum = 0.0;
    constexpr size_t kPiece = 256; // the phasor is set afresh for every piece
    for (size_t start = 0; start < h.size(); start += kPiece)
    {
      Complex phasor = std::polar(1.0, w * static_cast<double>(start));
      for (size_t n = start; n < start + kPiece && n < h.size(); ++n)
      {
        sum += h[n] * phasor;
        phasor *= step;
      }
    }
    return sum;
  }
};

std::vector<double> Run(double rate, const Settings& settings, double impulse, int c)
{
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  for (auto [idx, value] : settings)
  {
    plug->GetParam(idx)->Set(value);
    plug->OnParamChange(idx);
  }
  // Initialising resets the strip: the smoothers start on their targets, the sound is settled.
  plug->InitialiseProcessing(static_cast<float>(rate));
  std::vector<double> in[2] = {std::vector<double>(kLength, 0.0), std::vector<double>(kLength, 0.0)};
  in[c][0] = impulse;
  std::vector<double> out[2] = {std::vector<double>(kLength), std::vector<double>(kLength)};
  constexpr int kBlock = 512;
  for (int start = 0; start < kLength; start += kBlock)
  {
    double* ins[2] = {in[0].data() + start, in[1].data() + start};
    double* outs[2] = {out[0].data() + start, out[1].data() + start};
    plug->ProcessBlock(ins, outs, kBlock);
  }
  return out[c];
}

ImpulseResponse Measure(double rate, const Settings& settings)
{
  ImpulseResponse r{rate, {}};
  for (int c = 0; c < 2; ++c)
  {
    const std::vector<double> pulse = Run(rate, settings, kImpulse, c);
    const std::vector<double> silence = Run(rate, settings, 0.0, c);
    r.channel[c].resize(kLength);
    for (int n = 0; n < kLength; ++n)
      r.channel[c][n] = (pulse[n] - silence[n]) / kImpulse;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// The colour filters, from the analogue prototypes they are designed from (ColourFigures.h).

using corvalstrip::test::ColourDB;
using corvalstrip::test::kColour;
using corvalstrip::test::kNeutralHz;
using corvalstrip::test::kNeutralToleranceDb;
using corvalstrip::test::Prototype;

TEST(ColourPrototypes, BandPassHasThePublishedEdges)
{
  // What the final band-pass is meant to do: flat within 0.1 dB from 50 Hz to 5 kHz, its lower
  // -3 dB point near 6.3 Hz, -1.9 dB at 20 kHz at 48 kHz and about -4 dB at 44.1 kHz. It checks
  // the prototype the expectations below are built on.
  const corvalstrip::test::ColourFilter& band = kColour[6];
  for (double f = 50.0; f <= 5000.0; f *= 1.01)
    EXPECT_GT(DB(Prototype(band, f, 48000.0)), -0.1) << f;
  EXPECT_NEAR(FindCrossing([&](double f) { return DB(Prototype(band, f, 48000.0)); }, -3.0, 1.0, 50.0), 6.3, 0.05);
  EXPECT_NEAR(DB(Prototype(band, 20000.0, 48000.0)), -1.9, 0.05);
  EXPECT_NEAR(DB(Prototype(band, 20000.0, 44100.0)), -4.0, 0.5);
}

// ---------------------------------------------------------------------------------------------
// Settings that leave small signals as the colour filters make them: the sections at their
// neutral settings each stay within 2e-4 dB of 0 dB, the decimator's pass band (to 0.4 of the
// rate) and the oversampling filters' (to 0.44 of it) within 2e-4 dB, and the preamp divides
// the drive back out ("Preamp Gain" sets how hard the curve is driven, not the level). Only
// "Output Trim" moves the level, by its own value.

struct NeutralCase
{
  const char* what;
  double rate;
  Settings settings;
  double levelDB; // "Output Trim"
};

void PrintTo(const NeutralCase& c, std::ostream* os)
{
  *os << c.what;
}

class NeutralSound : public testing::TestWithParam<NeutralCase>
{
};

TEST_P(NeutralSound, IsTheColourFiltersAlone)
{
  const NeutralCase& c = GetParam();
  const ImpulseResponse r = Measure(c.rate, c.settings);
  for (int ch = 0; ch < 2; ++ch)
    for (double f : kNeutralHz)
      EXPECT_NEAR(DB(r.At(ch, f)), ColourDB(f, c.rate) + c.levelDB, kNeutralToleranceDb) << "channel " << ch << " at " << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
  Strip, NeutralSound,
  testing::Values(
    NeutralCase{"defaults at 44.1 kHz", 44100.0, {}, 0.0}, NeutralCase{"defaults at 48 kHz", 48000.0, {}, 0.0},
    NeutralCase{"defaults at 96 kHz", 96000.0, {}, 0.0},
    NeutralCase{"preamp at minus 24, curve A", 48000.0, {{kPreampGain, -24}}, 0.0},
    NeutralCase{"preamp at plus 24, curve A", 48000.0, {{kPreampGain, 24}}, 0.0},
    NeutralCase{"preamp at minus 24, curve B", 48000.0, {{kPreampGain, -24}, {kMicPre, 1}}, 0.0},
    NeutralCase{"preamp at plus 24, curve B", 48000.0, {{kPreampGain, 24}, {kMicPre, 1}}, 0.0},
    NeutralCase{"oversampled, curve A", 48000.0, {{kOversampling, 1}}, 0.0},
    NeutralCase{"oversampled at plus 24, curve B", 48000.0, {{kOversampling, 1}, {kPreampGain, 24}, {kMicPre, 1}},
                0.0},
    NeutralCase{"gains ignored by sections at OFF", 48000.0, {{kLowGain, 15}, {kMidGain, -15}}, 0.0},
    NeutralCase{"output trim minus 24", 48000.0, {{kOutputTrim, -24}}, -24.0},
    NeutralCase{"output trim plus 7.5", 48000.0, {{kOutputTrim, 7.5}}, 7.5}),
  corvalstrip::test::WhatName{});

// ---------------------------------------------------------------------------------------------
// One section engaged: its part of the sound is the strip's response over the strip's
// response at neutral settings, at the same rate.

constexpr double kRate = 48000.0;

class Engaged
{
public:
  explicit Engaged(const Settings& settings)
    : mNeutral(Measure(kRate, {})), mEngaged(Measure(kRate, settings))
  {
  }

  // The section's gain in dB at f, as the given channel hears it.
  double GainDB(double f, int c = 0) const { return DB(mEngaged.At(c, f) / mNeutral.At(c, f)); }

private:
  ImpulseResponse mNeutral, mEngaged;
};

struct CornerCase
{
  const char* what;
  int position;
  double minus3, minus3Tol, minus6, minus6Tol; // published, to three digits
};

void PrintTo(const CornerCase& c, std::ostream* os)
{
  *os << c.what;
}

class HighPassCorner : public testing::TestWithParam<CornerCase>
{
};

TEST_P(HighPassCorner, HasThePublishedCorners)
{
  const CornerCase& c = GetParam();
  const Engaged hp({{kHighPass, double(c.position)}});
  for (int ch = 0; ch < 2; ++ch)
  {
    auto gain = [&](double f) { return hp.GainDB(f, ch); };
    EXPECT_NEAR(FindCrossing(gain, -3.0, 5.0, 2000.0), c.minus3, c.minus3Tol) << "channel " << ch;
    EXPECT_NEAR(FindCrossing(gain, -6.0, 5.0, 2000.0), c.minus6, c.minus6Tol) << "channel " << ch;
    // No audible overshoot: about +0.001 dB at most, anywhere.
    for (double f = c.minus3; f < 16000.0; f *= 1.05)
      EXPECT_LT(gain(f), 0.002) << f << " Hz";
    EXPECT_NEAR(gain(16000.0), 0.0, 0.001);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Strip, HighPassCorner,
  testing::Values(
    // Published -6 dB point of "50Hz": 33.0 Hz; the network gives 32.95 Hz, which the section's
    // own tests hold; held here to the same half unit.
    CornerCase{"50Hz", 1, 43.5, 0.05, 32.95, 0.01}, CornerCase{"80Hz", 2, 69.5, 0.05, 52.7, 0.05},
    CornerCase{"160Hz", 3, 139.0, 0.5, 105.0, 0.5}, CornerCase{"300Hz", 4, 278.0, 0.5, 211.0, 0.5}),
  corvalstrip::test::WhatName{});

struct LowShelfCase
{
  const char* what;
  int position;
  double halfGainHz, halfGainTol; // published
};

void PrintTo(const LowShelfCase& c, std::ostream* os)
{
  *os << c.what;
}

class LowShelf : public testing::TestWithParam<LowShelfCase>
{
};

TEST_P(LowShelf, FullBoostAndCutHaveThePublishedShelfAndFrequency)
{
  const LowShelfCase& c = GetParam();
  for (double db : {15.0, -15.0})
  {
    const Engaged low({{kLowFreq, double(c.position)}, {kLowGain, db}});
    // Far below the shelf, where the design's gain below it is reached.
    const double shelf = low.GainDB(0.01);
    EXPECT_NEAR(shelf, db > 0 ? 15.5 : -15.5, 0.05) << db;
    const double half = FindCrossing([&](double f) { return low.GainDB(f); }, shelf / 2.0, 1.0, 2.0 * c.halfGainHz);
    EXPECT_NEAR(half, c.halfGainHz, c.halfGainTol) << db;
    // Back towards 0 dB at the top: within 0.23 dB from 10 kHz.
    EXPECT_NEAR(low.GainDB(12000.0), 0.0, 0.23) << db;
  }
}

INSTANTIATE_TEST_SUITE_P(Strip, LowShelf,
                         testing::Values(
                           // Published: 36.4 Hz, 70.2 Hz, "about 139 Hz", "about 353 Hz". The
                           // network gives 70.150 Hz for the second, on the edge of its rounding,
                           // and 138.5 Hz for the third; those are held to a tenth of the last
                           // published digit.
                           LowShelfCase{"35Hz", 1, 36.4, 0.05}, LowShelfCase{"60Hz", 2, 70.15, 0.01},
                           LowShelfCase{"110Hz", 3, 138.47, 0.05}, LowShelfCase{"220Hz", 4, 353.0, 0.5}),
                         corvalstrip::test::WhatName{});

struct BellCase
{
  const char* what;
  int position;
  double centreHz, centreTol, bandLow, bandLowTol, bandHigh, bandHighTol; // at a 48 kHz base
};

void PrintTo(const BellCase& c, std::ostream* os)
{
  *os << c.what;
}

class MidBell : public testing::TestWithParam<BellCase>
{
};

TEST_P(MidBell, FullBoostAndCutHaveThePublishedCentreAndBand)
{
  const BellCase& c = GetParam();
  const Engaged boost({{kMidFreq, double(c.position)}, {kMidGain, 15.0}});
  auto gain = [&](double f) { return boost.GainDB(f); };
  const auto centre = FindMaximum(gain, c.centreHz / 2.0, c.centreHz * 2.0);
  EXPECT_NEAR(centre.value, 15.2, 0.05);
  EXPECT_NEAR(centre.f, c.centreHz, c.centreTol);
  EXPECT_NEAR(FindCrossing(gain, centre.value - 3.0, c.centreHz / 4.0, centre.f), c.bandLow, c.bandLowTol);
  EXPECT_NEAR(FindCrossing(gain, centre.value - 3.0, centre.f, c.centreHz * 4.0), c.bandHigh, c.bandHighTol);

  const Engaged cut({{kMidFreq, double(c.position)}, {kMidGain, -15.0}});
  const auto dip = FindMaximum([&](double f) { return -cut.GainDB(f); }, c.centreHz / 2.0, c.centreHz * 2.0);
  EXPECT_NEAR(-dip.value, -15.2, 0.05);
  EXPECT_NEAR(dip.f, c.centreHz, c.centreTol);
}

INSTANTIATE_TEST_SUITE_P(
  Strip, MidBell,
  testing::Values(
    // Where the network's figure and the published one differ in the last digit, the section's
    // own tests hold the network's, and so does this table: 986 Hz for 985 Hz, 5.10 kHz for
    // 5.11 kHz, 3.00 kHz for 2.99 kHz, 7.78 kHz for 7.79 kHz, 5.08-11.7 kHz for 5.07-11.8 kHz.
    BellCase{"360Hz", 1, 356.0, 0.5, 218.0, 0.5, 580.0, 0.5}, BellCase{"700Hz", 2, 679.0, 0.5, 407.0, 0.5, 1130.0, 5.0},
    BellCase{"1600Hz", 3, 1600.0, 5.0, 986.15, 0.5, 2590.0, 5.0},
    BellCase{"3200Hz", 4, 3090.0, 5.0, 1860.0, 5.0, 5102.4, 5.0},
    BellCase{"4800Hz", 5, 4720.0, 5.0, 2995.7, 5.0, 7380.0, 5.0},
    BellCase{"7200Hz", 6, 7784.8, 5.0, 5077.5, 5.0, 11742.6, 50.0}),
  corvalstrip::test::WhatName{});

struct HighShelfCase
{
  double hz;
  double db, tol; // published for a full boost (a full cut mirrors it), three digits
};

TEST(HighShelf, FullBoostAndCutHaveThePublishedGains)
{
  const HighShelfCase cases[] = {{5000.0, 7.68, 0.005}, {10000.0, 12.1, 0.05}, {20000.0, 15.0, 0.05}};
  for (double sign : {1.0, -1.0})
  {
    const Engaged high({{kHighGain, 15.0 * sign}});
    for (int ch = 0; ch < 2; ++ch)
      for (const HighShelfCase& c : cases)
        EXPECT_NEAR(high.GainDB(c.hz, ch), sign * c.db, c.tol) << c.hz << " Hz, channel " << ch;
    // The opposite-sign dip: 0.93 dB near 657 Hz.
    const auto dip = FindMaximum([&](double f) { return -sign * high.GainDB(f); }, 200.0, 2000.0);
    EXPECT_NEAR(dip.value, 0.93, 0.005);
    EXPECT_NEAR(dip.f, 657.0, 0.5);
  }
}

} // namespace
