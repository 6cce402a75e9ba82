// Running the built program as a user would: in a fresh folder under /tmp (its working folder, its home
// and its cache), with standard input empty, its output kept, and the environment the case gives. The
// window tests put it on the tests' own virtual X screen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quillmere::testing {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  long max_rss_kib = 0;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of /proc, read whole with the system's reads: a process that ends while it is read makes the
// read fail with ESRCH, which the streams turn into an exception. Empty when it cannot be read.
inline std::string read_proc_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0) text.clear();
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// A running program: started by `Program::start`, waited for by `finish`. `own_clock` when it is the
// program under test, whose limit counts its processor time.
struct Running {
  pid_t pid = -1;
  std::string out_path, err_path;
  bool own_clock = false;
};

// The processor time the process's threads have used (its waited-for children included), from
// /proc/<pid>/stat; none once it cannot be read.
inline std::optional<std::chrono::milliseconds> processor_time(pid_t pid) {
  const std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may hold spaces; the fields after it are the state (3), ..., utime (14),
  // stime (15), cutime (16), cstime (17).
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  long long ticks = 0;
  for (int index = 3; index <= 17 && fields >> field; ++index)
    if (index >= 14) ticks += std::atoll(field.c_str());
  if (!fields) return std::nullopt;
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// The processes `pid` started, and theirs, from the parent field of each /proc/<pid>/stat.
// Every thread's stack of a running process, as the debugger prints them, so that a hang says where it
// waits; empty without the debugger.
inline std::string thread_stacks(pid_t pid) {
  const std::string command = "timeout 60 gdb -nx -batch -p " + std::to_string(pid) +
                              " -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)'";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

inline std::vector<pid_t> descendants(pid_t pid) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_proc_file(entry.path().string() + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (fields >> state >> parent) children.emplace(parent, std::atoi(name.c_str()));
  }
  std::vector<pid_t> found;
  std::vector<pid_t> open{pid};
  while (!open.empty()) {
    const pid_t at = open.back();
    open.pop_back();
    for (auto [child, end] = children.equal_range(at); child != end; ++child) {
      found.push_back(child->second);
      open.push_back(child->second);
    }
  }
  return found;
}

// The nanoseconds each thread of the process and of the processes it started has run, from
// /proc/<pid>/task/*/schedstat: a program that is doing anything at all changes it, and so does one
// waiting on a dialog or tool it started that is still at work.
inline std::map<std::string, std::string> thread_run_times(pid_t pid) {
  std::map<std::string, std::string> times;
  std::vector<pid_t> processes = descendants(pid);
  processes.push_back(pid);
  for (const pid_t process : processes) {
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      const std::string stat = read_proc_file(task.path().string() + "/schedstat");
      times[std::to_string(process) + "/" + task.path().filename().string()] = stat.substr(0, stat.find(' '));
    }
  }
  return times;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quillmere_test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr) << std::strerror(errno);
    dir_ = name;
    fs::create_directories(dir_ + "/runtime");
    fs::permissions(dir_ + "/runtime", fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string make_file(const std::string& name, const std::string& bytes) {
    std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // The environment of every run: this one's, with the home, the runtime and cache folders in the made
  // folder, no display unless a case gives one, no dialog program, and the GPU in software with two
  // threads.
  std::map<std::string, std::string> base_environment() const {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const auto eq = text.find('=');
      if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QUILLMERE_REPLAY", "QUILLMERE_FRAMES",
                             "QUILLMERE_SCREENSHOT_SIZE", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "SDL_VIDEODRIVER"})
      env.erase(name);
    env["HOME"] = dir_;
    env["XDG_RUNTIME_DIR"] = dir_ + "/runtime";
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env["LP_NUM_THREADS"] = "2";
    // A dialog program that is not there, as on a desktop without one: a real one on this machine would
    // wait for a person. Cases that answer dialogs name their stand-in.
    env["QUILLMERE_DIALOG_PROGRAM"] = dir_ + "/no-dialog-program";
    return env;
  }

  Running start(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& changes = {}) {
    std::vector<std::string> command{QUILLMERE_EXE};
    command.insert(command.end(), args.begin(), args.end());
    Running running = start_command(command, changes);
    running.own_clock = true;
    return running;
  }

  // Any program, with the environment of the runs; `command` starts with the program's path or name.
  Running start_command(const std::vector<std::string>& command,
                        const std::map<std::string, std::optional<std::string>>& changes = {}) {
    static int runs = 0;
    ++runs;
    Running running{-1, path(".stdout" + std::to_string(runs)), path(".stderr" + std::to_string(runs))};
    std::map<std::string, std::string> env = base_environment();
    for (const auto& [name, value] : changes) {
      if (value)
        env[name] = *value;
      else
        env.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(running.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(running.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::chdir(dir_.c_str()) != 0) {
        ::_exit(126);
      }
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    running.pid = pid;
    return running;
  }

  // Waits for the program; one that runs past `limit` is killed and fails the test. For the program under
  // test `limit` is its processor time, which a loaded or smaller machine stretches in wall time but not
  // in amount: a program that spins reaches it. One that sleeps instead (a deadlock, a replay's end never
  // taken) fails when it has not run at all for `kIdle` (or `limit`, if shorter), and any fails at
  // `kWallTimes` times `limit` on the wall clock. Other commands (the tools) have `limit` on the wall clock.
  static constexpr std::chrono::seconds kIdle{60};
  static constexpr int kWallTimes = 10;
  static constexpr std::chrono::milliseconds kSample{100};
  Outcome finish(const Running& running, std::chrono::seconds limit = std::chrono::seconds(60)) {
    Outcome outcome;
    if (running.pid < 0) return outcome;
    int status = 0;
    rusage usage{};
    const auto began = std::chrono::steady_clock::now();
    const auto idle_limit = std::min<std::chrono::steady_clock::duration>(kIdle, limit);
    auto last_ran = began;
    auto sampled = began;
    std::map<std::string, std::string> run_times;
    for (;;) {
      const pid_t done = ::wait4(running.pid, &status, WNOHANG, &usage);
      if (done == running.pid) break;
      if (done < 0 && errno != EINTR) {
        ADD_FAILURE() << "wait4: " << std::strerror(errno);
        return outcome;
      }
      const auto now = std::chrono::steady_clock::now();
      std::string over;
      if (now - sampled < kSample) {
        // Between the samples of /proc only the exit is waited for.
      } else if (sampled = now; !running.own_clock) {
        if (now - began > limit) over = "in " + std::to_string(limit.count()) + " s";
      } else if (const auto used = processor_time(running.pid); used && *used > limit) {
        over = "in " + std::to_string(limit.count()) + " s of processor time";
      } else if (now - began > kWallTimes * limit) {
        over = "in " + std::to_string((kWallTimes * limit).count()) + " s";
      } else if (auto times = thread_run_times(running.pid); times != run_times) {
        run_times = std::move(times);
        last_ran = now;
      } else if (now - last_ran > idle_limit) {
        over = "(it has not run for " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(idle_limit).count()) + " s)";
      }
      if (!over.empty()) {
        ADD_FAILURE() << "did not finish in time " << over << "\n" << thread_stacks(running.pid);
        ::kill(running.pid, SIGKILL);
        ::wait4(running.pid, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.max_rss_kib = usage.ru_maxrss;
    outcome.out = slurp(running.out_path);
    outcome.err = slurp(running.err_path);
    return outcome;
  }

  Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& changes = {},
              std::chrono::seconds limit = std::chrono::seconds(60)) {
    return finish(start(args, changes), limit);
  }

  std::string dir_;
};

}  // namespace quillmere::testing
