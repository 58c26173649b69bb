/*
 * Turns measured responses and harmonic sweeps into Chart and Figure values: axes, ticks, series,
 * legend entries and markers, with nothing drawn here. The magnitude and phase charts start from
 * the same frequency axis and pass their curves through one routine, which is told by a function
 * which value of a point to plot. The harmonics figure first finds one input-level range over both
 * sweeps and hands that axis to its four panels, so that they line up. NaN means "no value" along
 * the way: a gap in a line, a section to skip, a THD that was not measured. Sweeps need rising
 * input levels, since the first level is taken as the small-signal one.
 */
#include "ResponseCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvalstrip::analysis {

namespace {

constexpr const char* kMinus = "\u2212";

// "+6", "0", "−12": a signed number with a true minus sign, and a unit after it.
std::string Signed(double v, const char* unit = "")
{
  char buf[32];
  // The magnitude is printed without its sign because printf would write a hyphen for the minus;
  // the sign goes in front afterwards.
  std::snprintf(buf, sizeof buf, "%g%s", std::fabs(v), unit);
  if (v > 0.0)
    return std::string("+") + buf;
  if (v < 0.0)
    return kMinus + std::string(buf);
  // Zero carries no sign, and the fabs above makes a negative zero read "0" too.
  return buf;
}

Axis FrequencyAxis()
{
  Axis axis;
  axis.min = kLowestFrequency;
  axis.max = kHighestFrequency;
  axis.logarithmic = true;
  axis.ticks = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  // The multiples 2 and 5 are left out because they are labelled ticks already, which leaves 30,
  // 40, 60 to 90 and the same pattern up to 9000.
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
  if (!note.empty())
    chart.notes.push_back(note);
  chart.x = FrequencyAxis();
  return chart;
}

// Steps of `step` from lo to hi, both included when they are multiples of it.
std::vector<double> Steps(double lo, double hi, double step)
{
  std::vector<double> v;
  // The small tolerances keep an end that is a multiple of the step from being lost to rounding.
  // From -57 to 3 in tens this starts at ceil(-5.7) = -5, so the steps run from -50 to 0.
  for (double x = std::ceil(lo / step - 1e-9) * step; x <= hi + 1e-9; x += step)
    v.push_back(x + 0.0);
  return v;
}

// A line through points, one value per point taken by `value`.
template <class Value>
Series Line(std::span<const ResponsePoint> points, Value value, bool breakWraps)
{
  Series s;
  for (size_t i = 0; i < points.size(); ++i)
  {
    const double v = value(points[i]);
    // A wrap of the phase from +180 to -180 is a gap, not a line down the chart.
    if (breakWraps && i > 0 && std::fabs(v - value(points[i - 1])) > 180.0)
    {
      // The NaN takes the new point's frequency, so x and y stay the same length and the point
      // itself still follows the gap. From 170 to -170 degrees is a jump of 340, hence a gap; a
      // jump of 180 or less stays joined.
      s.x.push_back(points[i].frequency);
      s.y.push_back(std::nan(""));
    }
    s.x.push_back(points[i].frequency);
    s.y.push_back(v);
  }
  return s;
}

// The lines of a chart of responses, one value per point taken by `value`; sections: each
// section's own curve (of the magnitude) drawn thin under its curve.
template <class Value>
void AddResponseLines(Chart& chart, std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                      Value value, bool breakWraps, bool sections)
{
  if (!reference.empty())
  {
    Series s = Line(reference, value, breakWraps);
    s.colour = kInk;
    s.alpha = 0.6;
    s.width = 1.6;
    s.stroke = Stroke::kDotted;
    chart.series.push_back(std::move(s));
  }
  bool anySection = false;
  // The first curve is drawn last, over the others.
  for (size_t c = curves.size(); c-- > 0;)
  {
    // The style goes by the curve's place in the list, not by the drawing order, so the line, its
    // sections, its markers and its legend entry all agree.
    const LineStyle style = CurveStyle(static_cast<int>(c));
    if (sections)
      for (const SectionLine& section : curves[c].sections)
      {
        // The section's values are paired with the curve's frequencies by index, so a list of
        // another length cannot be plotted; an empty one means that the section's own curve was
        // not asked for.
        if (std::isnan(section.hz) || section.db.size() != curves[c].points.size())
          continue;
        Series s;
        for (size_t i = 0; i < section.db.size(); ++i)
        {
          s.x.push_back(curves[c].points[i].frequency);
          s.y.push_back(section.db[i]);
        }
        s.colour = style.colour;
        s.alpha = 0.7;
        s.width = 1.2;
        s.stroke = style.stroke;
        s.tag = section.tag;
        s.tagX = section.hz;
        chart.series.push_back(std::move(s));
        anySection = true;
      }
    Series s = Line(curves[c].points, value, breakWraps);
    s.colour = style.colour;
    s.width = 2.5;
    s.stroke = style.stroke;
    chart.series.push_back(std::move(s));
  }
  // The legend is filled in a forward pass of its own, so the names stand in the caller's order
  // although the lines were added in reverse.
  for (size_t c = 0; c < curves.size(); ++c)
  {
    const LineStyle style = CurveStyle(static_cast<int>(c));
    chart.legend.push_back({curves[c].label, style.colour, 1.0, style.stroke, curves[c].detail});
    for (const SectionLine& section : curves[c].sections)
      if (!std::isnan(section.hz))
        chart.markers.push_back({section.hz, section.tag, style.colour});
  }
  if (anySection)
    chart.legend.push_back({"thin: each section alone (HP, LF, MF, HF)", kInk, 0.7, Stroke::kSolid, ""});
  if (!reference.empty())
    chart.legend.push_back({"default settings", kInk, 0.6, Stroke::kDotted, ""});
}

// The input-level axis of the preamp's panels.
Axis InputAxis(double from, double to)
{
  // The ends are the measured levels as they are, so they need not be round; ticks fall only on
  // the multiples of 10 and 5 dB between them.
  Axis axis;
  axis.min = from;
  axis.max = to;
  axis.ticks = Steps(from, to, 10.0);
  axis.minorTicks = Steps(from, to, 5.0);
  axis.title = "Input level (dBFS, peak)";
  axis.label = [](double v) { return Signed(v); };
  return axis;
}

// The input level at which a curve's THD first reaches percent, between the levels measured;
// NaN where it never does.
double LevelReaching(const HarmonicSweep& sweep, double percent)
{
  for (size_t i = 1; i < sweep.levels.size(); ++i)
  {
    const double a = ThdPercent(sweep.levels[i - 1]), b = ThdPercent(sweep.levels[i]);
    if (!std::isnan(b) && b >= percent)
    {
      if (std::isnan(a) || a >= percent)
        return sweep.levels[i].inputDbfs;
      // Interpolates linearly in the logarithm of the THD, which is a straight line on the THD
      // panel's logarithmic axis. With 0.5 % at -30 dBFS and 2 % at -20, 1 % lies halfway, at -25.
      // Neither logarithm can be of zero, since ThdPercent gives NaN when nothing was measured.
      const double t = (std::log(percent) - std::log(a)) / (std::log(b) - std::log(a));
      return sweep.levels[i - 1].inputDbfs + t * (sweep.levels[i].inputDbfs - sweep.levels[i - 1].inputDbfs);
    }
  }
  return std::nan("");
}

// Indexed like the sweeps: entry m names sweeps[m]. The curve number given to AddCurve and
// HarmonicsPanel must therefore be 0 or 1.
const char* const kCurveNames[] = {"\"Mic Pre\" 0", "\"Mic Pre\" 1"};

// A line of one preamp curve's value against the input level, in the curve's colour, named in
// the legend.
template <class Value>
void AddCurve(Chart& chart, const HarmonicSweep& sweep, size_t curve, Value value)
{
  Series s;
  s.colour = PaletteColour(static_cast<int>(curve));
  s.width = 2.2;
  for (const HarmonicLevels& l : sweep.levels)
  {
    s.x.push_back(l.inputDbfs);
    s.y.push_back(value(l));
  }
  chart.legend.push_back({kCurveNames[curve], s.colour, 1.0, Stroke::kSolid, ""});
  chart.series.push_back(std::move(s));
}

Chart ThdPanel(const std::array<HarmonicSweep, 2>& sweeps, const Axis& input)
{
  Chart chart;
  chart.title = "THD (2nd to 5th harmonic)";
  chart.x = input;
  double lowest = 100.0;
  for (size_t m = 0; m < 2; ++m)
  {
    AddCurve(chart, sweeps[m], m, [](const HarmonicLevels& l) { return ThdPercent(l); });
    // The last series is the one AddCurve has just added; its gaps are passed over so that they do
    // not count towards the lowest value.
    for (double thd : chart.series.back().y)
      if (!std::isnan(thd))
        lowest = std::min(lowest, thd);
  }
  chart.y.logarithmic = true;
  chart.y.max = 100.0;
  // The axis starts at the power of ten at or below the lowest THD, but not under 0.0001 %. A
  // lowest value of 0.03 has a logarithm of about -1.5, rounded down to -2, so the axis starts at
  // 0.01.
  chart.y.min = std::pow(10.0, std::max(-4.0, std::floor(std::log10(lowest))));
  // Repeated multiplication by ten can land slightly above 100, so the small margin keeps the top
  // tick.
  for (double decade = chart.y.min; decade <= chart.y.max * 1.001; decade *= 10.0)
  {
    chart.y.ticks.push_back(decade);
    for (int k = 2; k <= 9 && decade * k < chart.y.max; ++k)
      chart.y.minorTicks.push_back(decade * k);
  }
  chart.y.title = "%";
  chart.y.label = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf);
  };
  chart.guides = {{1.0, "1 %"}, {10.0, "10 %"}};
  return chart;
}

