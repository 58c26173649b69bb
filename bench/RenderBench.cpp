// Batch rendering of a 10-second stereo 48 kHz 24-bit WAV file with every section of the strip
// in use: the renderer's own work (reading, converting, writing the WAV, and the processor
// entry's conversions) measured with a processor that only copies, beside the strip's block
// processing alone and the whole render; then the throughput of renders on 1, 2, 4 ... N jobs
// at once (N the number of cores), one file per job. A table at the end gives the figures.

#include "AudioFile.h"
#include "Corvalstrip.h"
#include "RenderPool.h"
#include "Renderer.h"
#include "Settings.h"
#include "TableReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvalstrip;
using namespace corvalstrip::app;

constexpr int kRate = 48000;
constexpr int kFrames = 10 * kRate;
constexpr int kBlock = 512;

struct Configuration
{
  const char* name;
  int oversampling;
  int micPre;
};

constexpr Configuration kConfigurations[] = {{"off_A", 0, 0}, {"on_A", 1, 0}, {"on_B", 1, 1}};

// "HighPass" 80Hz, low 60Hz +4 dB, mid 1.6kHz -3 dB, high +5 dB, "Preamp Gain" 6, "Output Trim"
// -2, as a session applies them.
StripSetup BusySetup(const Configuration& c)
{
  StripSetup setup;
  setup.settings = {{kHighPass, 2},   {kLowFreq, 2},    {kLowGain, 4},           {kMidFreq, 3},
                    {kMidGain, -3},   {kHighGain, 5},   {kPreampGain, 6},        {kOutputTrim, -2},
                    {kMicPre, double(c.micPre)}, {kOversampling, double(c.oversampling)}};
  return setup;
}

std::unique_ptr<Corvalstrip> MakeStrip()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

// Noise at half of full scale, the same every run.
std::vector<float> Signal()
{
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<float> v(2 * static_cast<size_t>(kFrames));
  for (float& x : v)
    x = static_cast<float>(dist(rng));
  return v;
}

// A folder of its own for the input and the outputs, removed at the end.
class Files
{
public:
  Files()
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvalstrip-render-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
    {
      std::perror("render_bench: cannot make a temporary folder");
      std::exit(1);
    }
    mDir = pattern;
    std::string error;
    if (!WriteSoundFile(Input(), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kRate, Signal(), error))
    {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      std::exit(1);
    }
  }
  ~Files()
  {
    for (const std::string& f : mMade)
      std::remove(f.c_str());
    std::remove(Input().c_str());
    rmdir(mDir.c_str());
  }

  std::string Input() const { return mDir + "/in.wav"; }
  std::string Output(int k)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string name = mDir + "/out" + std::to_string(k) + ".wav";
    if (std::find(mMade.begin(), mMade.end(), name) == mMade.end())
      mMade.push_back(name);
    return name;
  }

private:
  std::string mDir;
  std::mutex mMutex;
  std::vector<std::string> mMade;
};

Files& TheFiles()
{
  static Files files;
  return files;
}

void PerSample(benchmark::State& state, double framesPerIteration)
{
  const double frames = static_cast<double>(state.iterations()) * framesPerIteration;
  state.counters["ns_per_stereo_sample"] =
    benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void Render(benchmark::State& state, iplug::IPlugProcessor& proc)
{
  const std::string out = TheFiles().Output(0);
  const RenderResult r = RenderFile(proc, TheFiles().Input(), out, RenderOptions{});
  if (!r.ok)
    state.SkipWithError(r.error.c_str());
}

// The renderer's own work: the same render through a processor that copies its input.
void RenderPassThrough(benchmark::State& state)
{
  for (auto _ : state)
  {
    iplug::IPlugProcessor copy(MakeConfig());
    Render(state, copy);
  }
  PerSample(state, kFrames);
}

// The whole render through the strip.
void RenderStrip(benchmark::State& state, const Configuration& c)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    std::unique_ptr<Corvalstrip> strip = MakeStrip();
    ApplySetup(*strip, BusySetup(c));
    state.ResumeTiming();
    Render(state, *strip);
  }
  PerSample(state, kFrames);
}

// The strip's block processing of the same signal alone, in the renderer's block size.
void ProcessOnly(benchmark::State& state, const Configuration& c)
{
  const std::vector<float> signal = Signal();
  std::vector<double> in[2], out[2];
  for (int k = 0; k < 2; ++k)
  {
    in[k].resize(kFrames);
    out[k].resize(kBlock);
    for (int i = 0; i < kFrames; ++i)
      in[k][static_cast<size_t>(i)] = signal[2 * static_cast<size_t>(i) + static_cast<size_t>(k)];
  }
  std::unique_ptr<Corvalstrip> strip = MakeStrip();
  ApplySetup(*strip, BusySetup(c));
  strip->InitialiseProcessing(static_cast<float>(kRate));
  for (auto _ : state)
  {
    for (int start = 0; start < kFrames; start += kBlock)
    {
      double* ins[2] = {in[0].data() + start, in[1].data() + start};
      double* outs[2] = {out[0].data(), out[1].data()};
      strip->ProcessBlock(ins, outs, std::min(kBlock, kFrames - start));
      benchmark::DoNotOptimize(out[0].data());
    }
  }
  PerSample(state, kFrames);
}

