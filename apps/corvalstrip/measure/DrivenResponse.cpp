// Sines through one running instance: each played until the filters' start has died away,
// then read over a whole number of its periods, where the preamp's harmonics fall on other
// bins than the fundamental's.

#include "DrivenResponse.h"

#include "Corvalstrip.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace corvalstrip::analysis {

namespace {

constexpr int kBlock = iplug::kDefaultBlockSize;
// Long enough for the slowest start, the output band-pass's corner near 6 Hz, to fall 100 dB.
constexpr double kSettleSeconds = 0.3;
// The reading: about a tenth of a second, at least one period.
constexpr double kReadSeconds = 0.1;

} // namespace

int MeasureDrivenResponse(const ParamValues& values, double sampleRate, double levelDbfs,
                          std::span<const double> frequencies, std::span<ResponsePoint> out)
{
  std::unique_ptr<Corvalstrip> strip = MakeSettledStrip(values, sampleRate);
  if (!strip)
    return -1;
  const double rate = strip->GetSampleRate();
  const double peak = std::pow(10.0, levelDbfs / 20.0);
  std::vector<float> in(kBlock, 0.0f);
  std::vector<float> played[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
  int latency = -1;
  const size_t count = std::min(frequencies.size(), out.size());
  for (size_t f = 0; f < count; ++f)
  {
    const long periods = std::max(1L, std::lround(frequencies[f] * kReadSeconds));
    const long window = std::lround(static_cast<double>(periods) * rate / frequencies[f]);
    const long settle = static_cast<long>(std::ceil(kSettleSeconds * rate / static_cast<double>(window))) * window;
    std::complex<double> sum = 0.0;
    for (long done = 0; done < settle + window; done += kBlock)
    {
      const int n = static_cast<int>(std::min<long>(kBlock, settle + window - done));
      for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] = static_cast<float>(
          peak * std::sin(2.0 * std::numbers::pi * static_cast<double>((periods * (done + i)) % window) /
                          static_cast<double>(window)));
      const float* ins[2] = {in.data(), in.data()};
      float* outs[2] = {played[0].data(), played[1].data()};
      strip->ProcessBuffers(ins, outs, n);
      if (latency < 0)
        latency = std::max(strip->GetLatency(), 0);
      for (int i = 0; i < n; ++i)
        if (done + i >= settle)
        {
          const long k = done + i - settle;
          sum += static_cast<double>(played[0][static_cast<size_t>(i)]) *
                 std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((periods * k) % window) /
                                   static_cast<double>(window));
        }
    }
    // The input's fundamental over the same window: a sine of the peak, -i·peak.
    const std::complex<double> gain = sum * (2.0 / static_cast<double>(window)) / std::complex<double>(0.0, -peak);
    const double hz = static_cast<double>(periods) * rate / static_cast<double>(window);
    const double w = 2.0 * std::numbers::pi * hz / rate;
    ResponsePoint& p = out[f];
    p.frequency = hz;
    p.magnitudeDb = 20.0 * std::log10(std::abs(gain));
    p.phaseDegrees = std::arg(gain * std::polar(1.0, w * latency)) * (180.0 / std::numbers::pi);
  }
  return latency;
}

} // namespace corvalstrip::analysis
