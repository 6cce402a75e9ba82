// Typing into the running program's page of 500 paragraphs (the window benchmark's page, 1180 × 760 on
// the benchmark's own virtual X screen, Mesa's software rasterizer with two threads): a replay script
// clicks into a paragraph and types kKeystrokes letters, one every 50 ms. The program's profile lines
// give each frame's save step ("save": the editor's changes taken and handed to the section's owner,
// with the answer to the edit before when it has come; the owner's COMMIT is not waited for) and each
// frame's time ("frame"). The benchmark's time is
// the median save step of a run's typing frames; its counters are their 90th percentile and the largest,
// and the largest typing frame.
//
// BareInsert is the baseline beside it: one keystroke's edit inserted in a transaction of its own on a
// write-ahead-logged database with synchronous=FULL, in a folder on the same disk: the one synchronized
// commit that makes a keystroke safe. The ratio is printed after the runs; the aim is no typing frame
// over 25 ms.
//
// A change is judged against the build before it in the same run: QUILLMERE_BENCH_BEFORE names that
// build's program, whose typing is measured as BeforeTypingSave. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving=true so that the load of the machine falls on all alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bare_insert.hpp"
#include "bench/long_page_replay.hpp"
#include "bench/long_section.hpp"
#include "bench/program_run.hpp"
#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "bench/typing.hpp"

namespace {

constexpr const char* kWho = "typing_frame";
constexpr int kKeystrokes = 150;

[[maybe_unused]] const bool named = (bench_support::benchmark_name = kWho, true);

const bench_support::LongPageReplay& setup() {
  static const bench_support::LongPageReplay made = [] {
    std::ostringstream script;
    // A click into the first outline's text, then the letters.
    script << "resize 1180 760\nwait 500\nmove 600 300\npress\nrelease\nwait 300\n";
    for (int i = 0; i < kKeystrokes; ++i) script << "type " << static_cast<char>('a' + i % 26) << "\nwait 50\n";
    script << "wait 300\nquit\n";
    return bench_support::long_page_replay(kWho, "typing.txt", script.str());
  }();
  return made;
}

struct Typed {
  std::vector<double> saves;   // milliseconds, in order
  std::vector<double> frames;  // the frames that saved, milliseconds
};

// One run: the save steps of the frames that queued an edit, and those frames' times. A frame's "save"
// line comes before its "frame" line.
Typed run_program(const std::string& program) {
  static int run = 0;
  const bench_support::LongPageReplay& s = setup();
  const std::string cache = s.replay.sandbox.folder + "/sections-" + std::to_string(run++);
  const std::string err = s.replay.run(kWho, program, {"--section", s.section, bench_support::kLongTitle, "--cache", cache});
  Typed typed;
  bool saved = false;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("profile\tsave\t")) {
      typed.saves.push_back(std::stod(line.substr(13)) * 1e-3);
      saved = true;
    }
    if (line.starts_with("profile\tframe\t") && saved) {
      typed.frames.push_back(std::stod(line.substr(14)) * 1e-3);
      saved = false;
    }
  }
  if (typed.saves.size() < kKeystrokes / 2) onestore::bench::give_up(kWho, "too few typing frames:\n" + err);
  return typed;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

void TypingSave(benchmark::State& state, const std::string& program) {
  std::vector<double> saves, frames;
  for (auto _ : state) {
    Typed typed = run_program(program);
    state.SetIterationTime(quantile(typed.saves, 0.5) * 1e-3);
    saves.insert(saves.end(), typed.saves.begin(), typed.saves.end());
    frames.insert(frames.end(), typed.frames.begin(), typed.frames.end());
  }
  state.counters["save_p90_ms"] = quantile(saves, 0.9);
  state.counters["save_max_ms"] = quantile(saves, 1.0);
  state.counters["frame_p50_ms"] = quantile(frames, 0.5);
  state.counters["frame_max_ms"] = quantile(frames, 1.0);
  state.counters["frames_over_25ms"] = static_cast<double>(std::ranges::count_if(frames, [](double f) { return f > 25.0; }));
  state.counters["typing_frames"] = static_cast<double>(frames.size());
}
BENCHMARK_CAPTURE(TypingSave, , std::string(QUILLMERE_EXE))
    ->Name("TypingSave")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BareInsert(benchmark::State& state) {
  static int run = 0;
  bench_support::bare_wal_inserts(
      state, setup().replay.sandbox.folder + "/bare-" + std::to_string(run++) + ".db", bench_support::typing);
}
BENCHMARK(BareInsert)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> ratios = {{"TypingSave", "BareInsert"}};
  if (const char* before = std::getenv("QUILLMERE_BENCH_BEFORE"); before != nullptr && *before != 0) {
    benchmark::RegisterBenchmark("BeforeTypingSave", TypingSave, std::string(before))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    ratios.insert(ratios.end(), {{"BeforeTypingSave", "BareInsert"}, {"TypingSave", "BeforeTypingSave"}});
  }
  const int code = onestore::bench::run_with_ratios(argc, argv, ratios);
  setup().replay.sandbox.remove();
  return code;
}
