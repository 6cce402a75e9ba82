// Refreshing an unchanged notebook: a notebook folder of 2,000 sections (ten section groups of 200, a
// table of contents in every folder) made once by our own writer and opened once, so its listing
// snapshot knows every file.
//
// ListTwiceAndSave is the baseline: what a refresh cannot avoid on an unchanged notebook, list_local_folder
// of each of its folders twice (the walk, then the check that the folder did not change meanwhile) and
// the listing file written with the snapshot's bytes. RefreshNotebook times refresh_notebook, which must
// find every file unchanged from its listing record and read none. The ratio of the two is printed after
// the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/discover/listing_file.hpp"
#include "notebook/local/folder_listing.hpp"
#include "onestore/write/create.hpp"

namespace {

constexpr int kGroups = 10;
constexpr int kSectionsPerGroup = 200;

// The fixture lives until exit; its files are in the process's scratch folder, which is removed then.
struct Fixture {
  std::string root = bench_support::scratch_folder().file("notebook");
  std::string cache = bench_support::scratch_folder().file("cache");
  std::vector<std::string> folders{""};
  notebook::Notebook notebook;
};

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    bench_support::give_up("write", path);
  }
}

Fixture& fixture() {
  static Fixture* made = [] {
    auto* f = new Fixture;
    std::filesystem::create_directories(f->root);
    // Each folder's table of contents has an identity of its own, or the groups would be copies.
    auto toc_in = [](const std::string& folder) {
      auto toc = onestore::create_toc_image(notebook::kTocFileName, {});
      if (!toc) bench_support::give_up("create_toc_image", toc.error().message);
      write(folder + "/" + std::string(notebook::kTocFileName), *toc);
    };
    toc_in(f->root);
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "Group " + std::to_string(g);
      f->folders.push_back(group);
      std::filesystem::create_directories(f->root + "/" + group);
      toc_in(f->root + "/" + group);
      for (int s = 0; s < kSectionsPerGroup; ++s) {
        const std::string name = "Section " + std::to_string(s) + ".one";
        auto image = onestore::create_section_image(name, std::nullopt);
        if (!image) bench_support::give_up("create_section_image", image.error().message);
        write(f->root + "/" + group + "/" + name, *image);
      }
    }
    auto opened = notebook::list_notebook_folder(f->root, f->cache);
    if (!opened) bench_support::give_up("list_notebook_folder", notebook::to_string(opened.error()));
    f->notebook = std::move(*opened);
    std::printf("notebook: %d sections in %zu folders\n", kGroups * kSectionsPerGroup, f->folders.size());
    return f;
  }();
  return *made;
}

void ListTwiceAndSave(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string canonical = *f.notebook.local_folder;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& folder : f.folders) {
        auto listed = notebook::list_local_folder(canonical, folder, notebook::kNotebookDiscoveryLimits.max_entries);
        if (!listed) bench_support::give_up("list_local_folder", notebook::to_string(listed.error()));
        benchmark::DoNotOptimize(listed->data());
      }
    }
    auto saved = notebook::write_listing_file(f.notebook.listing_file, f.notebook.listings.snapshot);
    if (!saved) bench_support::give_up("write_listing_file", notebook::to_string(saved.error()));
  }
}
BENCHMARK(ListTwiceAndSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void RefreshNotebook(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto refreshed = notebook::refresh_notebook(f.notebook);
    if (!refreshed) bench_support::give_up("refresh_notebook", notebook::to_string(refreshed.error()));
  }
  if (f.notebook.tree.groups.size() != kGroups) bench_support::give_up("refresh_notebook", "a group went missing");
}
BENCHMARK(RefreshNotebook)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  bench_support::benchmark_name = "bench_discovery";
  fixture();
  return onestore::bench::run_with_ratio(argc, argv, "RefreshNotebook", "ListTwiceAndSave");
}
