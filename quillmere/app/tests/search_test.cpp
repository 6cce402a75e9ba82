// The notebook search as the window runs it, over a notebook the notebook library wrote and whose page
// texts were typed into the window and saved: the rows' order for a table of queries and scopes, a run
// skipped while nothing changed, rows opened at their page in this section and in another, a tag row's
// paragraph, a closed notebook, find-on-page's match, and the rows again after an edit was saved; the
// scopes over a notebook with a section group and the scope menu; the index kept current through a
// rename, an undo and another program's rewrite of the section file.
//
// Index (the suites, in order)
//   NotebookSearch, SearchPane, SearchBox, FindBar, SearchScope, NotebookSearchKeptCurrent
#include "quillmere/app/services/search/search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/pane/task_pane.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/views/search/scope_menu.hpp"
#include "quillmere/app/services/search/search_index.hpp"
#include "quillmere/app/views/search/search_pane.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"

namespace {
namespace search_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using notebook::SearchScope;

constexpr ui::WindowSize kWindow{900, 640};

// "Work": Plans (Budget, Second, Third), Trips (Trip budget), Ideas (Ideas), shown at Plans at Budget.
// Budget's body reads "holiday plans" and Second's "the budget review is due", typed and saved in the
// window. Every page was made at the same time, so the rows of a first reading differ in rank only by
// their title hits. The index is read by its thread.
struct SearchedNotebook {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string work;

  SearchedNotebook() {
    bt::write_notebook(folder, "Work",
                       {{"Plans.one", "Budget", std::nullopt},
                        {"Trips.one", "Trip budget", std::nullopt},
                        {"Ideas.one", "Ideas", std::nullopt}});
    work = (folder / "Work").string();
    bt::add_page(folder / "Work" / "Plans.one", "Second", 20);
    bt::add_page(folder / "Work" / "Plans.one", "Third", 21);
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, work);
    if (!state->section_view) return;
    bt::frame(*state, kWindow);
    type_on("Budget", "holiday plans");
    type_on("Second", "the budget review is due");
    show("Budget");
    state->search.index = start_search_index(WakeHandle{});
    frame_steps();
    wait_for_index(1);
  }

