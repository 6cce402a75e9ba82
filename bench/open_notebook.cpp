// Opening a local notebook to its first shown page: a notebook folder of 50 sections of 100 pages each
// (a title and two short paragraphs a page), written once per process by our own store writer with a
// table of contents listing every section, on the build's disk.
//
// NotebookLibrary is the baseline: the notebook library's own opening, list_notebook_folder, the first
// section of its tree opened (open_notebook_section), its page list and its first page loaded, then the
// section closed (take_section_result) and the notebook dropped. OpenLibrary is the application's way of
// the same: build_mounted_share_library (the mount table looked at, the engine and folder watcher
// started, tag pictures read), first_listed_section, open_library_section, the page list and first
// page, the page opened for the view as the window does (open_page_view: its outlines laid out), then
// the section closed and the library dropped, which stops its engine and watcher. Each side has a cache
// folder of its own, opened once before the runs, so both time the usual case of a notebook opened
// before. FirstNotebookLibrary and FirstOpenLibrary time the same two with a cache folder never used
// before, as on the notebook's first opening on this machine. The ratios of OpenLibrary's time to
// NotebookLibrary's and of FirstOpenLibrary's to FirstNotebookLibrary's, each the least of interleaved
// repetitions, are printed after the runs (aim: at most 1.5, and under a second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/write/create.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"

namespace {

constexpr std::size_t kSections = 50;
constexpr std::size_t kPagesPerSection = 100;

using bench_support::give_up;

struct Fixture {
  std::string folder = bench_support::scratch_folder().file("Bench Notebook");
  std::string baseline_cache = bench_support::scratch_folder().file("baseline-cache");
  std::string library_cache = bench_support::scratch_folder().file("library-cache");
};

using Opening = std::size_t (*)(const std::string& folder, const std::string& cache);

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    give_up("write", path);
}

onestore::testing::SectionSpec section_spec(std::size_t section) {
  onestore::testing::SectionSpec spec;
  spec.seed = section + 1;  // every section and page an identity of its own
  // and every file too, as our writer gives each new section file: files of one identity are copies
  spec.file = onestore::Guid{};
  spec.file->bytes = {0x5E, 0xC7, 0x10, 0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(section + 1)};
  spec.authors = {"Ann"};
  for (std::size_t p = 0; p < kPagesPerSection; ++p) {
    onestore::testing::PageSpec page;
    page.title = "Meeting notes " + std::to_string(section + 1) + "." + std::to_string(p + 1);
    onestore::testing::OutlineSpec outline;
    onestore::testing::ParagraphSpec opening;
    onestore::testing::TextRunSpec lead, rest;
    lead.text = "Agenda: ";
    lead.style.bold = true;
    rest.text = "the budget for the next quarter, the hiring plan and the office move in spring.";
    opening.runs = {lead, rest};
    onestore::testing::ParagraphSpec follow_up;
    onestore::testing::TextRunSpec plain;
    plain.text = "Follow up with the team by Friday; send the minutes to everyone who could not come.";
    follow_up.runs = {plain};
    outline.paragraphs = {opening, follow_up};
    page.outlines.push_back(outline);
    spec.pages.push_back(page);
  }
  return spec;
}

std::string section_file(std::size_t section) { return "Section " + std::to_string(section + 1) + ".one"; }

const Fixture& fixture() {
  static const Fixture made = [] {
    Fixture f;
    std::filesystem::create_directories(f.folder);
    std::vector<onestore::NewTocEntry> entries;
    for (std::size_t s = 0; s < kSections; ++s) {
      onestore::testing::SectionStore built = onestore::testing::build_section(section_spec(s));
      write_file(f.folder + "/" + section_file(s), built.image);
      entries.push_back(onestore::NewTocEntry{section_file(s), built.space.guid});
    }
    auto toc = onestore::create_toc_image(notebook::kTocFileName, entries);
    if (!toc) give_up("create_toc_image", toc.error().message);
    write_file(f.folder + "/" + std::string(notebook::kTocFileName), *toc);
    std::printf("notebook: %zu sections of %zu pages\n", kSections, kPagesPerSection);
    return f;
  }();
  return made;
}

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts registered = canvas::register_font_substitutes();
  return registered;
}

auto quiet_notifier() { return std::make_shared<const notebook::SectionNotifier>([] {}); }