Chart CompressionPanel(const std::array<HarmonicSweep, 2>& sweeps, const Axis& input)
{
  Chart chart;
  chart.title = "Output level (the compression)";
  chart.x = input;
  double lo = 0.0, hi = -200.0, gain = 0.0;
  int gains = 0;
  for (size_t m = 0; m < 2; ++m)
  {
    AddCurve(chart, sweeps[m], m, [](const HarmonicLevels& l) { return l.fundamentalDbfs; });
    for (const HarmonicLevels& l : sweeps[m].levels)
    {
      lo = std::min(lo, l.fundamentalDbfs);
      hi = std::max(hi, l.fundamentalDbfs);
    }
    if (!sweeps[m].levels.empty())
    {
      // The gain at the lowest level measured, where compression is expected to be least; the two
      // sweeps' gains are averaged below, and an empty sweep is not counted.
      gain += sweeps[m].levels.front().fundamentalDbfs - sweeps[m].levels.front().inputDbfs;
      ++gains;
    }
    // Where the curve reaches 1 % and 10 % THD, on the input axis.
    for (const double percent : {1.0, 10.0})
      if (const double at = LevelReaching(sweeps[m], percent); !std::isnan(at))
        chart.markers.push_back({at, percent == 1.0 ? "1 %" : "10 %", PaletteColour(static_cast<int>(m))});
  }
  // No compression: the output following the input at the small-signal gain.
  gain = gains ? gain / gains : 0.0;
  Series straight;
  straight.x = {input.min, input.max};
  straight.y = {input.min + gain, input.max + gain};
  straight.colour = kInk;
  straight.alpha = 0.6;
  straight.width = 1.6;
  straight.stroke = Stroke::kDotted;
  // Put in front of the other series so that the measured curves are drawn over it.
  chart.series.insert(chart.series.begin(), straight);
  chart.legend.push_back({"no compression", kInk, 0.6, Stroke::kDotted, ""});
  // Rounded outward to tens with at least 1 dB to spare, the straight line included: a lowest
  // value of -62.3 gives -70.
  chart.y.min = std::floor((std::min(lo, input.min + gain) - 1.0) / 10.0) * 10.0;
  chart.y.max = std::ceil((std::max(hi, input.max + gain) + 1.0) / 10.0) * 10.0;
  chart.y.ticks = Steps(chart.y.min, chart.y.max, 10.0);
  chart.y.minorTicks = Steps(chart.y.min, chart.y.max, 5.0);
  chart.y.title = "dBFS";
  chart.y.label = [](double v) { return Signed(v); };
  return chart;
}

