// corvalstrip response: the strip's frequency response, measured through fresh instances, as
// a chart in a PNG file or as numbers in CSV; optionally its phase, each section's own curve,
// the response at a driven level and its preamp's harmonics; or the table of what the gain
// knobs' marks give.

#include "AtomicFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "CompareGroup.h"
#include "Corvalstrip.h"
#include "Drawing.h"
#include "DrivenResponse.h"
#include "HarmonicSweep.h"
#include "ResponseCharts.h"
#include "ResponseCsv.h"
#include "ResponseText.h"
#include "SectionCurves.h"
#include "Settings.h"
#include "StripOptions.h"
#include "StripResponse.h"
#include "Words.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

using analysis::Chart;
using analysis::Figure;
using analysis::ParamValues;
using analysis::ResponseCurve;
using analysis::ResponsePoint;
using response::CurveSetup;
using response::DefaultLabel;
using response::HarmonicsCsv;
using response::kPrefix;
using response::Number;
using response::ParseGroup;
using response::PresetFileOf;
using response::ResponseCsv;
using response::Warn;

// The frequencies of a response: 80 a decade, 1/24 octave apart, 241 from 20 Hz to 20 kHz.
constexpr int kDefaultPoints = 241;
// Upper limit of --points, enforced while the command line is parsed, so the measuring code gets
// between 2 and this many frequencies.
constexpr int kMaxPoints = 10000;
// Both limits are inclusive and hold for width and height alike; ParseSize applies them.
constexpr int kMinChartSide = 120;
constexpr int kMaxChartSide = 8000;

// The option parser writes straight into these fields, so their initial values are the defaults of
// options left out. Rules that involve several fields are checked later, in Prepare or RunTable.
struct ResponseArgs
{
  StripOptions strip;
  std::string label;
  // One string per --compare, still unparsed; Prepare turns each into a curve.
  std::vector<std::string> compare;
  // Empty and "-" differ: CSV and the table take both as standard output, but a PNG needs a file
  // name or an explicit "-".
  std::string out;
  bool csv = false;
  bool phase = false;
  bool harmonics = false;
  bool sections = false;
  bool noMagnitude = false;
  bool table = false;
  // Unset means the small-signal measurement. It is an optional because 0 dBFS is a level one can
  // ask for, so no plain number could stand for "not given".
  std::optional<double> level;
  double rate = analysis::kDefaultSampleRate;
  double tone = 1000.0;
  int points = kDefaultPoints;
  std::string size = "960x540";
};

// Prints the message and hands back the usage exit code, so a check can report and return in one
// statement. Where another exit code applies, the caller uses it for the message alone and drops
// the result.
int UsageError(const std::string& message)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str());
  return kUsageExit;
}

// The parameter values an instance holds once the setup is applied.
ParamValues ValuesOf(const CurveSetup& curve)
{
  // The values are read back from an instance, so they are what the strip holds after state,
  // preset and settings have been applied, not what was typed.
  std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
  // A negative result is treated as a state that ended early: it gives a warning, not a fault, and
  // the values are still read. The message reads the state's size, so it relies on a state being
  // present whenever the result is negative.
  if (ApplySetup(*strip, curve.setup) < 0)
    Warn("the state file " + curve.stateFile + " ends early (" + std::to_string(curve.setup.state->Size()) +
         " bytes); it was restored as far as it goes");
  ParamValues values{};
  // Value() gives the parameter in its own units, not normalised to 0..1, and the array is indexed
  // by the parameter's number, which is why later code can write values[kMicPre].
  for (int i = 0; i < kNumParams; ++i)
    values[static_cast<size_t>(i)] = strip->GetParam(i)->Value();
  return values;
}

// Splits at the first x or X and wants a whole number on both sides: "960x540" gives 960 and 540,
// while "960", "x540" and "960x540px" fail. On false, width and height may already have been
// overwritten, so they must not be used.
bool ParseSize(const std::string& text, int& width, int& height)
{
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return false;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  // The pointer tests make sure that each number fills its part completely; without them
  // "960x540px" would pass as 540. A number too large for an int fails through ec, and a negative
  // one through the range.
  return w.ec == std::errc{} && w.ptr == text.data() + x && h.ec == std::errc{} && h.ptr == end &&
         width >= kMinChartSide && width <= kMaxChartSide && height >= kMinChartSide && height <= kMaxChartSide;
}

