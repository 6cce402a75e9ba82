#include "ui/access/access.hpp"
#include "ui/access/focus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/access/role.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/lib/popup.hpp"
#include "ui/shell/tests/test_window.hpp"
#include "ui/theme/theme.hpp"

namespace ui {
namespace {
namespace navigation_test {

NodeStyle widget(std::uint8_t role, std::uint32_t flags, float width = 20) {
  NodeStyle s;
  s.width = SizeSpec::fixed(width);
  s.height = SizeSpec::fixed(10);
  s.role = role;
  s.flags = flags;
  return s;
}
NodeStyle row(std::uint8_t role = kNoRole) {
  NodeStyle s;
  s.width = SizeSpec::fit_children();
  s.height = SizeSpec::fit_children();
  s.direction = kDirectionRow;
  s.role = role;
  return s;
}

const NodeStyle kButton = widget(access_role::Button, node_flag::clickable);

using Window = testing::TestWindow;

void three_buttons(Window& w) {
  for (const char* key : {"a", "b", "c"}) w.leaf(key, kButton);
}

TEST(FocusNavigation, TabWalksTheButtonsAndWraps) {
  Window w(three_buttons);
  const Id a = w.id_of("a"), b = w.id_of("b"), c = w.id_of("c");
  struct Step {
    bool shift;
    Id expected;
  };
  // From nothing to a, on to c and round to a; Shift+Tab back from a to c.
  for (const Step s : {Step{false, a}, Step{false, b}, Step{false, c}, Step{false, a}, Step{true, c}, Step{true, b}}) {
    w.press(NamedKey::Tab, s.shift ? kModifierShift : 0u);
    EXPECT_EQ(w.focused(), s.expected);
    EXPECT_TRUE(w.ctx.focus_visible);
  }
}

TEST(FocusNavigation, ShiftTabFromNothingTakesTheLast) {
  Window w(three_buttons);
  w.press(NamedKey::Tab, kModifierShift);
  EXPECT_EQ(w.focused(), w.id_of("c"));
}

void tab_strip(Window& w, std::size_t selected) {
  w.leaf("before", kButton);
  const Id strip = ui_add_node(w.ctx, ui_id(w.ctx, "tabs"), row(access_role::TabList));
  for (std::size_t i = 0; i < 4; ++i) {
    const Id tab = w.leaf("tab" + std::to_string(i), widget(access_role::Tab, node_flag::clickable));
    if (i == selected) ui_node_access(w.ctx, tab)->selected = true;
  }
  ui_pop(w.ctx);
  (void)strip;
  w.leaf("after", kButton);
}

TEST(FocusNavigation, AGroupIsOneStopAtItsSelectedMember) {
  Window w([](Window& win) { tab_strip(win, 2); });
  const Id strip = w.id_of("tabs");
  const auto tab = [&](int i) { return ui_id_with(strip, "tab" + std::to_string(i)); };
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), w.id_of("before"));
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), tab(2));
  // Arrows move inside the strip and wrap; the next Tab leaves it.
  struct Step {
    NamedKey key;
    Id expected;
  };
  for (const Step s : {Step{NamedKey::ArrowRight, tab(3)}, Step{NamedKey::ArrowRight, tab(0)},
                       Step{NamedKey::ArrowLeft, tab(3)}, Step{NamedKey::Home, tab(0)}, Step{NamedKey::End, tab(3)},
                       Step{NamedKey::Tab, w.id_of("after")}}) {
    w.press(s.key);
    EXPECT_EQ(w.focused(), s.expected);
  }
}

TEST(FocusNavigation, ArrowsFollowPositionsNotDeclarations) {
  Window w([](Window& win) {
    ui_add_node(win.ctx, ui_id(win.ctx, "tabs"), widget(access_role::TabList, 0, 200));
    for (const auto& [key, x] : {std::pair{"3", 30.0f}, std::pair{"1", 10.0f}, std::pair{"2", 20.0f}}) {
      NodeStyle tab = widget(access_role::Tab, node_flag::clickable, 10);
      tab.flags |= node_flag::overlay;
      tab.overlay_offset = {x, 0};
      win.leaf(key, tab);
    }
    ui_pop(win.ctx);
  });
  const Id strip = w.id_of("tabs");
  w.ctx.focused = ui_id_with(strip, "1");
  w.press(NamedKey::ArrowRight);
  EXPECT_EQ(w.focused(), ui_id_with(strip, "2"));
}

