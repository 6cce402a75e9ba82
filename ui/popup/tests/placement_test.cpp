// Popup panels: where each placement kind puts a panel next to its anchor near each window edge, and
// a sub-popup beside the popup it was opened from.
#include "ui/popup/panel.hpp"

#include <gtest/gtest.h>

#include "ui/access/role.hpp"
#include "ui/lib/popup.hpp"
#include "ui/shell/tests/test_window.hpp"

namespace {
namespace placement_test {

using namespace ui;
using namespace std::chrono_literals;
using Window = ui::testing::TestWindow;

// The rectangle of an open popup's panel `width` × `height` placed as given.
Rect placed(const Placement& placement, WindowSize size, float width, float height) {
  const Id popup = ui_id_with(kRootId, "popup");
  bool opened = false;
  Window w(
      [&](Window& win) {
        if (!opened) {
          ui_open_popup(win.ctx, popup);
          opened = true;
        }
        const float p = ui_popup_style(win.ctx.theme).padding;
        ui_place_popup(win.ctx, popup, access_role::Menu, placement, width);
        NodeStyle content;
        content.width = SizeSpec::fill(1, 0);
        content.height = SizeSpec::fixed(height - 2 * p);
        win.leaf("content", content);
        ui_pop(win.ctx);
      },
      size);
  w.frame(500ms);  // opened fully
  return *ui_last_rect(w.ctx, popup);
}

TEST(PopupPlacement, BesideBelowAndAboveNearEachEdge) {
  using namespace placement_kind;
  struct Case {
    const char* name;
    Placement placement;
    WindowSize window;
    float width, height;
    float x0, y0;
  };
  const Case cases[] = {
      // The anchor is widened to 646..704 and 704 + 300 > 796: above, its top at 646 − 300.
      {"below, no room under the anchor", {Below, {10, 650, 60, 700}}, {400, 800}, 200, 300, 10, 346},
      // Room neither under nor above: pushed to the window height − 4 − 300.
      {"below, no room either way", {Below, {10, 100, 60, 130}}, {400, 320}, 200, 300, 10, 16},
      {"below, room", {Below, {10, 10, 60, 30}}, {400, 300}, 200, 100, 10, 34},
      {"below, at the right edge: right edges aligned", {Below, {350, 10, 390, 30}}, {400, 300}, 200, 100, 190, 34},
      {"beside, room", {Beside, {100, 50, 150, 70}}, {400, 300}, 100, 100, 150, 46},
      {"beside, at the right edge: to the left", {Beside, {300, 50, 380, 70}}, {400, 300}, 100, 100, 200, 46},
      {"beside, at the bottom: bottoms aligned", {Beside, {100, 250, 150, 270}}, {400, 300}, 100, 100, 150, 174},
      {"dropdown over the anchor, widened by the padding", {Dropdown, {50, 50, 150, 76}}, {400, 300}, 200, 100, 46, 46},
      {"dropdown at the right edge", {Dropdown, {350, 50, 390, 76}}, {400, 300}, 200, 100, 194, 46},
      {"at a point near the bottom", {AtPoint, {100, 280, 100, 280}}, {400, 300}, 100, 100, 100, 180},
      {"centred an eighth from the top", {Centered, {}}, {400, 800}, 200, 100, 100, 100},
      {"wider than the window: kept 4 from its edges", {Below, {10, 10, 60, 30}}, {300, 300}, 500, 100, 4, 34},
  };
  for (const Case& c : cases) {
    const Rect r = placed(c.placement, c.window, c.width, c.height);
    EXPECT_FLOAT_EQ(r.x0, c.x0) << c.name;
    EXPECT_FLOAT_EQ(r.y0, c.y0) << c.name;
  }
}

TEST(PopupPlacement, ASubPopupOpensBesideItsParentLevelWithItsRow) {
  const Id menu = ui_id_with(kRootId, "menu");
  const Id sub = ui_id_with(kRootId, "sub");
  Id row = 0;
  int frame = 0;
  Window w([&](Window& win) {
    if (frame == 0) ui_open_popup(win.ctx, menu);
    ui_place_popup(win.ctx, menu, access_role::Menu, {placement_kind::Below, {20, 20, 80, 40}}, 150);
    NodeStyle style;
    style.width = SizeSpec::fill(1, 0);
    style.height = SizeSpec::fixed(22);
    win.leaf("first", style);
    row = win.leaf("second", style);
    ui_pop(win.ctx);
    if (frame == 2) ui_open_sub_popup(win.ctx, sub, menu, row);
    if (ui_popup_is_open(win.ctx, sub)) {
      ui_place_popup(win.ctx, sub, access_role::Menu, {placement_kind::Below, {0, 0, 10, 10}}, 120);
      win.leaf("item", style);
      ui_pop(win.ctx);
    }
    ++frame;
  });
  for (int i = 0; i < 4; ++i) w.frame(300ms);
  const Rect parent = *ui_last_rect(w.ctx, menu);
  const Rect opener = *ui_last_rect(w.ctx, row);
  const Rect child = *ui_last_rect(w.ctx, sub);
  EXPECT_FLOAT_EQ(child.x0, parent.x1);
  EXPECT_FLOAT_EQ(child.y0 + 4, opener.y0);  // its first row level with the row that opened it
}

TEST(PopupEntry, TakingKeysOnlyFromTheFocusedOwner) {
  const Id popup = ui_id_with(kRootId, "popup");
  std::vector<NamedKey> taken;
  std::vector<UiEvent> left;
  bool focused_elsewhere = false;
  Window w;
  w.declare = [&](Window& win) {
    if (!ui_popup_is_open(win.ctx, popup)) ui_open_popup(win.ctx, popup);
    if (focused_elsewhere) win.ctx.focused = ui_id_with(kRootId, "other");
    const Id owners[] = {popup};
    const NamedKey wanted[] = {NamedKey::ArrowDown, NamedKey::Enter};
    taken = ui_take_key_presses(win.ctx, owners, wanted);
    left = win.ctx.responses[popup].events;
    ui_place_popup(win.ctx, popup, access_role::Menu, {placement_kind::Below, {}}, 100);
    ui_pop(win.ctx);
  };
  w.frame();
  w.key(NamedKey::ArrowDown);
  w.character("x");
  w.key(NamedKey::ArrowUp);
  w.key(NamedKey::Enter);
  w.frame();
  EXPECT_EQ(taken, (std::vector<NamedKey>{NamedKey::ArrowDown, NamedKey::Enter}));
  EXPECT_EQ(left.size(), 2u);  // the character and ArrowUp stay
}

}  // namespace placement_test
}  // namespace
