// The scrolled popup list: content height and maximum scroll, which rows are declared, the keys that
// move the highlight and the scrolling that follows it, the wheel, a steady view while rows change,
// and the thumb.
#include "ui/popup/scrolled_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/popup/menu_row.hpp"
#include "ui/shell/tests/test_window.hpp"

namespace {
namespace scrolled_list_test {

using namespace ui;
using namespace std::chrono_literals;
using Window = ui::testing::TestWindow;

constexpr float kRow = 22;
constexpr float kViewport = 264;  // 12 rows

struct List {
  std::vector<std::string> labels;
  std::vector<MenuItem> items;
  std::vector<std::size_t> visible;  // empty: every item
  std::vector<NamedKey> keys;       // for the next frame only
  std::optional<std::size_t> highlighted;
  ListClick last;
  Id id = ui_id_with(kRootId, "list");
  Window window;

  explicit List(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) labels.push_back("Row " + std::to_string(i));
    for (const std::string& label : labels) items.push_back(MenuItem{.label = label});
    window.declare = [this](Window& w) {
      std::vector<std::size_t> shown = visible;
      if (shown.empty())
        for (std::size_t i = 0; i < items.size(); ++i) shown.push_back(i);
      const PopupStyle style = ui_popup_style(w.ctx.theme);
      const FilterRows rows = build_filter_rows(items, shown, true, style.separator_height);
      NodeStyle box;
      box.width = SizeSpec::fixed(200);
      box.height = SizeSpec::fixed(kViewport);
      last = ui_scrolled_list(w.ctx, id, box, {rows, keys, kRow, true, style, 255}, highlighted);
      keys.clear();
    };
    window.frame();
  }
  const ListScroll& scroll() const { return window.ctx.list_scrolls.at(id); }
  std::vector<std::size_t> declared() const {
    std::vector<std::size_t> out;
    for (const auto& [item, offset] : scroll().rows) out.push_back(item);
    return out;
  }
  void press(NamedKey key) {
    keys = {key};
    window.frame();
  }
  void settle() {
    for (int i = 0; i < 40; ++i) window.frame();
  }
  const UiNode* node(Id of) const {
    for (const UiNode& n : window.ctx.nodes)
      if (n.id == of) return &n;
    return nullptr;
  }
};

std::vector<std::size_t> range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i <= to; ++i) out.push_back(i);
  return out;
}

TEST(ScrolledList, ContentMaximumScrollAndTheRowsDeclared) {
  List l(100);
  // At 0: rows 0 to 12; row 12 starts at 264, just below the viewport, and is the first whose bottom
  // passes it.
  EXPECT_EQ(l.declared(), range(0, 12));
  l.highlighted = 99;
  l.window.frame();
  l.settle();
  EXPECT_DOUBLE_EQ(l.scroll().current, 2200 - 264);  // the maximum scroll
  EXPECT_EQ(l.declared(), range(88, 99));
  ASSERT_NE(l.node(ui_id_with(l.id, "bar")), nullptr);
  EXPECT_FLOAT_EQ(l.node(l.id)->padding.x, 6);  // room for the thumb
}

TEST(ScrolledList, ContentThatFitsHasNoThumbAndNoExtraPadding) {
  List l(5);
  l.window.frame();
  EXPECT_EQ(l.node(ui_id_with(l.id, "bar")), nullptr);
  EXPECT_FLOAT_EQ(l.node(l.id)->padding.x, 0);
  EXPECT_EQ(l.declared(), range(0, 4));
}

TEST(ScrolledList, SeparatorsMoveTheRowsBelowThem) {
  List l(4);
  l.items[2].separator_before = true;
  l.window.frame();
  const PopupStyle style = ui_popup_style(l.window.ctx.theme);
  EXPECT_DOUBLE_EQ(l.scroll().rows[2].second, 2 * kRow + style.separator_height);
  EXPECT_DOUBLE_EQ(l.scroll().rows[3].second, 3 * kRow + style.separator_height);
}

