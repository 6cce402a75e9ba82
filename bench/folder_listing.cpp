// Listing a large notebook folder: list_local_folder over a folder of 10,000 entries (section files,
// tables of contents, folders and a few placeholders of sections not downloaded, so the placeholder pass
// runs), made once per process in a fresh temporary folder and removed afterwards.
//
// ReaddirLstat is the baseline: the bare system calls any listing needs, readdir and an lstat of each
// entry relative to the open folder (fstatat with AT_SYMLINK_NOFOLLOW), with nothing kept. ListLocalFolder
// times the listing: the root resolved and checked, names checked as UTF-8, each entry built and kept,
// the placeholder pass. Each reports entries per second ("entries"); the ratio of the listing's time to
// the baseline's is printed after the runs.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/time_reporter.hpp"
#include "notebook/local/folder_listing.hpp"

namespace {

constexpr std::size_t kEntries = 10000;

[[noreturn]] void give_up(const char* what) {
  std::perror(what);
  std::exit(1);
}

struct Folder {
  std::string root;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

const Folder& folder() {
  static const Folder made = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-listing-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) give_up("mkdtemp");
    Folder f{std::filesystem::canonical(pattern).string()};
    for (std::size_t i = 0; i < kEntries; ++i) {
      const std::string index = std::to_string(i);
      std::string path;
      if (i % 100 == 0) {
        path = f.root + "/.Section " + index + ".one.icloud";
      } else if (i % 50 == 0) {
        if (::mkdir((f.root + "/Group " + index).c_str(), 0777) != 0) give_up("mkdir");
        continue;
      } else {
        path = f.root + "/Section " + index + (i % 10 == 0 ? ".onetoc2" : ".one");
      }
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, "x", 1) != 1) give_up("create");
      (void)::close(fd);
    }
    std::printf("folder: %zu entries\n", kEntries);
    return f;
  }();
  return made;
}

void report(benchmark::State& state) {
  state.counters["entries"] =
      benchmark::Counter(static_cast<double>(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}

void ReaddirLstat(benchmark::State& state) {
  const std::string& root = folder().root;
  for (auto _ : state) {
    DIR* dir = ::opendir(root.c_str());
    if (!dir) give_up("opendir");
    std::uint64_t sizes = 0;
    std::size_t seen = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
      struct stat status{};
      if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) give_up("fstatat");
      sizes += static_cast<std::uint64_t>(status.st_size);
      ++seen;
    }
    (void)::closedir(dir);
    if (seen != kEntries + 2) give_up("readdir");
    benchmark::DoNotOptimize(sizes);
  }
  report(state);
}
BENCHMARK(ReaddirLstat)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void ListLocalFolder(benchmark::State& state) {
  const std::string& root = folder().root;
  for (auto _ : state) {
    auto listed = notebook::list_local_folder(root, "", notebook::kIndexListingMaximum);
    if (!listed) {
      std::fprintf(stderr, "list_local_folder: %s\n", notebook::to_string(listed.error()).c_str());
      std::exit(1);
    }
    if (listed->size() != kEntries) give_up("list_local_folder");
    benchmark::DoNotOptimize(listed->data());
  }
  report(state);
}
BENCHMARK(ListLocalFolder)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  folder();
  return onestore::bench::run_with_ratio(argc, argv, "ListLocalFolder", "ReaddirLstat");
}
