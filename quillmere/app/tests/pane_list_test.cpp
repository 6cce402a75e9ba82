// The task pane's lists: the geometry of rows under heading bands, the row held in place, the keys'
// targets, and a list of a thousand rows run through the toolkit frame by frame: only the rows in view
// declared, the anchor held on screen when a heading appears above it, the wheel stopped at the end with
// the offset easing in and snapping, and a key reveal with the least scrolling.
#include "quillmere/app/views/pane/pane_list.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace pane_list_test {

using namespace quillmere;
using ui::NamedKey;

struct GeometryCase {
  const char* name;
  double h;
  std::vector<std::size_t> starts;
  std::size_t n;
  std::vector<std::pair<std::size_t, double>> tops;
  double content;
};

TEST(PaneGeometry, RowsStandBelowTheirGroupsHeadingBands) {
  const std::vector<GeometryCase> cases = {
      {"empty", 40, {}, 0, {}, 0},
      {"one group of one row still has its band", 24, {0}, 1, {{0, 22}}, 46},
      {"three groups", 40, {0, 2, 3}, 5, {{0, 22}, {1, 62}, {2, 124}, {3, 186}, {4, 226}}, 5 * 40 + 3 * 22},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PaneGeometry g{c.h, c.starts, c.n};
    EXPECT_EQ(g.content_height(), c.content);
    for (const auto& [u, top] : c.tops) EXPECT_EQ(g.top(u), top) << u;
  }
  const PaneGeometry empty{40, {}, 0};
  EXPECT_FALSE(empty.visible_range(0, 300));
}