void close_or_give_up(notebook::Section& section) {
  if (auto closed = notebook::take_section_result(section); closed && !*closed)
    give_up("take_section_result", notebook::to_string(closed->error()));
}

// Returns the first page's paragraph count, so that nothing of the work can be left out.
std::size_t open_with_notebook_library(const std::string& folder, const std::string& cache) {
  auto opened = notebook::list_notebook_folder(folder, cache);
  if (!opened) give_up("list_notebook_folder", notebook::to_string(opened.error()));
  if (opened->tree.sections.empty()) give_up("list_notebook_folder", "no section");
  auto section = notebook::open_notebook_section(*opened, opened->tree.sections.front().path, std::nullopt,
                                                 quiet_notifier());
  if (!section) give_up("open_notebook_section", notebook::to_string(section.error()));
  auto pages = notebook::list_section_pages(*section);
  if (!pages || pages->size() != kPagesPerSection) give_up("list_section_pages", "not every page listed");
  auto page = notebook::load_page(*section, pages->front().page);
  if (!page) give_up("load_page", notebook::to_string(page.error()));
  close_or_give_up(*section);
  return page->objects.size();
}

std::size_t open_with_library(const std::string& folder, const std::string& cache) {
  auto library = std::make_shared<quillmere::Library>(quillmere::build_mounted_share_library(folder, cache));
  if (const std::string* text = quillmere::unavailable_text(*library)) give_up("build_mounted_share_library", *text);
  const auto first = quillmere::first_listed_section(*library);
  if (!first) give_up("first_listed_section", "no section");
  auto section = quillmere::open_library_section(*library, *first, [] {});
  if (!section) give_up("open_library_section", section.error().text);
  auto pages = notebook::list_section_pages(*section);
  if (!pages || pages->size() != kPagesPerSection) give_up("list_section_pages", "not every page listed");
  auto page = notebook::load_page(*section, pages->front().page);
  if (!page) give_up("load_page", notebook::to_string(page.error()));
  const canvas::LayoutContext layout{fonts(), &canvas::equation_content()};
  auto view = canvas::open_page_view(std::move(*page), layout);
  if (!view) give_up("open_page_view", canvas::debug_text(view.error()));
  close_or_give_up(*section);
  library.reset();
  return view->editor.outlines.size();
}

void register_opening(const char* name, Opening open, const std::string& cache) {
  benchmark::RegisterBenchmark(name, [open, cache](benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(open(f.folder, cache));
  })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics("min", onestore::bench::least)
      ->ReportAggregatesOnly(true);
}

// Each opening with a cache folder never used before, made and afterwards removed outside the timing.
void register_first_opening(const char* name, Opening open, const std::string& caches) {
  benchmark::RegisterBenchmark(name, [open, caches](benchmark::State& state) {
    const Fixture& f = fixture();
    std::size_t count = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string cache = caches + "-" + std::to_string(++count);
      state.ResumeTiming();
      benchmark::DoNotOptimize(open(f.folder, cache));
      state.PauseTiming();
      std::error_code ignored;
      std::filesystem::remove_all(cache, ignored);
      state.ResumeTiming();
    }
  })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->ComputeStatistics("min", onestore::bench::least)
      ->ReportAggregatesOnly(true);
}

}  // namespace

// Interleaved repetitions and the least time of each, unless the command line says otherwise: the
// ratio is taken on a machine other work shares.
int main(int argc, char** argv) {
  bench_support::benchmark_name = "bench_open_notebook";
  // The first opening of each side makes its caches; the runs time the openings after it.
  const Fixture& f = fixture();
  (void)open_with_notebook_library(f.folder, f.baseline_cache);
  (void)open_with_library(f.folder, f.library_cache);
  register_opening("NotebookLibrary", open_with_notebook_library, f.baseline_cache);
  register_opening("OpenLibrary", open_with_library, f.library_cache);
  const std::string first = bench_support::scratch_folder().file("first");
  register_first_opening("FirstNotebookLibrary", open_with_notebook_library, first + "-baseline");
  register_first_opening("FirstOpenLibrary", open_with_library, first + "-library");
  std::string repetitions = "--benchmark_repetitions=9";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions.data(), interleaving.data()});
  return onestore::bench::run_with_ratios(static_cast<int>(args.size()), args.data(),
                                          {{"OpenLibrary", "NotebookLibrary"}, {"FirstOpenLibrary", "FirstNotebookLibrary"}});
}
