// Indexing a section for search: the 2,000 pages of the section fixture's varied section (every kind of
// page content; titles and text in several scripts, accents, kana and emoji among plain words), each
// read into its page model once per process through list_pages and open_page_model.
//
// IndexSection times what the search-index thread does for the section: index_page of every page (its
// text, the folded title and text, its tag entries), the sorted words of its text, and the postings of
// the titles and words (into a vocabulary of their own, as into an empty index), then a two-word query
// over the new entries (every term at a word start of the folded title or text) and the snippet of each
// page it finds, as the results list asks for them. FoldTexts is the baseline in the same run: fold_text
// alone of the same titles and page texts (the texts taken from the pages outside the timing), the least
// any index of folded texts costs. Each reports pages per second ("pages"); the ratio of IndexSection's
// time to FoldTexts' is printed after the runs (aim: at most 2; the least of repetitions is kept).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/stored_page.hpp"
#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace {

constexpr std::size_t kPages = 2000;
constexpr std::uint64_t kPageTime = 0x14001D7A;  // Time32 seconds
constexpr const char* kKey = "Notebook\nSection.one";
constexpr const char* kQuery = "budget résumé";

struct Section {
  std::vector<onestore::ExGuid> identities;
  std::vector<onestore::Page> pages;
  std::vector<std::string> titles;  // the baseline's texts
  std::vector<std::string> texts;
};

const Section& section() {
  static const Section built = [] {
    onestore::testing::SectionStore store =
        onestore::testing::build_section(onestore::testing::varied_section_spec(kPages));
    auto open = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(store.image));
    if (!open) onestore::bench::give_up("open_section_image", open.error());
    auto listed = onestore::list_pages(*open);
    if (!listed) onestore::bench::give_up("list_pages", listed.error());
    Section s;
    std::size_t bytes = 0, tags = 0, skipped = 0;
    for (const onestore::PageListEntry& entry : *listed) {
      auto model = onestore::open_page_model(*open, entry.page);
      if (!model) onestore::bench::give_up("open_page_model", model.error());
      canvas::PageSearchText text = canvas::page_text(*model);
      skipped += text.skipped.size();
      tags += canvas::index_page(kKey, entry.page, *model, kPageTime).entry.tags.size();
      bytes += model->title.size() + text.text.size();
      s.identities.push_back(entry.page);
      s.titles.push_back(model->title);
      s.texts.push_back(std::move(text.text));
      s.pages.push_back(std::move(*model));
    }
    std::printf("section: %zu pages, %zu bytes of titles and text, %zu tag entries, %zu paragraphs skipped\n",
                s.pages.size(), bytes, tags, skipped);
    if (s.pages.size() != kPages || skipped != 0) {
      std::fprintf(stderr, "expected %zu pages and no skipped paragraph\n", kPages);
      std::exit(1);
    }
    return s;
  }();
  return built;
}

void report(benchmark::State& state) {
  state.counters["pages"] =
      benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
}

void IndexSection(benchmark::State& state) {
  const Section& s = section();
  const canvas::SearchTerms terms = canvas::search_terms(kQuery);
  for (auto _ : state) {
    std::vector<canvas::PageIndexEntry> entries;
    std::vector<notebook::SearchEntry> posted;  // what the postings read of each entry: its title and words
    entries.reserve(s.pages.size());
    posted.reserve(s.pages.size());
    std::size_t highlights = 0;
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
      entries.push_back(canvas::index_page(kKey, s.identities[i], s.pages[i], kPageTime).entry);
      notebook::SearchEntry& e = posted.emplace_back();
      e.folded_title = entries.back().folded_title;
      e.body_words = notebook::search_words(entries.back().folded_text);
    }
    notebook::SearchPostings postings;
    postings.post(posted);
    for (const canvas::PageIndexEntry& entry : entries) {
      const bool found = std::ranges::all_of(terms, [&](const std::string& term) {
        return canvas::contains_at_word_start(term, entry.folded_title) ||
               canvas::contains_at_word_start(term, entry.folded_text);
      });
      if (found) highlights += canvas::search_snippet(entry, terms).highlights.size();
    }
    benchmark::DoNotOptimize(entries.data());
    benchmark::DoNotOptimize(posted.data());
    benchmark::DoNotOptimize(highlights);
  }
  report(state);
}
BENCHMARK(IndexSection)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", onestore::bench::least);

void FoldTexts(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    std::vector<std::string> folded;
    folded.reserve(2 * s.pages.size());
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
      folded.push_back(canvas::fold_text(s.titles[i]));
      folded.push_back(canvas::fold_text(s.texts[i]));
    }
    benchmark::DoNotOptimize(folded.data());
  }
  report(state);
}
BENCHMARK(FoldTexts)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "IndexSection", "FoldTexts"); }
