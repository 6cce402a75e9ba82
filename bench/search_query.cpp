// A notebook search over the index of 10,000 pages: the 2,000 pages of the section fixture's varied
// section (every kind of page content; titles and text in several scripts, accents, kana and emoji among
// plain words), indexed once as the search-index thread indexes them, standing in five sections of one
// notebook.
//
// IndexQuery times what the window's query runner does under the index's lock for a two-word query in
// "All Notebooks": the scope test of every entry, every term at a word start of the folded title or
// text, the order (title hits first, then the newest), and the rows, the first of them (more than the
// popup shows) with their title ranges and snippets; the list gives the others theirs as they come into
// view. Each term's words are found once in the postings the index thread keeps (one vocabulary for the
// whole index, each word with the entries whose title or text holds it) and the entries holding them
// marked, so no entry's text or words are read for a term that is a word. IndexQuerySection is the same
// query in "This Section". SubstringScan is the baseline in the same run: a plain substring search of
// each term in the same folded titles and texts, entry by entry. Each reports pages per second
// ("pages"); the ratio of IndexQuery's time to SubstringScan's is printed after the runs (aim: at most 1,
// and under 20 ms; the least of repetitions is kept).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
#include "quillmere/app/services/search/search_index.hpp"
#include "quillmere/app/state/search_state.hpp"
#include "quillmere/app/services/search/search_walks.hpp"

namespace {

constexpr std::size_t kSectionPages = 2000;
constexpr std::size_t kSections = 5;
constexpr std::uint64_t kPageTime = 0x14001D7A;  // Time32 seconds
constexpr const char* kNotebook = "Notebook";
constexpr const char* kQuery = "budget résumé";

std::string section_key(std::size_t n) { return std::string(kNotebook) + "\nSection " + std::to_string(n) + ".one"; }

struct Index {
  std::vector<notebook::SearchEntry> entries;
  notebook::SearchPostings postings;
};

const Index& index() {
  static const Index built = [] {
    onestore::testing::SectionStore store =
        onestore::testing::build_section(onestore::testing::varied_section_spec(kSectionPages));
    auto open = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(store.image));
    if (!open) onestore::bench::give_up("open_section_image", open.error());
    auto listed = onestore::list_pages(*open);
    if (!listed) onestore::bench::give_up("list_pages", listed.error());
    std::vector<onestore::Page> pages;
    for (const onestore::PageListEntry& entry : *listed) {
      auto model = onestore::open_page_model(*open, entry.page);
      if (!model) onestore::bench::give_up("open_page_model", model.error());
      pages.push_back(std::move(*model));
    }
    std::vector<notebook::SearchEntry> entries;
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < kSections; ++s) {
      // One key a section, its titles kept together, as the index thread reads a section.
      const notebook::SharedText key = section_key(s);
      notebook::SharedTexts titles;
      for (std::size_t i = 0; i < pages.size(); ++i) {
        entries.push_back(quillmere::search_entry_of(key, (*listed)[i].page, pages[i], kPageTime + i, &titles));
        bytes += entries.back().folded_title.size() + entries.back().folded_body.size();
      }
    }
    Index index{std::move(entries), {}};
    index.postings.post(index.entries);  // as the index thread posts each section it reads
    std::printf("index: %zu pages, %zu bytes of folded titles and text, %zu words\n", index.entries.size(), bytes,
                index.postings.vocabulary_size());
    return index;
  }();
  return built;
}

void report(benchmark::State& state) {
  state.counters["pages"] = benchmark::Counter(static_cast<double>(kSectionPages * kSections),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void query(benchmark::State& state, notebook::SearchScope scope) {
  const Index& built = index();
  const canvas::SearchTerms terms = canvas::search_terms(kQuery);
  const notebook::SearchPlace place{kNotebook, "Section 2.one"};
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<notebook::SearchResultRow> found =
        notebook::collect_search_results(built.entries, built.postings, terms, place, scope,
                                         quillmere::search_text_services(), quillmere::kResultTextsAhead);
    rows = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  report(state);
}

void IndexQuery(benchmark::State& state) { query(state, notebook::SearchScope::All); }
BENCHMARK(IndexQuery)->Unit(benchmark::kMillisecond)->MinTime(1.0)->ComputeStatistics("min", onestore::bench::least);

void IndexQuerySection(benchmark::State& state) { query(state, notebook::SearchScope::Section); }
BENCHMARK(IndexQuerySection)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", onestore::bench::least);

void SubstringScan(benchmark::State& state) {
  const std::vector<notebook::SearchEntry>& entries = index().entries;
  const canvas::SearchTerms terms = canvas::search_terms(kQuery);
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const notebook::SearchEntry& entry : entries) {
      const bool found = std::ranges::all_of(terms, [&](const std::string& term) {
        return entry.folded_title.find(term) != std::string::npos || entry.folded_body.find(term) != std::string::npos;
      });
      hits += found;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rows"] = static_cast<double>(hits);
  report(state);
}
BENCHMARK(SubstringScan)->Unit(benchmark::kMillisecond)->MinTime(1.0)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "IndexQuery", "SubstringScan"); }
