#pragma once
// Measuring tools for the filter tests: the analytic frequency response of a second-order
// section from its coefficients, searches over frequency, and the settled complex gain of a
// sine run through a per-sample operation.

#include <cctype>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace corvalstrip::test {

// The base rates the sections' published figures hold for.
inline constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};

using Complex = std::complex<double>;

inline double DB(double gain)
{
  return 20.0 * std::log10(gain);
}

inline double DB(Complex h)
{
  return DB(std::abs(h));
}

// (b0 + b1/z + b2/z^2) / (a0 + a1/z + a2/z^2) at z = exp(j 2 pi f / fs).
inline Complex Response(double b0, double b1, double b2, double a0, double a1, double a2, double f, double fs)
{
  const Complex zi = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
  return (b0 + zi * (b1 + zi * b2)) / (a0 + zi * (a1 + zi * a2));
}

// For the equaliser sections, whose a0 is not normalised.
template <class Section>
Complex SectionResponse(const Section& s, double f, double fs)
{
  return Response(s.b0, s.b1, s.b2, s.a0, s.a1, s.a2, f, fs);
}

// Frequency in [lo, hi] at which fn crosses target, by bisection on a logarithmic scale;
// fn - target must change sign between lo and hi.
inline double FindCrossing(const std::function<double(double)>& fn, double target, double lo, double hi)
{
  const bool riseAtHi = fn(hi) > target;
  for (int i = 0; i < 200; ++i)
  {
    const double mid = std::sqrt(lo * hi);
    if ((fn(mid) > target) == riseAtHi)
      hi = mid;
    else
      lo = mid;
  }
  return std::sqrt(lo * hi);
}

struct Extremum
{
  double f;
  double value;
};

// The largest value of fn in [lo, hi] (fn unimodal there), by golden-section search on a
// logarithmic scale. Pass a negated fn for a minimum.
inline Extremum FindMaximum(const std::function<double(double)>& fn, double lo, double hi)
{
  const double r = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = std::log(lo), b = std::log(hi);
  double c = b - r * (b - a), d = a + r * (b - a);
  for (int i = 0; i < 200; ++i)
  {
    if (fn(std::exp(c)) > fn(std::exp(d)))
      b = d;
    else
      a = c;
    c = b - r * (b - a);
    d = a + r * (b - a);
  }
  const double f = std::exp((a + b) / 2.0);
  return {f, fn(f)};
}

// Least-squares fit of y[i] by alpha sin(w (n0 + i)) + beta cos(w (n0 + i)); returns
// alpha + j beta, the complex gain of a system whose input was sin(w n) (a gain near -1 is an
// inverted signal).
inline Complex FitSine(const std::vector<double>& y, double w, int n0)
{
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t i = 0; i < y.size(); ++i)
  {
    const double n = static_cast<double>(n0) + static_cast<double>(i);
    const double s = std::sin(w * n), c = std::cos(w * n);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    ys += y[i] * s;
    yc += y[i] * c;
  }
  const double det = ss * cc - sc * sc;
  return {(ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det};
}

// Runs sin(2 pi f n / fs) through `process` for `settle` samples, then fits the next
// `measure` outputs: the settled complex gain at f.
inline Complex MeasureSine(const std::function<double(double)>& process, double f, double fs, int settle, int measure)
{
  const double w = 2.0 * std::numbers::pi * f / fs;
  for (int n = 0; n < settle; ++n)
    process(std::sin(w * n));
  std::vector<double> y;
  y.reserve(static_cast<size_t>(measure));
  for (int n = settle; n < settle + measure; ++n)
    y.push_back(process(std::sin(w * n)));
  return FitSine(y, w, settle);
}

} // namespace corvalstrip::test
