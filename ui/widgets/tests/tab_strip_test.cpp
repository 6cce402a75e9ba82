// The tab strip: tab widths and slants, scrolling to the selected tab and by the wheel, the edge
// fades, drag reordering with its drop position, slides and auto-scroll, and the settling glide.
#include "ui/widgets/tab_strip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/shell/tests/test_window.hpp"

namespace {
namespace tab_strip_test {

using namespace ui;
using namespace std::chrono_literals;
using Window = ui::testing::TestWindow;

constexpr float kHeight = 28;

// A strip of tabs inside a box `room` points wide.
struct Strip {
  std::vector<std::string> titles;
  std::size_t selected = 0;
  TabDrag drag;
  float room = 400;
  TabStripResponse last;
  Id id = ui_id_with(kRootId, "tabs");
  Window window;

  Strip(std::vector<std::string> t, float width) : titles(std::move(t)), room(width) {
    window.declare = [this](Window& w) {
      NodeStyle box;
      box.width = SizeSpec::fixed(room);
      box.height = SizeSpec::fixed(kHeight);
      ui_add_node(w.ctx, ui_id(w.ctx, "box"), box);
      std::vector<TabSpec> tabs;
      for (const std::string& title : titles) tabs.push_back({title, {0.2f, 0.4f, 0.8f, 1}, false});
      const Rgba page{1, 1, 1, 1};
      last = ui_tab_strip(w.ctx, id, tabs, selected, std::nullopt, drag, kHeight, {page, page, page, page},
                          w.ctx.theme.background);
      ui_pop(w.ctx);
    };
    window.frame();
  }
  const UiNode& node(Id of) const {
    for (const UiNode& n : window.ctx.nodes)
      if (n.id == of) return n;
    ADD_FAILURE() << "no node";
    return window.ctx.nodes.front();
  }
  const UiNode& tab(std::size_t i) const { return node(ui_tab_id(id, i)); }
  float width_of(std::string_view title) {
    return ui_shape_text(window.ctx.text, title, false, false, std::nullopt, window.ctx.frame,
                         window.ctx.theme.text_size)->width();
  }
  float offset() { return ui_find_state(window.ctx, ui_id_with(id, "offset"))->animated->current; }
  void settle() {
    for (int i = 0; i < 40; ++i) window.frame();
  }
};

TEST(TabStrip, WidthsSlantsAndTheFirstTabsPlace) {
  Strip s({"Notes", "Recipes and more"}, 400);
  EXPECT_FLOAT_EQ(tab_slant(kHeight), 13);
  EXPECT_FLOAT_EQ(tab_width(50, kHeight), 77);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(s.tab(i).size[0], s.width_of(s.titles[i]) + 27) << i;
    EXPECT_EQ(s.tab(i).shape.kind, ShapeKind::Tab);
    EXPECT_FLOAT_EQ(s.tab(i).shape.slant, 13);
  }
  EXPECT_NEAR(s.tab(0).rect.x0 - s.node(s.id).rect.x0, 3, 0.5f);
  // The selected tab stands 4 points taller, both on the strip's bottom edge.
  s.settle();
  EXPECT_FLOAT_EQ(s.tab(0).size[1], 26);
  EXPECT_FLOAT_EQ(s.tab(1).size[1], 22);
  EXPECT_FLOAT_EQ(s.tab(0).rect.y1, s.tab(1).rect.y1);
}

TEST(TabStrip, AllTabsFitNothingScrollsOrFades) {
  Strip s({"One", "Two"}, 400);
  s.settle();
  ui_push_event(s.window.ctx, event::PointerMoved{{20, 10}});
  ui_push_event(s.window.ctx, event::Wheel{0, -50});
  s.window.frame();
  s.settle();
  EXPECT_FLOAT_EQ(s.offset(), 0);
  EXPECT_FLOAT_EQ(s.node(s.id).fade.x, 0);
  EXPECT_FLOAT_EQ(s.node(s.id).fade.y, 0);
}

TEST(TabStrip, SelectingAHiddenTabScrollsJustEnoughAndOnlyOnce) {
  Strip s({"Alpha section", "Beta section", "Gamma section", "Delta section", "Epsilon section"}, 200);
  s.settle();
  EXPECT_FLOAT_EQ(s.offset(), 0);
  EXPECT_FLOAT_EQ(s.node(s.id).fade.y, 20);  // tabs hide on the right
  // The last tab: its right end and slant come into view at the right edge.
  float right = 3;
  for (const std::string& t : s.titles) right += tab_width(s.width_of(t), kHeight);
  s.selected = 4;
  s.window.frame();
  s.settle();
  EXPECT_NEAR(s.offset(), right + 13 - 200, 0.01);
  EXPECT_FLOAT_EQ(s.node(s.id).fade.x, 20);
  // The wheel scrolls it back; the same selection does not scroll again.
  ui_push_event(s.window.ctx, event::PointerMoved{{20, 10}});
  ui_push_event(s.window.ctx, event::Wheel{0, 1000});
  s.window.frame();
  s.settle();
  EXPECT_FLOAT_EQ(s.offset(), 0);
  // A tab on the left scrolls to its left edge.
  s.selected = 3;
  s.window.frame();
  s.settle();
  const float delta_x = 3 + tab_width(s.width_of(s.titles[0]), kHeight) + tab_width(s.width_of(s.titles[1]), kHeight) +
                        tab_width(s.width_of(s.titles[2]), kHeight);
  EXPECT_NEAR(s.offset(), delta_x + tab_width(s.width_of(s.titles[3]), kHeight) + 13 - 200, 0.01);
  s.selected = 1;
  s.window.frame();
  s.settle();
  EXPECT_NEAR(s.offset(), 3 + tab_width(s.width_of(s.titles[0]), kHeight), 0.01);
}

TEST(TabStrip, DraggingTheFirstTabPastTheSecondsCentre) {
  Strip s({"First", "Second", "Third"}, 400);
  s.settle();
  const float w0 = tab_width(s.width_of("First"), kHeight);
  const float w1 = tab_width(s.width_of("Second"), kHeight);
  const float centre1 = 3 + w0 + w1 / 2;
  struct Case {
    float x;
    std::size_t drop;
  };
  // The dragged tab's centre against the others' centres.
  const Case cases[] = {{3, 0}, {centre1 - w0 / 2 - 1, 0}, {centre1 - w0 / 2 + 1, 1}, {390 - w0, 2}};
  for (const Case& c : cases) {
    s.drag = {TabDragKind::Dragging, c.x, 0};
    s.window.frame();
    ASSERT_TRUE(s.last.drop_index);
    EXPECT_EQ(*s.last.drop_index, c.drop) << c.x;
  }
  s.drag = {TabDragKind::Dragging, centre1 - w0 / 2 + 1, 0};
  s.window.frame();
  s.settle();
  // The second tab slid left by the dragged width; the dragged one follows the pointer.
  EXPECT_NEAR(s.tab(1).rect.x0, 3, 0.5f);
  EXPECT_NEAR(s.tab(0).rect.x0, centre1 - w0 / 2 + 1, 0.5f);
  // Dropped: the caller reorders, the tab glides into its new slot and settles.
  s.titles = {"Second", "First", "Third"};
  s.drag = {TabDragKind::Dropping, 0, 1};
  s.selected = 1;
  s.window.frame();
  bool settled = s.last.settled;
  for (int i = 0; i < 60 && !settled; ++i) {
    s.window.frame();
    settled = s.last.settled;
  }
  EXPECT_TRUE(settled);
  s.settle();
  EXPECT_NEAR(s.tab(1).rect.x0, 3 + w1, 0.5f);  // snapped to whole points
}

TEST(TabStrip, DraggingNearTheRightEdgeScrollsUntilTheEnd) {
  Strip s({"Alpha section", "Beta section", "Gamma section", "Delta section", "Epsilon section"}, 200);
  s.settle();
  const float w = tab_width(s.width_of("Alpha section"), kHeight);
  // 10 points into the margin: the target moves by 10 × 8 per second.
  s.drag = {TabDragKind::Dragging, 200 - w - 10, 0};
  s.window.frame(100ms);
  const float shallow = ui_find_state(s.window.ctx, ui_id_with(s.id, "scroll"))->animated->current;
  EXPECT_NEAR(shallow, 10 * 0.1f * 8, 0.01);
  s.drag.x = 200 - w + 10;  // deeper: faster
  s.window.frame(100ms);
  const float deeper = ui_find_state(s.window.ctx, ui_id_with(s.id, "scroll"))->animated->current;
  EXPECT_NEAR(deeper - shallow, 30 * 0.1f * 8, 0.01);
  for (int i = 0; i < 100; ++i) s.window.frame(100ms);
  float content = 3 + 13 + 3;
  for (const std::string& t : s.titles) content += tab_width(s.width_of(t), kHeight);
  EXPECT_NEAR(ui_find_state(s.window.ctx, ui_id_with(s.id, "scroll"))->animated->current, content - 200, 0.01);
}

TEST(TabStrip, ARenamedTabJumpsToItsSlot) {
  Strip s({"One", "Two"}, 400);
  s.settle();
  // Swap the tabs: both glide, keyed by their titles.
  s.titles = {"Two", "One"};
  s.window.frame();
  EXPECT_GT(std::abs(s.tab(0).rect.x0 - 3), 1);
  s.settle();
  // A new title has no animation yet: it stands in its slot at once.
  s.titles = {"Two", "Uno"};
  s.window.frame();
  EXPECT_NEAR(s.tab(1).rect.x0, 3 + tab_width(s.width_of("Two"), kHeight), 0.5f);
}

TEST(TabStrip, ClicksSelectAndReport) {
  Strip s({"One", "Two"}, 400);
  s.settle();
  const UiNode& second = s.tab(1);
  const Point inside{(second.rect.x0 + second.rect.x1) / 2, (second.rect.y0 + second.rect.y1) / 2};
  s.window.click(inside);
  ASSERT_TRUE(s.last.select);
  EXPECT_EQ(*s.last.select, 1u);
  s.window.click(inside, event::kSecondaryButton);
  ASSERT_TRUE(s.last.context_menu);
  EXPECT_EQ(s.last.context_menu->first, 1u);
  EXPECT_EQ(s.last.selected_id, ui_tab_id(s.id, 0));
}

}  // namespace tab_strip_test
}  // namespace
