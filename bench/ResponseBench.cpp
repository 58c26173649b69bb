// What one measured response costs: the impulse through a fresh instance, then the reading at
// a chart's worth of frequencies, and a small chart drawn without texts. A display that redraws
// the curve when a setting changes pays this once per change, off the audio thread.

#include "ChartDrawing.h"
#include "ResponseCharts.h"
#include "StripResponse.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

namespace {

using namespace corvalstrip::analysis;

ParamValues Setting()
{
  ParamValues values = DefaultParamValues();
  values[corvalstrip::kMidFreq] = 3;
  values[corvalstrip::kMidGain] = 6;
  return values;
}

void RecordOneImpulse(benchmark::State& state)
{
  const double rate = static_cast<double>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(RecordImpulse(Setting(), rate).samples.data());
}
BENCHMARK(RecordOneImpulse)->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

void ReadAtFrequencies(benchmark::State& state)
{
  const ImpulseResponse impulse = RecordImpulse(Setting(), 48000);
  const std::vector<double> frequencies = LogFrequencies(kLowestFrequency, kHighestFrequency, static_cast<int>(state.range(0)));
  std::vector<ResponsePoint> points(frequencies.size());
  for (auto _ : state)
  {
    ReadResponse(impulse, frequencies, points);
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(ReadAtFrequencies)->Arg(64)->Arg(241)->Unit(benchmark::kMillisecond);

void DrawSmallChart(benchmark::State& state)
{
  const std::vector<double> frequencies = LogFrequencies(kLowestFrequency, kHighestFrequency, 64);
  std::vector<ResponsePoint> points(frequencies.size());
  MeasureResponse(Setting(), 48000, frequencies, points);
  const std::vector<ResponseCurve> curves = {{"", points, "", {}}};
  const Chart chart = MakeMagnitudeChart(curves, {}, "");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 80);
  for (auto _ : state)
  {
    cairo_t* cr = cairo_create(surface);
    DrawChart(cr, 160, 80, chart, nullptr);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(DrawSmallChart)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
