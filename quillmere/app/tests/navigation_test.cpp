// The places the window visited: Back and Forward, the hundred kept behind, the eight recent places and
// their order, places of deleted pages skipped, the recent list pruned, the swipe, and the window's
// visits recorded and saved into the settings file.
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/services/history/navigation.hpp"

#include <gtest/gtest.h>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/app/tests/work_notebook.hpp"

namespace {
namespace navigation_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

onestore::ExGuid page_id(std::uint32_t n) {
  onestore::ExGuid id;
  id.guid.bytes = {0x9A, 0x7E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  id.n = n;
  return id;
}
Place place(std::uint32_t n, std::string section = "Plans.one") { return Place{"/notes/Work", std::move(section), page_id(n)}; }
std::vector<std::uint32_t> numbers(const std::vector<Place>& places) {
  std::vector<std::uint32_t> out;
  for (const Place& p : places) out.push_back(p.page.n);
  return out;
}

TEST(Navigation, BackAndForwardOverAHundredAndTwentyVisitsKeepTheLastHundred) {
  NavigationHistory history;
  for (std::uint32_t n = 1; n <= 120; ++n) visit_place(history, place(n));
  ASSERT_EQ(history.back.size(), kBackPlaces);
  EXPECT_EQ(history.back.front().page.n, 20u) << "the oldest nineteen went";
  EXPECT_EQ(history.back.back().page.n, 119u);
  EXPECT_EQ(numbers(history.recent), (std::vector<std::uint32_t>{120, 119, 118, 117, 116, 115, 114, 113}));

  std::vector<std::uint32_t> stepped;
  while (const std::optional<Place> back = step_place(history, false, std::nullopt)) stepped.push_back(back->page.n);
  ASSERT_EQ(stepped.size(), 100u);
  EXPECT_EQ(stepped.front(), 119u);
  EXPECT_EQ(stepped.back(), 20u);
  EXPECT_EQ(history.current->page.n, 20u);
  EXPECT_EQ(history.forward.size(), 100u);

  std::uint32_t last = 0;
  std::size_t forward = 0;
  while (const std::optional<Place> next = step_place(history, true, std::nullopt)) {
    EXPECT_EQ(next->page.n, last == 0 ? 21u : last + 1);
    last = next->page.n;
    ++forward;
  }
  EXPECT_EQ(forward, 100u);
  EXPECT_EQ(history.current->page.n, 120u);
  EXPECT_EQ(history.back.size(), 100u);
}

TEST(Navigation, VisitsAndStepsAsABrowserKeepsThem) {
  struct Case {
    const char* name;
    std::vector<int> script;  // > 0 visits that page, -1 Back, -2 Forward
    std::vector<std::uint32_t> back, forward, recent;
    std::uint32_t current;
  };
  const std::vector<Case> cases = {
      {"A, B, C, Back twice", {1, 2, 3, -1, -1}, {}, {3, 2}, {3, 2, 1}, 1},
      {"Forward after that takes B", {1, 2, 3, -1, -1, -2}, {1}, {3}, {3, 2, 1}, 2},
      {"a new place after Back empties Forward", {1, 2, 3, -1, 4}, {1, 2}, {}, {4, 3, 2, 1}, 4},
      {"the shown place again changes neither list", {1, 2, 3, -1, 2}, {1}, {3}, {2, 3, 1}, 2},
      {"a place visited again moves to the front of recent", {1, 2, 3, 1}, {1, 2, 3}, {}, {1, 3, 2}, 1},
      {"Back with nothing behind", {1, -1}, {}, {}, {1}, 1},
      {"recent keeps eight, newest first", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {},
       {10, 9, 8, 7, 6, 5, 4, 3}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavigationHistory history;
    for (const int step : c.script) {
      if (step > 0)
        visit_place(history, place(static_cast<std::uint32_t>(step)));
      else
        (void)step_place(history, step == -2, std::nullopt);
    }
    EXPECT_EQ(numbers(history.back), c.back);
    EXPECT_EQ(numbers(history.forward), c.forward);
    EXPECT_EQ(numbers(history.recent), c.recent);
    ASSERT_TRUE(history.current.has_value());
    EXPECT_EQ(history.current->page.n, c.current);
  }
}

TEST(Navigation, PlacesDifferInAnyPartAndRecentNeverRepeatsOne) {
  NavigationHistory history;
  Place same_number_other_guid = place(1);
  same_number_other_guid.page.guid.bytes[15] = 2;
  visit_place(history, place(1));
  visit_place(history, place(1, "Trips.one"));
  visit_place(history, same_number_other_guid);
  visit_place(history, Place{"/notes/Home", "Plans.one", page_id(1)});
  visit_place(history, place(1));
  ASSERT_EQ(history.recent.size(), 4u);
  EXPECT_EQ(history.recent.front(), place(1));
  EXPECT_EQ(history.back.size(), 4u);
  // A list a settings file gave with repeats and too many places is cut down the same way.
  std::vector<Place> stored;
  for (std::uint32_t n : {1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10}) stored.push_back(place(n));
  EXPECT_EQ(numbers(restored_recent_places(stored)), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Navigation, StepsSkipAndDropPlacesOfPagesTheOpenSectionLost) {
  NavigationHistory history;
  for (const Place& p : {place(1), place(7, "Trips.one"), place(2), place(3), place(4)}) visit_place(history, p);
  // The open section (Plans) lists pages 1 and 4 only now; Trips is not open, so its place stands.
  const std::vector<onestore::PageListEntry> listed = {{"One", page_id(1), 1}, {"Four", page_id(4), 1}};
  const OpenSectionPages open{"/notes/Work", "Plans.one", listed};
  const std::optional<Place> first = step_place(history, false, open);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, place(7, "Trips.one")) << "pages 3 and 2 were skipped";
  EXPECT_EQ(numbers(history.back), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(numbers(history.forward), (std::vector<std::uint32_t>{4})) << "and dropped, not kept ahead";
  EXPECT_EQ(step_place(history, false, open), place(1));
  EXPECT_EQ(step_place(history, false, open), std::nullopt);
  // Forward lands on a listed page; a lost page ahead is dropped on the way too.
  history.forward.insert(history.forward.begin(), place(5));
  EXPECT_EQ(step_place(history, true, open), place(7, "Trips.one"));
  EXPECT_EQ(step_place(history, true, open), place(4));
  EXPECT_EQ(step_place(history, true, open), std::nullopt) << "page 5 is gone";
  EXPECT_TRUE(history.forward.empty());
}

TEST(Navigation, TheSwipe) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
  struct Case {
    const char* name;
    float dx, dy;
    bool may_start = true;
    ScrollPhase end = ScrollPhase::Ended;
    SwipeStep step;
  };
  const std::vector<Case> cases = {
      {"leftward goes forward", -130, 50, true, ScrollPhase::Ended, SwipeStep::Forward},
      {"not twice the vertical movement", -130, 70, true, ScrollPhase::Ended, SwipeStep::None},
      {"rightward goes back", 130, 0, true, ScrollPhase::Ended, SwipeStep::Back},
      {"exactly 120 is not enough", 120, 0, true, ScrollPhase::Ended, SwipeStep::None},
      {"cancelled", 300, 0, true, ScrollPhase::Cancelled, SwipeStep::None},
      {"where a swipe may not start", 300, 0, false, ScrollPhase::Ended, SwipeStep::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeTracker tracker;
    EXPECT_EQ(track_swipe(tracker, ScrollPhase::Started, 0, 0, c.may_start, t0), SwipeStep::None);
    // Two moves add up.
    EXPECT_EQ(track_swipe(tracker, ScrollPhase::Moved, c.dx / 2, c.dy / 2, c.may_start, t0 + 10ms), SwipeStep::None);
    EXPECT_EQ(track_swipe(tracker, ScrollPhase::Moved, c.dx / 2, c.dy / 2, c.may_start, t0 + 20ms), SwipeStep::None);
    EXPECT_EQ(track_swipe(tracker, c.end, 0, 0, c.may_start, t0 + 30ms), c.step);
  }

  struct Pause {
    const char* name;
    std::chrono::nanoseconds after;  // the previous gesture's end to the next start
    SwipeStep step;
  };
  const std::vector<Pause> pauses = {
      {"0.1 s after the last gesture is not tracked", 100ms, SwipeStep::None},
      {"149.999999 ms is still too soon", 149'999'999ns, SwipeStep::None},
      {"150 ms is enough", 150ms, SwipeStep::Back},
      {"a clock gone backwards is no time at all", -5s, SwipeStep::None},
  };
  for (const Pause& p : pauses) {
    SCOPED_TRACE(p.name);
    SwipeTracker tracker;
    tracker.last_ended = t0;
    const auto start = t0 + p.after;
    (void)track_swipe(tracker, ScrollPhase::Started, 0, 0, true, start);
    (void)track_swipe(tracker, ScrollPhase::Moved, 200, 0, true, start + 10ms);
    EXPECT_EQ(track_swipe(tracker, ScrollPhase::Ended, 0, 0, true, start + 20ms), p.step);
    EXPECT_EQ(tracker.last_ended, start + 20ms);
  }
}

TEST(Navigation, RecentPlacesOfSectionsTheNotebookNoLongerListsArePruned) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  ASSERT_TRUE(state.open_library);
  NavigationHistory history;
  const std::string& work = state.open_library->path;
  const Place kept{work, "Plans.one", page_id(1)};
  const Place gone_section{work, "Gone.one", page_id(2)};
  const Place closed_notebook{"/elsewhere/Home", "Any.one", page_id(3)};
  const Place gone_page{work, "Trips.one", page_id(4)};
  history.recent = {kept, gone_section, closed_notebook, gone_page};
  // The index holds Trips's pages without page 4; it has no list for Plans.
  const IndexedPages indexed = {{work + "\nTrips.one", {page_id(5)}}};
  const LibraryHandle open[] = {state.open_library};
  EXPECT_TRUE(prune_recent_places(history, indexed, open));
  EXPECT_EQ(history.recent, (std::vector<Place>{kept, closed_notebook}));
  EXPECT_FALSE(prune_recent_places(history, indexed, open));
}

TEST(Navigation, TheWindowRecordsItsVisitsStepsBackAndSavesThemInTheSettings) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  state.settings_path = book.folder / "config" / "settings.json";
  const onestore::ExGuid plan = book.page_titled("Plan"), second = book.page_titled("Second");
  // The notebook shown first is the first visit.
  ASSERT_TRUE(state.navigation.current.has_value());
  EXPECT_EQ(state.navigation.current->page, plan);
  EXPECT_EQ(state.navigation.current->section, "Plans.one");

  ASSERT_TRUE(show_section_page(state, second));
  bt::finish_jobs(state);
  EXPECT_EQ(state.navigation.current->page, second);
  EXPECT_EQ(numbers(state.navigation.back), (std::vector<std::uint32_t>{plan.n}));
  Settings saved = load_settings(*state.settings_path, [](const std::string& line) { ADD_FAILURE() << line; });
  ASSERT_EQ(saved.recent.size(), 2u);
  EXPECT_EQ(saved.recent[0], (Place{book.work, "Plans.one", second}));
  EXPECT_EQ(saved.recent[1].page, plan);
  EXPECT_EQ(saved.current, book.work);
  EXPECT_EQ(saved.notebooks, (std::vector<std::string>{book.work}));

  // Back runs as the command does: queued, then the page shown.
  EXPECT_TRUE(command_state(state, Command::Back, {}).enabled);
  EXPECT_FALSE(command_state(state, Command::Forward, {}).enabled);
  ASSERT_TRUE(execute_command(state, Command::Back));
  std::vector<ActionRecord> queued = std::move(state.outcomes);
  run_action_queue(state, queued);
  bt::finish_jobs(state);
  EXPECT_EQ(state.section_view->current_page, plan);
  EXPECT_TRUE(command_state(state, Command::Forward, {}).enabled);
  EXPECT_TRUE(state.navigation.back.empty());
  ASSERT_EQ(state.navigation.forward.size(), 1u) << "showing the place stepped to is no new visit";
  saved = load_settings(*state.settings_path, [](const std::string& line) { ADD_FAILURE() << line; });
  EXPECT_EQ(saved.recent[0].page, plan) << "the place shown again leads the recent list";
}

// Back as the command runs it, to a place in each kind of spot: the open section, another section of
// the open notebook, a notebook closed since.
TEST(Navigation, BackOpensThePlaceWhereverItIsButNeverANotebookClosedSince) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  const onestore::ExGuid plan = book.page_titled("Plan"), second = book.page_titled("Second");
  const onestore::ExGuid trip = book.section_pages("Trips.one").at(0).page;
  struct Case {
    const char* name;
    Place behind;
    std::size_t queued;                                // actions the step queues
    std::optional<library_action::OpenSection> opens;  // the opening queued, with the page it shows
  };
  const Case cases[] = {
      {"a page of the open section", Place{book.work, "Plans.one", second}, 1, std::nullopt},
      {"a page of another section", Place{book.work, "Trips.one", trip}, 1,
       library_action::OpenSection{book.work, "Trips.one", trip}},
      {"a notebook closed since", Place{"/notes/Closed", "Old.one", page_id(3)}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.navigation.back = {c.behind};
    state.navigation.forward.clear();
    state.navigation.current = Place{book.work, "Plans.one", plan};
    state.outcomes.clear();
    ASSERT_TRUE(execute_command(state, Command::Back));
    ASSERT_EQ(state.outcomes.size(), c.queued);
    if (c.opens) {
      const auto* library = std::get_if<action::Library>(&state.outcomes[0]);
      ASSERT_NE(library, nullptr);
      EXPECT_EQ(library->request, LibraryAction(*c.opens));
    }
    EXPECT_EQ(state.navigation.current, c.behind) << "the step is taken in every case";
    EXPECT_EQ(state.navigation.forward, (std::vector<Place>{Place{book.work, "Plans.one", plan}}));
  }
  state.outcomes.clear();
}

TEST(SavedSettings, WhatTheWindowKeepsElsewhereIsSavedAndPutBackAtStart) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->settings_path = folder / "settings.json";
  state->page_tabs_left = true;
  state->page_area.pen_pressure = false;
  state->canvas->snap_to_grid = false;
  state->navigation.recent = {place(2), place(1)};
  set_automatic_checks(shared_update_state(), false);
  const auto saved = save_settings(*state);
  set_automatic_checks(shared_update_state(), true);  // the process's own, shared with other tests
  ASSERT_TRUE(saved) << saved.error();
  const Settings read = load_settings(*state->settings_path, [](const std::string& line) { ADD_FAILURE() << line; });
  EXPECT_TRUE(read.page_tabs_left);
  EXPECT_FALSE(read.navigation_bar_right);
  EXPECT_TRUE(read.manual_updates);
  EXPECT_TRUE(read.ignore_pen_pressure);
  EXPECT_TRUE(read.ignore_grid);
  EXPECT_EQ(read.recent, (std::vector<Place>{place(2), place(1)}));
  EXPECT_EQ(read.current, std::nullopt) << "no section is open";

  struct Case {
    const char* name;
    const char* file;
    bool pen_pressure, automatic_checks, snap, tabs_left;
  };
  const std::vector<Case> cases = {
      {"the defaults", "{}", true, true, true, false},
      {"as this program writes them", R"({"ignore_pen_pressure": true, "manual_updates": true, "ignore_grid": true,
        "page_tabs_left": true})", false, false, false, true},
      // Keys the record does not name are skipped, an older file's plain ones among them.
      {"an older file's plain keys", R"({"pen_pressure": false, "check_updates": false})", true, true, true, false},
      {"the negated key wins over the plain one", R"({"ignore_pen_pressure": false, "pen_pressure": false})", true,
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = bt::headless_state(false);
    auto parsed = parse_settings(c.file);
    ASSERT_TRUE(parsed) << parsed.error();
    started->settings = std::move(*parsed);
    apply_saved_settings(*started);
    const bool checks = automatic_checks(shared_update_state());
    set_automatic_checks(shared_update_state(), true);
    EXPECT_EQ(started->page_area.pen_pressure, c.pen_pressure);
    EXPECT_EQ(checks, c.automatic_checks);
    EXPECT_EQ(started->canvas->snap_to_grid, c.snap);
    EXPECT_EQ(started->page_tabs_left, c.tabs_left);
  }
}

}  // namespace navigation_test
}  // namespace