TEST(FocusNavigation, VerticalGroupsLeaveSidewaysArrowsToTheWidget) {
  Window w([](Window& win) {
    ui_add_node(win.ctx, ui_id(win.ctx, "radios"), row(access_role::RadioGroup));
    win.leaf("one", widget(access_role::RadioButton, node_flag::clickable));
    win.leaf("two", widget(access_role::RadioButton, node_flag::clickable));
    ui_pop(win.ctx);
  });
  const Id one = ui_id_with(w.id_of("radios"), "one");
  w.ctx.focused = one;
  w.press(NamedKey::ArrowRight);
  EXPECT_EQ(w.focused(), one);
  ASSERT_TRUE(w.ctx.responses.contains(one));  // delivered, not consumed
  w.press(NamedKey::ArrowDown);
  EXPECT_EQ(w.focused(), ui_id_with(w.id_of("radios"), "two"));
}

// A tree of two items, each 10 high with a fold button at its right: the buttons are no members, so
// Down goes from item to item and Tab passes over them; the focus moved by the item's own Right lands
// with the ring drawn.
TEST(FocusNavigation, ATreeItemIsOneMemberWithWhatLiesInside) {
  Window w([](Window& win) {
    NodeStyle tree = row(access_role::Tree);
    tree.direction = kDirectionColumn;
    ui_add_node(win.ctx, ui_id(win.ctx, "tree"), tree);
    NodeStyle item = row(access_role::TreeItem);
    item.flags = node_flag::clickable;
    for (const char* key : {"one", "two"}) {
      ui_add_node(win.ctx, ui_id(win.ctx, key), item);
      win.leaf("fold", kButton);
      ui_pop(win.ctx);
    }
    ui_pop(win.ctx);
    win.leaf("after", kButton);
  });
  const Id tree = w.id_of("tree");
  const Id one = ui_id_with(tree, "one"), two = ui_id_with(tree, "two");
  std::vector<Id> ids;
  for (const FocusEntry& e : w.ctx.focus_order) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<Id>{one, two, w.id_of("after")}));
  w.ctx.focused = one;
  w.press(NamedKey::ArrowDown);
  EXPECT_EQ(w.focused(), two);
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), w.id_of("after"));
  w.ctx.focus_visible = false;
  ui_move_focus(w.ctx, one);
  EXPECT_EQ(w.focused(), one);
  EXPECT_TRUE(w.ctx.focus_visible);
}

TEST(FocusNavigation, EnterAndSpaceClickTheFocusedButton) {
  for (const NamedKey key : {NamedKey::Enter, NamedKey::Space}) {
    UiResponse response;
    Window w([&](Window& win) {
      const Id a = win.leaf("a", kButton);
      response = ui_response(win.ctx, a);
    });
    w.ctx.focused = w.id_of("a");
    w.press(key);
    EXPECT_TRUE(response.clicked);
    EXPECT_TRUE(response.press_began);
    EXPECT_TRUE(response.events.empty());
  }
}

TEST(FocusNavigation, CapturingWidgetsGetTheirKeys) {
  UiResponse response;
  Window w([&](Window& win) {
    const Id field = win.leaf("field", widget(access_role::TextInput, node_flag::focusable | node_flag::clickable));
    response = ui_response(win.ctx, field);
  });
  w.ctx.focused = w.id_of("field");
  w.ctx.saved_focus = w.id_of("elsewhere");
  for (const NamedKey key : {NamedKey::Escape, NamedKey::Enter}) {
    w.press(key);
    EXPECT_FALSE(response.clicked);
    EXPECT_EQ(response.events.size(), 1u);  // the key itself
    EXPECT_EQ(w.focused(), w.id_of("field"));
  }
}