  onestore::ExGuid page_titled(std::string_view title) const {
    for (const onestore::PageListEntry& entry : state->section_view->pages)
      if (entry.title == title) return entry.page;
    ADD_FAILURE() << "no page " << title;
    return {};
  }
  void show(std::string_view title) {
    auto shown = show_section_page(*state, page_titled(title));
    ASSERT_TRUE(shown.has_value()) << shown.error();
    bt::frame(*state, kWindow);
  }
  // Typed into a new outline of the page's body (a click into its empty middle) and saved, at the time
  // the pages were made, so that the page's last change is when it was made.
  void type_on(std::string_view title, std::string_view text) {
    const onestore::ScopedEditTimeOverride made(std::uint64_t{1'400'000'000} * 10'000'000 + 119'600'064'000'000'000ull);
    show(title);
    bt::click(state->ui, page_node_id());
    bt::frame(*state, kWindow);
    record_outcome(*state, canvas::type_text(*state->canvas, text));
    ASSERT_TRUE(save_page_changes(*state).has_value());
  }
  // What the frame does around its build: the search follows the shown page and runs.
  void frame_steps() {
    auto followed = follow_search_sources(*state);
    ASSERT_TRUE(followed.has_value()) << followed.error();
    auto searched = run_notebook_search(*state);
    ASSERT_TRUE(searched.has_value()) << searched.error();
  }
  // Until the generation reached `passes` and the thread's pass is over (each section read moves it on).
  void wait_for_index(std::uint64_t passes) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const SearchIndexService& index = state->search.index;
    while ((index.generation->load() < passes || index.busy->load()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(index.generation->load(), passes) << "the index thread did not finish";
    ASSERT_FALSE(index.busy->load()) << "the index thread did not finish";
  }
  std::vector<std::string> result_titles() const {
    std::vector<std::string> titles;
    for (const SearchResult& row : state->search.search_results) titles.push_back(row.title);
    return titles;
  }
  // The index thread may still be carrying out earlier requests: the frames run until the rows are
  // these (10 s at most).
  ::testing::AssertionResult eventually_finds(std::string query, const std::vector<std::string>& titles) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> found;
    while ((found = search(query, SearchScope::All)) != titles && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (found == titles) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << query << "\" finds " << ::testing::PrintToString(found);
  }
  std::vector<std::string> search(std::string query, SearchScope scope) {
    state->search.search_query = std::move(query);
    state->search.search_scope = scope;
    frame_steps();
    return result_titles();
  }
  std::size_t row_titled(std::string_view title) const {
    for (std::size_t i = 0; i < state->search.search_results.size(); ++i)
      if (state->search.search_results[i].title == title) return i;
    ADD_FAILURE() << "no row " << title;
    return state->search.search_results.size();
  }
  // The selection of the active outline as a place on the page.
  PageHit selected() const {
    const canvas::EditableOutline& active = canvas::active_outline(state->canvas->editor);
    return PageHit{active.identity, active.selection};
  }
};

TEST(NotebookSearch, RowsRankTitleHitsFirstThenTheNewestThenIndexOrder) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  struct Case {
    const char* query;
    SearchScope scope;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      // Both titles hold it at equal dates: index order; Second's body only, though newer, comes after.
      {"budget", SearchScope::All, {"Budget", "Trip budget", "Second"}},
      {"budget", SearchScope::Notebook, {"Budget", "Trip budget", "Second"}},
      {"budget", SearchScope::Section, {"Budget", "Second"}},
      // Plans lies in no group, so the group is the whole notebook.
      {"budget", SearchScope::Group, {"Budget", "Trip budget", "Second"}},
      // A term in the title and one in the body: found, not as a title hit.
      {"budget holiday", SearchScope::All, {"Budget"}},
      {"review budget", SearchScope::All, {"Second"}},
      {"\"review is\"", SearchScope::All, {"Second"}},
      {"BUD", SearchScope::All, {"Budget", "Trip budget", "Second"}},
      {"dget", SearchScope::All, {}},  // not at a word start
      {"budget nowhere", SearchScope::All, {}},
      {"", SearchScope::All, {}},
      {"   ", SearchScope::All, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(book.search(c.query, c.scope), c.titles) << c.query;

  book.search("budget holiday", SearchScope::All);
  ASSERT_EQ(book.state->search.search_results.size(), 1u);
  EXPECT_FALSE(book.state->search.search_results[0].title_match);
  book.search("budget", SearchScope::All);
  ASSERT_EQ(book.state->search.search_results.size(), 3u);
  EXPECT_TRUE(book.state->search.search_results[1].title_match);
  EXPECT_EQ(book.state->search.search_results[1].key, book.work + "\nTrips.one");
  EXPECT_FALSE(book.state->search.search_results[2].title_match);
  EXPECT_EQ(book.state->search.search_results[2].snippet, "the budget review is due");
}

TEST(NotebookSearch, WithNoSectionOpenOnlyAllFindsAnything) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  book.state->section_view.reset();
  EXPECT_EQ(book.search("budget", SearchScope::Notebook), std::vector<std::string>{});
  EXPECT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Budget", "Trip budget", "Second"}));
}

TEST(NotebookSearch, RunsAgainOnlyWhenItsInputsChange) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  book.search("ideas", SearchScope::All);
  ASSERT_EQ(book.result_titles(), std::vector<std::string>{"Ideas"});
  book.state->search.result_row = 0;
  // The index changed behind the search's back: the same inputs do not look at it again.
  book.state->search.index.index->lock()->entries.clear();
  book.frame_steps();
  EXPECT_EQ(book.result_titles(), std::vector<std::string>{"Ideas"});
  EXPECT_EQ(book.state->search.result_row, 0u) << "the same terms keep the chosen row";
  // A finished pass does.
  book.state->search.index.generation->fetch_add(1);
  book.frame_steps();
  EXPECT_EQ(book.result_titles(), std::vector<std::string>{});
  book.state->search.result_row = 0;
  book.search("other", SearchScope::All);
  EXPECT_EQ(book.state->search.result_row, std::nullopt) << "new terms clear the chosen row";
}

TEST(NotebookSearch, ARowOfAnotherPageOfTheSectionOpensThatPageAtItsFirstHit) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.search("review", SearchScope::All);
  ASSERT_TRUE(open_search_result(state, book.row_titled("Second")).has_value());
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* go = std::get_if<action::GoToPage>(&state.outcomes[0]);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->page, book.page_titled("Second"));
  EXPECT_EQ(state.search.pending_target.state, TargetState::Page);
  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  book.frame_steps();
  ASSERT_EQ(bt::shown_page_title(state), "Second");
  EXPECT_EQ(state.search.pending_target.state, TargetState::Used);
  ASSERT_EQ(state.search.page_hits.size(), 1u);
  EXPECT_EQ(book.selected(), state.search.page_hits[0]);
  EXPECT_EQ(state.search.page_hits[0].selection.anchor_offset, 11u);  // "the budget |review"
  EXPECT_EQ(state.search.page_hits[0].selection.focus_offset, 17u);
  EXPECT_EQ(state.canvas->search_hits.size(), 1u) << "the page draws its hits";

  // A row of the page already shown selects its first hit at once.
  book.search("budget", SearchScope::All);
  state.outcomes.clear();
  ASSERT_TRUE(open_search_result(state, book.row_titled("Second")).has_value());
  EXPECT_FALSE(std::ranges::any_of(state.outcomes,
                                   [](const ActionRecord& r) { return std::holds_alternative<action::GoToPage>(r); }));
  EXPECT_EQ(state.search.pending_target.state, TargetState::Used);
  ASSERT_FALSE(state.search.page_hits.empty());
  EXPECT_EQ(book.selected(), state.search.page_hits[0]);
  EXPECT_EQ(state.search.page_hits[0].selection.anchor_offset, 4u);
}

