// The "search-index" thread over a notebook of 2,000 pages that the store's writer made: indexed in the
// background while the window's query keeps answering from what is there so far; then only what changed
// read again (a section another program rewrote, a page edited in the window), counted in pages read;
// the scopes narrowing the rows. The stamp rule as a table, and the passes' coalescing carried out on
// the test's thread.
#include "quillmere/app/services/search/search_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace search_index_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using notebook::SearchScope;

constexpr ui::WindowSize kWindow{900, 640};
constexpr std::size_t kSectionPages = 500;
// What the tests that do not count on the size read: a tenth as much, since building the sections is
// most of their time.
constexpr std::size_t kSmallSectionPages = 50;
const std::vector<std::string> kSections{"Alpha", "Beta", "Delta", "Gamma"};

// Page n of a section: title "Page n", one paragraph "entry n", with "harbour" on every tenth page
// and the section's own name in lower case on every page; `extra` added to the first page's text. The
// file's identity is the seed's (the fixture's files share one) and each writing has a version of its
// own, both set in the header by hand, as another program writing the section anew would.
void write_section(const std::filesystem::path& file, std::uint8_t seed, const std::string& name,
                   const std::string& extra = {}, std::size_t pages = kSectionPages) {
  static std::uint8_t writings = 0;
  onestore::testing::SectionSpec spec;
  spec.seed = seed;
  for (std::size_t n = 0; n < pages; ++n) {
    onestore::testing::PageSpec page;
    page.title = "Page " + std::to_string(n);
    std::string text = "entry " + std::to_string(n) + " " + name;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n % 10 == 0) text += " harbour";
    if (n == 0) text += extra;
    onestore::testing::ParagraphSpec paragraph;
    paragraph.runs.push_back(onestore::testing::TextRunSpec{text, {}, std::nullopt});
    page.outlines.push_back(onestore::testing::OutlineSpec{.paragraphs = {std::move(paragraph)}});
    spec.pages.push_back(std::move(page));
  }
  std::vector<std::uint8_t> image = onestore::testing::build_section(spec).image;
  constexpr std::size_t kFileIdentity = 16, kFileVersion = 212;
  const std::array<std::uint8_t, 16> identity{0x1D, 0xE7, seed, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::array<std::uint8_t, 16> version{0x7E, 0x45, seed, ++writings, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  std::ranges::copy(identity, image.begin() + kFileIdentity);
  std::ranges::copy(version, image.begin() + kFileVersion);
  const std::filesystem::path staging = file.parent_path() / ("." + file.filename().string() + ".new");
  {
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::filesystem::rename(staging, file);
}

// "Big": four sections of 500 pages (or `pages`), shown at its first section, the index thread started and asked to
// cover it. Wakes of the window are counted.
struct BigNotebook {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::filesystem::path big;
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  std::size_t per_section = kSectionPages;

  explicit BigNotebook(std::size_t pages = kSectionPages) : per_section(pages) {
    big = folder / "Big";
    std::filesystem::create_directories(big);
    for (std::size_t i = 0; i < kSections.size(); ++i)
      write_section(big / (kSections[i] + ".one"), static_cast<std::uint8_t>(i + 1), kSections[i], {}, pages);
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, big.string());
    if (!state->section_view) return;
    bt::frame(*state, kWindow);
    state->search.index = start_search_index(WakeHandle([wakes = wakes] { wakes->fetch_add(1); }));
  }
  const SearchIndexService& index() const { return state->search.index; }
  std::uint64_t total() const { return per_section * kSections.size(); }
  std::uint64_t pages_read() const { return index().pages_read->load(); }
  // Rows for the query in the scope, as the frame's query runner gives them.
  std::size_t rows(std::string query, SearchScope scope) {
    state->search.search_query = std::move(query);
    state->search.search_scope = scope;
    auto searched = run_notebook_search(*state);
    EXPECT_TRUE(searched.has_value()) << searched.error();
    return state->search.search_results.size();
  }
  // Until the thread has moved the generation past `generation` and is idle again (60 s at most).
  void wait_idle_after(std::uint64_t generation) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((index().generation->load() <= generation || index().busy->load()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(index().generation->load(), generation) << "the index thread did not finish";
    ASSERT_FALSE(index().busy->load());
  }
  void index_everything() {
    const std::uint64_t before = index().generation->load();
    auto followed = follow_search_sources(*state);
    ASSERT_TRUE(followed.has_value()) << followed.error();
    wait_idle_after(before);
  }
};

// Whether the index's postings cover every entry it holds, as they do after each of the thread's changes.
bool all_posted(const SearchIndex& index) {
  return std::ranges::all_of(index.entries, [&](const notebook::SearchEntry& e) { return index.postings.covers(e); });
}

TEST(SearchIndexThread, IndexesTwoThousandPagesInTheBackgroundAndAnswersWhileItWorks) {
  BigNotebook book;
  ASSERT_TRUE(book.state->section_view);
  ASSERT_EQ(book.rows("harbour", SearchScope::All), 0u) << "nothing is indexed before the first request";
  auto followed = follow_search_sources(*book.state);
  ASSERT_TRUE(followed.has_value()) << followed.error();

  // The window's frames go on while the thread works: each query answers from the sections read so far.
  std::vector<std::size_t> seen_while_busy;
  bool went_busy = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    const bool busy = book.index().busy->load();
    went_busy = went_busy || busy;
    const std::size_t found = book.rows("harbour", SearchScope::All);
    if (busy) seen_while_busy.push_back(found);
    if (!busy && book.index().generation->load() > 0) break;  // the pass is over
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(went_busy);
  ASSERT_FALSE(book.index().busy->load()) << "the first pass did not end";
  EXPECT_TRUE(std::ranges::any_of(seen_while_busy, [](std::size_t n) { return n > 0 && n < 200; }))
      << "no partial rows were seen while the index was read: " << ::testing::PrintToString(seen_while_busy);
  EXPECT_EQ(book.rows("harbour", SearchScope::All), 200u);
  EXPECT_EQ(book.pages_read(), 2000u);
  // The wake follows the busy flag's fall.
  for (int i = 0; i < 1000 && book.wakes->load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(book.wakes->load(), 1) << "one wake after the pass";
  EXPECT_EQ(book.index().index->lock()->entries.size(), 2000u);
}

TEST(SearchIndexThread, OnlyWhatChangedIsReadAgain) {
  BigNotebook book(kSmallSectionPages);
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.index_everything();
  ASSERT_EQ(book.pages_read(), book.total());

  // Asked again with nothing changed: every file's stamp is the same, no page is read.
  std::uint64_t generation = book.index().generation->load();
  update_search_sources(state, true);
  book.wait_idle_after(generation);
  EXPECT_EQ(book.pages_read(), book.total());

  // Another program rewrites one section that is not shown: that section alone is read again.
  write_section(book.big / "Gamma.one", 4, "Gamma", " zephyr", book.per_section);
  ASSERT_EQ(book.rows("zephyr", SearchScope::All), 0u);
  generation = book.index().generation->load();
  update_search_sources(state, true);
  book.wait_idle_after(generation);
  EXPECT_EQ(book.pages_read(), book.total() + book.per_section);
  EXPECT_EQ(book.rows("zephyr", SearchScope::All), 1u);

  // A page of the shown section edited and saved in the window: that page alone is read again, from
  // the section's own handle.
  ASSERT_FALSE(state.section_view->pages.empty());
  bt::click(state.ui, page_node_id());
  bt::frame(state, kWindow);
  record_outcome(state, canvas::type_text(*state.canvas, "quokka "));
  ASSERT_TRUE(save_page_changes(state).has_value());
  generation = book.index().generation->load();
  ASSERT_TRUE(follow_saved_page(state).has_value());
  book.wait_idle_after(generation);
  EXPECT_EQ(book.pages_read(), book.total() + book.per_section + 1);
  EXPECT_EQ(book.rows("quokka", SearchScope::All), 1u);
  EXPECT_EQ(book.index().index->lock()->entries.size(), book.total()) << "the page's entry was replaced, not added";
  EXPECT_TRUE(all_posted(*book.index().index->lock())) << "a query finds every entry through the postings";
}

TEST(SearchIndexThread, TheScopeNarrowsTheRows) {
  BigNotebook book(kSmallSectionPages);
  ASSERT_TRUE(book.state->section_view);
  book.index_everything();
  const std::string shown = current_section_key(*book.state);
  std::string name = shown.substr(shown.find('\n') + 1);
  name.resize(name.size() - 4);  // ".one"
  std::string word = name;
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string query;
    SearchScope scope;
    std::size_t rows;
  };
  const std::vector<Case> cases{
      {"harbour", SearchScope::Section, 5},  {"harbour", SearchScope::Group, 20},
      {"harbour", SearchScope::Notebook, 20}, {"harbour", SearchScope::All, 20},
      {word, SearchScope::Section, 50},      {"beta harbour", SearchScope::All, 5},
      {"beta", SearchScope::Section, name == "Beta" ? 50u : 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(book.rows(c.query, c.scope), c.rows) << c.query << " " << int(c.scope);
}

// The stamp rule: first sight reads; an unreadable stamp reads only once a readable one differs.
TEST(SearchIndexStamps, ASectionIsReadAgainOnlyWhenItsStampSaysSo) {
  const SectionStamp a{100, 1'700'000'000, 5};
  struct Case {
    std::optional<std::optional<SectionStamp>> stored;
    std::optional<SectionStamp> fresh;
    bool read;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, true},
      {std::nullopt, a, true},
      {std::optional<SectionStamp>{}, std::nullopt, false},
      {std::optional<SectionStamp>{}, a, true},
      {a, std::nullopt, false},
      {a, a, false},
      {a, SectionStamp{101, a.seconds, a.nanoseconds}, true},
      {a, SectionStamp{a.size, a.seconds + 1, a.nanoseconds}, true},
      {a, SectionStamp{a.size, a.seconds, a.nanoseconds + 1}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(section_needs_reading(cases[i].stored, cases[i].fresh), cases[i].read) << "case " << i;
}

// Passes carried out on the test's thread over the window's open section.
TEST(SearchIndexPasses, RequestsDrainedTogetherAreMergedIntoOnePass) {
  BigNotebook book(kSmallSectionPages);
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  SearchIndexService service = empty_search_index();
  IndexWorker worker(service);
  const std::string key = current_section_key(state);
  const std::shared_ptr<notebook::Section> section = state.section_view->section;
  ASSERT_TRUE(section);
  const LibraryHandle library = state.open_library;
  ASSERT_TRUE(library);

  // Two notebooks' requests in one pass: only the newer one counts, so nothing is indexed.
  worker.pass({index_request::Sources{{library}, key, section, {}}, index_request::Sources{}});
  EXPECT_TRUE(service.index->lock()->entries.empty());
  EXPECT_EQ(service.pages_read->load(), 0u);
  EXPECT_EQ(service.generation->load(), 1u) << "an empty pass still moves the generation";

  worker.pass({index_request::Sources{}, index_request::Sources{{library}, key, section, {}}});
  EXPECT_EQ(service.index->lock()->entries.size(), book.total());
  const std::uint64_t read = service.pages_read->load();
  EXPECT_EQ(read, book.total());

  // Three requests for pages of the shown section: one read of their union.
  const auto& pages = state.section_view->pages;
  ASSERT_GE(pages.size(), 3u);
  worker.pass({index_request::Pages{key, section, {pages[0].page}}, index_request::Pages{key, section, {pages[1].page}},
               index_request::Pages{key, section, {pages[0].page, pages[2].page}}});
  EXPECT_EQ(service.pages_read->load(), read + 3);

  // A page the index lacks is read with the ones asked for.
  {
    auto guard = service.index->lock();
    std::erase_if(guard->entries, [&](const notebook::SearchEntry& e) { return e.key == key && e.page == pages[5].page; });
  }
  worker.pass({index_request::Pages{key, section, {pages[1].page}}});
  EXPECT_EQ(service.pages_read->load(), read + 5);
  EXPECT_EQ(service.index->lock()->entries.size(), book.total());
  EXPECT_TRUE(all_posted(*service.index->lock()));

  // No notebooks at all: the index empties.
  worker.pass({index_request::Sources{}});
  EXPECT_TRUE(service.index->lock()->entries.empty());
}

}  // namespace search_index_test
}  // namespace
