// What the cache benchmarks share: a scratch folder on the build's disk (not a tmpfs: the figures include
// real synchronization) and the one way a benchmark gives up.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench_support {

// The benchmark's name, set once by each benchmark, for its failure lines and its folder.
inline const char* benchmark_name = "bench";

[[noreturn]] inline void give_up(const char* what, const std::string& error) {
  std::fprintf(stderr, "%s: %s: %s\n", benchmark_name, what, error.c_str());
  std::exit(1);
}

// A folder of its own beside the binary, removed at exit.
class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / (std::string(benchmark_name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) give_up("mkdtemp", pattern);
    path_ = pattern;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The process's one scratch folder, made on first use (after `benchmark_name` is set) and removed at exit.
inline const Folder& scratch_folder() {
  static const Folder made;
  return made;
}

}  // namespace bench_support
