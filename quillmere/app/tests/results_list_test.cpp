// The search results list and the search box's small rules: where rows and headings fall, the keys
// that move the selection (from none, on a scrolled list), the view following a selected row, the
// location labels of results, match highlights (and the ranges left unmarked), the pages of a section
// that have results, only the rows in view declared with the bar beside them, the status and find
// texts, the find bar's stepping and the scope menu's rows.
#include "quillmere/app/views/search/results_list.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/views/search/scope_menu.hpp"
#include "quillmere/app/views/search/search_pane.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace results_list_test {

using namespace quillmere;
using draw::NamedKey;
using notebook::SearchScope;
namespace bt = quillmere::body_testing;

SearchResult result_at(std::string key, onestore::ExGuid page = {}) {
  SearchResult row;
  row.key = std::move(key);
  row.page = page;
  return row;
}

TEST(ResultLayout, RowsFallUnderTheirHeadings) {
  struct Case {
    const char* name;
    std::size_t count, titles, row;
    float top;
    float content;
  };
  const Case cases[] = {
      {"title hits only: one heading", 3, 3, 2, 24 + 84, 24 + 126},
      {"body hits only: one heading", 3, 0, 1, 24 + 42, 24 + 126},
      {"both, before the second heading", 4, 2, 1, 24 + 42, 48 + 168},
      {"both, the first body row", 4, 2, 2, 48 + 84, 48 + 168},
      {"both, after it", 4, 2, 3, 48 + 126, 48 + 168},
      {"nothing", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ResultLayout layout{c.count, c.titles};
    EXPECT_FLOAT_EQ(layout.row_top(c.row), c.top) << c.name;
    EXPECT_FLOAT_EQ(layout.content_height(), c.content) << c.name;
  }
  EXPECT_FLOAT_EQ((ResultLayout{2, 1}.largest_offset(500)), 0) << "never below 0";
}

TEST(ResultLayout, KeysMoveTheSelection) {
  // Twenty body rows under one heading in a view of 200: rows 0-3 whole at the top (row i at 24 + 42 i).
  const ResultLayout layout{20, 0};
  struct Case {
    const char* name;
    NamedKey key;
    std::optional<std::size_t> selected;
    float offset;
    std::optional<std::size_t> after;
  };
  const Case cases[] = {
      {"down from none at the top", NamedKey::ArrowDown, std::nullopt, 0, 0},
      // Scrolled to 400: row 8 (360-402) is the first whose bottom lies below the view's top.
      {"down from none when scrolled: the first row in view", NamedKey::ArrowDown, std::nullopt, 400, 8},
      {"up from none when scrolled: the last row ending in view", NamedKey::ArrowUp, std::nullopt, 400, 12},
      {"down", NamedKey::ArrowDown, 3, 0, 4},
      {"down on the last row stays", NamedKey::ArrowDown, 19, 0, 19},
      {"up on the first row stays", NamedKey::ArrowUp, 0, 0, 0},
      {"page down by the whole rows in view", NamedKey::PageDown, 2, 0, 6},
      {"page down clamped", NamedKey::PageDown, 18, 0, 19},
      {"page up clamped", NamedKey::PageUp, 2, 0, 0},
      {"page down from none", NamedKey::PageDown, std::nullopt, 400, 0},
      {"end", NamedKey::End, 2, 0, 19},
      {"home", NamedKey::Home, 12, 0, 0},
      {"enter is the caller's", NamedKey::Enter, 5, 0, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(result_key_target(layout, c.key, c.selected, c.offset, 200), c.after) << c.name;
}

TEST(ResultLayout, TheViewMovesTheLeastToShowTheRow) {
  const ResultLayout layout{20, 0};  // content 864, view 200: offsets 0 to 664
  EXPECT_FLOAT_EQ(offset_showing_row(layout, 2, 0, 200), 0) << "already whole";
  EXPECT_FLOAT_EQ(offset_showing_row(layout, 5, 0, 200), 24 + 5 * 42 + 42 - 200) << "bottom brought up";
  EXPECT_FLOAT_EQ(offset_showing_row(layout, 1, 300, 200), 24 + 42) << "top brought down";
  EXPECT_FLOAT_EQ(offset_showing_row(layout, 19, 0, 200), 664) << "clamped to the end";
  EXPECT_FLOAT_EQ(follow_offset(0, 100, 0.03f), 50) << "half the way in a half-life";
  EXPECT_FLOAT_EQ(follow_offset(99.9f, 100, 0.016f), 100) << "settles when close";
}

TEST(SearchLocation, LabelsNameTheNotebookAndTheSection) {
  auto notebook = std::make_shared<Library>(new_library("/n/Work", "Work", ""));
  notebook->content = library_content::Notebook{notebook::Notebook{}, LibraryGroup{}};
  auto loose = std::make_shared<Library>(new_library("/n/Loose/Inbox.one", "Loose", ""));
  const std::vector<LibraryHandle> open{notebook, loose};
  struct Case {
    const char* key;
    const char* label;
  };
  const Case cases[] = {
      {"/n/Work\nPlans.one", "(Work/Plans)"},
      {"/n/Work\nTravel/Asia.one", "(Work/Travel/Asia)"},
      {"/n/Work\nShouting.ONE", "(Work/Shouting.ONE)"},
      {"/n/Work\n.one", "(Work/)"},
      {"/n/Work\none", "(Work/one)"},
      {"/n/Loose/Inbox.one\n/n/Loose/Inbox.one", "(Loose/Inbox)"},
      {"/n/Closed\nPlans.one", "(/Plans)"},
      {"/n/Work", "(Work/)"},
  };
  for (const Case& c : cases) EXPECT_EQ(search_location_label(open, c.key), c.label) << c.key;
}

// A toolkit frame of the state's context at 600 × 500 around a declaration.
struct Frames {
  std::unique_ptr<AppState> state = bt::headless_state(false);
  ui::Instant now = ui::Clock::now();
  void frame(const std::function<void(ui::UiContext&)>& declare) {
    now += std::chrono::milliseconds(16);
    ui::ui_begin_frame(state->ui, {600, 500}, now, 1);
    declare(state->ui);
    ui::ui_end_frame(state->ui);
  }
  const ui::UiNode* node(ui::Id id) const {
    for (const ui::UiNode& node : state->ui.nodes)
      if (node.id == id) return &node;
    return nullptr;
  }
};

TEST(TextWithHighlights, MarksWholeCharactersOnly) {
  Frames f;
  const std::string text = "caf\xC3\xA9 au lait";  // "café": é is two bytes, 3 and 4
  struct Case {
    const char* name;
    notebook::ByteRange range;
    bool marked;
  };
  const Case cases[] = {
      {"a word", {6, 8}, true},
      {"a whole two-byte character", {3, 5}, true},
      {"ending inside a character", {0, 4}, false},
      {"starting inside one", {4, 6}, false},
      {"backwards", {5, 3}, false},
      {"past the end", {8, 40}, false},
      {"empty at the end", {12, 12}, true},
  };
  for (const Case& c : cases) {
    const ui::Id id = ui::ui_id_with(ui::kRootId, "text");
    f.frame([&](ui::UiContext& ui) {
      ui::NodeStyle style;
      style.width = ui::SizeSpec::fixed(300);
      style.height = ui::SizeSpec::fixed(30);
      style.padding = {5, 0};
      text_with_highlights(ui, ui::IdKey::of("text"), text, std::span(&c.range, 1), style);
    });
    const ui::UiNode* node = f.node(id);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->decorations.size(), c.marked ? 1u : 0u) << c.name;
    if (!c.marked) continue;
    const ui::Rect& mark = node->decorations[0].rect;
    const float before = ui::ui_text_width(f.state->ui, std::string_view(text).substr(0, c.range.start)).width;
    EXPECT_FLOAT_EQ(mark.x0, 5 + before - 1) << c.name;
    // Centred in the fixed height.
    EXPECT_NEAR((mark.y0 + mark.y1) / 2, 15, 0.01) << c.name;
  }
}

TEST(ResultPages, OnlyTheSectionsPagesAndOnlyWhileSearching) {
  SearchState search;
  onestore::ExGuid a, b, c;
  a.n = 1;
  b.n = 2;
  c.n = 3;
  search.search_results = {result_at("nb\nA.one", a), result_at("nb\nB.one", b), result_at("nb\nA.one", c)};
  search.search_query = "plan";
  EXPECT_EQ(result_pages_in_section(search, "nb\nA.one"), (std::set<onestore::ExGuid>{a, c}));
  search.search_query = "  ";
  EXPECT_TRUE(result_pages_in_section(search, "nb\nA.one").empty()) << "a blank query";
  search.search_query = "plan";
  search.find_mode = true;
  EXPECT_TRUE(result_pages_in_section(search, "nb\nA.one").empty()) << "in find on page";
}

// A list of `count` rows, the first `titles` of them title hits, 400 × 200 at the window's top left.
struct ListFrames : Frames {
  std::vector<SearchResult> results;
  std::vector<std::string> labels;
  std::optional<std::size_t> selected;
  ResultsListAnswer answer;
  std::vector<NamedKey> keys;
  std::size_t texts_given = 0;
  ui::Id list = ui::ui_id_with(ui::kRootId, "rows");

  ListFrames(std::size_t count, std::size_t titles) {
    for (std::size_t i = 0; i < count; ++i) {
      SearchResult row;
      row.key = "nb\nA.one";
      row.title = i % 3 == 0 ? " " : "Budget " + std::to_string(i);
      row.title_ranges = {{0, 6}};
      row.snippet = "the budget review";
      row.snippet_ranges = {{4, 10}};
      row.title_match = i < titles;
      results.push_back(row);
      labels.push_back("(Work/A)");
    }
  }
  void frame() {
    Frames::frame([&](ui::UiContext& ui) {
      const ResultRowSource source{
          [&](const SearchResult& row) { return labels[static_cast<std::size_t>(&row - results.data())]; },
          [&](SearchResult& row) {
            ++texts_given;
            row.has_texts = true;
          },
      };
      answer = search_results_list(ui, list, results, source, {"Title contains: b (1)", "Body contains: b (2)"}, 400,
                                   200, keys, selected, true);
      selected = answer.selected;
      keys.clear();
    });
  }
  ui::Id row(std::size_t i) const { return ui::ui_id_of(list, ui::IdKey::indexed("rows", i)); }
  std::size_t declared_rows() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < results.size(); ++i) n += node(row(i)) != nullptr;
    return n;
  }
  bool heading(std::size_t which) const { return node(ui::ui_id_of(list, ui::IdKey::indexed("heading", which))); }
  bool bar() const { return node(ui::ui_id_with(list, "bar")) != nullptr; }
};

