#include "ResponseCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvalstrip::analysis {

namespace {

constexpr const char* kMinus = "\u2212";

// "+6", "0", "−12": a signed whole number with a true minus sign, and a unit after it.
std::string Signed(double v, const char* unit = "")
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g%s", std::fabs(v), unit);
  if (v > 0.0)
    return std::string("+") + buf;
  if (v < 0.0)
    return kMinus + std::string(buf);
  return buf;
}

Axis FrequencyAxis()
{
  Axis axis;
  axis.min = kLowestFrequency;
  axis.max = kHighestFrequency;
  axis.logarithmic = true;
  axis.ticks = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  for (double decade : {10.0, 100.0, 1000.0})
    for (int m = 2; m <= 9; ++m)
      if (m != 2 && m != 5 && decade * m >= kLowestFrequency)
        axis.minorTicks.push_back(decade * m);
  axis.title = "Frequency (Hz)";
  axis.label = FrequencyLabel;
  return axis;
}

// A chart over the frequency axis, its vertical axis still to be set.
Chart FrequencyChart(const std::string& title, const std::string& note)
{
  Chart chart;
  chart.title = title;
  chart.note = note;
  chart.x = FrequencyAxis();
  return chart;
}

// Steps of `step` from lo to hi, both included when they are multiples of it.
std::vector<double> Steps(double lo, double hi, double step)
{
  std::vector<double> v;
  for (double x = std::ceil(lo / step) * step; x <= hi + 1e-9; x += step)
    v.push_back(x + 0.0);
  return v;
}

// The lines of a chart of responses, one value per point taken by `value`.
template <class Value>
void AddResponseLines(Chart& chart, std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                      Value value, bool breakWraps)
{
  const auto series = [&](std::span<const ResponsePoint> points, Colour colour, double alpha, double width) {
    Series s;
    s.colour = colour;
    s.alpha = alpha;
    s.width = width;
    for (size_t i = 0; i < points.size(); ++i)
    {
      const double v = value(points[i]);
      // A wrap of the phase from +180 to -180 is a gap, not a line down the chart.
      if (breakWraps && i > 0 && std::fabs(v - value(points[i - 1])) > 180.0)
      {
        s.x.push_back(points[i].frequency);
        s.y.push_back(std::nan(""));
      }
      s.x.push_back(points[i].frequency);
      s.y.push_back(v);
    }
    return s;
  };
  if (!reference.empty())
  {
    chart.series.push_back(series(reference, kInk, 0.4, 1.5));
    chart.legend.push_back({"default settings (faint)", kInk, 0.4, false});
  }
  // The first curve is drawn last, over the others.
  for (size_t c = curves.size(); c-- > 0;)
    chart.series.push_back(series(curves[c].points, LineColour(static_cast<int>(c)), 1.0, 2.5));
  std::vector<LegendEntry> named;
  for (size_t c = 0; c < curves.size(); ++c)
    named.push_back({curves[c].label, LineColour(static_cast<int>(c)), 1.0, false});
  chart.legend.insert(chart.legend.begin(), named.begin(), named.end());
}

} // namespace

std::string FrequencyLabel(double hz)
{
  char buf[32];
  if (hz >= 1000.0)
    std::snprintf(buf, sizeof buf, "%gk", hz / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%g", hz);
  return buf;
}

void MagnitudeRange(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference, double& lo,
                    double& hi)
{
  lo = -18.0;
  hi = 18.0;
  const auto widen = [&](std::span<const ResponsePoint> points) {
    for (const ResponsePoint& p : points)
    {
      if (!std::isfinite(p.magnitudeDb) || p.frequency < kLowestFrequency || p.frequency > kHighestFrequency)
        continue;
      lo = std::min(lo, std::floor((p.magnitudeDb - 1.0) / 6.0) * 6.0);
      hi = std::max(hi, std::ceil((p.magnitudeDb + 1.0) / 6.0) * 6.0);
    }
  };
  for (const ResponseCurve& c : curves)
    widen(c.points);
  widen(reference);
  lo = std::max(lo, -60.0);
  hi = std::min(hi, 48.0);
}

Chart MakeMagnitudeChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                         const std::string& note)
{
  Chart chart = FrequencyChart("Corvalstrip frequency response", note);
  MagnitudeRange(curves, reference, chart.y.min, chart.y.max);
  const double span = chart.y.max - chart.y.min;
  const double step = span > 60.0 ? 12.0 : 6.0;
  chart.y.ticks = Steps(chart.y.min, chart.y.max, step);
  chart.y.minorTicks = Steps(chart.y.min, chart.y.max, step / 2);
  chart.y.emphasis = 0.0;
  chart.y.title = "dB";
  chart.y.label = [](double v) { return Signed(v); };
  AddResponseLines(chart, curves, reference, [](const ResponsePoint& p) { return p.magnitudeDb; }, false);
  return chart;
}