// "−6", "0": a number for a chart, with a true minus sign.
std::string SignedNumber(double v)
{
  const std::string text = Number("%g", v);
  return text[0] == '-' ? "\u2212" + text.substr(1) : text;
}

// "48 kHz", "44.1 kHz".
std::string RateText(double rate)
{
  return Number("%g", rate / 1000.0) + " kHz";
}

// Writes the finished bytes to the file or, for "-", to standard output. On false, error holds the
// text for the caller to print.
bool WriteOutput(const std::string& out, const std::string& bytes, std::string& error)
{
  if (out != "-")
    return WriteFileAtomically(out, bytes.data(), bytes.size(), error);
  // Standard output is buffered, so a full disk or a closed reader may show up only at the flush;
  // without it, lost output could be reported as success.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
  {
    error = "cannot write to standard output";
    return false;
  }
  return true;
}

// Whether a curve is measured at the default settings.
bool IsDefault(const CurveSetup& curve)
{
  // Goes by what was given, not by the resulting values: a setting spelled out at its default
  // value still makes the curve count as non-default.
  return curve.setup.settings.empty() && !curve.setup.state;
}

// What Prepare works out of the arguments for the measuring and drawing steps. After a fault it
// may be partly filled and must not be used.
struct Job
{
  CurveSetup own;                  // the command's own settings: also those of the harmonics
  std::vector<CurveSetup> curves;  // the curves to draw, in the legend's order
  int width = 0;
  int height = 0;
  bool csv = false;
};

// The rates the strip runs at, the same for every way in.
bool RateSupported(double rate)
{
  // The lower limit is excluded and the upper one included, as the refusal's "above" and "up to"
  // say. A NaN compares false and is refused.
  return rate > Corvalstrip::kLowestSampleRate && rate <= Corvalstrip::kHighestSampleRate;
}

// Ten digits keep a rate just past a limit distinguishable from it: 96000.4 prints in full, where
// "%g" would show 96000. "%.0f" keeps the upper limit out of exponent form.
std::string RateRefusal(double rate)
{
  return "--rate " + Number("%.10g", rate) + ": the strip runs at rates above " +
         Number("%g", Corvalstrip::kLowestSampleRate) + " Hz, up to " +
         Number("%.0f", Corvalstrip::kHighestSampleRate) + " Hz";
}

