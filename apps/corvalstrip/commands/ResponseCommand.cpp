// corvalstrip response: the strip's frequency response, measured through fresh instances, as
// a chart in a PNG file or as numbers in CSV; optionally its phase and its preamp's harmonics.

#include "AtomicFile.h"
#include "Commands.h"
#include "CompareGroup.h"
#include "Corvalstrip.h"
#include "EditorSession.h"
#include "HarmonicSweep.h"
#include "ResponseCharts.h"
#include "ResponseCsv.h"
#include "ResponsePng.h"
#include "ResponseText.h"
#include "Settings.h"
#include "StripOptions.h"
#include "StripResponse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

using analysis::Chart;
using analysis::ParamValues;
using analysis::ResponseCurve;
using analysis::ResponsePoint;
using response::ChartsPng;
using response::CurveSetup;
using response::DefaultLabel;
using response::HarmonicsCsv;
using response::kPrefix;
using response::Number;
using response::ParseGroup;
using response::PresetFileOf;
using response::ResponseCsv;
using response::SameWord;
using response::Warn;

// The frequencies of a response: 80 a decade, 1/24 octave apart, 241 from 20 Hz to 20 kHz.
constexpr int kDefaultPoints = 241;
constexpr int kMaxPoints = 10000;
constexpr int kMinChartSide = 120;
constexpr int kMaxChartSide = 8000;

struct ResponseArgs
{
  StripOptions strip;
  std::string label;
  std::vector<std::string> compare;
  std::string out;
  bool csv = false;
  bool phase = false;
  bool harmonics = false;
  double rate = analysis::kDefaultSampleRate;
  double tone = 1000.0;
  int points = kDefaultPoints;
  std::string size = "960x540";
};

int UsageError(const std::string& message)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str());
  return 2;
}

// The parameter values an instance holds once the setup is applied.
ParamValues ValuesOf(const CurveSetup& curve)
{
  std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
  if (ApplySetup(*strip, curve.setup) < 0)
    Warn("the state file " + curve.stateFile + " ends early (" + std::to_string(curve.setup.state->Size()) +
         " bytes); it was restored as far as it goes");
  ParamValues values{};
  for (int i = 0; i < kNumParams; ++i)
    values[static_cast<size_t>(i)] = strip->GetParam(i)->Value();
  return values;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    return false;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  return w.ec == std::errc{} && w.ptr == text.data() + x && h.ec == std::errc{} && h.ptr == end &&
         width >= kMinChartSide && width <= kMaxChartSide && height >= kMinChartSide && height <= kMaxChartSide;
}

// "48 kHz", "44.1 kHz".
std::string RateText(double rate)
{
  return Number("%g", rate / 1000.0) + " kHz";
}

bool WriteOutput(const std::string& out, const std::string& bytes, std::string& error)
{
  if (out != "-")
    return WriteFileAtomically(out, bytes.data(), bytes.size(), error);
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
  return curve.setup.settings.empty() && !curve.setup.state;
}

struct Job
{
  CurveSetup own;                  // the command's own settings: also those of the harmonics
  std::vector<CurveSetup> curves;  // the curves to draw, in the legend's order
  int width = 0;
  int height = 0;
  bool csv = false;
};

// Everything the arguments say, checked before anything is measured.
int Prepare(const ResponseArgs& args, Job& job)
{
  std::string error;
  CurveSetup main;
  if (!args.strip.Resolve(main.setup, error, &main.presetSettings))
    return UsageError(error);
  main.stateFile = args.strip.StatePath();
  main.preset = args.strip.Preset();
  main.label = args.label;
  main.values = ValuesOf(main);
  // Groups to compare are drawn without the command's own curve when it is the default one,
  // which the faint line shows anyway.
  if (!(IsDefault(main) && main.label.empty() && !args.compare.empty()))
    job.curves.push_back(main);
  job.own = std::move(main);
  for (const std::string& group : args.compare)
  {
    CurveSetup curve;
    if (!ParseGroup(group, curve, error))
      return UsageError("--compare \"" + group + "\": " + error);
    curve.values = ValuesOf(curve);
    job.curves.push_back(std::move(curve));
  }
  for (CurveSetup& curve : job.curves)
    if (curve.label.empty())
      curve.label = DefaultLabel(curve);

  if (!ParseSize(args.size, job.width, job.height))
    return UsageError("--size " + args.size + ": give WIDTHxHEIGHT in pixels, each from " +
                      std::to_string(kMinChartSide) + " to " + std::to_string(kMaxChartSide) + ", e.g. 960x540");
  if (!(args.rate > Corvalstrip::kLowestSampleRate && args.rate <= Corvalstrip::kHighestSampleRate))
    return UsageError("--rate " + Number("%.10g", args.rate) + ": the strip runs at rates above " +
                      Number("%g", Corvalstrip::kLowestSampleRate) + " Hz, up to " +
                      Number("%.0f", Corvalstrip::kHighestSampleRate) + " Hz");
  if (!(args.tone > 0.0 && args.tone < args.rate / 4.0))
    return UsageError("--tone " + Number("%g", args.tone) + ": give a frequency above 0 and below a quarter of the rate (" +
                      Number("%g", args.rate / 4.0) + " Hz), so that its 2nd harmonic can be measured");

  const bool csvByName = args.out.size() > 4 && SameWord(std::string_view(args.out).substr(args.out.size() - 4), ".csv");
  job.csv = args.csv || csvByName;
  if (args.out.empty() && !job.csv)
    return UsageError("give the PNG file to write with -o FILE (or --csv for numbers on standard output)");
  if (args.out == "-" && !job.csv && isatty(STDOUT_FILENO))
    return UsageError("standard output is a terminal; give -o FILE for the PNG, or redirect the output");
  if (!args.out.empty() && IsDirectory(args.out))
    return UsageError("-o " + args.out + " is a folder; give the name of the file to write");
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
    ParamValues v = values;
    v[kMicPre] = m;
    sweeps[static_cast<size_t>(m)] = analysis::MeasureHarmonics(v, options);
  }
  return sweeps;
}