TEST(NotebookSearch, ARowOfAnotherSectionOpensItAtTheRowsPage) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.search("trip", SearchScope::All);
  ASSERT_EQ(book.result_titles(), std::vector<std::string>{"Trip budget"});
  const SearchResult row = state.search.search_results[0];
  ASSERT_TRUE(open_search_result(state, 0).has_value());
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* open = std::get_if<action::Library>(&state.outcomes[0]);
  ASSERT_NE(open, nullptr);
  const auto* section = std::get_if<library_action::OpenSection>(&open->request);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->notebook, book.work);
  EXPECT_EQ(section->section, "Trips.one");
  EXPECT_EQ(section->page, row.page);

  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  book.frame_steps();
  ASSERT_EQ(bt::shown_page_title(state), "Trip budget");
  EXPECT_EQ(current_section_key(state), row.key);
  EXPECT_EQ(state.search.pending_target.state, TargetState::Used);
  ASSERT_FALSE(state.search.page_hits.empty());
  EXPECT_EQ(book.selected().outline, state.search.page_hits[0].outline);
}

TEST(NotebookSearch, ATagRowSelectsItsWholeParagraphAndAClosedNotebookIsTold) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.search("plans", SearchScope::All);
  const canvas::EditableOutline* body = nullptr;
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    if (!outline.title) body = &outline;
  ASSERT_NE(body, nullptr);
  ASSERT_FALSE(body->document.paragraphs.empty());
  const onestore::ExGuid outline = body->identity;
  const onestore::ExGuid paragraph = body->document.paragraphs[0].id;
  ASSERT_TRUE(open_result_target(state, current_section_key(state), book.page_titled("Budget"), paragraph).has_value());
  EXPECT_EQ(book.selected().outline, outline);
  EXPECT_EQ(book.selected().selection.anchor_offset, 0u);
  EXPECT_EQ(book.selected().selection.focus_offset, 13u) << "all of \"holiday plans\"";

  auto closed = open_result_target(state, "/nowhere/Gone\nA.one", book.page_titled("Second"), std::nullopt);
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error(), "The notebook is no longer open");
  EXPECT_EQ(state.search.pending_target.state, TargetState::Page) << "the target stays pending";
  EXPECT_TRUE(open_result_target(state, "no line feed", book.page_titled("Second"), std::nullopt).error() ==
              "The notebook is no longer open");
}

TEST(NotebookSearch, FindOnPageFallsBackToTheFirstHitOrToNone) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  state.search.find_mode = true;
  struct Case {
    const char* query;
    std::optional<std::size_t> find_match;
    std::optional<std::size_t> after;
  };
  const Case cases[] = {
      {"plans", 5, 0},    // past the end
      {"plans", 0, 0},    // kept
      {"nothing", 0, std::nullopt},
      {"nothing", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    state.search.search_query = c.query;
    state.search.find_match = c.find_match;
    ASSERT_TRUE(refresh_page_hits(state, true).has_value()) << c.query;
    EXPECT_EQ(state.search.find_match, c.after) << c.query;
    if (c.after) {
      EXPECT_EQ(book.selected(), state.search.page_hits[*c.after]) << c.query;
    }
  }
}

