// The page list panel: the drop index among the rows' slots, the placement a drop makes, the held row's
// drag frame by frame (a click, the 4-point threshold, a drop below, on its own place, on a tab, after
// Escape, a page gone from the list), and the panel in the window: its width with the switch, a click,
// a row dragged below another and one dropped on another section's tab, each read back from the section
// files, and the picture of a drag under way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace page_list_test {

using namespace quillmere;

onestore::ExGuid page_id(std::uint32_t n) { return onestore::ExGuid{onestore::Guid{{1, 2, 3}}, n}; }

std::vector<onestore::PageListEntry> list_of(const std::vector<std::uint32_t>& levels) {
  std::vector<onestore::PageListEntry> pages;
  for (std::uint32_t i = 0; i < levels.size(); ++i)
    pages.push_back({"Page " + std::to_string(i), page_id(i + 1), levels[i]});
  return pages;
}

TEST(PageDropIndex, CountsTheSlotsWhoseMiddleIsStrictlyAbove) {
  const std::vector<float> tops = {0, 29, 58, 87};
  struct Case {
    std::size_t dragged;
    float top;
    std::size_t index;
  };
  const Case cases[] = {
      {0, 0, 0},      // at its own place
      {0, 29, 0},     // its middle on the next slot's middle: not above
      {0, 29.5f, 1},  // just past it
      {0, 80, 2},
      {0, 200, 3},    // below the last: every other row
      {3, -40, 0},    // above the first
      {3, 29, 1},     // on the second slot's middle: the first only
      {2, 58, 2},     // the last but one, at rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dragged) + " at " + std::to_string(c.top));
    EXPECT_EQ(page_drop_index(tops, c.dragged, c.top), c.index);
  }
}

TEST(DroppedPagePlacement, AnchorAndLevel) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> levels;
    std::size_t from, to;
    std::optional<std::uint32_t> anchor;  // the page number it goes before; none: the end
    std::uint32_t level;
  };
  const Case cases[] = {
      {"to the top", {1, 1, 2}, 2, 0, 1, 1},
      {"before the last", {1, 1, 1}, 0, 1, 3, 1},
      {"to the end", {1, 1, 1}, 0, 2, std::nullopt, 1},
      {"a subpage under a subpage keeps its level", {1, 2, 2}, 2, 1, 2, 2},
      {"at most one deeper than the page above", {1, 1, 3}, 2, 1, 2, 2},
      {"a top page stays a top page", {1, 2, 1}, 2, 2, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pages = list_of(c.levels);
    const std::optional<onestore::PageEdit> placed = dropped_page_placement(pages, c.from, c.to);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->space, pages[c.from].page);
    EXPECT_EQ(placed->level, c.level);
    const auto* before = std::get_if<onestore::page_position::Before>(&placed->position);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->page, c.anchor ? std::optional(page_id(*c.anchor)) : std::nullopt);
  }
  EXPECT_FALSE(dropped_page_placement(list_of({1, 1}), 2, 0).has_value()) << "no such page";
}

// A held row's drag over a list of four rows 29 points high with its top at y 100, frame by frame.
struct Drag {
  std::vector<onestore::PageListEntry> pages = list_of({1, 1, 1, 1});
  std::vector<float> tops = {0, 29, 58, 87};
  PageDrag drag;
  PageDragInput in;

  Drag() { in.list_top = 100; }
  draw::Rectangle row(std::size_t i) const {
    const float top = 100 + 29 * static_cast<float>(i);
    return {0, top, 240, top + 29};
  }
  PageDragOutcome press(std::size_t i, draw::Point at) {
    in.held = pages[i].page;
    in.held_rect = row(i);
    in.button_down = true;
    in.pointer = at;
    return step_page_drag(drag, pages, tops, in);
  }
  PageDragOutcome move(draw::Point at) {
    in.pointer = at;
    return step_page_drag(drag, pages, tops, in);
  }
  PageDragOutcome release() {
    in.held.reset();
    in.held_rect.reset();
    in.button_down = false;
    return step_page_drag(drag, pages, tops, in);
  }
};

TEST(PageDrag, APressAndReleaseInPlaceIsAClick) {
  Drag d;
  EXPECT_TRUE(d.press(1, {50, 140}).selects);
  EXPECT_EQ(d.drag.phase, PageDragPhase::Tracking);
  EXPECT_EQ(d.drag.grab.y, 11);
  const PageDragOutcome released = d.release();
  EXPECT_FALSE(released.drop);
  EXPECT_TRUE(released.selects);
  EXPECT_TRUE(d.drag.released);
  (void)d.release();  // at rest: over
  EXPECT_EQ(d.drag.phase, PageDragPhase::None);
}

