// Key-chord chips: their identities, sizes, borders and how they are clicked.
#include "ui/widgets/key_chord.hpp"

#include <gtest/gtest.h>

#include "ui/shell/tests/test_window.hpp"

namespace {
namespace key_chord_test {

using namespace ui;
using Window = ui::testing::TestWindow;

TEST(KeyChordId, HashesParentNumberAndTagWithoutAnEndByte) {
  // An independent SipHash-1-3 over p's 8 bytes, 02 00 00 00 00 00 00 00 and 01.
  const Id parent = ui_id_with(0, "a");
  EXPECT_EQ(ui_id_number_tag_with(parent, 2, 1), 0x67dc617568fa203dull);
  EXPECT_NE(ui_id_number_tag_with(parent, 2, 0), ui_id_number_tag_with(parent, 2, 1));
  EXPECT_NE(ui_id_number_tag_with(parent, 2, 0), ui_id_number_tag_with(ui_id_with(0, "b"), 2, 0));
  EXPECT_NE(ui_id_number_tag_with(parent, 2, 0), ui_id_number(parent, 2));
}

// One row of chips: "Ctrl+B", then the add chip, selected or not.
struct ChipRow {
  bool adding = false;
  std::string first = "Ctrl+B";
  bool clicked_first = false;
  bool clicked_add = false;
  Id row = ui_id_with(kRootId, "row");
  Window window;

  ChipRow() {
    window.declare = [this](Window& w) {
      NodeStyle style;
      style.width = SizeSpec::fixed(400);
      style.height = SizeSpec::fixed(30);
      ui_add_node(w.ctx, row, style);
      const UiTheme& t = w.ctx.theme;
      const float height = 1.9f * t.text_size;
      clicked_first = key_chord_button(w.ctx, height, t.focus, t.text, t.border, 0, 0, first, false);
      EXPECT_EQ(ui_current_parent(w.ctx), row);  // the row is on top again
      clicked_add = key_chord_button(w.ctx, height, t.focus, t.text, t.border, 1, 1,
                                     adding ? kTypeShortcut : "+", adding);
      ui_pop(w.ctx);
    };
    window.frame();
  }
  const UiNode& chip(std::uint64_t number, std::uint8_t tag) const {
    const Id id = ui_id_number_tag_with(row, number, tag);
    for (const UiNode& n : window.ctx.nodes)
      if (n.id == id) return n;
    ADD_FAILURE() << "no chip";
    return window.ctx.nodes.front();
  }
};

TEST(KeyChordButton, SizesAndBorders) {
  ChipRow r;
  const UiNode& first = r.chip(0, 0);
  const float text = ui_text_width(r.window.ctx, "Ctrl+B").width;
  EXPECT_FLOAT_EQ(first.size[0], text + 16);
  EXPECT_FLOAT_EQ(first.size[1], 1.9f * 13 - 4);
  EXPECT_EQ(first.parent, r.chip(1, 1).parent);
  EXPECT_FALSE(first.border_color);  // unselected: no border until hovered
  EXPECT_EQ(first.hover_border_color, r.window.ctx.theme.focus);
  EXPECT_EQ(first.text_color, r.window.ctx.theme.text);
  r.adding = true;
  r.first = "";
  r.window.frame();
  const UiNode& add = r.chip(1, 1);
  EXPECT_EQ(add.border_color, r.window.ctx.theme.focus);
  EXPECT_EQ(add.text_color, r.window.ctx.theme.focus);
  EXPECT_FLOAT_EQ(r.chip(0, 0).size[0], 16);  // an empty chip is its padding
}

TEST(KeyChordButton, ClickedByPointerOrEnterButNotByAPressThatLeaves) {
  ChipRow r;
  r.window.frame();
  const Rect rect = r.chip(0, 0).rect;
  const Point inside{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
  r.window.click(inside);
  EXPECT_TRUE(r.clicked_first);
  r.window.frame();
  EXPECT_FALSE(r.clicked_first);  // only in the frame of the click
  r.window.move(inside);
  r.window.button(true);
  r.window.frame();
  r.window.move({300, 200});
  r.window.button(false);
  r.window.frame();
  EXPECT_FALSE(r.clicked_first);
  r.window.ctx.focused = ui_id_number_tag_with(r.row, 0, 0);
  r.window.press(NamedKey::Enter);
  EXPECT_TRUE(r.clicked_first);
  EXPECT_FALSE(r.clicked_add);
}

}  // namespace key_chord_test
}  // namespace
