// The program's start-up: from the process's start to its first presented frame, showing a section of
// 200 pages (every kind of page content, made by the section fixture) on a virtual X screen of the
// benchmark's own, drawn by Mesa's software rasterizer. The frame is known to be presented when the
// program's profile line for it ("profile", tab, "present") reaches its standard error; the program is
// then stopped. The section's cache and the linked shader programs the program keeps are made by a first
// run before the timed ones, as a user's second start finds them.
//
// BareWindow is the baseline, beside it in the same run: a bare SDL2 + EGL program that opens a window of
// the same size, clears one frame, presents it and exits. The ratio of the program's time to the
// baseline's is printed after the runs; the aim is at most 1.5, and under 300 ms.
//
// A change is judged against the build before it in the same run: QUILLMERE_BENCH_BEFORE names that
// build's program, whose first frame is timed as BeforeFirstFrame. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving=true so that the load of the machine falls on all alike.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "bench/program_run.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPages = 200;

[[noreturn]] void give_up(const std::string& what) { onestore::bench::give_up("startup", what); }

struct Setup {
  onestore::bench::ProgramSandbox sandbox;
  std::string section;
};

const Setup& setup() {
  static const Setup made = [] {
    Setup s{onestore::bench::ProgramSandbox::make("startup"), {}};
    s.section = s.sandbox.folder + "/Section.one";
    const auto image = onestore::testing::build_section(onestore::testing::varied_section_spec(kPages)).image;
    std::ofstream(s.section, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return s;
  }();
  return made;
}

std::pair<pid_t, int> spawn(const std::string& program, const std::vector<std::string>& args) {
  return setup().sandbox.spawn("startup", program, args);
}
using onestore::bench::wait_for_line;

double program_first_frame(const std::string& program = QUILLMERE_EXE) {
  const auto began = Clock::now();
  auto [pid, fd] = spawn(program, {setup().section});
  const bool presented = wait_for_line(fd, "profile\tpresent");
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  if (!presented) give_up("the program presented no frame");
  return seconds;
}

double bare_window() {
  const auto began = Clock::now();
  auto [pid, fd] = spawn(STARTUP_BASELINE_EXE, {});
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  ::close(fd);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) give_up("the bare window program failed");
  return seconds;
}

void FirstFrame(benchmark::State& state) {
  static const bool warmed = (program_first_frame(), true);  // the section's cache made
  (void)warmed;
  for (auto _ : state) state.SetIterationTime(program_first_frame());
}
BENCHMARK(FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BareWindow(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(bare_window());
}
BENCHMARK(BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BeforeFirstFrame(benchmark::State& state, std::string program) {
  for (auto _ : state) state.SetIterationTime(program_first_frame(program));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> ratios = {{"FirstFrame", "BareWindow"}};
  if (const char* before = std::getenv("QUILLMERE_BENCH_BEFORE"); before != nullptr && *before != 0) {
    benchmark::RegisterBenchmark("BeforeFirstFrame", BeforeFirstFrame, std::string(before))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    ratios.insert(ratios.end(), {{"BeforeFirstFrame", "BareWindow"}, {"FirstFrame", "BeforeFirstFrame"}});
  }
  const int result = onestore::bench::run_with_ratios(argc, argv, ratios);
  setup().sandbox.remove();
  return result;
}