TEST(SearchResultsList, DeclaresTheRowsInViewWithTheirHeadingsAndTheBar) {
  ListFrames f(100, 100);
  f.frame();
  f.frame();
  // 200 points show the heading and rows 0 to 3 (row 3 reaches past the bottom).
  EXPECT_EQ(f.declared_rows(), 5u);
  EXPECT_EQ(f.texts_given, 5u) << "only the rows in view are given their texts, each once";
  EXPECT_TRUE(f.heading(0));
  EXPECT_FALSE(f.heading(1)) << "title hits only";
  EXPECT_TRUE(f.bar()) << "the content is taller than the view";
  // End: the last row is brought into view, the first ones go.
  f.keys = {NamedKey::End};
  for (int i = 0; i < 40; ++i) f.frame();
  EXPECT_EQ(f.selected, std::optional<std::size_t>(99));
  EXPECT_TRUE(f.node(f.row(99)));
  EXPECT_FALSE(f.node(f.row(0)));
  EXPECT_LE(f.declared_rows(), 6u);
  EXPECT_TRUE(f.results[99].has_texts);
  EXPECT_LT(f.texts_given, f.results.size()) << "the rows scrolled past in a stride are never given theirs";

  ListFrames fits(3, 3);
  fits.frame();
  fits.frame();
  EXPECT_EQ(fits.declared_rows(), 3u);
  EXPECT_TRUE(fits.heading(0));
  EXPECT_FALSE(fits.heading(1)) << "title hits only: one heading";
  EXPECT_FALSE(fits.bar()) << "nothing to scroll";
}