// The search box as the user uses it: the popup opened, the rows walked with the keys (each page
// shown while the popup stays), Enter opening the chosen one and closing the popup.
TEST(SearchPane, KeysWalkTheRowsAndEnterOpensTheChosenPage) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  ASSERT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Budget", "Trip budget", "Second"}));
  show_search_results(state);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
  const ui::Id field = ui::ui_id_with(ui::ui_id_with(search_results_popup_id(), "box"), "search-field");
  ASSERT_EQ(state.ui.focused, std::optional<ui::Id>(field)) << "typing goes into the popup's field";
  const ui::Id rows = ui::ui_id_with(search_results_popup_id(), "rows");
  EXPECT_TRUE(ui::ui_last_rect(state.ui, ui::ui_id_of(rows, ui::IdKey::indexed("heading", 1))).has_value())
      << "title hits and a body hit: two headings";

  bt::key(state.ui, draw::NamedKey::ArrowDown);
  bt::frame(state, kWindow);
  EXPECT_EQ(state.search.result_row, std::optional<std::size_t>(0));
  bt::key(state.ui, draw::NamedKey::ArrowDown);
  bt::key(state.ui, draw::NamedKey::ArrowDown);
  bt::frame(state, kWindow);
  EXPECT_EQ(state.search.result_row, std::optional<std::size_t>(2));
  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  EXPECT_EQ(bt::shown_page_title(state), "Second") << "the selected row's page is shown at once";
  EXPECT_TRUE(ui::ui_popup_is_open(state.ui, search_results_popup_id())) << "the popup stays meanwhile";

  bt::key(state.ui, draw::NamedKey::ArrowUp);
  bt::key(state.ui, draw::NamedKey::Enter);
  bt::frame(state, kWindow);
  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  EXPECT_FALSE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
  EXPECT_FALSE(state.search.results_open);
  EXPECT_EQ(bt::shown_page_title(state), "Trip budget");
  EXPECT_EQ(state.ui.focused, std::optional<ui::Id>(page_node_id()));
  EXPECT_EQ(state.search.search_query, "budget") << "a chosen result keeps the query";
}

// Escape leaves a passing search behind it, but not while the results pane shows the results.
TEST(SearchPane, EscapeForgetsTheQueryAndTheScopeUnlessThePaneShowsThem) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  for (const bool pane : {false, true}) {
    SCOPED_TRACE(pane ? "with the pane" : "without it");
    state.pane.mode = pane ? PaneMode::SearchResults : PaneMode::Closed;
    state.search.default_scope = SearchScope::All;
    book.search("budget", SearchScope::Section);
    show_search_results(state);
    bt::frame(state, kWindow);
    bt::frame(state, kWindow);
    ASSERT_TRUE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
    bt::key(state.ui, draw::NamedKey::Escape);
    bt::frame(state, kWindow);
    EXPECT_FALSE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
    EXPECT_FALSE(state.search.results_open);
    EXPECT_EQ(state.search.search_query, pane ? "budget" : "");
    EXPECT_EQ(state.search.search_scope, pane ? SearchScope::Section : SearchScope::All);
  }
}

// The input method composes where text is typed: the page's text, the popup's search field, the find
// field and the task pane's field; not while a button has the focus.
TEST(SearchBox, TheInputMethodComposesInEachFieldThatTakesAQuery) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  const auto labelled = [&](std::string_view label) {
    for (const auto& [id, node] : ui::ui_access_tree(state.ui, "", 1).nodes)
      if (node.label == label) return id;
    ADD_FAILURE() << "nothing labelled " << label;
    return ui::Id{};
  };
  bt::click(state.ui, page_node_id());
  bt::frame(state, kWindow);
  EXPECT_TRUE(input_method_allowed(state)) << "the page's text";
  ui::ui_focus(state.ui, labelled("New Page"));
  bt::frame(state, kWindow);
  EXPECT_FALSE(input_method_allowed(state)) << "a button";

  bt::click(state.ui, labelled("Search"));
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
  EXPECT_TRUE(input_method_allowed(state)) << "the popup's search field";
  ASSERT_TRUE(close_search_results(state, true));  // Find on This Page
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.search.find_mode);
  EXPECT_TRUE(input_method_allowed(state)) << "the find field";
  toggle_task_pane(state, false);  // Alt+O
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_EQ(state.ui.focused, std::optional<ui::Id>(pane_field_id()));
  EXPECT_TRUE(input_method_allowed(state)) << "the pane's field";
}