// Everything the arguments say, checked before anything is measured.
int Prepare(const ResponseArgs& args, Job& job)
{
  // Returns 0 to go on, or the exit code once the message of the first fault has been printed.
  std::string error;
  CurveSetup main;
  // The kind of fault decides the exit code; the text comes in error.
  if (const SetupFault fault = args.strip.Resolve(main.setup, error, &main.presetSettings); fault != SetupFault::kNone)
  {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return ExitCodeOf(fault);
  }
  main.stateFile = args.strip.StatePath();
  main.preset = args.strip.Preset();
  main.label = args.label;
  // Has to follow Resolve, which fills the setup that is applied here, and the assignment of
  // stateFile, which the warning about a short state names.
  main.values = ValuesOf(main);
  // Groups to compare are drawn without the command's own curve when it is the default one,
  // which the dotted line shows anyway.
  if (!(IsDefault(main) && main.label.empty() && !args.compare.empty()))
    job.curves.push_back(main);
  // Moved only after the possible copy into curves, since main is left empty-handed by this. The
  // harmonics use own even when its curve is not drawn.
  job.own = std::move(main);
  for (const std::string& group : args.compare)
  {
    CurveSetup curve;
    // A group starts from a blank CurveSetup and ParseGroup is not handed the command's own
    // settings, so a group does not build on them.
    if (const SetupFault fault = ParseGroup(group, curve, error); fault != SetupFault::kNone)
    {
      UsageError("--compare \"" + group + "\": " + error);
      return ExitCodeOf(fault);
    }
    curve.values = ValuesOf(curve);
    job.curves.push_back(std::move(curve));
  }
  for (CurveSetup& curve : job.curves)
  {
    // The legend has to be made before an empty label is filled in, or it would take the default
    // label instead of the short one. Charts show the legend, CSV headings the label.
    curve.legend = curve.label.empty() ? response::ShortLabel(curve) : curve.label;
    if (curve.label.empty())
      curve.label = DefaultLabel(curve);
  }

  if (!ParseSize(args.size, job.width, job.height))
    return UsageError("--size " + args.size + ": give WIDTHxHEIGHT in pixels, each from " +
                      std::to_string(kMinChartSide) + " to " + std::to_string(kMaxChartSide) + ", e.g. 960x540");
  if (!RateSupported(args.rate))
    return UsageError(RateRefusal(args.rate));
  // Written as a negated "inside the range" so that a NaN, for which both comparisons are false,
  // is refused too.
  if (args.level && !(*args.level >= analysis::kLowestDrivenLevel && *args.level <= analysis::kHighestDrivenLevel))
    return UsageError("--level " + Number("%g", *args.level) + ": give the sines' peak level in dBFS, from " +
                      Number("%g", analysis::kLowestDrivenLevel) + " to " + Number("%g", analysis::kHighestDrivenLevel));
  // The 2nd harmonic lies at twice the tone and has to stay below half the rate: at 48000 Hz the
  // tone must be under 12000 Hz, which puts the harmonic under 24000 Hz.
  if (!(args.tone > 0.0 && args.tone < args.rate / 4.0))
    return UsageError("--tone " + Number("%g", args.tone) + ": give a frequency above 0 and below a quarter of the rate (" +
                      Number("%g", args.rate / 4.0) + " Hz), so that its 2nd harmonic can be measured");

  if (args.noMagnitude && !args.phase && !args.harmonics)
    return UsageError("--no-magnitude leaves no chart; give --phase or --harmonics too");
  // The length test comes first because the subtraction would wrap around for a shorter name. It
  // also asks for something before the ending: "a.csv" counts, ".csv" alone does not.
  const bool csvByName = args.out.size() > 4 && SameWord(std::string_view(args.out).substr(args.out.size() - 4), ".csv");
  job.csv = args.csv || csvByName;
  if (args.out.empty() && !job.csv)
    return UsageError("give the PNG file to write with -o FILE (or --csv for numbers on standard output)");
  // Only a terminal is refused; with "-" a PNG can still go into a pipe or a redirected file.
  if (args.out == "-" && !job.csv && isatty(STDOUT_FILENO))
    return UsageError("standard output is a terminal; give -o FILE for the PNG, or redirect the output");
  // A folder is a file fault and not a usage fault, so UsageError only prints here and its result
  // is dropped.
  if (!args.out.empty() && IsDirectory(args.out))
  {
    UsageError("-o " + args.out + " is a folder; give the name of the file to write");
    return kFileExit;
  }
  // Writing replaces the target, so an output that is also an input of a curve would destroy that
  // input. Standard output has no path to compare.
  if (!args.out.empty() && args.out != "-")
    for (const CurveSetup& curve : job.curves)
    {
      if (!curve.stateFile.empty() && SameFile(args.out, curve.stateFile))
        return UsageError("the output " + args.out + " is the state file " + curve.stateFile + "; it is not overwritten");
      if (const std::string preset = PresetFileOf(curve); !preset.empty() && SameFile(args.out, preset))
        return UsageError("the output " + args.out + " is the preset file " + preset + "; it is not overwritten");
    }
  return 0;
}

// Both preamp curves at the given settings, whose "Preamp Gain" is the drive.
std::array<analysis::HarmonicSweep, 2> SweepBothCurves(const ParamValues& values, double rate, double tone)
{
  analysis::HarmonicSweepOptions options;
  options.sampleRate = rate;
  options.frequency = tone;
  std::array<analysis::HarmonicSweep, 2> sweeps;
  for (int m = 0; m < 2; ++m)
  {
    // A copy per pass, with "Mic Pre" replaced, so the value in the settings has no influence and
    // the caller's values stay as they are. The index in the result is the "Mic Pre" value, which
    // HarmonicsCsv writes in its mic_pre column.
    ParamValues v = values;
    v[kMicPre] = m;
    sweeps[static_cast<size_t>(m)] = analysis::MeasureHarmonics(v, options);
  }
  return sweeps;
}

// Chooses between the two ways of measuring: sines at the given level when there is one, otherwise
// the small-signal response. The latency comes back through the last parameter.
std::vector<ResponsePoint> Measure(const ParamValues& values, double rate, const std::vector<double>& frequencies,
                                   const std::optional<double>& level, int& latency)
{
  std::vector<ResponsePoint> points(frequencies.size());
  latency = level ? analysis::MeasureDrivenResponse(values, rate, *level, frequencies, points)
                  : analysis::MeasureResponse(values, rate, frequencies, points);
  return points;
}