TEST(SearchResultsList, AClickSelectsAndReportsAndABlankTitleIsUntitled) {
  ListFrames f(4, 2);
  f.frame();
  f.frame();
  EXPECT_TRUE(f.heading(1)) << "both kinds of rows: two headings";
  bt::click(f.state->ui, f.row(2));
  f.frame();
  EXPECT_TRUE(f.answer.clicked);
  EXPECT_EQ(f.selected, std::optional<std::size_t>(2));
  const ui::UiNode* title = f.node(ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(f.row(0), "result"), "lines"), "top"), "title"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->decorations.empty()) << "no highlight on the stand-in title";
  EXPECT_EQ(f.node(f.row(2))->access->selected, std::optional<bool>(true));
}

TEST(SearchPaneTexts, StatusFindCountAndSteps) {
  struct StatusCase {
    const char* query;
    bool busy;
    std::size_t results;
    const char* state;
    const char* scope;
  };
  const StatusCase statuses[] = {
      {"", false, 0, "Search In:", "This Section (change)"},
      {"  ", false, 3, "Search In:", "This Section (change)"},
      {"plan", true, 0, "Searching:", "This Section"},
      {"plan", false, 2, "Finished:", "This Section (change)"},
      {"plan", false, 0, "No matches:", "This Section"},
  };
  for (const StatusCase& c : statuses) {
    const SearchStatus status = search_status(c.query, c.busy, c.results, SearchScope::Section);
    EXPECT_EQ(status.state, c.state) << c.query << c.results;
    EXPECT_EQ(status.scope, c.scope) << c.query << c.results;
  }
  EXPECT_EQ(find_count_text(" ", std::nullopt, 4), "Find on page");
  EXPECT_EQ(find_count_text("plan", 1, 4), "Match 2 of 4");
  EXPECT_EQ(find_count_text("plan", std::nullopt, 4), "Match 1 of 4");
  EXPECT_EQ(find_count_text("plan", std::nullopt, 0), "No matches. Try Ctrl+E");

  struct StepCase {
    std::optional<std::size_t> current;
    std::size_t count;
    bool back;
    std::optional<std::size_t> after;
  };
  const StepCase steps[] = {
      {3, 4, false, 0},  {0, 4, true, 3},  {std::nullopt, 4, false, 0}, {std::nullopt, 4, true, 3},
      {1, 4, false, 2},  {2, 4, true, 1},  {std::nullopt, 0, false, std::nullopt},
  };
  for (const StepCase& c : steps) EXPECT_EQ(step_find_match(c.current, c.count, c.back), c.after);

  EXPECT_FLOAT_EQ(results_list_height(3, 1, 640, 30), 3 * 42 + 24);
  EXPECT_FLOAT_EQ(results_list_height(3, 2, 640, 30), 3 * 42 + 48);
  EXPECT_FLOAT_EQ(results_list_height(100, 2, 640, 30), 640 - 30 - 80) << "what the window leaves";
  EXPECT_FLOAT_EQ(results_list_height(100, 2, std::nullopt, 30), 600 - 30 - 80);
  EXPECT_FLOAT_EQ(results_list_height(100, 2, 100, 30), 42) << "one row at least";
}

