// Menus: their widths from labels, shortcuts, icons and anchors, and the layout of their rows.
#include "ui/popup/menu.hpp"

#include <gtest/gtest.h>

#include "ui/access/access.hpp"
#include "ui/access/role.hpp"
#include "ui/popup/menu_row.hpp"
#include "ui/popup/tests/popup_window.hpp"

namespace {
namespace menu_test {

using namespace ui;
using namespace ui::popup_testing;

float width_of(std::vector<MenuItem> items, Placement placement) {
  ui::testing::TestWindow w;
  ui_begin_frame(w.ctx, w.size, w.now, 1);
  const float width = menu_width(w.ctx, placement, items);
  ui_end_frame(w.ctx);
  return width;
}

float text_width(std::string_view text) {
  ui::testing::TestWindow w;
  return ui_text_width(w.ctx, text).width;
}

TEST(MenuWidth, FromLabelsShortcutsAndAnchors) {
  const std::vector<std::string> short_labels = {"Cut", "Copy", "Paste"};
  const std::vector<MenuItem> three = items_of(short_labels);
  // Three short items under a 60-wide button: the 140 floor.
  EXPECT_FLOAT_EQ(width_of(three, {placement_kind::Below, {0, 0, 60, 20}}), 140);
  // As a drop-down over a 200-wide combo box: the anchor and both paddings.
  EXPECT_FLOAT_EQ(width_of(three, {placement_kind::Dropdown, {0, 0, 200, 24}}), 208);

  std::vector<std::string> labels;
  for (int i = 0; i < 13; ++i) labels.push_back("A rather long menu label " + std::to_string(i % 10));
  const std::vector<MenuItem> thirteen = items_of(labels);
  const std::vector<MenuItem> twelve(thirteen.begin(), thirteen.begin() + 12);
  const Placement at_point{placement_kind::AtPoint, {}};
  EXPECT_FLOAT_EQ(width_of(thirteen, at_point) - width_of(twelve, at_point), 12);

  // The widest label plus both paddings on each side.
  std::vector<MenuItem> long_ones = twelve;
  const float bare = width_of(long_ones, at_point);
  EXPECT_FLOAT_EQ(bare, text_width("A rather long menu label 0") + 2 * (4 + 8));
  // A shortcut adds its width and 18; a sub-menu's mark counts as its shortcut.
  long_ones[0].shortcut = "Ctrl+Shift+K";
  EXPECT_FLOAT_EQ(width_of(long_ones, at_point) - bare, text_width("Ctrl+Shift+K") + 18);
  long_ones[0].shortcut = {};
  long_ones[1].submenu = true;
  EXPECT_FLOAT_EQ(width_of(long_ones, at_point) - bare, text_width("\u203A") + 18);
  // A check mark or icon anywhere adds the icon column; a chip its 4 points.
  long_ones[1].submenu = false;
  long_ones[2].checked = CheckState::Checked;
  EXPECT_FLOAT_EQ(width_of(long_ones, at_point) - bare, 22);
  long_ones[2].checked = CheckState::NotCheckable;
  long_ones[0].chip_color = Rgba{1, 0, 0, 1};
  EXPECT_FLOAT_EQ(width_of(long_ones, at_point) - bare, 4);
}

// A font menu's rows draw their labels in their own families, so the menu is as wide as the widest of
// them there: a label wider in its family than in the menu's is not clipped.
TEST(MenuWidth, FontRowsAreMeasuredInTheirOwnFamily) {
  const std::vector<std::string> labels = {"Calibri", "Courier New (Cousine)"};
  const std::string& label = labels[1];
  std::vector<MenuItem> rows = items_of(labels);
  const Placement at_point{placement_kind::AtPoint, {}};
  const float plain = width_of(rows, at_point);
  rows[1].font_family = "DejaVu Sans Mono";
  ui::testing::TestWindow w;
  const float mono = ui_shape_text(w.ctx.text, label, false, false, "DejaVu Sans Mono", 0,
                                   ui_popup_style(w.ctx.theme).text_size)->width();
  ASSERT_GT(mono, text_width(label)) << "the monospaced label is the wider";
  EXPECT_FLOAT_EQ(width_of(rows, at_point), mono + 2 * (4 + 8));
  EXPECT_GT(width_of(rows, at_point), plain);
}

struct Menu {
  std::vector<std::string> labels = {"Heading", "Bold", "Italic", "Underline"};
  std::vector<MenuItem> items = items_of(labels);
  std::optional<std::size_t> chosen;
  PopupWindow window;

