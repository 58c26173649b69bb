// The whole strip, stereo at 48 kHz in blocks of 512, every section in use: the plain block
// processor (the reference the tests prove the optimised one against) and the optimised one,
// beside the library tanh and atan calls that the configuration has to make, on the arguments
// the strip gives them. After the runs a table gives, per configuration, nanoseconds per stereo
// sample, the real-time factor, and the ratio of each processor to those library calls (the
// fastest repetition of each, when run with --benchmark_repetitions).

#include "Biquad.h"
#include "Corvalstrip.h"
#include "OSAA.h"
#include "PlainBlockProcessor.h"
#include "TableReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using corvalstrip::Corvalstrip;

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

struct Configuration
{
  const char* name;  // in the benchmark's name
  const char* label; // in the table
  int oversampling;
  int micPre;
  bool moving = false; // the gains change before every block, so that the smoothers glide
};

constexpr Configuration kConfigurations[] = {
  {"off_A", "oversampling off, curve A", 0, 0},
  {"off_B", "oversampling off, curve B", 0, 1},
  {"on_A", "oversampling on, curve A", 1, 0},
  {"on_B", "oversampling on, curve B", 1, 1},
  {"off_A_moving", "off, curve A, gains moving", 0, 0, true},
  {"on_A_moving", "on, curve A, gains moving", 1, 0, true},
};

// "HighPass" 80Hz, low 60Hz +4 dB, mid 1.6kHz -3 dB, high +5 dB, "Preamp Gain" 6, "Output Trim" -2.
template <class Strip>
std::unique_ptr<Corvalstrip> BusyStrip(const Configuration& c)
{
  std::unique_ptr<Corvalstrip> plug;
  {
    std::lock_guard<std::mutex> lock(corvalstrip::ConstructionMutex());
    plug = std::make_unique<Strip>(iplug::InstanceInfo{});
  }
  const std::pair<int, double> settings[] = {
    {corvalstrip::kHighPass, 2},     {corvalstrip::kLowFreq, 2},     {corvalstrip::kLowGain, 4},
    {corvalstrip::kMidFreq, 3},      {corvalstrip::kMidGain, -3},    {corvalstrip::kHighGain, 5},
    {corvalstrip::kPreampGain, 6},   {corvalstrip::kOutputTrim, -2}, {corvalstrip::kMicPre, double(c.micPre)},
    {corvalstrip::kOversampling, double(c.oversampling)}};
  for (auto [idx, v] : settings)
  {
    plug->GetParam(idx)->Set(v);
    plug->OnParamChange(idx);
  }
  plug->InitialiseProcessing(static_cast<float>(kRate));
  return plug;
}

// The input: single-precision noise at half of full scale, as a host delivers it.
std::vector<double> Noise(unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(kBlock);
  for (double& x : v)
    x = static_cast<float>(dist(rng));
  return v;
}