// A curve as the chart (chart) or the CSV shows it: its response and its name; for the chart
// what its gain sections do and where its sections sit; and their own curves when asked for.
ResponseCurve MeasureCurve(const CurveSetup& setup, const ResponseArgs& args, const std::vector<double>& frequencies,
                           bool chart, int& latency)
{
  ResponseCurve curve;
  curve.label = chart ? setup.legend : setup.label;
  curve.points = Measure(setup.values, args.rate, frequencies, args.level, latency);
  // Measured for charts alone, as the CSV has no place for the detail text. A knob at exactly 0 is
  // left out.
  for (const analysis::Section section : analysis::kGainSections)
    if (chart && setup.values[static_cast<size_t>(analysis::SectionParam(section))] != 0.0)
    {
      // No level is passed, so the text in the legend does not change with --level.
      const analysis::SectionEffect effect = analysis::MeasureEffect(setup.values, section, args.rate);
      curve.detail += (curve.detail.empty() ? "" : " \u00b7 ") + analysis::EffectText(setup.values, section, effect, "\u2212");
    }
  // A line is added for every section even without --sections, because the chart needs its
  // frequency. Its db then stays empty, which is how ResponseCsv knows to leave the column out.
  // For CSV the frequency is NaN, as it is not written there.
  for (const analysis::Section section : analysis::kSections)
  {
    analysis::SectionLine line;
    line.tag = analysis::SectionTag(section);
    line.hz = chart ? analysis::SectionFrequency(setup.values, section, args.rate) : std::nan("");
    if (args.sections)
      line.db = analysis::SectionCurve(setup.values, section, args.rate, frequencies);
    curve.sections.push_back(std::move(line));
  }
  return curve;
}

// Whether any curve sets what only a driven level shows: the preamp's drive or its curve.
bool DrivesThePreamp(const Job& job)
{
  const ParamValues defaults = analysis::DefaultParamValues();
  // Compares values, unlike IsDefault: "Preamp Gain" given at its default does not count as
  // driving the preamp.
  return std::any_of(job.curves.begin(), job.curves.end(), [&](const CurveSetup& c) {
    return c.values[kPreampGain] != defaults[kPreampGain] || c.values[kMicPre] != defaults[kMicPre];
  });
}

// The magnitude chart, and the phase and harmonics charts when asked for, in that order.
// The default settings are the dotted line behind the curves unless one of them is that.
std::vector<Figure> MakeCharts(const ResponseArgs& args, const Job& job, const std::vector<ResponseCurve>& curves,
                               const std::set<int>& latencies, const ParamValues& own,
                               const std::vector<double>& frequencies)
{
  // Receives the reference's latency and is then dropped; the phase chart names only the latencies
  // of the drawn curves.
  int latency = 0;
  std::vector<ResponsePoint> reference;
  // Stays empty when a drawn curve is itself the default one. Otherwise it is measured at the same
  // rate, level and frequencies as the curves, so that they can be compared point by point.
  if (std::none_of(job.curves.begin(), job.curves.end(), IsDefault))
    reference = Measure(analysis::DefaultParamValues(), args.rate, frequencies, args.level, latency);
  // The level constant is negative; it is negated for printing and the true minus sign is put in
  // the text, so -80 reads "−80".
  const std::string measured =
    args.level ? "Measured at " + RateText(args.rate) + ": sines at " + SignedNumber(*args.level) +
                   " dBFS (peak), one frequency after the other, through one instance of the strip"
               : "Measured at " + RateText(args.rate) + ": an impulse at \u2212" +
                   Number("%g", -analysis::kImpulseLevelDbfs) + " dBFS played through the strip";
  std::vector<Figure> charts;
  Chart magnitude = analysis::MakeMagnitudeChart(curves, reference, measured);
  // The option is written with a hair space between its hyphens, which the font draws touching,
  // so that it does not read as a dash.
  if (!args.level && DrivesThePreamp(job))
    magnitude.caution = "A small signal: at \u2212" + Number("%g", -analysis::kImpulseLevelDbfs) +
                        " dBFS the preamp does not bend, so \"Preamp Gain\" and \"Mic Pre\" leave this curve as it "
                        "is. -\u200A-level DBFS measures it at a driven level.";
  if (!args.noMagnitude)
    charts.push_back(analysis::SingleChart(std::move(magnitude)));
  if (args.phase)
  {
    std::string delays;
    // The set has sorted the latencies and merged equal ones: curves at 64, 0 and 64 samples give
    // "0, 64".
    for (int l : latencies)
      delays += (delays.empty() ? "" : ", ") + std::to_string(l);
    charts.push_back(analysis::SingleChart(analysis::MakePhaseChart(
      curves, reference, measured + "; its reported latency (" + delays + " samples) taken out")));
  }
  if (args.harmonics)
  {
    // Uses the command's own settings, so --compare groups have no effect on this figure. The
    // caption takes the tone from the sweep itself, not from the argument.
    const auto sweeps = SweepBothCurves(own, args.rate, args.tone);
    charts.push_back(analysis::MakeHarmonicsFigure(
      sweeps, "A " + Number("%g", sweeps[0].frequency) + " Hz sine through the strip at " + RateText(args.rate) +
                ", \"Preamp Gain\" " + FormatValue(kPreampGain, own[kPreampGain]) +
                "; harmonics relative to the fundamental at the output, down to \u2212" +
                Number("%g", -analysis::kHarmonicFloorDbc) + " dBc"));
  }
  return charts;
}