Chart HarmonicsPanel(const HarmonicSweep& sweep, size_t curve, const Axis& input)
{
  Chart chart;
  chart.title = std::string(kCurveNames[curve]) + ": harmonics";
  chart.x = input;
  chart.y.min = kHarmonicFloorDbc;
  chart.y.max = 0.0;
  chart.y.ticks = Steps(chart.y.min, 0.0, 20.0);
  chart.y.minorTicks = Steps(chart.y.min, 0.0, 10.0);
  chart.y.title = "dBc";
  chart.y.label = [](double v) { return Signed(v); };
  static constexpr const char* kOrdinals[] = {"2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th"};
  size_t harmonics = 0;
  // Levels may hold different numbers of harmonics; the longest list sets the count, and a level
  // without a given harmonic leaves a gap in its line.
  for (const HarmonicLevels& l : sweep.levels)
    harmonics = std::max(harmonics, l.harmonicsDbc.size());
  for (size_t h = 0; h < harmonics; ++h)
  {
    // The harmonics in colours of their own, not those of the two curves in the other panels.
    const LineStyle style = CurveStyle(static_cast<int>(h) + 2);
    Series s;
    s.colour = style.colour;
    s.stroke = style.stroke;
    s.width = 2.0;
    for (const HarmonicLevels& l : sweep.levels)
    {
      const double v = h < l.harmonicsDbc.size() ? l.harmonicsDbc[h] : std::nan("");
      s.x.push_back(l.inputDbfs);
      // At the floor a harmonic is not measured: the line stops there.
      s.y.push_back(v > kHarmonicFloorDbc ? v : std::nan(""));
    }
    chart.series.push_back(std::move(s));
    // Index 0 is the 2nd harmonic, so the number is h + 2; index 8, the first beyond the list,
    // becomes "10th".
    const std::string name = h < std::size(kOrdinals) ? kOrdinals[h] : std::to_string(h + 2) + "th";
    chart.legend.push_back({name, style.colour, 1.0, style.stroke, ""});
  }
  return chart;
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

double MagnitudeStep(double span)
{
  return span <= 60.0 ? 6.0 : span <= 120.0 ? 12.0 : 24.0;
}

void MagnitudeRange(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference, double& lo,
                    double& hi)
{
  lo = -18.0;
  hi = 18.0;
  const auto widen = [&](double frequency, double db) {
    // Values outside the frequencies shown must not stretch the axis, and an infinite or NaN level
    // would spoil the rounding.
    if (!std::isfinite(db) || frequency < kLowestFrequency || frequency > kHighestFrequency)
      return;
    lo = std::min(lo, std::floor((db - 1.0) / 6.0) * 6.0);
    // A peak of 17 dB plus 1 to spare still fits 18; one of 17.5 needs 18.5 and moves the end to
    // 24.
    hi = std::max(hi, std::ceil((db + 1.0) / 6.0) * 6.0);
  };
  for (const ResponseCurve& c : curves)
  {
    for (const ResponsePoint& p : c.points)
      widen(p.frequency, p.magnitudeDb);
    for (const SectionLine& s : c.sections)
      for (size_t i = 0; i < s.db.size() && i < c.points.size(); ++i)
        widen(c.points[i].frequency, s.db[i]);
  }
  for (const ResponsePoint& p : reference)
    widen(p.frequency, p.magnitudeDb);
  // Both ends on the grid of the range's own step.
  const double step = MagnitudeStep(hi - lo);
  lo = std::floor(lo / step) * step + 0.0;
  hi = std::ceil(hi / step) * step + 0.0;
}

Chart MakeMagnitudeChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                         const std::string& note)
{
  Chart chart = FrequencyChart("Corvalstrip frequency response", note);
  // The range comes first because the step and the ticks are worked out from it.
  MagnitudeRange(curves, reference, chart.y.min, chart.y.max);
  const double step = MagnitudeStep(chart.y.max - chart.y.min);
  chart.y.ticks = Steps(chart.y.min, chart.y.max, step);
  chart.y.minorTicks = Steps(chart.y.min, chart.y.max, step / 2);
  chart.y.emphasis = 0.0;
  chart.y.title = "dB";
  chart.y.label = [](double v) { return Signed(v); };
  AddResponseLines(chart, curves, reference, [](const ResponsePoint& p) { return p.magnitudeDb; }, false, true);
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
  // Wraps are broken into gaps here, and the sections' own curves are left out because they are in
  // dB, not degrees.
  AddResponseLines(chart, curves, reference, [](const ResponsePoint& p) { return p.phaseDegrees; }, true, false);
  return chart;
}