TEST(FocusNavigation, PopupKeepsTabInsideAndEscapeClosesIt) {
  bool open = true;
  Window w([&](Window& win) {
    win.leaf("base", kButton);
    const Id menu = win.id_of("popup");
    if (open && !ui_popup_is_open(win.ctx, menu)) ui_open_popup(win.ctx, menu);
    if (!ui_popup_is_open(win.ctx, menu)) return;
    NodeStyle panel = widget(access_role::Dialog, 0, 100);
    panel.placement = {placement_kind::Centered, {}};
    panel.height = SizeSpec::fixed(50);
    ui_add_node(win.ctx, menu, panel);
    win.leaf("ok", kButton);
    win.leaf("cancel", kButton);
    ui_pop(win.ctx);
  });
  const Id menu = w.id_of("popup");
  ASSERT_EQ(w.focused(), menu);  // opening focuses the popup
  w.frame();
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), ui_id_with(menu, "ok"));
  w.press(NamedKey::Tab);
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), ui_id_with(menu, "ok"));
  // F6 does nothing while a popup is open.
  EXPECT_FALSE(ui_navigate(w.ctx, NavigationKey::F6, false));
  open = false;
  w.press(NamedKey::Escape);
  EXPECT_FALSE(ui_popup_is_open(w.ctx, menu));
  EXPECT_EQ(w.focused(), std::nullopt);  // what was focused before the popup opened
}

TEST(FocusNavigation, F6VisitsGroupsAndSurfacesAndEscapeComesBack) {
  Window w([](Window& win) {
    win.leaf("plain", kButton);
    win.leaf("canvas", widget(access_role::Canvas, node_flag::surface | node_flag::clickable));
    ui_add_node(win.ctx, ui_id(win.ctx, "tools"), row(access_role::Toolbar));
    win.leaf("pen", kButton);
    win.leaf("eraser", kButton);
    ui_pop(win.ctx);
  });
  const Id canvas = w.id_of("canvas"), pen = ui_id_with(w.id_of("tools"), "pen");
  // From a plain button, the first group or surface after it.
  w.ctx.focused = w.id_of("plain");
  w.press(NamedKey::F6);
  EXPECT_EQ(w.focused(), canvas);
  EXPECT_EQ(w.ctx.saved_focus, std::nullopt);  // a plain button is not remembered
  // A surface takes Tab itself; F6 leaves it and remembers it.
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), canvas);
  w.press(NamedKey::F6);
  EXPECT_EQ(w.focused(), pen);
  EXPECT_EQ(w.ctx.saved_focus, canvas);
  w.press(NamedKey::F6);
  EXPECT_EQ(w.focused(), canvas);
  // Back on the toolbar, Escape returns to the surface and hides the ring.
  w.press(NamedKey::F6, kModifierShift);
  EXPECT_EQ(w.focused(), pen);
  w.press(NamedKey::Escape);
  EXPECT_EQ(w.focused(), canvas);
  EXPECT_EQ(w.ctx.saved_focus, std::nullopt);
  EXPECT_FALSE(w.ctx.focus_visible);
}

TEST(FocusNavigation, AFocusWithoutAnEntryKeepsTabButNotF6) {
  Window w([](Window& win) {
    win.leaf("bare", widget(kNoRole, node_flag::clickable));
    ui_add_node(win.ctx, ui_id(win.ctx, "tools"), row(access_role::Toolbar));
    win.leaf("pen", kButton);
    ui_pop(win.ctx);
  });
  const Id bare = w.id_of("bare");
  w.ctx.focused = bare;
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), bare);
  EXPECT_TRUE(ui_navigate(w.ctx, NavigationKey::F6, true));  // the last stop, with Shift
  EXPECT_EQ(w.focused(), ui_id_with(w.id_of("tools"), "pen"));
  EXPECT_EQ(w.ctx.saved_focus, bare);
}