TEST(PageDrag, FourPointsAreNoDragButMoreAre) {
  Drag d;
  (void)d.press(0, {50, 110});
  EXPECT_FALSE(d.move({54, 110}).drop);
  EXPECT_FALSE(d.drag.moved) << "exactly 4 points";
  EXPECT_TRUE(d.release().selects);
  Drag e;
  (void)e.press(0, {50, 110});
  (void)e.move({53, 113});  // 4.24 points
  EXPECT_TRUE(e.drag.moved);
  EXPECT_FALSE(e.release().selects) << "a drag opens no page";
}

TEST(PageDrag, DroppedBelowTheNextRowReordersIt) {
  Drag d;
  (void)d.press(0, {50, 110});
  (void)d.move({50, 150});  // its top at 40: middle 54.5, past the second row's 43.5
  EXPECT_EQ(d.drag.phase, PageDragPhase::TargetKnown);
  EXPECT_EQ(d.drag.target, 1u);
  d.in.settled = false;  // the lifted row glides back after the drop
  const PageDragOutcome dropped = d.release();
  EXPECT_TRUE(dropped.drop);
  EXPECT_EQ(dropped.reorder, 1u);
  EXPECT_FALSE(dropped.section.has_value());
  EXPECT_EQ(d.drag.phase, PageDragPhase::Tracking) << "gliding back";
  EXPECT_FALSE(d.release().drop) << "one drop only";
  EXPECT_EQ(d.drag.phase, PageDragPhase::Tracking);
  d.in.settled = true;
  (void)d.release();
  EXPECT_EQ(d.drag.phase, PageDragPhase::None);
}

TEST(PageDrag, WhatADropAsksFor) {
  struct Case {
    const char* name;
    float to_y;  // the pointer's last place, from 110 on the first row
    std::optional<std::size_t> over_tab;
    bool escape;
    std::optional<std::size_t> reorder, section;
  };
  const Case cases[] = {
      {"back on its own place", 112, std::nullopt, false, std::nullopt, std::nullopt},
      {"to the end", 220, std::nullopt, false, 3u, std::nullopt},
      {"on another section's tab", 20, 2u, false, std::nullopt, 2u},
      {"after Escape", 220, std::nullopt, true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drag d;
    (void)d.press(0, {50, 110});
    (void)d.move({50, 118});
    d.in.over_tab = c.over_tab;
    (void)d.move({50, c.to_y});
    if (c.escape) {
      d.drag.cancelled = true;
      (void)d.move({50, c.to_y});
      EXPECT_EQ(d.drag.phase, PageDragPhase::Tracking) << "its gap goes back to its own place";
    }
    const PageDragOutcome dropped = d.release();
    EXPECT_EQ(dropped.reorder, c.reorder);
    EXPECT_EQ(dropped.section, c.section);
    EXPECT_FALSE(dropped.selects);
  }
}

TEST(PageDrag, EndsWhenThePageLeavesTheList) {
  Drag d;
  (void)d.press(2, {50, 170});
  (void)d.move({50, 120});
  d.pages.erase(d.pages.begin() + 2);
  d.tops.pop_back();
  (void)d.move({50, 110});
  EXPECT_EQ(d.drag, PageDrag{});
  EXPECT_FALSE(d.release().drop);
}

TEST(PageDrag, APressWhileATabIsDraggedStartsNothing) {
  Drag d;
  d.in.tab_drag = true;
  (void)d.press(1, {50, 140});
  EXPECT_EQ(d.drag.phase, PageDragPhase::None);
}

// --- The panel in the window ---

class PageListPanel : public ::testing::Test {
 protected:
  body_testing::TempFolder folder;
  std::unique_ptr<AppState> state = body_testing::headless_state(false);
  const ui::WindowSize size{1180, 760};

  void SetUp() override {
    body_testing::write_notebook(folder, "Home", {{"Plans.one", "Seeds", 0x00E4A88A}, {"Trips.one", "Coast", 0x0092E7AD}});
    const char* const more[] = {"Beds", "Tools", "Paths"};
    for (std::uint8_t i = 0; i < 3; ++i)
      body_testing::add_page(folder / "Home" / "Plans.one", more[i], static_cast<std::uint8_t>(10 + i));
    state->cache_dir = folder / "cache";
    // Moves between sections run on a history job: here in place, at once.
    state->history.run_jobs_in_place = true;
    body_testing::show_notebook(*state, (folder / "Home").string());
    body_testing::settle(*state, size, 1);
  }
  static ui::Id panel() { return page_list_panel_id(ui::ui_id_with(ui::kRootId, "frame")); }
  ui::Id row(std::size_t i) const { return page_row_id(panel(), state->section_view->pages.at(i).page); }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& page : state->section_view->pages) out.push_back(page.title);
    return out;
  }
  // Row `i` held at its middle and moved down by `dy` (up when negative) in 6-point steps short of it,
  // a frame after each; where it was held.
  ui::Point hold_row(std::size_t i, float dy) {
    const ui::Point start = body_testing::centre_of(state->ui, row(i));
    body_testing::move_to(state->ui, start);
    body_testing::press(state->ui, true);
    body_testing::frame(*state, size);
    for (float moved = 6; moved < std::abs(dy); moved += 6) {
      body_testing::move_to(state->ui, {start.x, start.y + std::copysign(moved, dy)});
      body_testing::frame(*state, size);
    }
    return start;
  }
  // Held, moved by `dy` and released over `to` (the row's middle moved by `dy` when none is given);
  // the queued actions run.
  void drag_row(std::size_t i, float dy, std::optional<ui::Point> to = std::nullopt) {
    const ui::Point start = hold_row(i, dy);
    body_testing::move_to(state->ui, to.value_or(ui::Point{start.x, start.y + dy}));
    body_testing::frame(*state, size);
    body_testing::press(state->ui, false);
    body_testing::frame(*state, size);
    run_queued();
  }
  void run_queued() {
    std::vector<ActionRecord> taken = std::move(state->outcomes);
    state->outcomes.clear();
    run_action_queue(*state, taken);
    body_testing::finish_jobs(*state);
    body_testing::settle(*state, size, 1);
  }
  // The page titles of a section file as the store reads it, in list order, once the section's queue
  // is published.
  std::vector<std::string> stored(const std::string& file) {
    flush_section_queue(*state, std::chrono::milliseconds(5000));
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(),
                                                body_testing::file_bytes(folder / "Home" / file));
    EXPECT_TRUE(section.has_value());
    std::vector<std::string> out;
    if (!section) return out;
    auto pages = onestore::list_pages(*section);
    EXPECT_TRUE(pages.has_value());
    if (pages)
      for (const auto& page : *pages) out.push_back(page.title);
    return out;
  }
};

