// The task pane over a page without a window: its commands switching the modes and resetting their
// choices, the search reset when Search Results goes, what the results list opens for a click, Enter
// and the arrows, the status of an empty list, the results and the tagged notes of an index listed in
// frames, the keys of the pane's field, and the spelling check with a small dictionary walking the
// page's findings (a Change whose stored position is past the suggestions applies nothing).
#include "quillmere/app/views/pane/task_pane.hpp"

#include <gtest/gtest.h>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/small_dictionary.hpp"

namespace {
namespace task_pane_test {

using namespace quillmere;

ui::Id content() { return ui::ui_id_with(task_pane_id(), "content"); }
ui::Id in_pane(std::string_view key) { return ui::ui_id_with(content(), key); }

TEST(TaskPane, CommandsSwitchModesAndResetTheirChoices) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"Plans"}));
  AppState& state = w.state;
  toggle_task_pane(state, true);
  EXPECT_EQ(state.pane.mode, PaneMode::TagsSummary);
  EXPECT_EQ(state.pane.tag_scope, TagScope::Notebook);
  state.pane.grouping = TagGrouping::Date;
  state.pane.unchecked_only = true;
  toggle_task_pane(state, true);  // Find Tags twice closes
  EXPECT_EQ(state.pane.mode, PaneMode::Closed);
  toggle_task_pane(state, true);
  EXPECT_EQ(state.pane.grouping, TagGrouping::TagName);
  EXPECT_FALSE(state.pane.unchecked_only);

  state.pane.sort = SortChoice::Title;
  state.pane.descending = false;
  toggle_task_pane(state, false);  // Search Results over the Tags Summary: by date, newest first
  EXPECT_EQ(state.pane.mode, PaneMode::SearchResults);
  EXPECT_EQ(state.pane.sort, SortChoice::DateModified);
  EXPECT_TRUE(state.pane.descending);
  EXPECT_TRUE(state.pane.focus_field);

  // Leaving Search Results empties the query and puts the default scope back.
  state.search.default_scope = notebook::SearchScope::Notebook;
  state.search.search_query = "seeds";
  state.search.search_scope = notebook::SearchScope::Section;
  state.search.find_match = 3;
  toggle_task_pane(state, false);
  EXPECT_EQ(state.pane.mode, PaneMode::Closed);
  EXPECT_EQ(state.search.search_query, "");
  EXPECT_EQ(state.search.search_scope, notebook::SearchScope::Notebook);
  EXPECT_FALSE(state.search.find_match);
  EXPECT_EQ(state.ui.focused, page_node_id());

  // Find Tags from Search Results resets the search too.
  toggle_task_pane(state, false);
  state.search.search_query = "x";
  toggle_task_pane(state, true);
  EXPECT_EQ(state.search.search_query, "");
  // Closing from the Tags Summary leaves the query alone.
  state.search.search_query = "y";
  close_task_pane(state);
  EXPECT_EQ(state.search.search_query, "y");
}

