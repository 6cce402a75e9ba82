#include "ui/access/access.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ui/layout/layout.hpp"
#include "ui/lib/declare.hpp"
#include "ui/theme/theme.hpp"

namespace ui {
namespace {
namespace access_test {

NodeStyle sized(float w, float h) {
  NodeStyle s;
  s.width = SizeSpec::fixed(w);
  s.height = SizeSpec::fixed(h);
  return s;
}
NodeStyle with_role(NodeStyle s, std::uint8_t role, std::uint32_t flags = 0) {
  s.role = role;
  s.flags = flags;
  return s;
}
NodeStyle text(std::string_view t) {
  NodeStyle s;
  s.width = SizeSpec::content();
  s.height = SizeSpec::content();
  s.text = t;
  return s;
}
NodeStyle at(NodeStyle s, float x, float y) {
  s.flags |= node_flag::overlay;
  s.overlay_offset = {x, y};
  return s;
}

// One window whose frames are declared by the test, a frame a call.
struct Window {
  UiContext ctx = ui_new(theme_dark(), std::chrono::milliseconds(400));
  Instant now = Clock::now();

  template <class Declare>
  void frame(Declare declare) {
    now += std::chrono::milliseconds(16);
    ui_begin_frame(ctx, {400, 300}, now, 1);
    declare(ctx);
    // What the builder reads of a frame end: the laid-out tree.
    ui_layout_pass(ctx.nodes, ctx.states, ctx.text, ctx.frame, ctx.scale);
  }
  Id node(std::string_view key, const NodeStyle& style) { return ui_add_node(ctx, ui_id(ctx, key), style); }
  Id leaf(std::string_view key, const NodeStyle& style) {
    const Id id = node(key, style);
    ui_pop(ctx);
    return id;
  }
};

const AccessNode* find(const AccessUpdate& update, Id id) {
  for (const auto& [node_id, node] : update.nodes) {
    if (node_id == id) return &node;
  }
  return nullptr;
}

std::vector<std::string> labels_of(const AccessUpdate& update, const std::vector<Id>& ids) {
  std::vector<std::string> out;
  for (const Id id : ids) {
    const AccessNode* node = find(update, id);
    out.push_back(node && node->value ? *node->value : (node && node->label ? *node->label : "?"));
  }
  return out;
}

TEST(AccessTree, LabelsFromTheTextsInsideANode) {
  struct Case {
    const char* name;
    std::uint8_t role;
    std::optional<std::string> own_label;
    std::optional<std::string> label;
    bool texts_emitted;
  };
  const Case cases[] = {
      {"button gathers its texts", access_role::Button, std::nullopt, "Save As", false},
      {"a widget's own label stays", access_role::Button, "Save the page as", "Save the page as", false},
      {"a group's texts are its children", access_role::Group, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    Window w;
    Id owner = 0, save = 0, as = 0;
    w.frame([&](UiContext& ctx) {
      owner = w.node("owner", with_role(sized(100, 20), c.role, node_flag::clickable));
      if (c.own_label) ui_node_access(ctx, owner)->label = c.own_label;
      save = w.leaf("save", text("Save"));
      as = w.leaf("as", text("As"));
      ui_pop(ctx);
    });
    const AccessUpdate update = ui_access_update(w.ctx, "Notes", 1);
    const AccessNode* node = find(update, owner);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->label, c.label) << c.name;
    EXPECT_EQ(find(update, save) != nullptr, c.texts_emitted) << c.name;
    if (c.texts_emitted) {
      EXPECT_EQ(node->children, (std::vector<Id>{save, as})) << c.name;
      EXPECT_EQ(labels_of(update, node->children), (std::vector<std::string>{"Save", "As"})) << c.name;
      EXPECT_EQ(find(update, save)->role, access_role::Label) << c.name;
    } else {
      EXPECT_TRUE(node->children.empty()) << c.name;
    }
  }
}

TEST(AccessTree, ActionsFollowFlagsAndRoles) {
  struct Case {
    const char* name;
    std::uint8_t role;
    std::uint32_t flags;
    bool disabled;
    std::uint8_t actions;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"button", access_role::Button, node_flag::clickable, false, kAccessClick | kAccessFocus, "Shown"},
      {"disabled button", access_role::Button, node_flag::clickable, true, 0, "Shown"},
      {"clickable group", access_role::Group, node_flag::clickable, false, 0, "Shown"},
      // A text entry's text is its value, never its label.
      {"text input", access_role::TextInput, node_flag::focusable | node_flag::clickable, false,
       kAccessFocus | kAccessSetValue, std::nullopt},
      {"focusable button", access_role::Button, node_flag::focusable, false, kAccessFocus, "Shown"},
  };
  for (const Case& c : cases) {
    Window w;
    Id id = 0;
    w.frame([&](UiContext& ctx) {
      NodeStyle style = with_role(text("Shown"), c.role, c.flags);
      id = w.leaf("widget", style);
      if (c.disabled) ui_node_access(ctx, id)->disabled = true;
    });
    const AccessUpdate update = ui_access_update(w.ctx, "Notes", 1);
    const AccessNode* node = find(update, id);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->actions, c.actions) << c.name;
    EXPECT_EQ(node->label, c.label) << c.name;
  }
}

TEST(AccessTree, WindowStaticTextAndBounds) {
  Window w;
  Id heading = 0, inner = 0;
  w.frame([&](UiContext&) {
    heading = w.node("heading", text("Pages"));
    inner = w.leaf("inner", at(text("12"), 30, 4));
    ui_pop(w.ctx);
  });
  const AccessUpdate update = ui_access_tree(w.ctx, "Notes", 2);
  ASSERT_TRUE(update.tree_root.has_value());
  const AccessNode* window = find(update, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role, access_role::Window);
  EXPECT_EQ(window->label, "Notes");
  EXPECT_EQ(window->bounds, (std::array<double, 4>{0, 0, 800, 600}));
  // A static text's children are its siblings.
  EXPECT_EQ(window->children, (std::vector<Id>{heading, inner}));
  const AccessNode* label = find(update, heading);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->value, "Pages");
  EXPECT_TRUE(label->children.empty());
  const Rect r = w.ctx.nodes[1].rect;
  EXPECT_EQ(label->bounds, (std::array<double, 4>{r.x0 * 2.0, r.y0 * 2.0, r.x1 * 2.0, r.y1 * 2.0}));
  EXPECT_EQ(update.focus, 0u);
}