double ThdPercent(const HarmonicLevels& levels)
{
  double power = 0.0;
  bool measured = false;
  for (double dbc : levels.harmonicsDbc)
    if (!std::isnan(dbc) && dbc > kHarmonicFloorDbc)
    {
      // Harmonics add as powers, and the square root turns the sum back into an amplitude ratio:
      // one at -40 dBc gives 1 %, two give about 1.41 %.
      power += std::pow(10.0, dbc / 10.0);
      measured = true;
    }
  // NaN rather than zero, because zero has no place on a logarithmic axis and would read as a
  // measured absence of distortion.
  return measured ? 100.0 * std::sqrt(power) : std::nan("");
}

Figure MakeHarmonicsFigure(const std::array<HarmonicSweep, 2>& sweeps, const std::string& note)
{
  double from = 0.0, to = 0.0;
  bool any = false;
  for (const HarmonicSweep& sweep : sweeps)
    for (const HarmonicLevels& l : sweep.levels)
    {
      // The first level sets both ends, so the initial zeros do not enter the range.
      from = any ? std::min(from, l.inputDbfs) : l.inputDbfs;
      to = any ? std::max(to, l.inputDbfs) : l.inputDbfs;
      any = true;
    }
  // With no levels, or all at one input level, the axis would have no width, so a fixed range
  // stands in.
  if (!any || to <= from)
  {
    from = -60.0;
    to = 0.0;
  }
  const Axis input = InputAxis(from, to);
  Figure figure;
  figure.title = "Corvalstrip preamp";
  figure.notes = {note};
  figure.columns = 2;
  figure.panels = {ThdPanel(sweeps, input), CompressionPanel(sweeps, input), HarmonicsPanel(sweeps[0], 0, input),
                   HarmonicsPanel(sweeps[1], 1, input)};
  return figure;
}

} // namespace corvalstrip::analysis
