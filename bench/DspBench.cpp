// Cost per call of each filter's per-sample operation, and of the high shelf's design, which
// the block processor runs every sample.

#include "Biquad.h"
#include "F73.h"
#include "H73.h"
#include "L73.h"
#include "M73.h"
#include "OSAA.h"
#include "OSEQ.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>

namespace {

using namespace corvalstrip;

// A block of noise that the loops cycle through, so that no call sees a constant input.
const std::array<double, 1024>& Noise()
{
  static const std::array<double, 1024> noise = [] {
    std::array<double, 1024> a{};
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& x : a)
      x = u(rng);
    return a;
  }();
  return noise;
}

template <class Step>
void Run(benchmark::State& state, Step step)
{
  const auto& noise = Noise();
  size_t i = 0;
  for (auto _ : state)
  {
    double y = step(noise[i]);
    benchmark::DoNotOptimize(y);
    i = (i + 1) & (noise.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BiquadProcess(benchmark::State& state)
{
  Biquad q;
  q.setBiquad(kBiquadPeak, 830.0 / 48000.0, 0.38, 2.0);
  Run(state, [&](double x) { return static_cast<double>(q.process(static_cast<float>(x))); });
}
BENCHMARK(BM_BiquadProcess);

void BM_OSAAProcess(benchmark::State& state)
{
  OSAA f;
  Run(state, [&](double x) { return f.process(x); });
}
BENCHMARK(BM_OSAAProcess);

void BM_OSEQProcess(benchmark::State& state)
{
  OSEQ f;
  Run(state, [&](double x) { return f.process(x, 0.5 * x); });
}
BENCHMARK(BM_OSEQProcess);

void BM_F73Process(benchmark::State& state)
{
  F73 h;
  h.Calc(48000.0, 2);
  Run(state, [&](double x) { return h.Process(x); });
}
BENCHMARK(BM_F73Process);

void BM_L73Process(benchmark::State& state)
{
  L73 l;
  l.Calc(3 * 48000.0, 0.8, 2);
  Run(state, [&](double x) { return l.Process(x); });
}
BENCHMARK(BM_L73Process);

void BM_M73Process(benchmark::State& state)
{
  M73 m;
  m.Calc(2 * 48000.0, 0.2, 3);
  Run(state, [&](double x) { return m.Process(x); });
}
BENCHMARK(BM_M73Process);

void BM_H73Process(benchmark::State& state)
{
  H73 h;
  h.Calc(2 * 48000.0, 0.7);
  Run(state, [&](double x) { return h.Process(x); });
}
BENCHMARK(BM_H73Process);

// The control position varies from call to call, as it does while the slow smoother glides.
void BM_H73Calc(benchmark::State& state)
{
  H73 h;
  Run(state, [&](double x) {
    h.Calc(2 * 48000.0, 0.5 + 0.5 * x);
    benchmark::ClobberMemory();
    return h.a0;
  });
}
BENCHMARK(BM_H73Calc);

} // namespace

BENCHMARK_MAIN();