TEST(PaneGeometry, TheHeldRowIsTheVisibleAnchorElseTheFirstRowStillThere) {
  const std::vector<std::size_t> starts = {0, 10};
  const PaneGeometry g{24, starts, 20};  // row 12 stands at 24 × 12 + 44 = 332
  struct Case {
    const char* name;
    std::optional<std::size_t> anchor;
    std::vector<ListedRow> rows;
    std::optional<double> offset;
  };
  const std::vector<Case> cases = {
      {"the anchor inside the viewport", 12, {{11, -10}, {12, 14}, {13, 38}}, 332 - 14},
      {"an anchor above the viewport gives way to the first row in view", 11, {{11, -30}, {12, 14}}, 332 - 14},
      {"rows wholly above the top are passed over", std::nullopt, {{10, -24}, {12, 14}}, 332 - 14},
      {"rows gone from the list are passed over", std::nullopt, {{25, 0}, {12, 14}}, 332 - 14},
      {"no row qualifies", std::nullopt, {{30, 5}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_row_index(c.anchor, c.rows, g, 100), c.offset) << c.name;
}

TEST(PaneGeometry, KeysSelectAsTheListWants) {
  const std::vector<std::size_t> starts = {0};
  const PaneGeometry g{24, starts, 50};  // rows at 22 + 24u; a page is 4 rows of a 100-point viewport
  struct Case {
    const char* name;
    NamedKey key;
    std::optional<std::size_t> selection;
    double offset;
    std::optional<std::size_t> target;
  };
  const std::vector<Case> cases = {
      {"Down without a selection: the first row partly in view, after a wheel turn", NamedKey::ArrowDown,
       std::nullopt, 300, 11},
      {"Down at the end keeps the last row", NamedKey::ArrowDown, 49, 0, 49},
      {"Up on row 0 keeps it", NamedKey::ArrowUp, 0, 0, 0},
      {"Up without a selection: the last row wholly in view", NamedKey::ArrowUp, std::nullopt, 0, 2},
      {"Page Down near the end", NamedKey::PageDown, 47, 0, 49},
      {"Page Up near the top", NamedKey::PageUp, 2, 0, 0},
      {"Page Down without a selection", NamedKey::PageDown, std::nullopt, 300, 0},
      {"a selection past the rows counts as none", NamedKey::PageUp, 80, 0, 0},
      {"Home", NamedKey::Home, 20, 0, 0},
      {"End", NamedKey::End, 20, 0, 49},
      {"Enter is not the list's", NamedKey::Enter, 20, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pane_key_target(g, c.key, c.selection, c.offset, 100), c.target) << c.name;
  const PaneGeometry empty{24, {}, 0};
  EXPECT_EQ(pane_key_target(empty, NamedKey::Home, std::nullopt, 0, 100), std::nullopt);
}

// A toolkit context declaring one list of `count` rows, 24 high, 100 points of viewport.
struct ListWindow {
  ui::UiContext ctx = ui::ui_new(ui::theme_light(), std::chrono::milliseconds(400));
  ui::Instant now = ui::Clock::now();
  ui::FocusNavigation navigation;
  ui::Id id = ui::ui_id_with(ui::kRootId, "pane tags");
  OrderedList list;
  std::optional<std::size_t> selection;
  std::vector<NamedKey> keys;
  std::vector<std::size_t> declared_rows;

  explicit ListWindow(std::size_t count, std::vector<std::size_t> starts) {
    for (std::size_t i = 0; i < count; ++i) list.order.push_back(i);
    list.group_starts = std::move(starts);
    for (std::size_t i = 0; i < list.group_starts.size(); ++i) list.headings.push_back("Group " + std::to_string(i));
    frame();
  }
  void frame(std::chrono::milliseconds step = std::chrono::milliseconds(16)) {
    now += step;
    ui::ui_begin_frame(ctx, {300, 400}, now, 1, &navigation);
    ui::NodeStyle style;
    style.width = ui::SizeSpec::fixed(260);
    style.height = ui::SizeSpec::fixed(100);
    declared_rows.clear();
    const PaneListInput input{list, kTagRowHeight, keys, false, ui::access_role::ListBoxOption, true};
    (void)pane_list(ctx, id, style, input, selection, [&](std::size_t u) { declared_rows.push_back(u); });
    keys.clear();
    ui::ui_end_frame(ctx);
  }
  const ui::ListScroll& scroll() const { return ctx.list_scrolls.at(id); }
  std::optional<double> screen_top(std::size_t u) const {
    for (const auto& [position, top] : scroll().rows)
      if (position == u) return top;
    return std::nullopt;
  }
};

TEST(PaneList, OnlyTheRowsInViewAreDeclared) {
  ListWindow w(1000, {0, 500});
  // Rows 0 to 3 (row 3's bottom, 22 + 96 = 118, is the first past 100).
  EXPECT_EQ(w.declared_rows, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(w.scroll().current, 0);
  w.keys = {NamedKey::End};
  w.frame();
  for (int i = 0; i < 60; ++i) w.frame();
  EXPECT_EQ(w.selection, 999u);
  // The content is 24 000 + 44 high; at the largest offset the last rows fill the viewport.
  EXPECT_DOUBLE_EQ(w.scroll().current, 24000 + 44 - 100);
  EXPECT_LE(w.declared_rows.size(), 6u);
  EXPECT_EQ(w.declared_rows.back(), 999u);
}

TEST(PaneList, TheAnchorKeepsItsPlaceWhenAHeadingAppearsAboveIt) {
  ListWindow w(200, {0});
  w.selection = 40;
  w.keys = {NamedKey::ArrowDown};  // 41, revealed at the viewport's bottom
  w.frame();
  for (int i = 0; i < 60; ++i) w.frame();
  ASSERT_EQ(w.selection, 41u);
  const std::optional<double> before = w.screen_top(41);
  ASSERT_TRUE(before);
  EXPECT_DOUBLE_EQ(*before + kTagRowHeight, 100);  // the least scrolling: its bottom at the viewport's bottom
  w.list.group_starts = {0, 20};  // a heading band of 22 appears above it
  w.list.headings = {"A", "B"};
  w.frame();
  EXPECT_EQ(w.screen_top(41), before);
  EXPECT_DOUBLE_EQ(w.scroll().current, w.scroll().target);
}

TEST(PaneList, AWheelTurnPastTheEndStopsThereAndTheOffsetEasesIn) {
  ListWindow w(30, {0});  // 720 + 22 high: the largest offset is 642
  w.frame();              // laid out once, so the wheel reaches the list
  ui::ui_push_event(w.ctx, ui::event::PointerMoved{{100, 50}});
  ui::ui_push_event(w.ctx, ui::event::Wheel{0, -5000});
  w.frame();
  EXPECT_DOUBLE_EQ(w.scroll().target, 642);
  const double first = w.scroll().current;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 642);
  double last = first;
  int frames = 0;
  while (w.scroll().current != w.scroll().target && frames < 200) {
    w.frame();
    EXPECT_GE(w.scroll().current, last);
    last = w.scroll().current;
    ++frames;
  }
  EXPECT_EQ(w.scroll().current, 642);
  EXPECT_LT(frames, 100);
}

TEST(PaneList, AnEmptyListIgnoresKeys) {
  ListWindow w(0, {});
  w.keys = {NamedKey::ArrowDown, NamedKey::End};
  w.frame();
  EXPECT_FALSE(w.selection);
  EXPECT_TRUE(w.declared_rows.empty());
  EXPECT_EQ(w.scroll().target, 0);
}

TEST(PaneList, ACheckedOffNoteShowsTheCompletedPictureOnlyWhereItHasOne) {
  struct Case {
    std::uint16_t shape;
    std::uint8_t completed;
    bool ticked;
  };
  const Case cases[] = {{1, 1, true}, {12, 1, true}, {13, 1, false}, {28, 1, true}, {99, 1, true},
                        {100, 1, false}, {5, 0, false}};
  for (const Case& c : cases) {
    TaggedNote note;
    note.shape = c.shape;
    note.completed = c.completed;
    EXPECT_EQ((note_art_code(note) & 0x100) != 0, c.ticked) << c.shape;
    EXPECT_EQ(note_art_code(note) >> 16, c.shape);
  }
}

}  // namespace pane_list_test
}  // namespace
