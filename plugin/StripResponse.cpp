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
  const double* h = impulse.samples.data();
  const size_t count = std::min(frequencies.size(), out.size());
  // Each frequency's phasor is turned on by a multiplication per sample and set afresh from the
  // exact angle at the start of every run of kExactEvery samples, so that its rounding cannot
  // build up over the record. Eight frequencies are read in one pass, whose chains of
  // multiplications do not wait on each other; the arithmetic is written out in reals (the
  // library's complex product guards against infinities at every step).
  constexpr size_t kExactEvery = 1024;
  constexpr size_t kLanes = 8;
  for (size_t first = 0; first < count; first += kLanes)
  {
    double w[kLanes], stepRe[kLanes], stepIm[kLanes], re[kLanes], im[kLanes];
    double sumRe[kLanes] = {}, sumIm[kLanes] = {};
    for (size_t l = 0; l < kLanes; ++l)
    {
      w[l] = first + l < count ? 2.0 * std::numbers::pi * frequencies[first + l] / impulse.sampleRate : 0.0;
      stepRe[l] = std::cos(w[l]);
      stepIm[l] = -std::sin(w[l]);
    }
    for (size_t start = 0; start < n; start += kExactEvery)
    {
      for (size_t l = 0; l < kLanes; ++l)
      {
        re[l] = std::cos(w[l] * static_cast<double>(start));
        im[l] = -std::sin(w[l] * static_cast<double>(start));
      }
      const size_t end = std::min(n, start + kExactEvery);
      for (size_t i = start; i < end; ++i)
        for (size_t l = 0; l < kLanes; ++l)
        {
          sumRe[l] += h[i] * re[l];
          sumIm[l] += h[i] * im[l];
          const double nextRe = re[l] * stepRe[l] - im[l] * stepIm[l];
          im[l] = re[l] * stepIm[l] + im[l] * stepRe[l];
          re[l] = nextRe;
        }
    }
    for (size_t l = 0; l < kLanes && first + l < count; ++l)
    {
      const std::complex<double> sum(sumRe[l], sumIm[l]);
      // Taking the latency out: the response of the output as if it came that much earlier.
      const std::complex<double> aligned = sum * std::polar(1.0, w[l] * impulse.latency);
      ResponsePoint& p = out[first + l];
      p.frequency = frequencies[first + l];
      p.magnitudeDb = 20.0 * std::log10(std::abs(sum));
      p.phaseDegrees = std::arg(aligned) * (180.0 / std::numbers::pi);
    }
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