// The knob marks against what the sections give, at the rate.
int RunTable(const ResponseArgs& args)
{
  // The table does not go through Prepare, so the rate and folder checks are made here again.
  if (!RateSupported(args.rate))
    return UsageError(RateRefusal(args.rate));
  // These options would change nothing in the table, so they are refused instead of being silently
  // ignored.
  if (args.csv || args.phase || args.harmonics || args.sections || args.level || !args.compare.empty())
    return UsageError("--table prints the gain knobs' marks against what the sections give; it takes only --rate "
                      "and -o");
  if (!args.out.empty() && IsDirectory(args.out))
    return UsageError("-o " + args.out + " is a folder; give the name of the file to write");
  const std::string table = analysis::KnobMarkTable(analysis::MeasureKnobMarks(args.rate),
                                                    analysis::TableStyle::kMarkdown, args.rate);
  std::string error;
  if (!WriteOutput(args.out.empty() ? "-" : args.out, table, error))
  {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  return 0;
}

// Runs the command from checked arguments to written output and returns the exit code. All the
// output is built in memory first, so a failure in measuring or drawing leaves an existing output
// file untouched.
int RunResponse(const ResponseArgs& args)
{
  if (args.table)
    return RunTable(args);
  Job job;
  if (const int code = Prepare(args, job))
    return code;
  // The charts are drawn by the drawing library, loaded before anything is measured.
  const DrawingFunctions* drawing = job.csv ? nullptr : LoadDrawing("response");
  // The pointer is null for CSV as well, which needs no drawing library, so csv has to be tested
  // too.
  if (!job.csv && !drawing)
    return kFileExit;

  // The grid is laid out over the full range and then cut, so the remaining frequencies are the
  // same at every rate. At 32000 Hz the points above 16000 Hz drop out, and the shorter list
  // triggers the warning below.
  const std::vector<double> frequencies = analysis::BelowNyquist(
    analysis::LogFrequencies(analysis::kLowestFrequency, analysis::kHighestFrequency, args.points), args.rate);
  if (frequencies.size() < static_cast<size_t>(args.points))
    Warn("half of " + Number("%g", args.rate) + " Hz lies below " + Number("%g", analysis::kHighestFrequency) +
         " Hz; the response ends there");

  const ParamValues& own = job.own.values;
  std::string bytes;
  std::string error;
  // Harmonics take the place of the response in CSV, so no curve is measured in this case.
  if (job.csv && args.harmonics)
    bytes = HarmonicsCsv(SweepBothCurves(own, args.rate, args.tone));
  else
  {
    std::vector<ResponseCurve> curves;
    std::set<int> latencies;
    for (size_t c = 0; c < job.curves.size(); ++c)
    {
      int latency = 0;
      curves.push_back(MeasureCurve(job.curves[c], args, frequencies, !job.csv, latency));
      latencies.insert(latency);
    }
    // Past this test the output is a chart, and drawing was checked above, so it can be used
    // without another test.
    if (job.csv)
      bytes = ResponseCsv(curves);
    else if (!drawing->chartsPng(MakeCharts(args, job, curves, latencies, own, frequencies), job.width, job.height,
                                 bytes, error))
    {
      std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
      return 1;
    }
  }

  if (!WriteOutput(args.out.empty() ? "-" : args.out, bytes, error))
  {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

void AddResponseCommand(CLI::App& app, Outcome& outcome)
{
  // The options keep references to these fields, and parsing happens after this function has
  // returned. The callback's copy of the shared pointer keeps them alive until then; a local
  // object would leave the references dangling.
  auto args = std::make_shared<ResponseArgs>();
  CLI::App* cmd = app.add_subcommand(
    "response", "Measure the strip's frequency response and draw it: corvalstrip response [settings] -o curve.png, "
                "or --csv for the numbers");
  // TakeLast lets a repeated -o override the earlier one instead of being an error.
  cmd->add_option("-o,--out", args->out,
                  "The file to write: a PNG chart, or CSV with --csv or a name ending in .csv; - is standard output "
                  "(the default for CSV)")
    ->type_name("FILE")
    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cmd->add_flag("--csv", args->csv,
                "Write numbers instead of a chart: frequency_hz, magnitude_db, phase_deg (the reported latency taken "
                "out of the phase); with --compare, the two columns of each curve after its label; with --harmonics, "
                "the harmonic levels instead");
  // Without allow_extra_args(false), an option that fills a vector would also swallow the
  // arguments after its value; this way each --compare takes one group.
  cmd->add_option("--compare", args->compare,
                  "Another curve in the same chart (repeatable): settings as --set takes them, separated by commas, and "
                  "optionally label=TEXT for the legend, state=FILE for a saved state and preset=NAME for a factory "
                  "preset or a preset file, which apply first (the state, then the preset, then the group's settings), "
                  "e.g. --compare \"preset=Warm Vocal, Mid Gain=-6, label=darker\"")
    ->type_name("SETTINGS")
    ->allow_extra_args(false);
  cmd->add_option("--label", args->label, "The name of the curve of the command's own settings in the legend")
    ->type_name("TEXT");
  cmd->add_flag("--phase", args->phase, "Add a chart of the phase under the magnitude");
  cmd->add_flag("--no-magnitude", args->noMagnitude,
                "Leave the chart of the magnitude out, keeping those of --phase and --harmonics");
  cmd->add_flag("--sections", args->sections,
                "Draw each equaliser section's own curve (HP, LF, MF, HF) thin beside the whole strip's; with --csv, "
                "columns hp_db, lf_db, mf_db and hf_db per curve");
  cmd->add_option("--level", args->level,
                  "Measure the response at a driven level instead of as a small signal: sines of this peak level "
                  "(dBFS, -90 to 0), one frequency after the other, through one instance of the strip, so that the "
                  "preamp's drive shows")
    ->type_name("DBFS")
    ->check(Number());
  cmd->add_flag("--table", args->table,
                "Print the gain knobs' marks against what the sections give at them (the low shelf's plateau, the mid "
                "bell's peak, the high shelf at the top of the band), measured through the strip at --rate, as a "
                "Markdown table");
  cmd->add_flag("--harmonics", args->harmonics,
                "Add charts of the preamp against the input level, -60 to 0 dBFS, for \"Mic Pre\" 0 and 1, at the "
                "command's own settings (its \"Preamp Gain\" is the drive): THD (%) with 1 % and 10 % marked, the "
                "output level (the compression), and the 2nd to 5th harmonics (dBc) of each curve");
  cmd->add_option("--tone", args->tone, "The sine of --harmonics, in Hz (default 1000)")->type_name("HZ")->check(Number());
  cmd->add_option("--rate", args->rate, "The sample rate the strip runs at, in Hz (default 48000)")
    ->type_name("HZ")
    ->check(Number());
  // Both ends of the range count as points, so N points make N - 1 steps: 31 over the three
  // decades give 10 per decade.
  cmd->add_option("--points", args->points,
                  "Frequencies from 20 Hz to 20 kHz, evenly spaced on a logarithmic scale (default 241: 1/24 octave)")
    ->check(WholeNumber(2, kMaxPoints))
    ->type_name("N");
  cmd->add_option("--size", args->size, "The size of each chart in pixels (default 960x540)")->type_name("WxH");
  args->strip.AddTo(*cmd);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp() +
              "\nThe strip is measured as it plays: an impulse at -80 dBFS (small enough that the preamp stays "
              "linear), upwards on one channel and downwards on the other, through a new instance at the rate, with "
              "the settings in place and settled before the first sample. The chart shows the default settings as a "
              "dotted line behind the curves and marks each section's frequency on the axis. The gain knobs are "
              "marked as the console's panel is, not in the dB the sections give: the legend gives each knob's "
              "value with what its section does, and --table lists the marks.");

  // args is captured by value to keep it alive, outcome by reference, so outcome must outlive the
  // parsing. The exit code reaches the caller through it, as the callback returns nothing.
  cmd->callback([args, &outcome] { outcome.exitCode = RunResponse(*args); });
}

} // namespace corvalstrip::app