// The box in the tab row as the user meets it: the field named "Search" with "Search In" beside it. A
// click in the field, or the focus coming to it, opens the results over the box with the typing in the
// popup's own field, while an empty node of the box's size keeps the row's other buttons where they were.
TEST(SearchBox, TheFieldOpensTheResultsOverTheBoxWhichKeepsItsPlace) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  const auto labelled = [&](std::string_view label) {
    std::vector<ui::Id> ids;
    for (const auto& [id, node] : ui::ui_access_tree(state.ui, "", 1).nodes)
      if (node.label == label) ids.push_back(id);
    return ids;
  };
  const ui::Id popup_field = ui::ui_id_with(ui::ui_id_with(search_results_popup_id(), "box"), "search-field");
  for (const bool by_focus : {false, true}) {
    SCOPED_TRACE(by_focus ? "the focus" : "a click");
    bt::frame(state, kWindow);
    bt::frame(state, kWindow);
    const std::vector<ui::Id> fields = labelled("Search");
    ASSERT_EQ(fields.size(), 1u) << "the box's field, and no popup";
    ASSERT_EQ(labelled("Search In").size(), 1u) << "the scope button beside it";
    const std::vector<ui::Id> new_page = labelled("New Page");
    ASSERT_EQ(new_page.size(), 1u);
    const ui::Rect field = ui::ui_last_rect(state.ui, fields[0]).value_or(ui::Rect{});
    const ui::Rect button = ui::ui_last_rect(state.ui, labelled("Search In")[0]).value_or(ui::Rect{});
    const ui::Rect beyond = ui::ui_last_rect(state.ui, new_page[0]).value_or(ui::Rect{});
    EXPECT_GT(field.x1 - field.x0, 100) << "a field to type in, not a button";
    EXPECT_LT(field.x1, button.x0 + 0.5f);

    if (by_focus) {
      ui::ui_focus(state.ui, fields[0]);
    } else {
      bt::click(state.ui, fields[0]);
    }
    bt::frame(state, kWindow);
    bt::frame(state, kWindow);
    ASSERT_TRUE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
    EXPECT_TRUE(state.search.results_open);
    EXPECT_EQ(state.ui.focused, std::optional<ui::Id>(popup_field));
    const ui::Rect popup = ui::ui_last_rect(state.ui, search_results_popup_id()).value_or(ui::Rect{});
    EXPECT_NEAR(popup.y0, field.y0 - 4, 0.5f) << "the popup stands over the box";
    EXPECT_LE(popup.x0, field.x0);
    EXPECT_GE(popup.x1, button.x1) << "the box is wider than the room to its right: the popup ends beyond it";
    EXPECT_EQ(ui::ui_last_rect(state.ui, new_page[0]), std::optional<ui::Rect>(beyond)) << "the row did not move";

    bt::key(state.ui, draw::NamedKey::Escape);
    bt::frame(state, kWindow);
    EXPECT_FALSE(ui::ui_popup_is_open(state.ui, search_results_popup_id()));
    EXPECT_EQ(state.ui.focused, std::optional<ui::Id>(page_node_id()));
  }
}

// As the user sees them: the box in the tab row, the field's placeholder naming the scope and the
// shortcut; then the results pane over "budget", each row's title and snippet with the matches marked.
TEST(SearchBox, TheTabRowsBoxAndThePanesMarkedRowsAsDrawn) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  state.search.search_scope = SearchScope::Notebook;
  bt::settle(state, kWindow, 1);
  EXPECT_TRUE(bt::matches_app_reference("search-box", bt::drawn(state, kWindow, 1)));

  toggle_task_pane(state, false);
  state.search.search_query = "budget";
  bt::settle(state, kWindow, 1);
  ASSERT_EQ(state.search.search_results.size(), 3u);
  EXPECT_TRUE(bt::matches_app_reference("search-pane-rows", bt::drawn(state, kWindow, 1)));
}

// Find on This Page: the bar in the box, Enter or F3 stepping on and with Shift back, with wrap, Escape
// closing it.
TEST(FindBar, EnterStepsThroughThePagesMatchesAndEscapeClosesIt) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.type_on("Third", "zebra one zebra two zebra");
  book.show("Third");
  book.frame_steps();
  ASSERT_TRUE(execute_command(state, Command::Find).has_value());
  EXPECT_TRUE(state.search.find_mode);
  state.search.search_query = "zebra";
  book.frame_steps();
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_EQ(state.search.page_hits.size(), 3u);
  std::optional<ui::Id> found;
  for (const auto& [id, node] : ui::ui_access_tree(state.ui, "", 1).nodes)
    if (node.label == "Find on Page") found = id;
  ASSERT_TRUE(found.has_value()) << "the find bar stands in the tab row";
  const ui::Id field = *found;
  struct Step {
    draw::NamedKey key;
    bool back;
    std::size_t after;
  };
  using draw::NamedKey;
  const Step steps[] = {{NamedKey::Enter, false, 0}, {NamedKey::F3, false, 1}, {NamedKey::Enter, false, 2},
                        {NamedKey::F3, false, 0},    {NamedKey::F3, true, 2},    {NamedKey::Enter, true, 1}};
  for (const Step& step : steps) {
    ASSERT_EQ(state.ui.focused, std::optional<ui::Id>(field));
    ui::ui_push_event(state.ui, ui::event::Modifiers{step.back ? ui::kModifierShift : 0u});
    bt::key(state.ui, step.key);
    bt::frame(state, kWindow);
    EXPECT_EQ(state.search.find_match, std::optional<std::size_t>(step.after));
    EXPECT_EQ(book.selected(), state.search.page_hits[step.after]);
  }
  ui::ui_push_event(state.ui, ui::event::Modifiers{0u});
  bt::key(state.ui, draw::NamedKey::Escape);
  bt::frame(state, kWindow);
  EXPECT_FALSE(state.search.find_mode);
  EXPECT_EQ(state.search.search_query, "");
  EXPECT_FALSE(state.search.find_match.has_value());
}

