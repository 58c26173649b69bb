// The whole strip, stereo at 48 kHz in blocks of 512, every section in use.

#include "Corvalstrip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

std::unique_ptr<corvalstrip::Corvalstrip> BusyStrip(int oversampling, int micPre)
{
  std::unique_ptr<corvalstrip::Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  const std::pair<int, double> settings[] = {
    {corvalstrip::kHighPass, 2}, {corvalstrip::kLowFreq, 2},   {corvalstrip::kLowGain, 4},
    {corvalstrip::kMidFreq, 3},  {corvalstrip::kMidGain, -3},  {corvalstrip::kHighGain, 5},
    {corvalstrip::kPreampGain, 6}, {corvalstrip::kOutputTrim, -2}, {corvalstrip::kMicPre, double(micPre)},
    {corvalstrip::kOversampling, double(oversampling)}};
  for (auto [idx, v] : settings)
  {
    plug->GetParam(idx)->Set(v);
    plug->OnParamChange(idx);
  }
  plug->InitialiseProcessing(static_cast<float>(kRate));
  return plug;
}

void BM_ProcessBlock(benchmark::State& state)
{
  auto plug = BusyStrip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  for (int i = 0; i < kBlock; ++i)
  {
    inL[i] = static_cast<float>(dist(rng));
    inR[i] = static_cast<float>(dist(rng));
  }
  double* ins[2] = {inL.data(), inR.data()};
  double* outs[2] = {outL.data(), outR.data()};
  for (auto _ : state)
  {
    plug->ProcessBlock(ins, outs, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["ns_per_stereo_sample"] =
    benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] = benchmark::Counter(samples / kRate, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProcessBlock)
  ->ArgNames({"oversampling", "micpre"})
  ->Args({0, 0})
  ->Args({0, 1})
  ->Args({1, 0})
  ->Args({1, 1})
  ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
