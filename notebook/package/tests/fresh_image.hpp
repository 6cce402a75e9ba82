// Memory measured where nothing else is: the running binary started again (fork and exec) in a fresh
// image, which does one thing and reports over a pipe how far the high-water mark of its own memory
// (VmHWM) rose. A fresh image is needed because getrusage's ru_maxrss of a child carries the forking
// process's high-water mark across exec, and the parent's history (other work, a sanitizer's quarantine
// of freed memory, inputs built there) is not what is measured.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace notebook::testing {

// The high-water mark of this process's resident memory in KiB; -1 when it cannot be read.
inline long high_water_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct FreshImageRun {
  std::string report;  // all the child wrote to its report descriptor
  int status = -1;     // as waitpid gives it
};

// Runs this binary again with `arguments`, without the environment variables `cleared`, and with the
// variable `variable` set to the number of the child's report descriptor, a space and `spec`; the child
// writes its report there and exits.
inline FreshImageRun run_fresh_image(const char* variable, const std::string& spec,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<const char*>& cleared = {}) {
  FreshImageRun run;
  int report[2];
  if (::pipe(report) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    (void)::close(report[0]);
    for (const char* name : cleared) ::unsetenv(name);
    const std::string value = std::to_string(report[1]) + " " + spec;
    ::setenv(variable, value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  (void)::close(report[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) run.report.append(buffer, static_cast<std::size_t>(n));
  (void)::close(report[0]);
  if (child < 0 || ::waitpid(child, &run.status, 0) != child) run.status = -1;
  return run;
}

}  // namespace notebook::testing
