// Opening a notebook to its first shown page: a local notebook of 50 sections of 100 pages each (5,000
// pages), made once by the notebook library and the store's writer.
//
// NotebookLibraryOpen is the baseline: the notebook library's own road, list_notebook_folder, opening
// the first section and loading its first page. OpenLocationToLaidOutPage times what the window waits
// for: the location job's whole road run on this thread, the library built as a mounted-share location
// and started (engine and watcher), its first section opened and loaded with its states, the first page
// laid out, and the result posted on the job channel. Both close what they opened inside the iteration.
// The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"

namespace {

constexpr int kSections = 50;
constexpr int kPagesPerSection = 100;

onestore::PageCreation page_creation(int section, int page) {
  onestore::PageCreation made;
  made.guid.bytes = {0xBE, 0x0C, static_cast<std::uint8_t>(section), static_cast<std::uint8_t>(page >> 8),
                     static_cast<std::uint8_t>(page), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  made.series_guid = made.guid;
  made.series_guid.bytes[15] = 2;
  made.title = "Page " + std::to_string(page) + " of section " + std::to_string(section);
  made.author = "Bench";
  made.created = 1'400'000'000;
  return made;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) bench_support::give_up("open", path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    bench_support::give_up("write", path);
}

// The rest of a section's pages, added by the store's writer in one commit.
void fill_section(const std::string& path, int section) {
  auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), file_bytes(path));
  if (!opened) bench_support::give_up("open_section_image", path);
  for (int page = 1; page < kPagesPerSection; ++page) {
    auto created = onestore::apply_section_op(*opened, "Bench", onestore::section_op::Create{page_creation(section, page)});
    if (!created) bench_support::give_up("apply_section_op", path);
  }
  auto committed = onestore::commit_section(*opened);
  if (!committed) bench_support::give_up("commit_section", path);
  write_file(path, onestore::current_image(*opened));
}

struct Fixture {
  std::string root = bench_support::scratch_folder().file("Notebook");
  std::string cache = bench_support::scratch_folder().file("cache");
  std::string first_section;
  std::shared_ptr<canvas::CanvasFonts> fonts = std::make_shared<canvas::CanvasFonts>(canvas::register_font_substitutes());
};

Fixture& fixture() {
  static Fixture* made = [] {
    auto* f = new Fixture;
    std::filesystem::create_directories(f->cache);
    auto notebook = notebook::create_notebook(f->root, f->cache, 0xAEBA91, page_creation(0, 0));
    if (!notebook) bench_support::give_up("create_notebook", notebook::to_string(notebook.error()));
    for (int s = 1; s < kSections; ++s) {
      auto added = notebook::create_section(*notebook, "", "Section " + std::to_string(s), page_creation(s, 0));
      if (!added) bench_support::give_up("create_section", notebook::to_string(added.error()));
    }
    f->first_section = std::string(notebook::kFirstSectionName) + ".one";
    for (const auto& entry : std::filesystem::directory_iterator(f->root))
      if (entry.path().extension() == ".one") {
        const std::string name = entry.path().filename().string();
        const int section = name == f->first_section ? 0 : std::stoi(name.substr(8));
        fill_section(entry.path().string(), section);
      }
    std::printf("notebook: %d sections of %d pages\n", kSections, kPagesPerSection);
    return f;
  }();
  return *made;
}

void NotebookLibraryOpen(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto notebook = notebook::list_notebook_folder(f.root, f.cache);
    if (!notebook) bench_support::give_up("list_notebook_folder", notebook::to_string(notebook.error()));
    auto section = notebook::retry_opening(
        [&] { return notebook::open_notebook_section(*notebook, f.first_section, std::nullopt, nullptr); });
    if (!section) bench_support::give_up("open_notebook_section", notebook::to_string(section.error()));
    auto pages = notebook::list_section_pages(*section);
    if (!pages || pages->size() != kPagesPerSection) bench_support::give_up("list_section_pages", f.first_section);
    auto page = notebook::load_page(*section, pages->front().page);
    if (!page) bench_support::give_up("load_page", notebook::to_string(page.error()));
    benchmark::DoNotOptimize(page->title);
  }
}
BENCHMARK(NotebookLibraryOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void OpenLocationToLaidOutPage(benchmark::State& state) {
  Fixture& f = fixture();
  quillmere::WorkerState workers;
  workers.layout = quillmere::make_layout_handle(f.fonts, &canvas::equation_content());
  for (auto _ : state) {
    quillmere::open_location_job(quillmere::new_worker_job(workers),
                                 quillmere::OpenLocationRequest{[] {}, nullptr, f.root, f.cache, std::nullopt});
    std::optional<quillmere::JobResult> result = workers.receiver.try_receive();
    if (!result) bench_support::give_up("open_location_job", "no result");
    if (auto* failed = std::get_if<quillmere::job_outcome::Failed>(&result->outcome))
      bench_support::give_up("open_location_job", failed->text);
    if (!std::holds_alternative<quillmere::job_outcome::Opened>(result->outcome))
      bench_support::give_up("open_location_job", "no page");
  }
}
BENCHMARK(OpenLocationToLaidOutPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  bench_support::benchmark_name = "bench_open_notebook";
  fixture();
  return onestore::bench::run_with_ratio(argc, argv, "OpenLocationToLaidOutPage", "NotebookLibraryOpen");
}