TEST(NotebookSearch, AnEditSavedIsFoundAtTheNextRunAndRanksAsTheNewest) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  ASSERT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Budget", "Trip budget", "Second"}));
  const std::uint64_t passes = state.search.index.generation->load();

  book.show("Third");
  book.frame_steps();
  bt::click(state.ui, page_node_id());
  bt::frame(state, kWindow);
  record_outcome(state, canvas::type_text(*state.canvas, "budget for the trip"));
  ASSERT_TRUE(save_page_changes(state).has_value());
  ASSERT_TRUE(follow_saved_page(state).has_value());
  EXPECT_EQ(state.search.page_hits.size(), 1u) << "the hits follow the edited text";
  book.wait_for_index(passes + 1);  // the page left and the page saved, in one pass or two
  // Third was changed last, so it leads the body hits though it stands after Second in the index.
  EXPECT_TRUE(book.eventually_finds("budget", {"Budget", "Trip budget", "Third", "Second"}));
}

// "Atlas": Plans and "Travel log" at the top, the group Travel with Europe and Asia; every page's title
// holds "budget". "Travel log" begins like the group's name, so only the "/" keeps it out of the group.
struct GroupedNotebook {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string atlas;

  GroupedNotebook() { make(); }
  void make() {
    atlas = (folder / "Atlas").string();
    const std::string cache = (folder / "listing").string();
    auto made = notebook::create_notebook(atlas, cache, 0x00E4A88A, bt::page_titled("Plans budget", 1));
    ASSERT_TRUE(made.has_value()) << notebook::to_string(made.error());
    ASSERT_TRUE(notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", "Plans"));
    ASSERT_TRUE(notebook::create_section(*made, "", "Travel log", bt::page_titled("Travel log budget", 2)));
    auto group = notebook::create_section_group(*made, "", "Travel");
    ASSERT_TRUE(group.has_value()) << notebook::to_string(group.error());
    ASSERT_TRUE(notebook::create_section(*made, *group, "Europe", bt::page_titled("Europe budget", 3)));
    ASSERT_TRUE(notebook::create_section(*made, *group, "Asia", bt::page_titled("Asia budget", 4)));
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, atlas);
    if (!state->section_view) return;
    bt::frame(*state, kWindow);
    state->search.index = start_search_index(WakeHandle{});
    auto followed = follow_search_sources(*state);
    ASSERT_TRUE(followed.has_value()) << followed.error();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((state->search.index.generation->load() < 1 || state->search.index.busy->load()) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The titles found for "budget" in the scope, sorted: the scope decides which, not their rank.
  std::vector<std::string> found_in(SearchScope scope) {
    state->search.search_query = "budget";
    state->search.search_scope = scope;
    EXPECT_TRUE(follow_search_sources(*state).has_value());
    EXPECT_TRUE(run_notebook_search(*state).has_value());
    std::vector<std::string> titles;
    for (const SearchResult& row : state->search.search_results) titles.push_back(row.title);
    std::ranges::sort(titles);
    return titles;
  }
  void open_section(const std::string& path) {
    state->outcomes.emplace_back(action::Library{library_action::OpenSection{atlas, path}});
    bt::run_queued_places(*state);
    bt::frame(*state, kWindow);
  }
};

TEST(SearchScope, FindsOnlyInsideTheScopeAroundTheCurrentSection) {
  GroupedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  const std::vector<std::string> every{"Asia budget", "Europe budget", "Plans budget", "Travel log budget"};
  struct Case {
    const char* shown;  // the current section; empty: none open
    SearchScope scope;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      // A section in no group: its group is the whole notebook.
      {"Plans.one", SearchScope::Section, {"Plans budget"}},
      {"Plans.one", SearchScope::Group, every},
      {"Plans.one", SearchScope::Notebook, every},
      {"Plans.one", SearchScope::All, every},
      // In a group: the group's sections, not a top-level section whose name merely begins the same.
      {"Travel/Europe.one", SearchScope::Section, {"Europe budget"}},
      {"Travel/Europe.one", SearchScope::Group, {"Asia budget", "Europe budget"}},
      {"Travel/Europe.one", SearchScope::Notebook, every},
      {"Travel/Europe.one", SearchScope::All, every},
      // With no section open only every notebook holds anything.
      {"", SearchScope::Section, {}},
      {"", SearchScope::Group, {}},
      {"", SearchScope::Notebook, {}},
      {"", SearchScope::All, every},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " " + std::string(search_scope_label(c.scope)));
    if (std::string_view(c.shown).empty()) {
      book.state->section_view.reset();
    } else if (current_section_key(*book.state) != book.atlas + "\n" + c.shown) {
      book.open_section(c.shown);
      ASSERT_EQ(current_section_key(*book.state), book.atlas + "\n" + c.shown);
    }
    EXPECT_EQ(book.found_in(c.scope), c.titles);
  }
}

TEST(SearchScope, LabelsFollowTheFilterNumbers) {
  const std::uint8_t filters[] = {0, 1, 2, 3, 4, 5, 9, 10};
  EXPECT_EQ(scope_labels(filters),
            (std::vector<std::string_view>{"This page group", "This section", "This section group", "This notebook",
                                           "All notebooks", "Today's notes", "Older notes", ""}));
  EXPECT_EQ(search_scope_label(SearchScope::Section), "This Section");
  EXPECT_EQ(search_scope_label(SearchScope::Group), "This Section Group");
  EXPECT_EQ(search_scope_label(SearchScope::Notebook), "This Notebook");
  EXPECT_EQ(search_scope_label(SearchScope::All), "All Notebooks");
}

// The menu beside the search field, used as the user uses it: the button found by its name, a scope's
// row clicked, which narrows the rows; "Set This Scope as Default" saves it in the settings file.
TEST(SearchScope, ChosenFromItsMenuNarrowsTheRowsAndIsSaved) {
  GroupedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  state.settings_path = book.folder / "config" / "settings.json";
  ASSERT_EQ(book.found_in(SearchScope::All).size(), 4u);
  // The button stands beside the search button while the search's rows are open.
  show_search_results(state);
  bt::frame(state, kWindow);

  const auto scope_button = [&]() -> std::optional<ui::Id> {
    const ui::AccessUpdate tree = ui::ui_access_tree(state.ui, "", 1);
    for (const auto& [id, node] : tree.nodes)
      if (node.label == "Search In") return id;
    return std::nullopt;
  };
  const std::optional<ui::Id> button = scope_button();
  ASSERT_TRUE(button.has_value()) << "no \"Search In\" button";
  const ui::AccessUpdate closed = ui::ui_access_tree(state.ui, "", 1);
  const auto node = std::ranges::find(closed.nodes, *button, [](const auto& entry) { return entry.first; });
  ASSERT_NE(node, closed.nodes.end());
  EXPECT_TRUE(node->second.has_popup_menu);
  EXPECT_EQ(node->second.expanded, std::optional<bool>(false));
  EXPECT_EQ(node->second.value, "All Notebooks");

  bt::click(state.ui, *button);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, scope_popup_id()));
  const ui::AccessUpdate opened = ui::ui_access_tree(state.ui, "", 1);
  const auto open_node = std::ranges::find(opened.nodes, *button, [](const auto& entry) { return entry.first; });
  ASSERT_NE(open_node, opened.nodes.end());
  EXPECT_EQ(open_node->second.expanded, std::optional<bool>(true));
  EXPECT_NE(state.search.scope_anchor, ui::Rect{}) << "the menu hangs from the button";
  const auto menu_row = [&](std::size_t i) { return ui::ui_id_number(ui::ui_id_with(scope_popup_id(), "rows"), i); };
  ASSERT_TRUE(ui::ui_last_rect(state.ui, menu_row(kScopeMenuFirstScope)).has_value());
  bt::click(state.ui, menu_row(kScopeMenuFirstScope));
  bt::frame(state, kWindow);
  EXPECT_EQ(state.search.search_scope, SearchScope::Section);
  EXPECT_FALSE(ui::ui_popup_is_open(state.ui, scope_popup_id()));
  EXPECT_TRUE(state.search.results_open) << "the results stay open over the new scope";
  ASSERT_TRUE(run_notebook_search(state).has_value());
  ASSERT_EQ(state.search.search_results.size(), 1u);
  EXPECT_EQ(state.search.search_results[0].title, "Plans budget");
  EXPECT_FALSE(std::filesystem::exists(*state.settings_path)) << "choosing a scope is not yet a default";

  bt::click(state.ui, *button);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_TRUE(ui::ui_last_rect(state.ui, menu_row(kScopeMenuDefaultRow)).has_value());
  bt::click(state.ui, menu_row(kScopeMenuDefaultRow));
  bt::frame(state, kWindow);
  EXPECT_EQ(state.search.default_scope, SearchScope::Section);
  const Settings saved = load_settings(*state.settings_path);
  EXPECT_EQ(saved.search_scope, 0u);
  auto started = bt::headless_state(false);
  started->settings = saved;
  apply_saved_settings(*started);
  EXPECT_EQ(started->search.search_scope, SearchScope::Section) << "the next window starts with it";
}