// One file per job, all at once.
void RenderJobs(benchmark::State& state, const Configuration& c)
{
  const int jobs = static_cast<int>(state.range(0));
  std::vector<RenderTask> tasks;
  for (int k = 0; k < jobs; ++k)
    tasks.push_back({TheFiles().Input(), TheFiles().Output(k + 1)});
  const StripSetup setup = BusySetup(c);
  for (auto _ : state)
  {
    std::vector<RenderProgress> progress(tasks.size());
    const std::vector<RenderResult> results =
      RenderAll(tasks, setup, RenderOptions{}, jobs, MakeStrip, nullptr, progress);
    for (const RenderResult& r : results)
      if (!r.ok)
        state.SkipWithError(r.error.c_str());
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames * jobs;
  state.counters["realtime_factor"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
  state.counters["ns_per_stereo_sample"] =
    benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The table at the end: per benchmark, the fastest repetition's time per iteration: CPU time
// for the strip's processing alone and for one render (the work done), and wall time for the
// renders run side by side and, separately, for one render (which also waits for the output to
// reach the disk before it is renamed into place).
void KeepRenderTimes(const TableReporter::Run& run, TableReporter& table)
{
  const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
  const bool jobs = name.rfind("jobs/", 0) == 0;
  table.Keep(name, TableReporter::PerIteration(jobs ? run.real_accumulated_time : run.cpu_accumulated_time, run));
  if (name.rfind("render/", 0) == 0)
    table.Keep("wall " + name, TableReporter::PerIteration(run.real_accumulated_time, run));
}

std::vector<int> JobCounts()
{
  const int n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  for (int j = 1; j < n; j *= 2)
    counts.push_back(j);
  counts.push_back(n);
  return counts;
}

void PrintTable(const std::map<std::string, double>& t)
{
  auto get = [&](const std::string& name) {
    auto it = t.find(name);
    return it == t.end() ? NAN : it->second;
  };
  const double perSample = 1e9 / kFrames;
  const double copy = get("render/passthrough");
  std::printf("\nOne render of %d s of stereo %d kHz, 24-bit WAV in and out, blocks of %d (fastest repetition).\n",
              kFrames / kRate, kRate / 1000, kBlock);
  std::printf("renderer's own work (a processor that copies): %.1f ns CPU per stereo sample (%.1f ns wall, "
              "with the wait for the disk before the output is renamed into place)\n",
              copy * perSample, get("wall render/passthrough") * perSample);
  std::printf("%-8s | %14s %14s %18s %20s\n", "", "strip alone", "whole render", "renderer's work", "whole - strip");
  for (const Configuration& c : kConfigurations)
  {
    const double strip = get(std::string("process/") + c.name);
    const double whole = get(std::string("render/") + c.name);
    std::printf("%-8s | %11.1f ns %11.1f ns %16.1f %% %18.1f %%\n", c.name, strip * perSample, whole * perSample,
                100.0 * copy / strip, 100.0 * (whole - strip) / strip);
  }
  std::printf("(CPU times; percentages of the strip's own processing time)\n\n");
  std::printf("Renders at once, one %d s file per job (wall time of the fastest repetition):\n", kFrames / kRate);
  std::printf("%-8s | %6s | %12s %16s %10s\n", "", "jobs", "wall ms", "real-time factor", "speed-up");
  for (const Configuration& c : kConfigurations)
  {
    const double one = get(std::string("jobs/") + c.name + "/1");
    for (int j : JobCounts())
    {
      const double wall = get(std::string("jobs/") + c.name + "/" + std::to_string(j));
      std::printf("%-8s | %6d | %12.1f %16.1f %10.2f\n", c.name, j, wall * 1e3, j * (double(kFrames) / kRate) / wall,
                  j * one / wall);
    }
  }
}

} // namespace

int main(int argc, char** argv)
{
  auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  benchmark::RegisterBenchmark("render/passthrough", RenderPassThrough)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
  for (const Configuration& c : kConfigurations)
  {
    benchmark::RegisterBenchmark((std::string("process/") + c.name).c_str(), ProcessOnly, c)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", minimum);
    benchmark::RegisterBenchmark((std::string("render/") + c.name).c_str(), RenderStrip, c)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", minimum);
  }
  for (const Configuration& c : kConfigurations)
  {
    auto* b = benchmark::RegisterBenchmark((std::string("jobs/") + c.name).c_str(), RenderJobs, c);
    for (int j : JobCounts())
      b->Arg(j);
    b->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TheFiles();
  TableReporter reporter(KeepRenderTimes);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter.fastest);
  benchmark::Shutdown();
  return 0;
}
