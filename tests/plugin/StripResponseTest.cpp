// The measured response is the strip's: it agrees with sines played through the strip, and it
// shows the sections' own published figures.

#include "Corvalstrip.h"
#include "StripResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace corvalstrip::analysis {
namespace {

using Complex = std::complex<double>;

struct Set
{
  int index;
  double value;
};

ParamValues With(std::initializer_list<Set> sets)
{
  ParamValues values = DefaultParamValues();
  for (const Set& s : sets)
    values[static_cast<size_t>(s.index)] = s.value;
  return values;
}

double DB(Complex h)
{
  return 20.0 * std::log10(std::abs(h));
}

double Degrees(Complex h)
{
  return std::arg(h) * 180.0 / std::numbers::pi;
}

// The settled gain of a sine through a fresh instance, as a meter on the output would read it:
// the sine (a whole number of hertz at a whole-numbered rate, so that a second holds a whole
// number of its periods) plays for half a second, then input and output are correlated with it
// over the next second; the reported latency is taken out of the phase.
Complex SineGain(const ParamValues& values, int hz, int rate, double peak)
{
  std::unique_ptr<Corvalstrip> strip = MakeSettledStrip(values, rate);
  constexpr int kBlock = 512;
  const long settle = rate / 2;
  const long total = settle + rate;
  const double w = 2.0 * std::numbers::pi * hz / rate;
  Complex in = 0.0, out = 0.0;
  std::vector<float> x(kBlock), silent(kBlock, 0.0f), yL(kBlock), yR(kBlock);
  for (long done = 0; done < total; done += kBlock)
  {
    const int n = static_cast<int>(std::min<long>(kBlock, total - done));
    for (int i = 0; i < n; ++i)
      x[static_cast<size_t>(i)] = static_cast<float>(
        peak * std::sin(2.0 * std::numbers::pi * static_cast<double>((static_cast<long>(hz) * (done + i)) % rate) / rate));
    const float* ins[2] = {x.data(), silent.data()};
    float* outs[2] = {yL.data(), yR.data()};
    strip->ProcessBuffers(ins, outs, n);
    for (int i = 0; i < n; ++i)
    {
      const long k = done + i;
      if (k < settle)
        continue;
      const Complex phasor = std::polar(1.0, -2.0 * std::numbers::pi *
                                               static_cast<double>((static_cast<long>(hz) * k) % rate) / rate);
      in += static_cast<double>(x[static_cast<size_t>(i)]) * phasor;
      out += static_cast<double>(yL[static_cast<size_t>(i)]) * phasor;
    }
  }
  return out / in * std::polar(1.0, w * strip->GetLatency());
}

struct SineCase
{
  std::string name;
  ParamValues values;
  int rate;
};

class ImpulseAgreesWithSines : public ::testing::TestWithParam<SineCase>
{
};

TEST_P(ImpulseAgreesWithSines, InMagnitudeAndPhase)
{
  const SineCase& c = GetParam();
  const std::vector<double> frequencies = {20, 63, 250, 1000, 1600, 4000, 10000, 19000};
  std::vector<ResponsePoint> points(frequencies.size());
  ASSERT_GE(MeasureResponse(c.values, c.rate, frequencies, points), 0);
  for (size_t i = 0; i < frequencies.size(); ++i)
  {
    // -60 dBFS, like the impulse: at the highest drive the preamp is still linear there.
    const Complex sine = SineGain(c.values, static_cast<int>(frequencies[i]), c.rate, 0.001);
    EXPECT_NEAR(points[i].magnitudeDb, DB(sine), 0.002) << frequencies[i] << " Hz";
    EXPECT_NEAR(points[i].phaseDegrees, Degrees(sine), 0.02) << frequencies[i] << " Hz";
    EXPECT_EQ(points[i].frequency, frequencies[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Settings, ImpulseAgreesWithSines,
  ::testing::Values(SineCase{"default", DefaultParamValues(), 48000},
                    SineCase{"mid_boost", With({{kMidFreq, 3}, {kMidGain, 6}}), 48000},
                    SineCase{"slow_low_end", With({{kHighPass, 4}, {kLowFreq, 1}, {kLowGain, 15}}), 48000},
                    SineCase{"oversampled_cut", With({{kHighGain, -15}, {kOversampling, 1}}), 48000},
                    SineCase{"hardest_drive", With({{kPreampGain, 24}, {kMicPre, 1}, {kOutputTrim, -9}}), 44100},
                    SineCase{"switched_out", With({{kBypass, 0}, {kMidFreq, 5}, {kMidGain, 15}}), 96000}),
  [](const ::testing::TestParamInfo<SineCase>& info) { return info.param.name; });

TEST(StripResponse, SwitchedOutIsTheDrySignal)
{
  const std::vector<double> frequencies = {20, 1000, 20000};
  std::vector<ResponsePoint> points(frequencies.size());
  EXPECT_EQ(MeasureResponse(With({{kBypass, 0}, {kHighPass, 4}}), 48000, frequencies, points), 0);
  for (const ResponsePoint& p : points)
  {
    EXPECT_NEAR(p.magnitudeDb, 0.0, 1e-9) << p.frequency;
    EXPECT_NEAR(p.phaseDegrees, 0.0, 1e-9) << p.frequency;
  }
}

// How far a figure given to three significant digits may lie from the strip's value: one unit
// of its last digit.
double ThreeDigits(double figure)
{
  return std::pow(10.0, std::floor(std::log10(std::fabs(figure))) - 2) * (1 + 1e-9);
}

// A section's own response, read from the whole strip: the measured response with the section
// set over the one at the default settings, where the section is flat.
class SectionResponse
{
public:
  SectionResponse(const ParamValues& values, double rate)
    : mSet(RecordImpulse(values, rate)), mFlat(RecordImpulse(DefaultParamValues(), rate))
  {
  }

  double Db(double f) const
  {
    const double fs[] = {f};
    ResponsePoint set[1], flat[1];
    ReadResponse(mSet, fs, set);
    ReadResponse(mFlat, fs, flat);
    return set[0].magnitudeDb - flat[0].magnitudeDb;
  }

  // Where the gain crosses db between lo and hi, by bisection on a logarithmic scale.
  double Crossing(double db, double lo, double hi) const
  {
    const bool risingAtHi = Db(hi) > db;
    for (int i = 0; i < 60; ++i)
    {
      const double mid = std::sqrt(lo * hi);
      ((Db(mid) > db) == risingAtHi ? hi : lo) = mid;
    }
    return std::sqrt(lo * hi);
  }

  // The frequency of the largest gain between lo and hi (|gain| for a cut).
  double Peak(double lo, double hi, bool cut) const
  {
    const auto gain = [&](double f) { return cut ? -Db(f) : Db(f); };
    for (int i = 0; i < 80; ++i)
    {
      const double a = lo * std::pow(hi / lo, 0.382), b = lo * std::pow(hi / lo, 0.618);
      (gain(a) > gain(b) ? hi : lo) = gain(a) > gain(b) ? b : a;
    }
    return std::sqrt(lo * hi);
  }

private:
  ImpulseResponse mSet;
  ImpulseResponse mFlat;
};

TEST(StripResponse, MidBellShowsItsCentreGainsAndFrequencies)
{
  struct Case
  {
    double selection;
    double gainDb;
    double centreHz; // measured centre at a base rate of 48 kHz
    double centreDb; // the section's centre gain for the setting
  };
  for (const Case& c : {Case{3, 10, 1600, 8.11}, Case{1, -15, 356, -15.2}, Case{6, 15, 7790, 15.2}, Case{2, 5, 679, 3.68}})
  {
    const SectionResponse mid(With({{kMidFreq, c.selection}, {kMidGain, c.gainDb}}), 48000);
    const double centre = mid.Peak(c.centreHz / 2, c.centreHz * 2, c.centreDb < 0);
    EXPECT_NEAR(centre, c.centreHz, ThreeDigits(c.centreHz)) << "selection " << c.selection;
    EXPECT_NEAR(mid.Db(centre), c.centreDb, ThreeDigits(c.centreDb)) << "selection " << c.selection;
  }
}

TEST(StripResponse, FullMidBoostIsThreeDecibelsDownAtItsBandEdges)
{
  const SectionResponse mid(With({{kMidFreq, 3}, {kMidGain, 15}}), 48000);
  const double top = mid.Db(mid.Peak(800, 3200, false));
  EXPECT_NEAR(mid.Crossing(top - 3.0, 400, 1600), 985, 5);
  EXPECT_NEAR(mid.Crossing(top - 3.0, 1600, 6400), 2590, 13);
}

TEST(StripResponse, HighPassCornersAreThePublishedOnes)
{
  struct Case
  {
    double selection;
    double minus3Hz;
    double minus6Hz;
  };
  for (const Case& c : {Case{1, 43.5, 33.0}, Case{2, 69.5, 52.7}, Case{3, 139, 105}, Case{4, 278, 211}})
    for (double rate : {44100.0, 96000.0})
    {
      const SectionResponse hp(With({{kHighPass, c.selection}}), rate);
      EXPECT_NEAR(hp.Crossing(-3.0, 20, 1000), c.minus3Hz, ThreeDigits(c.minus3Hz)) << c.selection << " at " << rate;
      EXPECT_NEAR(hp.Crossing(-6.0, 20, 1000), c.minus6Hz, ThreeDigits(c.minus6Hz)) << c.selection << " at " << rate;
    }
}

TEST(StripResponse, HighShelfReachesThePublishedGains)
{
  struct Case
  {
    double gainDb;
    double at5k;
    double at10k;
    double at20k;
  };
  for (const Case& c : {Case{15, 7.68, 12.1, 15.0}, Case{-10, -4.83, -5.75, -6.02}, Case{5, 2.16, 2.40, 2.47}})
  {
    const SectionResponse high(With({{kHighGain, c.gainDb}}), 48000);
    EXPECT_NEAR(high.Db(5000), c.at5k, ThreeDigits(c.at5k)) << c.gainDb;
    EXPECT_NEAR(high.Db(10000), c.at10k, ThreeDigits(c.at10k)) << c.gainDb;
    EXPECT_NEAR(high.Db(20000), c.at20k, ThreeDigits(c.at20k)) << c.gainDb;
  }
}

TEST(StripResponse, LowShelfIsHalfWayAtItsHalfGainFrequency)
{
  struct Case
  {
    double selection;
    double halfGainHz;
  };
  for (const Case& c : {Case{1, 36.4}, Case{2, 70.2}})
  {
    // The full boost's gain below the shelf, read far below it; then where half of it is.
    const SectionResponse low(With({{kLowFreq, c.selection}, {kLowGain, 15}}), 48000);
    const double shelf = low.Db(1.0);
    EXPECT_NEAR(shelf, 15.5, ThreeDigits(15.5)) << c.selection;
    EXPECT_NEAR(low.Crossing(shelf / 2, 20, 1000), c.halfGainHz, ThreeDigits(c.halfGainHz)) << c.selection;
  }
}

TEST(StripResponse, RecordHoldsTheWholeTail)
{
  // The slowest settings: a full low-shelf boost at its lowest corner, the lowest high-pass.
  for (const ParamValues& values : {With({{kLowFreq, 1}, {kLowGain, 15}}), With({{kHighPass, 1}}), DefaultParamValues()})
    for (double rate : {44100.0, 192000.0})
    {
      const ImpulseResponse impulse = RecordImpulse(values, rate);
      ASSERT_EQ(impulse.samples.size(), static_cast<size_t>(ImpulseLength(rate)));
      double total = 0.0, lastHalf = 0.0;
      for (size_t i = 0; i < impulse.samples.size(); ++i)
      {
        const double e = impulse.samples[i] * impulse.samples[i];
        total += e;
        lastHalf += i >= impulse.samples.size() / 2 ? e : 0.0;
      }
      EXPECT_LT(lastHalf, total * 1e-16) << rate;
    }
}

TEST(StripResponse, RefusesRatesTheStripDoesNotRunAt)
{
  const std::vector<double> frequencies = {1000};
  std::vector<ResponsePoint> points(1);
  EXPECT_EQ(MeasureResponse(DefaultParamValues(), 8000, frequencies, points), -1);
  EXPECT_TRUE(RecordImpulse(DefaultParamValues(), 10000).samples.empty());
}

TEST(StripResponse, FrequenciesAreEvenOnALogarithmicScale)
{
  const std::vector<double> f = LogFrequencies(20, 20000, 241);
  ASSERT_EQ(f.size(), 241u);
  EXPECT_EQ(f.front(), 20.0);
  EXPECT_EQ(f.back(), 20000.0);
  EXPECT_NEAR(f[80], 200.0, 1e-9);
  EXPECT_NEAR(f[160], 2000.0, 1e-9);
  EXPECT_NEAR(f[1] / f[0], std::pow(10.0, 1.0 / 80), 1e-12);

  const std::vector<double> kept = BelowNyquist(f, 32000);
  EXPECT_LT(kept.back(), 16000.0);
  EXPECT_EQ(kept.size(), static_cast<size_t>(std::count_if(f.begin(), f.end(), [](double x) { return x < 16000; })));
}

} // namespace
} // namespace corvalstrip::analysis
