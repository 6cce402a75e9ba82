// The table picker and the swatch grid: widths, headings, hover, keys, results, labels, and the HSL
// conversions of packed colours.
#include "ui/popup/pickers.hpp"

#include <gtest/gtest.h>

#include "ui/access/access.hpp"
#include "ui/popup/tests/popup_window.hpp"

namespace {
namespace pickers_test {

using namespace ui;
using namespace ui::popup_testing;

constexpr GridSize kTable{10, 8};

struct TablePicker {
  std::optional<GridSize> chosen;
  PopupWindow window;
  TablePicker()
      : window([this](ui::testing::TestWindow& w) {
          chosen = ui_table_picker(w.ctx, window.popup, {placement_kind::Below, {10, 10, 40, 30}}, kTable);
        }) {}
  std::string heading() const {
    const UiNode* node = window.node(ui_id_with(window.popup, "heading"));
    return node && node->text ? node->text->text() : std::string();
  }
  Point cell_centre(std::size_t cell) const {
    const Rect r = *ui_last_rect(window.window.ctx, ui_id_indexed(window.popup, "cell", cell));
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
  }
  bool lit(std::size_t cell) const {
    const UiNode* square = window.node(ui_id_with(ui_id_indexed(window.popup, "cell", cell), "square"));
    return square && square->border_color == window.window.ctx.theme.focus;
  }
};

TEST(TablePicker, WidthAndHeadingBeforeAnything) {
  TablePicker t;
  EXPECT_FLOAT_EQ(t.window.node(t.window.popup)->width.value, 228);
  EXPECT_EQ(t.heading(), "Insert Table");
  EXPECT_EQ(table_picker_heading(std::nullopt, 10), "Insert Table");
  EXPECT_EQ(table_picker_heading(12, 10), "3x2 Table");
}

TEST(TablePicker, HoverLightsTheRectangleAndAClickReturnsItsSize) {
  TablePicker t;
  t.window.window.move(t.cell_centre(23));
  t.window.window.frame();
  EXPECT_EQ(t.heading(), "4x3 Table");
  for (std::size_t cell = 0; cell < 80; ++cell) {
    const bool inside = cell % 10 <= 3 && cell / 10 <= 2;
    EXPECT_EQ(t.lit(cell), inside) << cell;
  }
  t.window.window.click(t.cell_centre(23));
  ASSERT_TRUE(t.chosen);
  EXPECT_EQ(*t.chosen, (GridSize{4, 3}));
  EXPECT_FALSE(t.window.open());
}

TEST(TablePicker, KeysMoveTheHighlightWithoutWrapping) {
  struct Case {
    std::size_t from;
    NamedKey key;
    std::size_t to;
  };
  const Case cases[] = {
      {0, NamedKey::ArrowRight, 1}, {9, NamedKey::ArrowRight, 9}, {10, NamedKey::ArrowLeft, 10},
      {5, NamedKey::ArrowUp, 5},    {5, NamedKey::ArrowDown, 15}, {75, NamedKey::ArrowDown, 75},
      {15, NamedKey::ArrowUp, 5},   {11, NamedKey::ArrowLeft, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(table_picker_step(c.from, c.key, kTable), c.to) << c.from;
  // The first arrow of any direction only highlights cell 0.
  for (const NamedKey key : {NamedKey::ArrowUp, NamedKey::ArrowLeft, NamedKey::ArrowDown}) {
    TablePicker t;
    t.window.window.press(key);
    EXPECT_EQ(t.window.highlighted(), 0u);
    EXPECT_EQ(t.heading(), "1x1 Table");
  }
}

TEST(TablePicker, EnterChoosesOnlyAHighlight) {
  TablePicker t;
  t.window.window.press(NamedKey::Enter);
  EXPECT_FALSE(t.chosen);
  EXPECT_TRUE(t.window.open());
  t.window.window.press(NamedKey::ArrowDown);
  t.window.window.press(NamedKey::ArrowDown);
  t.window.window.press(NamedKey::ArrowRight);
  t.window.window.press(NamedKey::Enter);
  ASSERT_TRUE(t.chosen);
  EXPECT_EQ(*t.chosen, (GridSize{2, 2}));
}

TEST(TablePicker, AClickAndAnEnterInOneFrameChooseTheClickedCell) {
  TablePicker t;
  t.window.window.press(NamedKey::ArrowDown);  // cell 0 highlighted
  const Point at = t.cell_centre(34);
  t.window.window.move(at);
  t.window.window.button(true);
  t.window.window.button(false);
  t.window.window.key(NamedKey::Enter);
  t.window.window.frame();
  ASSERT_TRUE(t.chosen);
  EXPECT_EQ(*t.chosen, (GridSize{5, 4}));
}

struct SwatchGrid {
  std::vector<Swatch> swatches;
  SwatchOutcome outcome;
  PopupWindow window;
  SwatchGrid()
      : swatches(20, Swatch{{0, 0, 1, 1}, "Blue"}),
        window([this](ui::testing::TestWindow& w) {
          outcome = ui_swatch_grid(w.ctx, window.popup, {placement_kind::Below, {10, 10, 40, 30}}, "Automatic",
                                   swatches, 10);
        }) {}
};

TEST(SwatchGrid, KeysRunThroughTheCells) {
  struct Case {
    std::size_t from;
    NamedKey key;
    std::size_t to;
  };
  // Cell 0 is the text row, 1..20 the swatches in rows of 10.
  const Case cases[] = {
      {10, NamedKey::ArrowRight, 11},  // the end of a row to the start of the next
      {20, NamedKey::ArrowRight, 20},  // the last swatch stays
      {1, NamedKey::ArrowLeft, 0},     // the first swatch to the text row
      {0, NamedKey::ArrowLeft, 0},
      {5, NamedKey::ArrowUp, 0},       // the first row goes up to the text row
      {15, NamedKey::ArrowUp, 5},
      {0, NamedKey::ArrowDown, 1},
      {5, NamedKey::ArrowDown, 15},
      {15, NamedKey::ArrowDown, 15},   // the last row stays
  };
  for (const Case& c : cases) EXPECT_EQ(swatch_grid_step(c.from, c.key, 20, 10), c.to) << c.from;
}

TEST(SwatchGrid, WidthLabelAndChoices) {
  SwatchGrid g;
  EXPECT_FLOAT_EQ(g.window.node(g.window.popup)->width.value, 228);
  g.window.window.press(NamedKey::ArrowDown);  // the text row
  g.window.window.press(NamedKey::Enter);
  EXPECT_EQ(g.outcome.kind, SwatchOutcomeKind::LabelChosen);
  SwatchGrid h;
  h.swatches[2].color = {1, 0, 0, 1};
  h.window.window.press(NamedKey::ArrowDown);
  h.window.window.press(NamedKey::ArrowDown);
  h.window.window.press(NamedKey::ArrowRight);
  h.window.window.press(NamedKey::ArrowRight);
  h.window.window.press(NamedKey::Enter);
  EXPECT_EQ(h.outcome.kind, SwatchOutcomeKind::SwatchChosen);
  EXPECT_EQ(h.outcome.color, (Rgba{1, 0, 0, 1}));
}

TEST(SwatchGrid, AccessibleLabels) {
  EXPECT_EQ(swatch_label({{1, 0, 0, 1}, ""}), "#FF0000");
  EXPECT_EQ(swatch_label({{1, 0.2158605f, 0, 1}, ""}), "#FF8000");  // orange in linear light
  EXPECT_EQ(swatch_label({{1, 0, 0, 1}, "Red"}), "Red");
  SwatchGrid g;
  g.swatches[0] = {{1, 0, 0, 1}, ""};
  g.window.window.frame();
  const AccessUpdate tree = ui_access_tree(g.window.window.ctx, "", 1);
  bool found = false;
  for (const auto& [id, node] : tree.nodes)
    if (id == ui_id_indexed(g.window.popup, "cell", 1)) {
      found = true;
      EXPECT_EQ(node.label, "#FF0000");
    }
  EXPECT_TRUE(found);
}

TEST(Hsl, PackedColours) {
  struct Case {
    std::uint32_t packed;
    HslColour hsl;
  };
  const Case cases[] = {
      {0x0000FF, {0, 1, 0.5f}},      // red
      {0xFF0000, {240, 1, 0.5f}},    // blue
      {0x00FF00, {120, 1, 0.5f}},    // green
      {0x808080, {0, 0, 128 / 255.0f}},
      {0x000000, {0, 0, 0}},
      {0xFFFFFF, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const HslColour got = rgb_to_hsl(c.packed);
    EXPECT_NEAR(got.hue, c.hsl.hue, 1e-4) << std::hex << c.packed;
    EXPECT_NEAR(got.saturation, c.hsl.saturation, 1e-6) << std::hex << c.packed;
    EXPECT_NEAR(got.lightness, c.hsl.lightness, 1e-6) << std::hex << c.packed;
  }
  EXPECT_EQ(hsl_to_rgb(120, 1, 0.5f), 0x00FF00u);
  EXPECT_EQ(hsl_to_rgb(-60, 1, 0.5f), hsl_to_rgb(300, 1, 0.5f));
  EXPECT_EQ(hsl_to_rgb(300, 1, 0.5f), 0xFF00FFu);
  EXPECT_EQ(hsl_to_rgb(0, 0, 0.5f), 0x808080u);  // 127.5 rounds away from zero
  // Every packed colour of a coarse lattice comes back from its HSL.
  for (std::uint32_t r = 0; r < 256; r += 17)
    for (std::uint32_t g = 0; g < 256; g += 17)
      for (std::uint32_t b = 0; b < 256; b += 17) {
        const std::uint32_t packed = r | g << 8 | b << 16;
        const HslColour hsl = rgb_to_hsl(packed);
        EXPECT_EQ(hsl_to_rgb(hsl.hue, hsl.saturation, hsl.lightness), packed) << std::hex << packed;
      }
}

}  // namespace pickers_test
}  // namespace
