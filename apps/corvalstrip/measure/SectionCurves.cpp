// Each section's own curve as the quotient of two responses played through the strip, and
// what a gain knob does read from that curve: the low shelf's plateau, the mid bell's peak
// (found on a grid and narrowed down), the high shelf at the top of the band.

#include "SectionCurves.h"

#include "ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvalstrip::analysis {

namespace {

// The values that set only this section as in values.
ParamValues SectionAlone(const ParamValues& values, Section section)
{
  // Every other parameter keeps its default in both recordings, so what the rest of the strip does
  // cancels out in the quotient.
  ParamValues alone = DefaultParamValues();
  alone[static_cast<size_t>(SectionParam(section))] = values[static_cast<size_t>(SectionParam(section))];
  if (const int freq = SectionFrequencyParam(section); freq >= 0)
    alone[static_cast<size_t>(freq)] = values[static_cast<size_t>(freq)];
  return alone;
}

// The same with the section flat: the high-pass at "OFF", the gain at 0.
ParamValues SectionFlat(const ParamValues& alone, Section section)
{
  // The frequency selector stays as it is, so the two recordings differ in this one value only.
  ParamValues flat = alone;
  flat[static_cast<size_t>(SectionParam(section))] = 0.0;
  return flat;
}

// A section's curve, read at any frequency from the two impulse responses.
class CurveReader
{
public:
  // Both impulses are played here, once. Later reads only analyse the recordings, so a search may
  // ask for many frequencies without running the strip again.
  CurveReader(const ParamValues& values, Section section, double rate)
    : mSet(RecordImpulse(SectionAlone(values, section), rate))
    , mFlat(RecordImpulse(SectionFlat(SectionAlone(values, section), section), rate))
  {
  }

  // An empty recording means that there is no curve; callers check this before they read.
  bool Ok() const { return !mSet.samples.empty() && !mFlat.samples.empty(); }
  double Rate() const { return mSet.sampleRate; }

  std::vector<double> Read(std::span<const double> frequencies) const
  {
    std::vector<ResponsePoint> set(frequencies.size());
    std::vector<ResponsePoint> flat(frequencies.size());
    ReadResponse(mSet, frequencies, set);
    ReadResponse(mFlat, frequencies, flat);
    std::vector<double> db(frequencies.size());
    // Subtracting decibels divides the magnitudes: 4.5 dB with the section set and -0.5 dB with it
    // flat make 5 dB of its own.
    for (size_t i = 0; i < db.size(); ++i)
      db[i] = set[i].magnitudeDb - flat[i].magnitudeDb;
    return db;
  }

  double At(double hz) const
  {
    const double f[] = {hz};
    return Read(f)[0];
  }

private:
  ImpulseResponse mSet;
  ImpulseResponse mFlat;
};

// The top of the band a chart shows at this rate.
double TopOfBand(double rate)
{
  // The same grid as in FindPeak and SectionFrequency, cut below half the sample rate, so at a low
  // rate the top moves down.
  const std::vector<double> grid = BelowNyquist(LogFrequencies(kLowestFrequency, kHighestFrequency, 241), rate);
  return grid.empty() ? kLowestFrequency : grid.back();
}

// The frequency of the bell's extreme: the largest |dB| on a grid of 1/24 octave, then
// narrowed down by golden sections of the octave around it (the bell is smooth and has a
// single extreme).
void FindPeak(const CurveReader& curve, double& hz, double& db)
{
  const std::vector<double> grid = BelowNyquist(LogFrequencies(kLowestFrequency, kHighestFrequency, 241), curve.Rate());
  const std::vector<double> values = curve.Read(grid);
  size_t best = 0;
  for (size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i]) > std::fabs(values[best]))
      best = i;
  // The sign turns a dip into a peak, so one search for a maximum serves both: a bell of -6 dB is
  // searched as +6.
  const double sign = values[best] < 0.0 ? -1.0 : 1.0;
  // The bracket reaches one grid point to either side of the best one and stops at the grid's
  // ends. It is held as logarithms, so the narrowing is even in octaves.
  double lo = std::log(grid[best > 0 ? best - 1 : 0]);
  double hi = std::log(grid[std::min(best + 1, grid.size() - 1)]);
  // With this ratio, about 0.618, one inner point of each bracket is also an inner point of the
  // next, so each step needs one new reading. From 0 to 1 the points are 0.382 and 0.618; if the
  // lower one wins, the bracket ends at 0.618, 0.382 becomes its upper point and 0.236 is read.
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
  double fa = sign * curve.At(std::exp(a)), fb = sign * curve.At(std::exp(b));
  // Thirty steps shrink the bracket to less than a millionth of its width.
  for (int i = 0; i < 30; ++i)
  {
    if (fa > fb)
    {
      hi = b;
      b = a;
      fb = fa;
      a = hi - ratio * (hi - lo);
      fa = sign * curve.At(std::exp(a));
    }
    else
    {
      lo = a;
      a = b;
      fa = fb;
      b = lo + ratio * (hi - lo);
      fb = sign * curve.At(std::exp(b));
    }
  }
  hz = std::exp((lo + hi) / 2.0);
  db = curve.At(hz);
  if (std::fabs(values[best]) > std::fabs(db)) // an extreme at the grid's end
  {
    hz = grid[best];
    db = values[best];
  }
}

