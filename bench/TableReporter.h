#pragma once
// The reporter of the benchmarks that end with a table: it keeps the console output and
// remembers, per name, the fastest time per iteration of the runs it is shown (single
// repetitions, or the "min" statistic when only aggregates are reported). What a run counts
// as, under which name, is the benchmark's own choice (keep).

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TableReporter : public benchmark::ConsoleReporter
{
public:
  // Called for every run that counts: files its time with Keep.
  using Keeper = std::function<void(const Run&, TableReporter&)>;

  explicit TableReporter(Keeper keep)
    : mKeep(std::move(keep))
  {
  }

  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
      const bool single = run.run_type == Run::RT_Iteration;
      const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if ((single || minimum) && !run.error_occurred && run.iterations > 0)
        mKeep(run, *this);
    }
  }

  // Seconds of accumulated time per iteration of run.
  static double PerIteration(double accumulated, const Run& run)
  {
    return accumulated / static_cast<double>(run.iterations);
  }

  // Keeps seconds under name unless a faster time is already there.
  void Keep(const std::string& name, double seconds)
  {
    auto it = fastest.find(name);
    if (it == fastest.end() || seconds < it->second)
      fastest[name] = seconds;
  }

  std::map<std::string, double> fastest;

private:
  Keeper mKeep;
};
