#include "StripResponse.h"

#include "Corvalstrip.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace corvalstrip::analysis {

namespace {

// The host block the instance is played in.
constexpr int kBlock = iplug::kDefaultBlockSize;

} // namespace

ParamValues DefaultParamValues()
{
  ParamValues values{};
  for (int i = 0; i < kNumParams; ++i)
    values[static_cast<size_t>(i)] = kParamTable[static_cast<size_t>(i)].defaultValue;
  return values;
}

std::unique_ptr<Corvalstrip> MakeSettledStrip(const ParamValues& values, double sampleRate)
{
  std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
  if (!strip->SupportsSampleRate(sampleRate))
    return nullptr;
  for (int i = 0; i < kNumParams; ++i)
  {
    strip->GetParam(i)->Set(values[static_cast<size_t>(i)]);
    strip->OnParamChange(i);
  }
  strip->SetChannelCount(2);
  // The reset at the end sets every smoother onto its target.
  strip->InitialiseProcessing(static_cast<float>(sampleRate), kBlock);
  return strip;
}

int ImpulseLength(double sampleRate)
{
  // A second: the slowest tail, a full low-shelf boost at its lowest corner, has lost 180 dB
  // of its energy after half of it.
  return static_cast<int>(std::ceil(sampleRate));
}

ImpulseResponse RecordImpulse(const ParamValues& values, double sampleRate)
{
  ImpulseResponse impulse;
  impulse.sampleRate = sampleRate;
  std::unique_ptr<Corvalstrip> strip = MakeSettledStrip(values, sampleRate);
  if (!strip)
    return impulse;
  // The rate as the strip holds it, which a host hands over in single precision.
  impulse.sampleRate = strip->GetSampleRate();

  // The impulse upwards on the left, downwards on the right.
  const float level = static_cast<float>(kImpulseLevel);
  const int length = ImpulseLength(sampleRate);
  impulse.samples.resize(static_cast<size_t>(length));
  std::vector<float> in[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
  std::vector<float> out[2] = {std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f)};
  in[0][0] = level;
  in[1][0] = -level;
  for (int done = 0; done < length; done += kBlock)
  {
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    strip->ProcessBuffers(ins, outs, kBlock);
    if (done == 0)
    {
      impulse.latency = std::max(strip->GetLatency(), 0);
      in[0][0] = in[1][0] = 0.0f;
    }
    const int n = std::min(kBlock, length - done);
    for (int i = 0; i < n; ++i)
      impulse.samples[static_cast<size_t>(done + i)] =
        (static_cast<double>(out[0][static_cast<size_t>(i)]) - static_cast<double>(out[1][static_cast<size_t>(i)])) /
        (2.0 * static_cast<double>(level));
  }
  return impulse;
}

std::vector<double> LogFrequencies(double lo, double hi, int count)
{
  std::vector<double> frequencies;
  if (count <= 0)
    return frequencies;
  if (count == 1)
    return {lo};
  frequencies.reserve(static_cast<size_t>(count));
  const double ratio = std::log(hi / lo);
  for (int i = 0; i < count; ++i)
    frequencies.push_back(i == count - 1 ? hi : lo * std::exp(ratio * i / (count - 1)));
  return frequencies;
}

std::vector<double> BelowNyquist(std::span<const double> frequencies, double sampleRate)
{
  std::vector<double> kept;
  for (double f : frequencies)
    if (f < 0.5 * sampleRate)
      kept.push_back(f);
  return kept;
}

void ReadResponse(const ImpulseResponse& impulse, std::span<const double> frequencies, std::span<ResponsePoint> out)
{
  const size_t n = impulse.samples.size();
  // The phasor of each frequency is advanced by multiplication and set afresh from the exact
  // angle now and then, so that its rounding cannot build up over the record.
  constexpr size_t kExactEvery = 1024;
  for (size_t k = 0; k < frequencies.size() && k < out.size(); ++k)
  {
    const double f = frequencies[k];
    const double w = 2.0 * std::numbers::pi * f / impulse.sampleRate;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> sum = 0.0;
    std::complex<double> phasor = 1.0;
    for (size_t i = 0; i < n; ++i)
    {
      if (i % kExactEvery == 0)
        phasor = std::polar(1.0, -w * static_cast<double>(i));
      sum += impulse.samples[i] * phasor;
      phasor *= step;
    }
    // Taking the latency out: the response of the output as if it came that much earlier.
    const std::complex<double> aligned = sum * std::polar(1.0, w * impulse.latency);
    out[k].frequency = f;
    out[k].magnitudeDb = 20.0 * std::log10(std::abs(sum));
    out[k].phaseDegrees = std::arg(aligned) * (180.0 / std::numbers::pi);
  }
}

int MeasureResponse(const ParamValues& values, double sampleRate, std::span<const double> frequencies,
                    std::span<ResponsePoint> out)
{
  const ImpulseResponse impulse = RecordImpulse(values, sampleRate);
  if (impulse.samples.empty())
    return -1;
  ReadResponse(impulse, frequencies, out);
  return impulse.latency;
}

} // namespace corvalstrip::analysis
