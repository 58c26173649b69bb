#include "HarmonicSweep.h"

#include "Corvalstrip.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace corvalstrip::analysis {

namespace {

constexpr int kBlock = iplug::kDefaultBlockSize;

// The output is read over a tenth of a second once the strip has played half a second of the
// tone: by then every filter's start has died away (see ImpulseLength).
constexpr double kSettleSeconds = 0.5;
constexpr double kWindowSeconds = 0.1;

// The complex amplitude of bin `bin` of a window of samples: a sine of peak 1 that completes
// exactly `bin` periods in the window reads as magnitude 1.
std::complex<double> Bin(const std::vector<double>& window, long bin)
{
  const long n = static_cast<long>(window.size());
  std::complex<double> sum = 0.0;
  for (long i = 0; i < n; ++i)
    sum += window[static_cast<size_t>(i)] *
           std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((bin * i) % n) / static_cast<double>(n));
  return sum * (2.0 / static_cast<double>(n));
}

// The left output over the window, after the tone of the given peak has played for the
// settling time.
std::vector<double> PlayTone(Corvalstrip& strip, double peak, long periods, long window)
{
  const long settle = static_cast<long>(std::ceil(kSettleSeconds * strip.GetSampleRate() / static_cast<double>(window))) * window;
  const long total = settle + window;
  std::vector<double> out;
  out.reserve(static_cast<size_t>(window));
  std::vector<float> in[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
  std::vector<float> played[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
  for (long done = 0; done < total; done += kBlock)
  {
    const int n = static_cast<int>(std::min<long>(kBlock, total - done));
    // The phase is taken from the position within the window, so that every window holds the
    // same samples.
    for (int i = 0; i < n; ++i)
      in[0][static_cast<size_t>(i)] = static_cast<float>(
        peak * std::sin(2.0 * std::numbers::pi * static_cast<double>((periods * (done + i)) % window) /
                        static_cast<double>(window)));
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {played[0].data(), played[1].data()};
    strip.ProcessBuffers(ins, outs, n);
    for (int i = 0; i < n; ++i)
      if (done + i >= settle)
        out.push_back(static_cast<double>(played[0][static_cast<size_t>(i)]));
  }
  return out;
}

} // namespace

HarmonicSweep MeasureHarmonics(const ParamValues& values, const HarmonicSweepOptions& options)
{
  HarmonicSweep sweep;
  std::unique_ptr<Corvalstrip> strip = MakeSettledStrip(values, options.sampleRate);
  if (!strip)
    return sweep;
  // The rate as the strip holds it, which a host hands over in single precision.
  const double rate = strip->GetSampleRate();
  const long window = std::lround(kWindowSeconds * rate);
  const long periods = std::max(1L, std::lround(options.frequency * static_cast<double>(window) / rate));
  sweep.frequency = static_cast<double>(periods) * rate / static_cast<double>(window);

  const double span = options.toDbfs - options.fromDbfs;
  const int steps = options.stepDb > 0.0 && span > 0.0 ? static_cast<int>(std::floor(span / options.stepDb + 1e-9)) : 0;
  for (int s = 0; s <= steps; ++s)
  {
    const double inputDbfs = options.fromDbfs + s * options.stepDb;
    if (!strip)
      strip = MakeSettledStrip(values, rate);
    const std::vector<double> out = PlayTone(*strip, std::pow(10.0, inputDbfs / 20.0), periods, window);
    strip.reset(); // every level starts from a fresh instance

    HarmonicLevels levels;
    levels.inputDbfs = inputDbfs;
    const double fundamental = std::abs(Bin(out, periods));
    levels.fundamentalDbfs = 20.0 * std::log10(fundamental);
    for (int h = 2; h <= options.highest; ++h)
    {
      const long bin = periods * h;
      const double dbc = 20.0 * std::log10(std::abs(Bin(out, bin)) / fundamental);
      levels.harmonicsDbc.push_back(2 * bin >= window ? std::numeric_limits<double>::quiet_NaN()
                                                      : std::max(dbc, kHarmonicFloorDbc));
    }
    sweep.levels.push_back(std::move(levels));
  }
  return sweep;
}

} // namespace corvalstrip::analysis
