// Scroll bars: the thumb's length and place for a range, the cases that show nothing, and a drag that
// keeps the grab point under the pointer.
#include "ui/widgets/scroll_bar.hpp"

#include <gtest/gtest.h>

#include "ui/shell/tests/test_window.hpp"

namespace {
namespace scroll_bar_test {

using namespace ui;
using Window = ui::testing::TestWindow;

TEST(ScrollThumb, LengthAndPlace) {
  struct Case {
    const char* name;
    float length, lowest, highest, position, viewport;
    std::optional<ScrollThumb> thumb;
  };
  const Case cases[] = {
      // Track 280: a viewport as large as the range takes half of it.
      {"half", 300, 0, 400, 0, 400, ScrollThumb{140, 4, 140}},
      {"at the end", 300, 0, 400, 400, 400, ScrollThumb{140, 144, 140}},
      {"past the end", 300, 0, 400, 900, 400, ScrollThumb{140, 144, 140}},
      {"below the start", 300, 100, 500, 0, 400, ScrollThumb{140, 4, 140}},
      {"shortest thumb", 300, 0, 100000, 50000, 10, ScrollThumb{28, 4 + 126, 252}},
      {"no range", 300, 0, 0, 0, 400, std::nullopt},
      {"inverted range", 300, 10, 0, 0, 400, std::nullopt},
      {"no track", 20, 0, 400, 0, 400, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_thumb(c.length, c.lowest, c.highest, c.position, c.viewport), c.thumb) << c.name;
}

// An area 200 × 300 at the top left with a vertical bar over [0, 600] for a viewport of 300.
struct Area {
  float position = 0;
  ScrollBarAnswer answer;
  Window window;
  Id area = Window::id_of("area");
  Id thumb = ui_id_with(area, "bar");

  Area() {
    window.declare = [this](Window& w) {
      NodeStyle style;
      style.width = SizeSpec::fixed(200);
      style.height = SizeSpec::fixed(300);
      ui_add_node(w.ctx, area, style);
      answer = ui_scroll_bar(w.ctx, "bar", true, 0, 600, position, 300, Rgba{0.2f, 0.2f, 0.2f, 0.5f});
      if (answer.moved) position = answer.position;
      ui_pop(w.ctx);
    };
  }
  const UiNode* thumb_node() const {
    for (const UiNode& node : window.ctx.nodes)
      if (node.id == thumb) return &node;
    return nullptr;
  }
};

TEST(ScrollThumb, ContentBarelyLongerTakesNearlyTheWholeTrack) {
  const std::optional<ScrollThumb> thumb = scroll_thumb(300, 0, 1, 1, 400);
  ASSERT_TRUE(thumb.has_value());
  EXPECT_NEAR(thumb->length, 280, 1);
  EXPECT_NEAR(thumb->offset, 4 + thumb->travel, 1e-4) << "at the end of what little travel is left";
}

// A horizontal bar keeps to the area's bottom edge, 4 points above it, and runs from the left.
TEST(ScrollBar, HorizontalAlongTheBottom) {
  Window window;
  const Id area = Window::id_of("wide");
  window.declare = [&](Window& w) {
    NodeStyle style;
    style.width = SizeSpec::fixed(300);
    style.height = SizeSpec::fixed(200);
    ui_add_node(w.ctx, area, style);
    (void)ui_scroll_bar(w.ctx, std::uint64_t{7}, false, 0, 300, 150, 300, Rgba{0.18f, 0.18f, 0.18f, 0.45f});
    ui_pop(w.ctx);
  };
  window.frame();
  window.frame();
  const UiNode* thumb = nullptr;
  for (const UiNode& node : window.ctx.nodes)
    if (node.id == ui_id_number(area, 7)) thumb = &node;
  ASSERT_NE(thumb, nullptr);
  // Track 280, half of it the thumb, halfway along the other half.
  EXPECT_FLOAT_EQ(thumb->rect.x0, 4 + 70);
  EXPECT_FLOAT_EQ(thumb->rect.x1 - thumb->rect.x0, 140);
  EXPECT_FLOAT_EQ(thumb->rect.y0, 190);
  EXPECT_FLOAT_EQ(thumb->rect.y1, 196);
}

TEST(ScrollBar, NothingBeforeTheAreaHasARectangle) {
  Area a;
  a.window.frame();
  EXPECT_EQ(a.thumb_node(), nullptr);
  a.window.frame();
  const UiNode* thumb = a.thumb_node();
  ASSERT_NE(thumb, nullptr);
  // Track 280, thumb 280 × 300 / 900; 4 points from the right edge.
  EXPECT_FLOAT_EQ(thumb->rect.y1 - thumb->rect.y0, std::round(280.0f / 3));
  EXPECT_FLOAT_EQ(thumb->rect.x1, 196);
  EXPECT_FLOAT_EQ(thumb->rect.x1 - thumb->rect.x0, 6);
}

TEST(ScrollBar, DragMovesByTheGrabbedPoint) {
  Area a;
  a.window.frame();
  a.window.frame();
  const UiNode* thumb = a.thumb_node();
  ASSERT_NE(thumb, nullptr);
  const Point grab{193, thumb->rect.y0 + 20};
  a.window.move(grab);
  a.window.button(true);
  a.window.frame();
  EXPECT_TRUE(a.answer.moved);
  EXPECT_NEAR(a.position, 0, 1);  // pressing does not jump
  // Down by half the free travel (280 − 93.3): half the range.
  a.window.move({grab.x + 50, grab.y + (280 - 280.0f / 3) / 2});
  a.window.frame();
  EXPECT_NEAR(a.position, 300, 4);
  a.window.button(false);
  a.window.frame();
  EXPECT_FALSE(a.answer.moved);
  EXPECT_NEAR(a.position, 300, 4);
}

}  // namespace scroll_bar_test
}  // namespace