TEST(AccessTree, OrientedGroupsOrderTheirChildrenByPosition) {
  struct Case {
    const char* name;
    std::optional<Orientation> orientation;
    // Tabs declared in this order at these (x, y).
    std::vector<std::pair<float, float>> places;
    std::vector<std::size_t> order;  // declaration indexes in the emitted order
  };
  const Case cases[] = {
      {"right to left", std::nullopt, {{60, 0}, {30, 0}, {0, 0}}, {2, 1, 0}},
      {"vertical", Orientation::Vertical, {{0, 40}, {30, 0}, {60, 20}}, {1, 2, 0}},
      {"equal edges keep declaration order", std::nullopt, {{10, 0}, {10, 20}, {0, 0}}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    Window w;
    Id list = 0;
    std::vector<Id> tabs;
    w.frame([&](UiContext& ctx) {
      list = w.node("tabs", with_role(sized(200, 100), access_role::TabList));
      if (c.orientation) ui_node_access(ctx, list)->orientation = c.orientation;
      for (std::size_t i = 0; i < c.places.size(); ++i) {
        tabs.push_back(w.leaf("tab" + std::to_string(i),
                              at(with_role(sized(20, 10), access_role::Tab, node_flag::clickable), c.places[i].first,
                                 c.places[i].second)));
      }
      ui_pop(ctx);
    });
    const AccessUpdate update = ui_access_update(w.ctx, "Notes", 1);
    std::vector<Id> expected;
    for (const std::size_t i : c.order) expected.push_back(tabs[i]);
    EXPECT_EQ(find(update, list)->children, expected) << c.name;
  }
}

TEST(AccessTree, HiddenClippedAwayAndDuplicateNodes) {
  Window w;
  Id shown = 0, squeezed_child = 0, duplicate = 0;
  w.frame([&](UiContext& ctx) {
    NodeStyle squeezed = with_role(sized(0, 20), access_role::Group);
    squeezed.flags = node_flag::clip_children;
    w.node("squeezed", squeezed);
    squeezed_child = w.leaf("inside", with_role(sized(10, 10), access_role::Button, node_flag::clickable));
    ui_pop(ctx);
    shown = w.leaf("shown", with_role(text("First"), access_role::Button, node_flag::clickable));
    // The same `Id` again: only the first counts, but the setter reaches this one.
    duplicate = ui_add_node(ctx, shown, with_role(text("Second"), access_role::Button));
    ui_pop(ctx);
    ui_node_access(ctx, duplicate)->description = "set on the second";
    ctx.focused = squeezed_child;
  });
  const AccessUpdate update = ui_access_update(w.ctx, "Notes", 1);
  EXPECT_EQ(find(update, squeezed_child), nullptr);
  const AccessNode* node = find(update, shown);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "First");
  EXPECT_EQ(node->description, std::nullopt);
  EXPECT_EQ(std::count(find(update, 0)->children.begin(), find(update, 0)->children.end(), shown), 1);
  // The focused node was not emitted: the focus is the window's.
  EXPECT_EQ(update.focus, 0u);
}