Chart MakePhaseChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                     const std::string& note)
{
  Chart chart = FrequencyChart("Corvalstrip phase response", note);
  chart.y.min = -180.0;
  chart.y.max = 180.0;
  chart.y.ticks = Steps(-180.0, 180.0, 90.0);
  chart.y.minorTicks = Steps(-180.0, 180.0, 45.0);
  chart.y.emphasis = 0.0;
  chart.y.title = "degrees";
  chart.y.label = [](double v) { return Signed(v, "\u00b0"); };
  AddResponseLines(chart, curves, reference, [](const ResponsePoint& p) { return p.phaseDegrees; }, true);
  return chart;
}

Chart MakeHarmonicsChart(const HarmonicSweep& micPre0, const HarmonicSweep& micPre1, const std::string& note)
{
  Chart chart;
  chart.title = "Corvalstrip preamp harmonics";
  chart.note = note;
  double from = 0.0, to = 0.0;
  bool any = false;
  for (const HarmonicSweep* sweep : {&micPre0, &micPre1})
    for (const HarmonicLevels& l : sweep->levels)
    {
      from = any ? std::min(from, l.inputDbfs) : l.inputDbfs;
      to = any ? std::max(to, l.inputDbfs) : l.inputDbfs;
      any = true;
    }
  if (!any || to <= from)
  {
    from = -60.0;
    to = 0.0;
  }
  chart.x.min = from;
  chart.x.max = to;
  chart.x.ticks = Steps(from, to, 10.0);
  chart.x.minorTicks = Steps(from, to, 5.0);
  chart.x.title = "Input level (dBFS, peak)";
  chart.x.label = [](double v) { return Signed(v); };
  chart.y.min = -140.0;
  chart.y.max = 0.0;
  chart.y.ticks = Steps(-140.0, 0.0, 20.0);
  chart.y.minorTicks = Steps(-140.0, 0.0, 10.0);
  chart.y.title = "dBc";
  chart.y.label = [](double v) { return Signed(v); };

  size_t harmonics = 0;
  for (const HarmonicSweep* sweep : {&micPre0, &micPre1})
    for (const HarmonicLevels& l : sweep->levels)
      harmonics = std::max(harmonics, l.harmonicsDbc.size());
  static constexpr Colour kHarmonicColours[] = {kGold, kRed, kBlue, kSilver};
  static constexpr const char* kOrdinals[] = {"2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th"};
  for (size_t h = 0; h < harmonics; ++h)
  {
    const Colour colour = kHarmonicColours[h % std::size(kHarmonicColours)];
    for (const HarmonicSweep* sweep : {&micPre0, &micPre1})
    {
      Series s;
      s.colour = colour;
      s.width = 2.0;
      s.dashed = sweep == &micPre1;
      for (const HarmonicLevels& l : sweep->levels)
      {
        s.x.push_back(l.inputDbfs);
        s.y.push_back(h < l.harmonicsDbc.size() ? l.harmonicsDbc[h] : std::nan(""));
      }
      chart.series.push_back(std::move(s));
    }
    const std::string name = h < std::size(kOrdinals) ? kOrdinals[h] : std::to_string(h + 2) + "th";
    chart.legend.push_back({name + " harmonic", colour, 1.0, false});
  }
  // The two curves by their strokes, in a grey that no harmonic is drawn in.
  chart.legend.push_back({"\"Mic Pre\" 0", kKnobShade, 1.0, false});
  chart.legend.push_back({"\"Mic Pre\" 1", kKnobShade, 1.0, true});
  return chart;
}

} // namespace corvalstrip::analysis