std::string Signed(double v, const char* minus, const char* format)
{
  char buf[32];
  // What one decimal would show as 0.0 gets no sign: -0.04 gives "0.0", while -0.06 gives the
  // minus and "0.1". The magnitude is printed alone, so the caller can choose the text of the
  // minus.
  const double shown = std::fabs(v) < 0.05 ? 0.0 : v;
  std::snprintf(buf, sizeof buf, format, std::fabs(shown));
  return (shown > 0.0 ? "+" : shown < 0.0 ? minus : "") + std::string(buf);
}

} // namespace

int SectionParam(Section section)
{
  // The high-pass has no gain; its selector stands in, and 0 there means OFF just as 0 means flat
  // for a gain.
  switch (section)
  {
    case Section::kHighPass: return kHighPass;
    case Section::kLowShelf: return kLowGain;
    case Section::kMid: return kMidGain;
    case Section::kHighShelf: return kHighGain;
  }
  return kHighPass;
}

int SectionFrequencyParam(Section section)
{
  switch (section)
  {
    case Section::kLowShelf: return kLowFreq;
    case Section::kMid: return kMidFreq;
    // The high-pass and the high shelf have no separate frequency selector; callers must test for
    // -1 before they index with it.
    default: return -1;
  }
}

bool SectionActive(const ParamValues& values, Section section)
{
  const int freq = SectionFrequencyParam(section);
  return values[static_cast<size_t>(SectionParam(section))] != 0.0 && (freq < 0 || values[static_cast<size_t>(freq)] != 0.0);
}

const char* SectionTag(Section section)
{
  switch (section)
  {
    case Section::kHighPass: return "HP";
    case Section::kLowShelf: return "LF";
    case Section::kMid: return "MF";
    case Section::kHighShelf: return "HF";
  }
  return "";
}