TEST(NotebookSearchKeptCurrent, ARenamedPageIsFoundByItsNewTitleOnlyAndByItsOldOneOnceUndone) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  state.history.run_jobs_in_place = true;
  ASSERT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Budget", "Trip budget", "Second"}));
  start_rename(state, rename_target::Page{book.page_titled("Budget")});
  ASSERT_TRUE(state.rename.has_value());
  state.rename->field.text = "Forecast";
  ASSERT_TRUE(finish_rename(state, true).has_value());
  EXPECT_TRUE(book.eventually_finds("forecast", {"Forecast"}));
  EXPECT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Trip budget", "Second"}));

  // Undone as a step of the history: the section is read again.
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo).has_value());
  ASSERT_EQ(bt::shown_page_title(state), "Budget");
  EXPECT_TRUE(book.eventually_finds("forecast", {}));
  EXPECT_EQ(book.search("budget", SearchScope::All), (std::vector<std::string>{"Budget", "Trip budget", "Second"}));
}

TEST(NotebookSearchKeptCurrent, AnUndoneWordIsNoLongerFound) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  book.show("Third");
  book.frame_steps();
  bt::click(state.ui, page_node_id());
  bt::frame(state, kWindow);
  record_outcome(state, canvas::type_text(*state.canvas, "zeppelin"));
  // What the frame does after its actions: the change saved, the index told.
  const auto save_step = [&] {
    state.page_changed = false;
    ASSERT_TRUE(save_page_changes(state).has_value());
    ASSERT_TRUE(follow_saved_page(state).has_value());
  };
  save_step();
  ASSERT_TRUE(book.eventually_finds("zeppelin", {"Third"}));

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo).has_value());
  ASSERT_TRUE(state.page_changed) << "the undo changed the page";
  save_step();
  EXPECT_TRUE(book.eventually_finds("zeppelin", {}));
}