TEST(FocusOrder, WhatBecomesAnEntry) {
  Window w([](Window& win) {
    win.leaf("button", kButton);
    const Id disabled = win.leaf("disabled", kButton);
    ui_node_access(win.ctx, disabled)->disabled = true;
    win.leaf("group", widget(access_role::Group, node_flag::clickable));
    win.leaf("no role", widget(kNoRole, node_flag::clickable));
    win.leaf("not clickable", widget(access_role::Button, 0));
    ui_add_node(win.ctx, ui_id(win.ctx, "menu"), row(access_role::Menu));
    win.leaf("row", widget(access_role::MenuItem, node_flag::clickable));
    ui_pop(win.ctx);
    ui_add_node(win.ctx, ui_id(win.ctx, "tools"), row(access_role::Toolbar));
    win.leaf("pen", kButton);
    ui_pop(win.ctx);
    win.leaf("outside", kButton);
    ui_add_node(win.ctx, ui_id(win.ctx, "tools"), row(access_role::Toolbar));
    win.leaf("eraser", kButton);
    ui_pop(win.ctx);
    win.leaf("field", widget(access_role::TextInput, node_flag::focusable));
  });
  std::vector<Id> ids;
  for (const FocusEntry& e : w.ctx.focus_order) ids.push_back(e.id);
  const Id tools = w.id_of("tools");
  EXPECT_EQ(ids, (std::vector<Id>{w.id_of("button"), ui_id_with(tools, "pen"), w.id_of("outside"),
                                  ui_id_with(tools, "eraser"), w.id_of("field")}));
  EXPECT_EQ(w.ctx.focus_order[1].group, tools);
  EXPECT_EQ(w.ctx.focus_order[1].group_orientation, Orientation::Horizontal);
  EXPECT_TRUE(w.ctx.focus_order[4].keys_captured);
  // A toolbar split by another entry is two stops.
  w.ctx.focused = w.id_of("outside");
  w.press(NamedKey::Tab);
  EXPECT_EQ(w.focused(), ui_id_with(tools, "eraser"));
}

TEST(AccessActions, ClickFocusAndSetValue) {
  bool open = false;
  UiResponse base, field;
  Window w([&](Window& win) {
    base = ui_response(win.ctx, win.leaf("base", kButton));
    field = ui_response(win.ctx, win.leaf("field", widget(access_role::TextInput, node_flag::focusable)));
    const Id menu = win.id_of("menu");
    if (open && !ui_popup_is_open(win.ctx, menu)) ui_open_popup(win.ctx, menu);
    if (!ui_popup_is_open(win.ctx, menu)) return;
    NodeStyle panel = widget(access_role::Menu, 0, 100);
    panel.placement = {placement_kind::Below, {0, 0, 10, 10}};
    ui_add_node(win.ctx, menu, panel);
    ui_pop(win.ctx);
  });
  open = true;
  w.frame();
  w.frame();
  ASSERT_TRUE(ui_popup_is_open(w.ctx, w.id_of("menu")));
  ui_push_event(w.ctx, event::Access{event::AccessAction::Click, w.id_of("base"), std::nullopt});
  open = false;
  w.frame();
  EXPECT_TRUE(base.clicked);
  EXPECT_FALSE(ui_popup_is_open(w.ctx, w.id_of("menu")));

  ui_push_event(w.ctx, event::Access{event::AccessAction::SetValue, w.id_of("field"), std::string("hello")});
  w.frame();
  EXPECT_EQ(w.focused(), w.id_of("field"));
  ASSERT_EQ(field.events.size(), 1u);
  EXPECT_EQ(std::get<event::InputMethod>(field.events[0]).text, "hello");

  ui_push_event(w.ctx, event::Access{event::AccessAction::Focus, w.id_of("base"), std::nullopt});
  w.frame();
  EXPECT_EQ(w.focused(), w.id_of("base"));
  EXPECT_FALSE(w.ctx.focus_visible);
}

}  // namespace navigation_test
}  // namespace
}  // namespace ui
