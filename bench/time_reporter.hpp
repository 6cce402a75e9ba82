// The console reporter of the benchmarks that print ratios: it shows the runs as usual and keeps each
// benchmark's time per iteration, so that main can print the ratio of two of them after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quillmere_bench {

// The last run of a name counts.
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
    std::printf("ratio (%s / %s time): %.2f\n", name.c_str(), baseline.c_str(), time->second / base->second);
  }

 private:
  std::map<std::string, double> seconds_;  // in the benchmarks' display unit; only ratios are taken
};

}  // namespace quillmere_bench