TEST_F(PageListPanel, SlidesWithTheSwitchAndTheFullPageView) {
  const auto width = [&] {
    const std::optional<ui::Rect> rect = ui::ui_last_rect(state->ui, panel());
    return rect ? rect->x1 - rect->x0 : -1.0f;
  };
  EXPECT_FLOAT_EQ(width(), kPageListWidth);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Seeds", "Beds", "Tools", "Paths"}));
  state->page_list_shown = false;
  body_testing::settle(*state, size, 1);
  EXPECT_FLOAT_EQ(width(), 0) << "still declared";
  state->page_list_shown = true;
  state->full_page_view = true;
  body_testing::settle(*state, size, 1);
  EXPECT_FLOAT_EQ(width(), 0);
}

TEST_F(PageListPanel, AClickOpensThePage) {
  body_testing::click(state->ui, row(2));
  body_testing::frame(*state, size);
  run_queued();
  EXPECT_EQ(body_testing::shown_page_title(*state), "Tools");
}

TEST_F(PageListPanel, ARowDraggedDownIsStoredInItsNewPlace) {
  drag_row(0, 40);  // its middle below the second row's
  EXPECT_EQ(titles(), (std::vector<std::string>{"Beds", "Seeds", "Tools", "Paths"}));
  EXPECT_EQ(state->page_drag.phase, PageDragPhase::None) << "settled";
  EXPECT_EQ(body_testing::shown_page_title(*state), "Seeds") << "a drag opens no page";
  EXPECT_EQ(stored("Plans.one"), (std::vector<std::string>{"Beds", "Seeds", "Tools", "Paths"}));
}

TEST_F(PageListPanel, ARowDroppedOnAnotherSectionsTabMovesThePageThere) {
  const ui::Point tab = body_testing::centre_of(state->ui, ui::ui_tab_id(section_strip_id(), 1));
  const ui::Point start = body_testing::centre_of(state->ui, row(3));
  drag_row(3, tab.y - start.y, tab);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Seeds", "Beds", "Tools"}));
  EXPECT_EQ(stored("Plans.one"), (std::vector<std::string>{"Seeds", "Beds", "Tools"}));
  EXPECT_EQ(stored("Trips.one"), (std::vector<std::string>{"Coast", "Paths"}));
}

TEST_F(PageListPanel, EscapeDropsNothing) {
  (void)hold_row(0, 66);
  EXPECT_TRUE(cancel_page_drag(*state));
  body_testing::press(state->ui, false);
  body_testing::frame(*state, size);
  EXPECT_TRUE(state->outcomes.empty());
  body_testing::settle(*state, size, 1);
  EXPECT_EQ(state->page_drag.phase, PageDragPhase::None);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Seeds", "Beds", "Tools", "Paths"}));
}

// The first row held below the third: the gap open under "Tools", the row lifted over the list.
TEST_F(PageListPanel, DrawnWhileARowIsDragged) {
  (void)hold_row(0, 67);
  body_testing::settle(*state, size, 1);
  EXPECT_EQ(state->page_drag.target, 2u);
  EXPECT_TRUE(body_testing::matches_app_reference("page-list-drag-light", body_testing::drawn(*state, size, 1)));
}

}  // namespace page_list_test
}  // namespace