  Menu()
      : window([this](ui::testing::TestWindow& w) {
          chosen = ui_menu_popup(w.ctx, window.popup, {placement_kind::Below, {20, 20, 80, 40}}, items);
        }) {}
  const UiNode* part(std::size_t item, std::string_view key) const {
    const Id row = ui_id_number(ui_id_with(window.popup, "rows"), item);
    return window.node(ui_id_with(row, key));
  }
};

TEST(MenuRows, IconColumnRuleHeadingAndChip) {
  Menu m;
  m.items[0].heading = true;
  m.items[1].checked = CheckState::Checked;
  m.items[2].separator_before = true;
  m.items[0].separator_before = true;
  m.items[3].chip_color = Rgba{1, 1, 0, 1};
  m.window.window.frame();
  const Id rows = ui_id_with(m.window.popup, "rows");
  const Id item1 = ui_id_with(ui_id_number(rows, 1), "item");
  const Id item2 = ui_id_with(ui_id_number(rows, 2), "item");
  // A checked item gives every row the 16-point column; the checked one shows the mark.
  ASSERT_NE(m.window.node(ui_id_with(item1, "icon")), nullptr);
  EXPECT_EQ(m.window.node(ui_id_with(item1, "icon"))->icon, kCheckMarkSvg);
  ASSERT_NE(m.window.node(ui_id_with(item2, "icon")), nullptr);
  EXPECT_FALSE(m.window.node(ui_id_with(item2, "icon"))->icon);
  EXPECT_FLOAT_EQ(m.window.node(ui_id_with(item2, "icon"))->size[0], 16);
  // A rule above the third row, none above the first.
  ASSERT_NE(m.part(2, "rule"), nullptr);
  EXPECT_FLOAT_EQ(m.part(2, "rule")->overlay_offset.y, -5);
  EXPECT_EQ(m.part(0, "rule"), nullptr);
  // The heading: 2 points smaller, bold, muted.
  const Id item0 = ui_id_with(ui_id_number(rows, 0), "item");
  const UiNode* heading = m.window.node(ui_id_with(item0, "text"));
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->text->key().bold);
  EXPECT_EQ(heading->text_color, ui_popup_style(m.window.window.ctx.theme).muted_text);
  // The chip: the label in black on the light chip's colour, then a filler.
  const Id item3 = ui_id_with(ui_id_number(rows, 3), "item");
  const UiNode* chip = m.window.node(ui_id_with(item3, "text"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->background, (Rgba{1, 1, 0, 1}));
  EXPECT_EQ(chip->text_color, (Rgba{0, 0, 0, 1}));
  EXPECT_NE(m.window.node(ui_id_with(item3, "rest")), nullptr);
  // On a dark chip the label is light.
  Menu dark;
  dark.items[3].chip_color = Rgba{0.02f, 0.05f, 0.3f, 1};
  dark.window.window.frame();
  const UiNode* dark_chip =
      dark.window.node(ui_id_with(ui_id_with(ui_id_number(ui_id_with(dark.window.popup, "rows"), 3), "item"), "text"));
  ASSERT_NE(dark_chip, nullptr);
  EXPECT_EQ(dark_chip->text_color, (Rgba{1, 1, 1, 1}));
  // Accessibility: checkable rows are check menu items, toggled; headings are headings.
  const AccessUpdate tree = ui_access_tree(m.window.window.ctx, "", 1);
  for (const auto& [id, node] : tree.nodes) {
    if (id == ui_id_number(rows, 1)) {
      EXPECT_EQ(node.role, access_role::CheckMenuItem);
      EXPECT_EQ(node.toggled, true);
      EXPECT_EQ(node.label, "Bold");
    }
    if (id == ui_id_number(rows, 0)) {
      EXPECT_EQ(node.role, access_role::Heading);
    }
  }
}

TEST(MenuRows, ShortcutsAndSubMenuMarks) {
  Menu m;
  m.items[1].shortcut = "Ctrl+B";
  m.items[2].submenu = true;
  m.window.window.frame();
  ASSERT_NE(m.part(1, "item"), nullptr);
  const Id rows = ui_id_with(m.window.popup, "rows");
  const UiNode* shortcut = m.window.node(ui_id_with(ui_id_with(ui_id_number(rows, 1), "item"), "shortcut"));
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->text->text(), "Ctrl+B");
  const UiNode* mark = m.window.node(ui_id_with(ui_id_with(ui_id_number(rows, 2), "item"), "shortcut"));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->text->text(), "\u203A");
  EXPECT_EQ(m.window.node(ui_id_with(ui_id_with(ui_id_number(rows, 3), "item"), "shortcut")), nullptr);
  // The shortcut is the row's keyboard shortcut for assistive technology too.
  for (const auto& [id, node] : ui_access_tree(m.window.window.ctx, "", 1).nodes) {
    if (id == ui_id_number(rows, 1)) {
      EXPECT_EQ(node.keyboard_shortcut, "Ctrl+B");
    }
    if (id == ui_id_number(rows, 3)) {
      EXPECT_EQ(node.keyboard_shortcut, std::nullopt);
    }
  }
}

TEST(MenuPopup, NotOpenDeclaresNothing) {
  ui::testing::TestWindow w;
  const std::vector<std::string> labels = {"One"};
  const std::vector<MenuItem> items = items_of(labels);
  std::optional<std::size_t> chosen = 7;
  w.declare = [&](ui::testing::TestWindow& win) {
    chosen = ui_menu_popup(win.ctx, ui_id_with(kRootId, "menu"), {placement_kind::Below, {}}, items);
  };
  w.frame();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(w.ctx.nodes.size(), 1u);
}

}  // namespace menu_test
}  // namespace