double SectionFrequency(const ParamValues& values, Section section, double rate)
{
  if (!SectionActive(values, section))
    return std::nan("");
  // Three sections take their frequency from the text of the selector's position; the high shelf
  // has no selector and is measured below.
  if (section != Section::kHighShelf)
  {
    const int selector = section == Section::kHighPass ? kHighPass : SectionFrequencyParam(section);
    const ParamSpec& param = kParamTable[static_cast<size_t>(selector)];
    const int position = static_cast<int>(values[static_cast<size_t>(selector)]);
    // Position 0 is OFF, and a position beyond the texts names no frequency.
    if (position <= 0 || position >= param.nTexts)
      return std::nan("");
    const std::string text = param.texts[static_cast<size_t>(position)];
    // strtod stops at the first character that is not part of the number, so the unit does no
    // harm: "60 Hz" gives 60, and "1.6 kHz" gives 1.6 times 1000.
    return std::strtod(text.c_str(), nullptr) * (text.find('k') != std::string::npos ? 1000.0 : 1.0);
  }
  const CurveReader curve(values, section, rate);
  if (!curve.Ok())
    return std::nan("");
  const std::vector<double> grid = BelowNyquist(LogFrequencies(kLowestFrequency, kHighestFrequency, 241), curve.Rate());
  const std::vector<double> db = curve.Read(grid);
  // The shelf's frequency is where its curve has half the decibels it reaches at the top of the
  // grid.
  const double half = db.back() / 2.0;
  // Walks down from the last point but one, so that i + 1 exists, and stops at the highest
  // crossing.
  for (size_t i = db.size() - 1; i-- > 0;)
    if (std::fabs(db[i]) <= std::fabs(half))
    {
      // Between this point and the next, on the logarithmic axis.
      const double t = (half - db[i]) / (db[i + 1] - db[i]);
      // With a half of 6 dB between points of 5 and 7 dB, t is 0.5 and the result is the geometric
      // mean of the two frequencies. A cut works the same way, as both signs in t turn.
      return std::exp(std::log(grid[i]) + t * (std::log(grid[i + 1]) - std::log(grid[i])));
    }
  // The curve stays above half all the way down, so the lowest grid frequency stands for it.
  return grid.front();
}

std::vector<double> SectionCurve(const ParamValues& values, Section section, double rate,
                                 std::span<const double> frequencies)
{
  const CurveReader curve(values, section, rate);
  // Zeros, one for each frequency asked for, so the caller gets a flat curve of the size it
  // expects.
  if (!curve.Ok())
    return std::vector<double>(frequencies.size(), 0.0);
  return curve.Read(frequencies);
}

SectionEffect MeasureEffect(const ParamValues& values, Section section, double rate)
{
  SectionEffect effect;
  const int freq = SectionFrequencyParam(section);
  // Decided before anything is played. A gain of 0 ends here even when the selector is OFF, so
  // kSwitched means a knob that is turned but has no effect.
  if (section == Section::kHighPass || values[static_cast<size_t>(SectionParam(section))] == 0.0)
    return effect;
  if (freq >= 0 && values[static_cast<size_t>(freq)] == 0.0)
  {
    effect.kind = SectionEffect::Kind::kSwitched;
    return effect;
  }
  const CurveReader curve(values, section, rate);
  if (!curve.Ok())
    return effect;
  switch (section)
  {
    case Section::kLowShelf:
      effect.kind = SectionEffect::Kind::kShelf;
      // Read at one fixed frequency; EffectText names no frequency for this kind.
      effect.gainDb = curve.At(kShelfPlateauHz);
      break;
    case Section::kMid:
      effect.kind = SectionEffect::Kind::kPeak;
      FindPeak(curve, effect.frequency, effect.gainDb);
      break;
    default:
      effect.kind = SectionEffect::Kind::kTop;
      // Uses the rate of the recording, which is the one the curve is read at.
      effect.frequency = TopOfBand(curve.Rate());
      effect.gainDb = curve.At(effect.frequency);
      break;
  }
  return effect;
}

