// The console reporter of the benchmarks that print a ratio: it shows the runs as usual and keeps each
// benchmark's time per iteration (the last run of a name counts; with repetitions, the least of them when
// the benchmark computes the "min" statistic, else their median), so that the ratio of two of them,
// taken in the same binary, can be printed after the runs. On a loaded machine, repetitions with random
// interleaving (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true) and the least time
// give the steadier ratio: other work only ever adds time.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace onestore::bench {

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  TimeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      const int rank = run.run_type == Run::RT_Iteration      ? 0
                       : run.run_type != Run::RT_Aggregate       ? -1
                       : run.aggregate_name == "median"          ? 1
                       : run.aggregate_name == "min"             ? 2
                                                                 : -1;
      if (rank < 0) continue;
      auto [kept, added] = ranks_.try_emplace(name, rank);
      if (!added && kept->second > rank) continue;
      kept->second = rank;
      seconds_[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratio(const std::string& name, const std::string& baseline) const {
    auto time = seconds_.find(name);
    auto base = seconds_.find(baseline);
    if (time == seconds_.end() || base == seconds_.end() || base->second <= 0) return;
    std::printf("ratio (%s / %s time): %.3f\n", name.c_str(), baseline.c_str(), time->second / base->second);
  }

 private:
  std::map<std::string, double> seconds_;  // in the benchmarks' display unit; only ratios are taken
  std::map<std::string, int> ranks_;       // what the kept time is: 0 a run, 1 the median, 2 the least
};

// Runs the benchmarks the command line selects, then prints the ratio of each pair's first benchmark's
// time to its second's.
inline int run_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [name, baseline] : ratios) reporter.print_ratio(name, baseline);
  return 0;
}

// The least of a benchmark's repetitions, as its "min" statistic (ComputeStatistics("min", least)).
inline double least(const std::vector<double>& values) {
  double best = values.empty() ? 0.0 : values.front();
  for (const double value : values) best = value < best ? value : best;
  return best;
}

// Runs the benchmarks the command line selects, then prints the ratio of `name`'s time to `baseline`'s.
inline int run_with_ratio(int argc, char** argv, const std::string& name, const std::string& baseline) {
  return run_with_ratios(argc, argv, {{name, baseline}});
}

}  // namespace onestore::bench
