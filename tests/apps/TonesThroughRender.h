#pragma once
// Tones played through the strip as a user plays a file through it, with `corvalstrip render`,
// and read back from the output: a measurement of the strip that shares nothing with the
// program's own measuring code.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace apptest {

struct Tone
{
  double hz;
  double peak; // linear
};

// The tones summed, mono, at rate, seconds long.
inline std::vector<float> Tones(const std::vector<Tone>& tones, int rate, double seconds)
{
  std::vector<float> v(static_cast<size_t>(std::lround(seconds * rate)));
  for (size_t i = 0; i < v.size(); ++i)
  {
    double x = 0.0;
    for (const Tone& t : tones)
      x += t.peak * std::sin(2.0 * std::numbers::pi * t.hz * static_cast<double>(i) / rate);
    v[i] = static_cast<float>(x);
  }
  return v;
}

// The peak amplitude of the tone at hz over the last `seconds` of the samples, which must hold
// a whole number of its periods.
inline double ToneLevel(const std::vector<float>& samples, int rate, double hz, double seconds)
{
  const size_t n = static_cast<size_t>(std::lround(seconds * rate));
  const size_t from = samples.size() - n;
  std::complex<double> sum = 0.0;
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<double>(samples[from + i]) *
           std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(from + i) / rate);
  return 2.0 * std::abs(sum) / static_cast<double>(n);
}

// The mono input rendered through the strip with these settings (render's own options), as
// float WAV at rate; empty when the render fails.
inline std::vector<float> RenderThrough(const TempDir& dir, const std::vector<float>& input, int rate,
                                        const std::vector<std::string>& settings)
{
  const std::string in = dir.Path("tones.wav");
  const std::string out = dir.Path("tones-out.wav");
  WriteSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate, input);
  std::vector<std::string> args = {"render", in, out, "-q"};
  args.insert(args.end(), settings.begin(), settings.end());
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (r.exitCode != 0)
    return {};
  return ReadSound(out).samples;
}

inline double Db(double ratio)
{
  return 20.0 * std::log10(ratio);
}

} // namespace apptest