std::vector<ResponsePoint> Measure(const ParamValues& values, double rate, const std::vector<double>& frequencies,
                                   int& latency)
{
  std::vector<ResponsePoint> points(frequencies.size());
  latency = analysis::MeasureResponse(values, rate, frequencies, points);
  return points;
}

// The magnitude chart, and the phase and harmonics charts when asked for, in that order.
// The default settings are the faint line behind the curves unless one of them is that.
std::vector<Chart> MakeCharts(const ResponseArgs& args, const Job& job, const std::vector<ResponseCurve>& curves,
                              const std::set<int>& latencies, const ParamValues& own,
                              const std::vector<double>& frequencies)
{
  int latency = 0;
  std::vector<ResponsePoint> reference;
  if (std::none_of(job.curves.begin(), job.curves.end(), IsDefault))
    reference = Measure(analysis::DefaultParamValues(), args.rate, frequencies, latency);
  const std::string measured = "Measured at " + RateText(args.rate) + ": an impulse at \u2212" +
                               Number("%g", -analysis::kImpulseLevelDbfs) + " dBFS played through the strip";
  std::vector<Chart> charts;
  charts.push_back(analysis::MakeMagnitudeChart(curves, reference, measured));
  if (args.phase)
  {
    std::string delays;
    for (int l : latencies)
      delays += (delays.empty() ? "" : ", ") + std::to_string(l);
    charts.push_back(analysis::MakePhaseChart(curves, reference,
                                              measured + "; its reported latency (" + delays + " samples) taken out"));
  }
  if (args.harmonics)
  {
    const auto sweeps = SweepBothCurves(own, args.rate, args.tone);
    charts.push_back(analysis::MakeHarmonicsChart(
      sweeps[0], sweeps[1],
      "A " + Number("%g", sweeps[0].frequency) + " Hz sine through the strip at " + RateText(args.rate) +
        ", \"Preamp Gain\" " + FormatValue(kPreampGain, own[kPreampGain]) +
        "; levels relative to the fundamental at the output"));
  }
  return charts;
}

int RunResponse(const ResponseArgs& args)
{
  Job job;
  if (const int code = Prepare(args, job))
    return code;

  const std::vector<double> frequencies = analysis::BelowNyquist(
    analysis::LogFrequencies(analysis::kLowestFrequency, analysis::kHighestFrequency, args.points), args.rate);
  if (frequencies.size() < static_cast<size_t>(args.points))
    Warn("half of " + Number("%g", args.rate) + " Hz lies below " + Number("%g", analysis::kHighestFrequency) +
         " Hz; the response ends there");

  const ParamValues& own = job.own.values;
  std::string bytes;
  std::string error;
  if (job.csv && args.harmonics)
    bytes = HarmonicsCsv(SweepBothCurves(own, args.rate, args.tone));
  else
  {
    std::vector<ResponseCurve> curves;
    std::set<int> latencies;
    for (size_t c = 0; c < job.curves.size(); ++c)
    {
      int latency = 0;
      curves.push_back({job.curves[c].label, Measure(job.curves[c].values, args.rate, frequencies, latency)});
      latencies.insert(latency);
    }
    if (job.csv)
      bytes = ResponseCsv(curves);
    else if (!ChartsPng(MakeCharts(args, job, curves, latencies, own, frequencies), job.width, job.height, bytes, error))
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
  auto args = std::make_shared<ResponseArgs>();
  CLI::App* cmd = app.add_subcommand(
    "response", "Measure the strip's frequency response and draw it: corvalstrip response [settings] -o curve.png, "
                "or --csv for the numbers");
  cmd->add_option("-o,--out", args->out,
                  "The file to write: a PNG chart, or CSV with --csv or a name ending in .csv; - is standard output "
                  "(the default for CSV)")
    ->type_name("FILE")
    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cmd->add_flag("--csv", args->csv,
                "Write numbers instead of a chart: frequency_hz, magnitude_db, phase_deg (the reported latency taken "
                "out of the phase); with --compare, the two columns of each curve after its label; with --harmonics, "
                "the harmonic levels instead");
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
  cmd->add_flag("--harmonics", args->harmonics,
                "Add a chart of the preamp's harmonics (2nd to 5th, dBc) against the input level, -60 to 0 dBFS, for "
                "\"Mic Pre\" 0 and 1, at the command's own settings (its \"Preamp Gain\" is the drive)");
  cmd->add_option("--tone", args->tone, "The sine of --harmonics, in Hz (default 1000)")->type_name("HZ");
  cmd->add_option("--rate", args->rate, "The sample rate the strip runs at, in Hz (default 48000)")->type_name("HZ");
  cmd->add_option("--points", args->points,
                  "Frequencies from 20 Hz to 20 kHz, evenly spaced on a logarithmic scale (default 241: 1/24 octave)")
    ->check(CLI::Range(2, kMaxPoints))
    ->type_name("N");
  cmd->add_option("--size", args->size, "The size of each chart in pixels (default 960x540)")->type_name("WxH");
  args->strip.AddTo(*cmd);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp() +
              "\nThe strip is measured as it plays: an impulse at -80 dBFS (small enough that the preamp stays "
              "linear), upwards on one channel and downwards on the other, through a new instance at the rate, with "
              "the settings in place and settled before the first sample. The chart shows the default settings as a "
              "faint line behind the curves.");

  cmd->callback([args, &outcome] { outcome.exitCode = RunResponse(*args); });
}

} // namespace corvalstrip::app