TEST(AccessTree, AGraftedNodeLeavesItsSubtreeToItsOwnTree) {
  Window w;
  Id page = 0, inside = 0;
  w.frame([&](UiContext& ctx) {
    NodeStyle style = with_role(text("Page text"), access_role::Canvas, node_flag::clickable);
    page = w.node("page", style);
    ui_node_access(ctx, page)->grafted_tree = std::array<std::uint64_t, 2>{1, 0};
    inside = w.leaf("ruler", with_role(sized(10, 10), access_role::Button, node_flag::clickable));
    ui_pop(ctx);
  });
  const AccessUpdate update = ui_access_update(w.ctx, "Notes", 1);
  const AccessNode* node = find(update, page);
  ASSERT_NE(node, nullptr);
  // Bounds only: no label, children or actions of the toolkit's.
  EXPECT_TRUE(node->bounds.has_value());
  EXPECT_EQ(node->label, std::nullopt);
  EXPECT_TRUE(node->children.empty());
  EXPECT_EQ(node->actions, 0);
  // What the toolkit declared inside it hangs beside it.
  EXPECT_EQ(find(update, 0)->children, (std::vector<Id>{page, inside}));
}

TEST(AccessUpdate, FirstTheWholeTreeThenOnlyWhatChanged) {
  Window w;
  std::string label = "Bold";
  Id bold = 0, italic = 0;
  const auto declare = [&](UiContext& ctx) {
    bold = w.leaf("bold", with_role(text(label), access_role::Button, node_flag::clickable));
    italic = w.leaf("italic", with_role(text("Italic"), access_role::Button, node_flag::clickable));
    ctx.focused = italic;
  };
  w.frame(declare);
  const AccessUpdate first = ui_access_update(w.ctx, "Notes", 1);
  EXPECT_TRUE(first.tree_root.has_value());
  EXPECT_EQ(first.nodes.size(), 3u);  // two buttons and the window
  EXPECT_EQ(first.focus, italic);

  const AccessUpdate again = ui_access_update(w.ctx, "Notes", 1);
  EXPECT_TRUE(again.nodes.empty());
  EXPECT_FALSE(again.tree_root.has_value());
  EXPECT_EQ(again.focus, italic);

  label = "Heavy";
  w.frame(declare);
  const AccessUpdate changed = ui_access_update(w.ctx, "Notes", 1);
  ASSERT_EQ(changed.nodes.size(), 1u);
  EXPECT_EQ(changed.nodes[0].first, bold);
  EXPECT_EQ(changed.nodes[0].second.label, "Heavy");

  ui_forget_access_nodes(w.ctx);
  const AccessUpdate whole = ui_access_update(w.ctx, "Notes", 1);
  EXPECT_TRUE(whole.tree_root.has_value());
  EXPECT_EQ(whole.nodes.size(), 3u);
  EXPECT_NE(find(whole, 0), nullptr);
}

TEST(AccessSetters, WhatEachCreates) {
  Window w;
  Id plain = 0, toggled = 0, owner = 0, active = 0;
  w.frame([&](UiContext& ctx) {
    plain = w.leaf("plain", sized(10, 10));
    ui_set_toggled(ctx, plain, std::nullopt);
    toggled = w.leaf("toggled", sized(10, 10));
    ui_set_toggled(ctx, toggled, true);
    owner = w.leaf("owner", sized(10, 10));
    ui_set_popup_owner(ctx, owner, ui_id(ctx, "menu"));
    active = w.leaf("active", sized(10, 10));
    ui_set_active_descendant(ctx, active, std::nullopt);
    ui_set_toggled(ctx, 12345, true);  // no such node: nothing
  });
  EXPECT_FALSE(w.ctx.nodes[1].access.has_value());
  ASSERT_TRUE(w.ctx.nodes[2].access.has_value());
  EXPECT_EQ(w.ctx.nodes[2].access->toggled, true);
  ASSERT_TRUE(w.ctx.nodes[3].access.has_value());
  EXPECT_TRUE(w.ctx.nodes[3].access->has_popup_menu);
  EXPECT_EQ(w.ctx.nodes[3].access->expanded, false);
  ASSERT_TRUE(w.ctx.nodes[4].access.has_value());
  EXPECT_EQ(w.ctx.nodes[4].access->role, access_role::GenericContainer);
  EXPECT_EQ(w.ctx.nodes[4].access->active_descendant, std::nullopt);
}

}  // namespace access_test
}  // namespace
}  // namespace ui