// A section renamed through the notebook: its pages are found under the new name alone, and a section
// deleted into the recycle bin leaves none behind.
TEST(NotebookSearchKeptCurrent, ARenamedOrDeletedSectionLeavesNoPagesUnderItsOldName) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  state.history.run_jobs_in_place = true;
  const auto keys_found = [&](std::string query) {
    book.search(std::move(query), SearchScope::All);
    std::vector<std::string> keys;
    for (const SearchResult& row : state.search.search_results) keys.push_back(row.key.str().substr(book.work.size() + 1));
    return keys;
  };
  ASSERT_EQ(keys_found("trip"), std::vector<std::string>{"Trips.one"});
  ActionRecord rename = action::Library{library_action::RenameSection{book.work, "Trips.one", "Journeys"}};
  ASSERT_TRUE(run_body_action(state, rename).has_value());
  bt::frame(state, kWindow);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keys_found("trip") != std::vector<std::string>{"Journeys.one"} && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(keys_found("trip"), std::vector<std::string>{"Journeys.one"});

  ActionRecord remove = action::Library{library_action::DeleteSection{book.work, "Journeys.one"}};
  ASSERT_TRUE(run_body_action(state, remove).has_value());
  bt::frame(state, kWindow);
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!keys_found("trip").empty() && std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(keys_found("trip"), std::vector<std::string>{});
}

// Another program retitles a page of the shown section, writing the file anew and renaming it over the
// old one; the folder watcher tells the notebook's engine, whose notice the window takes in.
TEST(NotebookSearchKeptCurrent, AnotherProgramsChangeIsFoundAfterTheWatcherReportsIt) {
  SearchedNotebook book;
  ASSERT_TRUE(book.state->section_view);
  AppState& state = *book.state;
  const auto until = [](int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); };
  // The engine's first pass over the section is done before the file changes under it.
  for (const auto limit = until(15); std::chrono::steady_clock::now() < limit;) {
    auto seen = notebook::sync_observation(*state.section_view->section);
    if (seen && seen->has_value()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(book.search("zeppelin", SearchScope::All), std::vector<std::string>{});

  bt::retitle_elsewhere(std::filesystem::path(book.work) / "Plans.one", book.page_titled("Third"), "Zeppelin");

  bool found = false;
  for (const auto limit = until(15); !found && std::chrono::steady_clock::now() < limit;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    refresh_shown_section(state);  // what the window does when the notice arrives
    found = book.search("zeppelin", SearchScope::All) == std::vector<std::string>{"Zeppelin"};
  }
  EXPECT_TRUE(found) << "the retitled page was not found";
  EXPECT_EQ(book.search("third", SearchScope::All), std::vector<std::string>{});
}

}  // namespace search_test
}  // namespace