TEST(ScopeMenu, RowsInOrderWithTheDefaultRowOnlyForAnotherScope) {
  const std::vector<ui::MenuItem> rows = scope_menu_rows(SearchScope::Group, SearchScope::All);
  std::vector<std::string_view> labels;
  for (const ui::MenuItem& row : rows) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Search In:", "Find on This Page", "This Section",
                                                   "This Section Group", "This Notebook", "All Notebooks",
                                                   "Set This Scope as Default"}));
  EXPECT_TRUE(rows[0].heading);
  EXPECT_EQ(rows[kScopeMenuFindRow].shortcut, "Ctrl+F");
  EXPECT_TRUE(rows[kScopeMenuFirstScope].separator_before);
  EXPECT_EQ(rows[3].checked, ui::CheckState::Checked);
  for (std::size_t i : {2u, 4u, 5u}) EXPECT_EQ(rows[i].checked, ui::CheckState::Unchecked) << i;
  EXPECT_TRUE(rows[kScopeMenuDefaultRow].separator_before);
  EXPECT_EQ(rows[kScopeMenuDefaultRow].checked, ui::CheckState::NotCheckable);
  EXPECT_FALSE(rows[kScopeMenuDefaultRow].disabled);
  EXPECT_TRUE(scope_menu_rows(SearchScope::All, SearchScope::All)[kScopeMenuDefaultRow].disabled);
}

}  // namespace results_list_test
}  // namespace
