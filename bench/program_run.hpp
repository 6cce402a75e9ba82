// Running the built program from a benchmark: a scratch home of its own (runtime, cache and settings
// folders inside it), the benchmark's virtual X screen as its display, profiling on, and its standard
// error on a pipe the benchmark reads the profile lines from.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "draw/render/gpu/tests/virtual_screen.hpp"

extern char** environ;

namespace onestore::bench {

[[noreturn]] inline void give_up(const char* who, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", who, what.c_str());
  std::exit(1);
}

struct ProgramSandbox {
  std::string folder;
  std::vector<std::string> environment;

  // `extra` entries ("NAME=value") are added to the environment.
  static ProgramSandbox make(const char* who, const std::vector<std::string>& extra = {}) {
    ProgramSandbox s;
    auto display = draw::testing::virtual_screen();
    if (!display) give_up(who, display.error());
    char name[] = "/tmp/quillmere_bench.XXXXXX";
    if (::mkdtemp(name) == nullptr) give_up(who, "no scratch folder");
    s.folder = name;
    std::filesystem::create_directories(s.folder + "/runtime");
    std::filesystem::permissions(s.folder + "/runtime", std::filesystem::perms::owner_all);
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
    s.environment.insert(s.environment.end(), extra.begin(), extra.end());
    return s;
  }

  void remove() const {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Starts `program` with its standard error on a pipe; returns the pid and the pipe's reading end.
  std::pair<pid_t, int> spawn(const char* who, const std::string& program, const std::vector<std::string>& args) const {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) give_up(who, "no pipe");
    std::vector<std::string> env = environment;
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
    if (pid < 0) give_up(who, "fork failed");
    return {pid, ends[0]};
  }
};

// Reads the pipe to its end.
inline std::string read_all(int fd);

// A sandbox whose program draws with the software rasterizer on two threads, and a replay script written
// into it.
struct ReplaySetup {
  ProgramSandbox sandbox;
  std::string script;  // the script's path

  static ReplaySetup make(const char* who, const std::string& name, const std::string& text) {
    ReplaySetup s{ProgramSandbox::make(who, {"LIBGL_ALWAYS_SOFTWARE=1", "LP_NUM_THREADS=2"}), {}};
    s.script = s.sandbox.folder + "/" + name;
    std::ofstream(s.script) << text;
    return s;
  }

  // One run of `program` to its end under the script: its standard error. A failed run removes the
  // sandbox and gives up.
  std::string run(const char* who, const std::string& program, const std::vector<std::string>& args) const {
    ProgramSandbox replaying = sandbox;
    replaying.environment.push_back("QUILLMERE_REPLAY=" + script);
    auto [pid, fd] = replaying.spawn(who, program, args);
    std::string err = read_all(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      sandbox.remove();
      give_up(who, "the program failed:\n" + err);
    }
    return err;
  }
};

// Reads the pipe until a line starts with `marker`; false at its end without one.
inline bool wait_for_line(int fd, const std::string& marker) {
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

// Reads the pipe to its end.
inline std::string read_all(int fd) {
  std::string seen;
  char bytes[4096];
  for (ssize_t got; (got = ::read(fd, bytes, sizeof bytes)) > 0;) seen.append(bytes, static_cast<std::size_t>(got));
  return seen;
}

}  // namespace onestore::bench
