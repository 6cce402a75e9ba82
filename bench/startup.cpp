// The program's start-up: from the process's start to its first presented frame, showing a section of
// 200 pages (every kind of page content, made by the section fixture) on a virtual X screen of the
// benchmark's own, drawn by Mesa's software rasterizer. The frame is known to be presented when the
// program's profile line for it ("profile", tab, "present") reaches its standard error; the program is
// then stopped. The section's cache is made by a first run before the timed ones, as a user's second
// start finds it.
//
// BareWindow is the baseline, beside it in the same run: a bare SDL2 + EGL program that opens a window of
// the same size, clears one frame, presents it and exits. The ratio of the program's time to the
// baseline's is printed after the runs; the aim is at most 3, and under 300 ms.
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
#include "draw/render/gpu/tests/virtual_screen.hpp"
#include "onestore/read/tests/section_fixture.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPages = 200;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "startup: %s\n", what.c_str());
  std::exit(1);
}

struct Setup {
  std::string folder;
  std::string section;
  std::vector<std::string> environment;
};

const Setup& setup() {
  static const Setup made = [] {
    Setup s;
    auto display = draw::testing::virtual_screen();
    if (!display) give_up(display.error());
    char name[] = "/tmp/quillmere_startup.XXXXXX";
    if (::mkdtemp(name) == nullptr) give_up("no scratch folder");
    s.folder = name;
    s.section = s.folder + "/Section.one";
    const auto image = onestore::testing::build_section(onestore::testing::varied_section_spec(kPages)).image;
    std::ofstream(s.section, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    fs::create_directories(s.folder + "/runtime");
    fs::permissions(s.folder + "/runtime", fs::perms::owner_all);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_") || text.starts_with("HOME=") ||
          text.starts_with("XDG_") || text.starts_with("QUILLMERE_"))
        continue;
      s.environment.push_back(text);
    }
    s.environment.push_back("DISPLAY=" + *display);
    s.environment.push_back("HOME=" + s.folder);
    s.environment.push_back("XDG_RUNTIME_DIR=" + s.folder + "/runtime");
    s.environment.push_back("XDG_CACHE_HOME=" + s.folder + "/cache");
    s.environment.push_back("XDG_CONFIG_HOME=" + s.folder + "/config");
    s.environment.push_back("QUILLMERE_PROFILE=1");
    return s;
  }();
  return made;
}

// Starts the program with its standard error on a pipe; returns the pid and the pipe's reading end.
std::pair<pid_t, int> spawn(const std::string& program, const std::vector<std::string>& args) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) give_up("no pipe");
  std::vector<std::string> env = setup().environment;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], 2);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  if (pid < 0) give_up("fork failed");
  return {pid, ends[0]};
}

// Reads the pipe until a line starts with `marker`; false at its end without one.
bool wait_for_line(int fd, const std::string& marker) {
  std::string seen;
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got <= 0) return false;
    seen.append(bytes, static_cast<std::size_t>(got));
    for (std::size_t at = 0; (at = seen.find(marker, at)) != std::string::npos; ++at)
      if (at == 0 || seen[at - 1] == '\n') return true;
  }
}

double program_first_frame() {
  const auto began = Clock::now();
  auto [pid, fd] = spawn(QUILLMERE_EXE, {setup().section});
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

}  // namespace

int main(int argc, char** argv) {
  const int result = onestore::bench::run_with_ratios(argc, argv, {{"FirstFrame", "BareWindow"}});
  std::error_code ignored;
  fs::remove_all(setup().folder, ignored);
  return result;
}