void SetCounters(benchmark::State& state)
{
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["ns_per_stereo_sample"] =
    benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

// sse2Only: the optimised processor with the folds that every x86-64 runs, also where the
// processor has AVX.
template <class Strip>
void ProcessBlock(benchmark::State& state, const Configuration& c, bool sse2Only = false)
{
  auto plug = BusyStrip<Strip>(c);
  if (sse2Only)
    plug->scratch.avx = false;
  std::vector<double> inL = Noise(1), inR = Noise(2), outL(kBlock), outR(kBlock);
  double* ins[2] = {inL.data(), inR.data()};
  double* outs[2] = {outL.data(), outR.data()};
  bool up = false;
  for (auto _ : state)
  {
    if (c.moving)
    {
      // Automation: every gain a little up or down at every block.
      up = !up;
      for (auto [idx, v] : {std::pair{corvalstrip::kPreampGain, 6.0}, std::pair{corvalstrip::kOutputTrim, -2.0},
                            std::pair{corvalstrip::kLowGain, 4.0}, std::pair{corvalstrip::kMidGain, -3.0},
                            std::pair{corvalstrip::kHighGain, 5.0}})
      {
        plug->GetParam(idx)->Set(v + (up ? 0.5 : 0.0));
        plug->OnParamChange(idx);
      }
    }
    plug->ProcessBlock(ins, outs, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

// The arguments of the library calls of one block, in the order the chain makes them, worked
// out from the same input as the strip's: the pre-emphasis, then (oversampled) the up-sampling
// filter on the zero-stuffed signal and the doubling, then the settled drive. With
// `everyCall`, also the base-rate saturation that the chain computes but does not hear while
// oversampling is on.
struct LibraryCalls
{
  std::vector<double> tanhArgs;
  std::vector<double> atanArgs;
};

LibraryCalls CallsOf(const Configuration& c, bool everyCall)
{
  const double drive = BusyStrip<Corvalstrip>(c)->drive.load(); // settled, or about it when moving
  const std::vector<double> in[2] = {Noise(1), Noise(2)};
  LibraryCalls calls;
  auto saturate = [&](double u) {
    if (c.micPre == 0)
    {
      const double u2 = u * u, u3 = u2 * u, u4 = u3 * u;
      calls.tanhArgs.insert(calls.tanhArgs.end(), {u, u3, u4});
    }
    else
    {
      const double u2 = u * u, u3 = u * u2, u7 = u3 * u * u * u * u;
      calls.tanhArgs.insert(calls.tanhArgs.end(), {u, u2, u3});
      calls.atanArgs.push_back(u7);
    }
  };
  using corvalstrip::Biquad;
  struct Channel
  {
    Biquad low{corvalstrip::kBiquadLowShelf, 200.0 / kRate, 0.4, -3.0};
    Biquad mid{corvalstrip::kBiquadPeak, 830.0 / kRate, 0.38, 2.0};
    Biquad high{corvalstrip::kBiquadHighShelf, 5000.0 / kRate, 0.28, -3.0};
    corvalstrip::OSAA up;
  } ch[2];
  // Two blocks to settle the filters, the third one kept.
  for (int block = 0; block < 3; ++block)
  {
    calls = LibraryCalls{};
    for (int i = 0; i < kBlock; ++i)
    {
      double p[2];
      for (int k = 0; k < 2; ++k)
        p[k] = ch[k].high.process(ch[k].mid.process(ch[k].low.process(static_cast<float>(in[k][i]))));
      if (c.oversampling)
        for (int j = 0; j < 2; ++j)
          for (int k = 0; k < 2; ++k)
          {
            const double y = ch[k].up.process(j == 0 ? p[k] : 0.0);
            saturate((y + y) * drive);
          }
      if (!c.oversampling || everyCall)
        for (int k = 0; k < 2; ++k)
          saturate(p[k] * drive);
    }
  }
  return calls;
}

void LibraryCallsOnly(benchmark::State& state, const Configuration& c, bool everyCall)
{
  const LibraryCalls calls = CallsOf(c, everyCall);
  std::vector<double> results(calls.tanhArgs.size() + calls.atanArgs.size());
  for (auto _ : state)
  {
    double* r = results.data();
    for (double u : calls.tanhArgs)
      *r++ = std::tanh(u);
    for (double u : calls.atanArgs)
      *r++ = std::atan(u);
    benchmark::DoNotOptimize(results.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

// The table at the end: per benchmark, the fastest repetition's CPU time per iteration (one
// block).
void KeepBlockTime(const TableReporter::Run& run, TableReporter& table)
{
  table.Keep(run.run_name.function_name, TableReporter::PerIteration(run.cpu_accumulated_time, run));
}

std::string Name(const char* kind, const Configuration& c)
{
  return std::string(kind) + "/" + c.name;
}

void PrintTable(const std::map<std::string, double>& fastest)
{
  auto nsPerSample = [&](const std::string& name) {
    auto it = fastest.find(name);
    return it == fastest.end() ? NAN : it->second * 1e9 / kBlock;
  };
  std::printf("\nStereo %g kHz, blocks of %d, CPU time of the fastest repetition. Optimised: half-band folds %s.\n",
              kRate / 1000, kBlock, corvalstrip::CpuHasAvx() ? "with AVX" : "with SSE2 (no AVX here)");
  std::printf("%-26s | %-28s | %-28s | %-11s | %-22s\n", "", "plain", "optimised", "SSE2 folds", "library calls");
  std::printf("%-26s | %9s %7s %10s | %9s %7s %10s | %11s | %9s %12s\n", "configuration", "ns/sample", "RTF",
              "x libm", "ns/sample", "RTF", "x libm", "ns/sample", "ns/sample", "(all calls)");
  for (const Configuration& c : kConfigurations)
  {
    const double plain = nsPerSample(Name("plain", c));
    const double fast = nsPerSample(Name("optimised", c));
    const double sse2 = nsPerSample(Name("optimised_sse2", c));
    const double libm = nsPerSample(Name("libm", c));
    const double libmAll = nsPerSample(Name("libm_all", c));
    std::printf("%-26s | %9.1f %7.1f %10.2f | %9.1f %7.1f %10.2f | %11.1f | %9.1f %12.1f\n", c.label, plain,
                1e9 / kRate / plain, plain / libm, fast, 1e9 / kRate / fast, fast / libm, sse2, libm, libmAll);
  }
  std::printf("library calls: the tanh and atan calls whose results the chain hears; (all calls) adds the\n"
              "base-rate saturation that the chain evaluates but does not hear while oversampling is on.\n"
              "gains moving: every gain changes at every block, so that no smoother settles.\n");
}

} // namespace

int main(int argc, char** argv)
{
  auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  for (const Configuration& c : kConfigurations)
  {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark(Name("plain", c).c_str(), ProcessBlock<corvalstrip::PlainCorvalstrip>, c, false),
          benchmark::RegisterBenchmark(Name("optimised", c).c_str(), ProcessBlock<Corvalstrip>, c, false),
          benchmark::RegisterBenchmark(Name("optimised_sse2", c).c_str(), ProcessBlock<Corvalstrip>, c, true),
          benchmark::RegisterBenchmark(Name("libm", c).c_str(), LibraryCallsOnly, c, false),
          benchmark::RegisterBenchmark(Name("libm_all", c).c_str(), LibraryCallsOnly, c, true)})
      b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimum);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TableReporter reporter(KeepBlockTime);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter.fastest);
  benchmark::Shutdown();
  return 0;
}