TEST(TaskPane, WhatTheResultsListOpens) {
  struct Case {
    const char* name;
    std::optional<std::size_t> before, after, clicked;
    bool enter;
    std::optional<ResultOpening> opened;
  };
  const std::vector<Case> cases = {
      {"a click opens its row and moves the focus", 1, 4, 4, false, ResultOpening{4, true}},
      {"Enter on an unchanged selection", 2, 2, std::nullopt, true, ResultOpening{2, true}},
      {"an arrow opens the new row and keeps the focus", 2, 3, std::nullopt, false, ResultOpening{3, false}},
      {"a first selection by Down", std::nullopt, 0, std::nullopt, false, ResultOpening{0, false}},
      {"nothing", 2, 2, std::nullopt, false, std::nullopt},
      {"Enter without a selection", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(result_to_open(c.before, c.after, c.clicked, c.enter), c.opened) << c.name;
}

TEST(TaskPane, TheStatusOfAnEmptyList) {
  EXPECT_EQ(empty_results_status(true, ""), "Searching\u2026");
  EXPECT_EQ(empty_results_status(false, "seeds"), "No matches");
  EXPECT_EQ(empty_results_status(false, ""), "");
  EXPECT_EQ(empty_results_status(false, "   "), "");
  EXPECT_EQ(pane_title(PaneMode::TagsSummary), "Tags Summary");
}

notebook::SearchEntry entry(std::string title, std::uint32_t n, std::uint64_t modified) {
  notebook::SearchEntry e;
  e.key = "/home/ann/Household\nPlans.one";
  e.title = title;
  e.body = title + " to buy";
  e.folded_title = canvas::fold_text(e.title);
  e.folded_body = canvas::fold_text(e.body);
  e.modified = modified;
  e.page = onestore::ExGuid{onestore::Guid{}, n};
  return e;
}

std::vector<std::size_t> rows_of(const AppState& state, ui::Id list) {
  std::vector<std::size_t> rows;
  const auto memory = state.ui.list_scrolls.find(list);
  if (memory == state.ui.list_scrolls.end()) return rows;
  for (const auto& [position, top] : memory->second.rows) rows.push_back(position);
  return rows;
}

// The index holding these pages, and the Search Results pane open over it.
void show_results_pane(quillmere::testing::PageWindow& w, std::vector<notebook::SearchEntry> entries) {
  w.size = {900, 640};
  w.state.search.index.index->lock()->entries = std::move(entries);
  toggle_task_pane(w.state, false);
}

TEST(TaskPane, ResultsAreListedAndTheFieldsKeysWalkThem) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"Plans"}));
  show_results_pane(w, {entry("Seeds", 7, 100), entry("Seed trays", 8, 200), entry("Tools", 9, 300)});
  for (int i = 0; i < 30; ++i) w.frame();
  EXPECT_EQ(w.state.ui.focused, pane_field_id());
  w.state.search.search_query = "seed";
  w.frame();
  w.frame();
  ASSERT_EQ(w.state.search.search_results.size(), 2u);
  EXPECT_EQ(rows_of(w.state, in_pane("pane results")), (std::vector<std::size_t>{0, 1}));
  // Down selects the first row in view and opens it (this page has no notebook, so it stays where it
  // is); the field keeps the focus. Escape then gives the focus to the page and the pane stays.
  body_testing::key(w.state.ui, draw::NamedKey::ArrowDown);
  w.frame();
  EXPECT_EQ(w.state.pane.selected_result, 0u);
  EXPECT_EQ(w.state.ui.focused, pane_field_id());
  body_testing::key(w.state.ui, draw::NamedKey::Escape);
  w.frame();
  EXPECT_EQ(w.state.ui.focused, page_node_id());
  EXPECT_EQ(w.state.pane.mode, PaneMode::SearchResults);
}

// The "scope" combo as the user uses it: a scope chosen from its menu is the search's scope from then
// on, and leaving Search Results puts back the default the scope menu set last, not the one the window
// started with.
TEST(TaskPane, TheScopeChosenInThePaneIsTheSearchsUntilThePaneCloses) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"Plans"}));
  w.size = {900, 640};
  w.state.settings.search_scope = 3;
  w.state.search.default_scope = notebook::SearchScope::Group;  // "Set This Scope as Default" since
  w.state.search.search_scope = notebook::SearchScope::Group;
  toggle_task_pane(w.state, false);
  for (int i = 0; i < 30; ++i) w.frame();
  const ui::Id combo = in_pane("scope");
  const ui::Id menu = ui::ui_id_with(combo, "pane popup");
  body_testing::click(w.state.ui, combo);
  w.frame();
  w.frame();
  ASSERT_TRUE(ui::ui_popup_is_open(w.state.ui, menu));
  const ui::Id first = ui::ui_id_number(ui::ui_id_with(menu, "rows"), 0);
  ASSERT_TRUE(ui::ui_last_rect(w.state.ui, first).has_value());
  body_testing::click(w.state.ui, first);
  w.frame();
  w.frame();
  EXPECT_FALSE(ui::ui_popup_is_open(w.state.ui, menu));
  EXPECT_EQ(w.state.search.search_scope, notebook::SearchScope::Section);
  ASSERT_TRUE(w.state.search.last_search.has_value());
  EXPECT_EQ(w.state.search.last_search->scope, notebook::SearchScope::Section) << "the pane searched with it";
  toggle_task_pane(w.state, false);
  EXPECT_EQ(w.state.search.search_scope, notebook::SearchScope::Group);
}