TEST(ScrolledList, KeysMoveTheHighlight) {
  struct Case {
    const char* name;
    std::optional<std::size_t> from;
    NamedKey key;
    std::vector<std::size_t> headings;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"page down by 12 rows", 3, NamedKey::PageDown, {}, 15},
      {"page down past a heading", 3, NamedKey::PageDown, {15}, 16},
      {"page down near the end", 95, NamedKey::PageDown, {}, 99},
      {"page up", 20, NamedKey::PageUp, {}, 8},
      {"page up from the top rows", 5, NamedKey::PageUp, {0}, 1},
      {"home", 50, NamedKey::Home, {0, 1}, 2},
      {"end over trailing headings", 3, NamedKey::End, {98, 99}, 97},
      {"down on the last enabled row", 97, NamedKey::ArrowDown, {98, 99}, 97},
      {"up on the first row", 0, NamedKey::ArrowUp, {}, 0},
      {"down over a heading", 4, NamedKey::ArrowDown, {5}, 6},
      {"up with nothing highlighted: the last row wholly in view", std::nullopt, NamedKey::ArrowUp, {}, 11},
      {"down with nothing highlighted: the first row in view", std::nullopt, NamedKey::ArrowDown, {0}, 1},
  };
  for (const Case& c : cases) {
    List l(100);
    for (const std::size_t h : c.headings) l.items[h].heading = true;
    l.highlighted = c.from;
    l.window.frame();
    l.press(c.key);
    EXPECT_EQ(l.highlighted, c.expected) << c.name;
  }
}

TEST(ScrolledList, PageDownScrollsTheHighlightIntoViewAtTheBottom) {
  List l(100);
  l.highlighted = 3;
  l.window.frame();
  l.press(NamedKey::PageDown);
  EXPECT_EQ(l.highlighted, 15u);
  EXPECT_DOUBLE_EQ(l.scroll().target, 15 * kRow + 22 - 264);
  l.settle();
  EXPECT_DOUBLE_EQ(l.scroll().current, 15 * kRow + 22 - 264);
}

TEST(ScrolledList, TheWheelScrollsAwayFromTheHighlightUntilItChanges) {
  List l(100);
  l.window.move({50, 50});  // over the list, for the wheel; hovering highlights row 2
  l.window.frame();
  l.highlighted = 0;
  l.window.frame();
  ui_push_event(l.window.ctx, event::Wheel{0, -500});
  l.window.frame();
  l.settle();
  EXPECT_DOUBLE_EQ(l.scroll().current, 500);
  EXPECT_EQ(l.highlighted, 0u);
  l.press(NamedKey::ArrowDown);  // the highlight changes: back to it
  l.settle();
  EXPECT_DOUBLE_EQ(l.scroll().current, 22);
}

TEST(ScrolledList, AChangingQueryKeepsTheViewSteady) {
  List l(100);
  l.highlighted = 40;
  l.window.frame();
  l.settle();
  double offset_of_40 = 0;
  for (const auto& [item, offset] : l.scroll().rows)
    if (item == 40) offset_of_40 = offset;
  // Half of the rows go; 40 is still there and keeps its place on screen.
  for (std::size_t i = 0; i < 100; i += 2) l.visible.push_back(i);
  l.window.frame();
  for (const auto& [item, offset] : l.scroll().rows)
    if (item == 40) {
      EXPECT_DOUBLE_EQ(offset, offset_of_40);
    }
  // 40 goes: the first remembered row still there keeps its place.
  const auto remembered = l.scroll().rows;
  l.visible.clear();
  for (std::size_t i = 0; i < 100; ++i)
    if (i != 40) l.visible.push_back(i);
  l.window.frame();
  const std::size_t kept = remembered.front().first;
  for (const auto& [item, offset] : l.scroll().rows)
    if (item == kept) {
      EXPECT_DOUBLE_EQ(offset, remembered.front().second);
    }
}

TEST(ScrolledList, DraggingTheThumbToTheBottomScrollsToTheEndAtOnce) {
  List l(100);
  l.window.frame();
  const Rect bar = *ui_last_rect(l.window.ctx, ui_id_with(l.id, "bar"));
  l.window.move({(bar.x0 + bar.x1) / 2, bar.y0 + 2});
  l.window.button(true);
  l.window.frame();
  l.window.move({(bar.x0 + bar.x1) / 2, 1000});
  l.window.frame();
  EXPECT_DOUBLE_EQ(l.scroll().current, 1936);
  EXPECT_DOUBLE_EQ(l.scroll().target, 1936);
  l.window.button(false);
  l.window.frame();
}

TEST(ScrolledList, HoverAndClicksHighlightAndChoose) {
  List l(10);
  l.items[3].disabled = true;
  l.window.frame();
  l.window.move({50, 2 * kRow + 5});
  l.window.frame();
  EXPECT_EQ(l.highlighted, 2u);
  l.window.click({50, 3 * kRow + 5});  // disabled: neither highlighted nor chosen
  EXPECT_FALSE(l.last.clicked);
  EXPECT_EQ(l.highlighted, 2u);
  l.window.click({50, 4 * kRow + 5});
  EXPECT_TRUE(l.last.clicked);
  EXPECT_EQ(l.last.row, 4u);
}

}  // namespace scrolled_list_test
}  // namespace