std::string FrequencyText(double hz)
{
  // Three significant digits: 16234 becomes "16.2 kHz" and 82.44 becomes "82.4 Hz".
  char buf[32];
  if (hz >= 1000.0)
    std::snprintf(buf, sizeof buf, "%.3g kHz", hz / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%.3g Hz", hz);
  return buf;
}

std::string EffectText(const ParamValues& values, Section section, const SectionEffect& effect, const char* minus)
{
  const int param = SectionParam(section);
  std::string text = std::string(kParamTable[static_cast<size_t>(param)].name) + " " +
                     Signed(values[static_cast<size_t>(param)], minus, "%.1f");
  const std::string db = Signed(effect.gainDb, minus, "%.1f") + " dB";
  switch (effect.kind)
  {
    case SectionEffect::Kind::kFlat: return text + " (flat)";
    case SectionEffect::Kind::kSwitched:
      // The selector's index is valid here, since MeasureEffect gives kSwitched only to sections
      // that have one.
      return text + " (no effect: \"" + kParamTable[static_cast<size_t>(SectionFrequencyParam(section))].name +
             "\" is OFF)";
    case SectionEffect::Kind::kShelf: return text + " (shelf " + db + ")";
    case SectionEffect::Kind::kPeak:
      return text + " (" + (effect.gainDb < 0.0 ? "dip " : "peak ") + db + " at " + FrequencyText(effect.frequency) + ")";
    case SectionEffect::Kind::kTop: return text + " (shelf " + db + " at " + FrequencyText(effect.frequency) + ")";
  }
  return text;
}

std::vector<KnobMark> MeasureKnobMarks(double rate)
{
  // Any frequency serves: the gain laws are the same for every selection.
  ParamValues values = DefaultParamValues();
  // The selectors must not be at 0, or MeasureEffect would answer kSwitched without measuring.
  values[kLowFreq] = 3;
  values[kMidFreq] = 3;
  const ParamSpec& knob = kParamTable[kMidGain];
  std::vector<KnobMark> marks;
  // The small margin keeps the last mark when the rounding of repeated additions lands just above
  // the maximum.
  for (double mark = knob.min; mark <= knob.max + 1e-9; mark += kKnobMarkStep)
  {
    // All three gains can be set together, because SectionAlone puts the other sections back to
    // their defaults for each measurement. Adding 0.0 turns a negative zero into a plain one.
    values[kLowGain] = values[kMidGain] = values[kHighGain] = mark + 0.0;
    KnobMark row;
    row.mark = mark + 0.0;
    // Each of the three calls plays its own pair of impulses, six for a row; at mark 0 they return
    // before playing any.
    row.lowDb = MeasureEffect(values, Section::kLowShelf, rate).gainDb;
    row.midDb = MeasureEffect(values, Section::kMid, rate).gainDb;
    row.highDb = MeasureEffect(values, Section::kHighShelf, rate).gainDb;
    marks.push_back(row);
  }
  return marks;
}

std::string KnobMarkTable(const std::vector<KnobMark>& marks, TableStyle style, double rate)
{
  std::vector<std::vector<std::string>> rows = {
    {"Knob mark", "Low Gain: shelf", "Mid Gain: centre", "High Gain: at " + FrequencyText(TopOfBand(rate))}};
  for (const KnobMark& m : marks)
    rows.push_back({Signed(m.mark, "-", "%.0f"), Signed(m.lowDb, "-", "%.1f") + " dB",
                    Signed(m.midDb, "-", "%.1f") + " dB", Signed(m.highDb, "-", "%.1f") + " dB"});
  // Widths count bytes, which equal characters here because the figures are given an ASCII minus.
  std::vector<size_t> widths(rows.front().size(), 3);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  const bool markdown = style == TableStyle::kMarkdown;
  std::string table;
  // The heading is known by its address, so a row must be passed straight from rows; a copy of the
  // heading would be aligned like a figure.
  const auto line = [&](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size(); ++c)
    {
      const std::string pad(widths[c] - row[c].size(), ' ');
      // The headings to the left, the figures to the right.
      const std::string cell = &row == &rows.front() ? row[c] + pad : pad + row[c];
      table += markdown ? "| " + cell + " " : (c ? "   " : "") + cell;
    }
    table += markdown ? "|\n" : "\n";
  };
  line(rows.front());
  if (markdown)
  {
    // The dashes and the colon fill the width plus two, as a cell does with its space on each
    // side; the colon at the end aligns the column to the right in Markdown.
    for (size_t w : widths)
      table += "|" + std::string(w + 1, '-') + ":";
    table += "|\n";
  }
  for (size_t r = 1; r < rows.size(); ++r)
    line(rows[r]);
  return table;
}

} // namespace corvalstrip::analysis
