// The program's start-up: from the process's start to its first presented frame, showing a section of
// 200 pages (every kind of page content, made by the section fixture) on a virtual X screen of the
// benchmark's own, drawn by Mesa's software rasterizer. The frame is known to be presented when the
// program's profile line for it ("profile", tab, "present") reaches its standard error; the program is
// then stopped. That frame must show the section's first page (its next line is "switch presented"),
// else the run gives up. The section's cache and the linked shader programs the program keeps are made
// by a first run before the timed ones, as a user's second start finds them.
//
// BareWindow is the baseline, beside it in the same run: a bare SDL2 + EGL program that opens a window of
// the same size, clears one frame, presents it and exits. The ratio of the program's time to the
// baseline's is printed after the runs; the aim is at most 1.5, and under 300 ms.
//
// A change is judged against the build before it in the same run: QUILLMERE_BENCH_BEFORE names that
// build's program, timed as BeforeFirstFrame to its first frame that showed the page, whichever frame
// that was. Run with --benchmark_repetitions and --benchmark_enable_random_interleaving=true so that the
// load of the machine falls on all alike.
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
#include <optional>
#include <string>
#include <string_view>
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
// The frame that first showed the section's page, read off the program's profile lines: when its line
// "present" came, and how many frames were presented up to it (1 when it was the first).
struct PageFrame {
  Clock::time_point presented;
  int frames = 0;
};

// Reads the pipe until a "present" line is followed by "switch presented"; none at the pipe's end.
std::optional<PageFrame> read_page_frame(int fd) {
  constexpr std::string_view kPresent = "profile\tpresent\t";
  constexpr std::string_view kSwitch = "profile\tswitch presented\t";
  std::string seen;
  std::size_t next = 0;  // where the first line not yet looked at starts
  PageFrame frame;
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) return std::nullopt;
    seen.append(bytes, static_cast<std::size_t>(got));
    for (std::size_t end; (end = seen.find('\n', next)) != std::string::npos; next = end + 1) {
      const std::string_view line = std::string_view(seen).substr(next, end - next + 1);
      if (line.starts_with(kPresent)) {
        frame.presented = Clock::now();
        ++frame.frames;
      } else if (line.starts_with(kSwitch) && frame.frames > 0) {
        return frame;
      }
    }
  }
}

// Seconds from exec to the presented frame that first showed the section's page. The program's own
// must show it in its first frame: an empty window first is not the start a user waits for.
double program_first_frame(const std::string& program = QUILLMERE_EXE, bool first = true) {
  const auto began = Clock::now();
  auto [pid, fd] = spawn(program, {setup().section});
  const std::optional<PageFrame> shown = read_page_frame(fd);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  if (!shown) give_up(program + ": no presented frame showed the section's page");
  if (first && shown->frames != 1) give_up(program + ": the first frame did not show the section's page");
  return std::chrono::duration<double>(shown->presented - began).count();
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
  for (auto _ : state) state.SetIterationTime(program_first_frame(program, false));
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
