// The console reporter of the benchmarks that print a ratio: it shows the runs as usual and keeps each
// benchmark's time per iteration (the last run of a name counts), so that the ratio of two of them, taken
// in the same binary, can be printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace onestore::bench {

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  TimeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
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
};

// Runs the benchmarks the command line selects, then prints the ratio of `name`'s time to `baseline`'s.
inline int run_with_ratio(int argc, char** argv, const std::string& name, const std::string& baseline) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.print_ratio(name, baseline);
  return 0;
}

}  // namespace onestore::bench