// The pane's rows in their order with their dates: kept while the search and the sort stay, made again
// when the sort changes or the index moves on (the search runs anew).
TEST(TaskPane, TheRowsAreOrderedOncePerSearchAndSort) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"Plans"}));
  show_results_pane(w, {entry("Seeds", 7, 100), entry("Seed trays", 8, 200), entry("Apple seeds", 9, 300)});
  w.state.search.search_query = "seed";
  for (int i = 0; i < 3; ++i) w.frame();
  ASSERT_TRUE(w.state.pane.result_order.has_value());
  ASSERT_EQ(w.state.pane.result_order->list.order.size(), 3u);
  const std::vector<std::size_t> newest_first = w.state.pane.result_order->list.order;
  // Marked: a frame that made the order again would lose the mark.
  w.state.pane.result_order->dates[0] = "kept";
  w.frame();
  EXPECT_EQ(w.state.pane.result_order->dates[0], "kept");

  w.state.pane.sort = SortChoice::Title;
  w.state.pane.descending = false;
  w.frame();
  EXPECT_NE(w.state.pane.result_order->dates[0], "kept");
  std::vector<std::string> titles;
  for (const std::size_t row : w.state.pane.result_order->list.order)
    titles.push_back(std::string(w.state.search.search_results[row].title));
  EXPECT_EQ(titles, (std::vector<std::string>{"Apple seeds", "Seed trays", "Seeds"}));

  w.state.pane.sort = SortChoice::DateModified;
  w.state.pane.descending = true;
  w.frame();
  EXPECT_EQ(w.state.pane.result_order->list.order, newest_first);
  w.state.pane.result_order->dates[0] = "kept";
  w.state.search.index.generation->fetch_add(1);
  w.frame();
  EXPECT_NE(w.state.pane.result_order->dates[0], "kept") << "a new index generation is a new search";
}

TEST(TaskPane, TaggedNotesOfTheIndexAreListedByScope) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"Plans"}));
  w.size = {900, 640};
  {
    auto index = w.state.search.index.index->lock();
    notebook::SearchEntry page = entry("Seeds", 7, 100);
    for (const char* text : {"Buy peas", "Buy beans", "Sow carrots"}) {
      notebook::TaggedNote note;
      note.key = page.key;
      note.title = page.title;
      note.tag = text[0] == 'B' ? "To Do" : "Important";
      note.text = text;
      note.shape = 3;
      page.tags.push_back(note);
    }
    page.tags[1].completed = 1;
    index->entries = {page};
  }
  toggle_task_pane(w.state, true);
  for (int i = 0; i < 30; ++i) w.frame();
  // No notebook is open, so "This notebook" holds nothing.
  EXPECT_TRUE(rows_of(w.state, in_pane("pane tags")).empty());
  w.state.pane.tag_scope = TagScope::AllNotebooks;
  w.frame();
  w.frame();
  EXPECT_EQ(rows_of(w.state, in_pane("pane tags")).size(), 3u);
  w.state.pane.unchecked_only = true;
  w.frame();
  w.frame();
  EXPECT_EQ(rows_of(w.state, in_pane("pane tags")).size(), 2u);
}

std::vector<std::string> lines_of(const AppState& state) {
  std::vector<std::string> lines;
  for (const canvas::EditableOutline* outline : canvas::editor_outlines(state.canvas->editor))
    for (const onestore::PageParagraph& paragraph : outline->document.paragraphs)
      if (const onestore::TextObject* text = canvas::text_object(paragraph)) lines.push_back(text->text.text);
  return lines;
}

TEST(TaskPane, TheSpellingCheckWalksTheFindings) {
  quillmere::testing::PageWindow w(quillmere::testing::page_of_lines({"teh cat", "a teh dog"}));
  w.size = {900, 640};
  w.state.canvas->spelling = quillmere::testing::checked_page_spelling(*w.state.canvas);
  w.frame();
  w.focus_text();

  start_spelling_check(w.state);
  ASSERT_EQ(w.state.pane.mode, PaneMode::Spelling);
  ASSERT_TRUE(w.state.pane.finding);
  EXPECT_EQ(w.state.pane.finding->context.word, "teh");
  EXPECT_EQ(w.state.pane.finding->suggestions, (std::vector<std::string>{"the", "ten"}));
  for (int i = 0; i < 30; ++i) w.frame();

  // A stored position past the suggestions: Change applies nothing and moves on to the next finding.
  w.state.pane.selected_suggestion = 5;
  body_testing::click(w.state.ui, in_pane("change"));
  w.frame();
  EXPECT_EQ(lines_of(w.state), (std::vector<std::string>{"teh cat", "a teh dog"}));
  ASSERT_TRUE(w.state.pane.finding);
  EXPECT_EQ(w.state.pane.selected_suggestion, 0u);
  EXPECT_EQ(w.state.pane.finding->context.start, 2u);  // the second line's word
  w.frame();

  // The second suggestion chosen and changed.
  body_testing::click(w.state.ui, ui::ui_id_number(in_pane("suggestions"), 1));
  w.frame();
  EXPECT_EQ(w.state.pane.selected_suggestion, 1u);
  body_testing::click(w.state.ui, in_pane("change"));
  w.frame();
  EXPECT_EQ(lines_of(w.state), (std::vector<std::string>{"teh cat", "a ten dog"}));
  ASSERT_TRUE(w.state.pane.finding);
  EXPECT_EQ(w.state.pane.finding->context.start, 0u);  // round to the first line again
}

}  // namespace task_pane_test
}  // namespace
