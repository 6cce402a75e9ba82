// Tooltips: when they show and hide, what they say, how wide they are and where they open.
#include "ui/widgets/tooltip.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "ui/access/access.hpp"
#include "ui/access/role.hpp"
#include "ui/shell/tests/test_window.hpp"

namespace {
namespace tooltip_test {

using namespace ui;
using namespace std::chrono_literals;
using Window = ui::testing::TestWindow;

// A row of two 40 × 30 buttons at the top left, or at `top`; each asks for its tooltip.
struct Toolbar {
  float top = 0;
  bool labelled = false;
  std::optional<std::string_view> description;
  Window window;
  Id first = ui_id_with(kRootId, "bold");
  Id second = ui_id_with(kRootId, "italic");
  Id icon = ui_id_with(first, "icon");

  explicit Toolbar(float at = 0) : top(at) {
    window.declare = [this](Window& w) {
      NodeStyle spacer;
      spacer.width = SizeSpec::fixed(400);
      spacer.height = SizeSpec::fixed(top);
      w.leaf("spacer", spacer);
      NodeStyle row;
      row.width = SizeSpec::fixed(400);
      row.height = SizeSpec::fixed(30);
      ui_add_node(w.ctx, ui_id(w.ctx, "row"), row);
      button(w, first, "Bold", "Ctrl+B");
      button(w, second, "Italic", "");
      ui_pop(w.ctx);
    };
    window.frame();
  }
  void button(Window& w, Id id, std::string_view title, std::string_view shortcut) {
    NodeStyle style;
    style.width = SizeSpec::fixed(40);
    style.height = SizeSpec::fixed(30);
    style.flags = node_flag::clickable;
    style.role = access_role::Button;
    ui_add_node(w.ctx, id, style);
    if (labelled) ui_node_access(w.ctx, id)->label = "Custom";
    NodeStyle glyph;
    glyph.width = SizeSpec::fixed(16);
    glyph.height = SizeSpec::fixed(16);
    glyph.flags = node_flag::clickable;
    ui_add_node(w.ctx, ui_id_with(id, "icon"), glyph);
    ui_pop(w.ctx);
    ui_pop(w.ctx);
    ui_tooltip(w.ctx, title, shortcut, description);
  }
  Point centre(int index) const { return {20.0f + 40.0f * static_cast<float>(index), top + 25}; }
  // The pointer onto a button and rested there past the delay.
  void rest_on(int index) {
    window.move(centre(index));
    window.frame();
    window.frame(600ms);
  }
  // The tooltip node of the owner in this frame, if one was declared.
  const UiNode* tooltip(Id owner) const {
    for (const UiNode& node : window.ctx.nodes)
      if (node.id == ui_id_with(owner, "tooltip")) return &node;
    return nullptr;
  }
  float opacity(Id owner) const {
    const UiNode* node = tooltip(owner);
    return node && node->transform ? node->transform->opacity : 0.0f;
  }
  const UiNode* child(Id owner, std::string_view key) const {
    for (const UiNode& node : window.ctx.nodes)
      if (node.id == ui_id_with(ui_id_with(owner, "tooltip"), key)) return &node;
    return nullptr;
  }
};

TEST(Tooltip, AppearsHalfASecondAfterTheFirstRequest) {
  Toolbar t;
  t.window.move(t.centre(0));
  t.window.frame();
  const Instant asked = t.window.now;
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  ASSERT_TRUE(t.window.ctx.repaint_deadline);
  EXPECT_EQ(*t.window.ctx.repaint_deadline, asked + 500ms);
  t.window.frame(484ms);  // 0.484 s after the request: still waiting
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  t.window.frame(16ms);  // 0.5 s: declared, fading in from 0
  ASSERT_NE(t.tooltip(t.first), nullptr);
  EXPECT_FLOAT_EQ(t.opacity(t.first), 0.0f);
  t.window.frame(50ms);
  EXPECT_NEAR(t.opacity(t.first), 0.5f, 1e-3);
  t.window.frame(60ms);
  EXPECT_FLOAT_EQ(t.opacity(t.first), 1.0f);
}

TEST(Tooltip, MovingToTheNextOwnerShowsItsTooltipAtOnce) {
  Toolbar t;
  t.rest_on(0);
  ASSERT_NE(t.tooltip(t.first), nullptr);
  t.window.move(t.centre(1));
  t.window.frame();
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  ASSERT_NE(t.tooltip(t.second), nullptr);
  EXPECT_FLOAT_EQ(t.opacity(t.second), 1.0f);
}

TEST(Tooltip, HalfASecondAfterOneClosedTheNextShowsAtOnce) {
  for (const auto& [away, at_once] : {std::pair{300ms, true}, std::pair{600ms, false}}) {
    Toolbar t;
    t.rest_on(0);
    ASSERT_NE(t.tooltip(t.first), nullptr);
    t.window.move({300, 200});  // off the toolbar
    t.window.frame();
    t.window.frame(away);
    t.window.move(t.centre(1));
    t.window.frame();
    EXPECT_EQ(t.tooltip(t.second) != nullptr, at_once) << away.count();
  }
}

TEST(Tooltip, AClickHidesItWhileThePointerStays) {
  Toolbar t;
  t.rest_on(0);
  ASSERT_NE(t.tooltip(t.first), nullptr);
  t.window.button(true);
  t.window.button(false);
  t.window.frame();
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  t.window.frame(1000ms);
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  EXPECT_EQ(t.window.ctx.tooltip_request.show, TooltipRequest::Show::Suppressed);
}

TEST(Tooltip, NothingIsRequestedWhileAButtonIsHeld) {
  Toolbar t;
  t.window.move(t.centre(1));  // pressed on the second button, then over the first
  t.window.button(true);
  t.window.frame();
  t.window.move(t.centre(0));
  t.window.frame();
  t.window.frame(1000ms);
  EXPECT_EQ(t.tooltip(t.first), nullptr);
  EXPECT_EQ(t.window.ctx.tooltip_request.show, TooltipRequest::Show::None);
  t.window.button(false);
  t.window.frame();
}

TEST(Tooltip, HoveringTheOwnersChildCounts) {
  Toolbar t;
  t.window.move({t.centre(0).x - 15, 5});  // on the icon inside the first button
  t.window.frame();
  ASSERT_EQ(t.window.ctx.hovered, t.icon);
  t.window.frame(600ms);
  EXPECT_NE(t.tooltip(t.first), nullptr);
}

TEST(Tooltip, TitleShortcutAndAccessibility) {
  Toolbar t;
  t.rest_on(0);
  const UiNode* title = t.child(t.first, "title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text->text(), "Bold (Ctrl+B)");
  EXPECT_TRUE(title->text->key().bold);
  const AccessUpdate tree = ui_access_tree(t.window.ctx, "", 1);
  for (const auto& [id, node] : tree.nodes) {
    if (id == t.first) {
      EXPECT_EQ(node.label, "Bold");
      EXPECT_EQ(node.keyboard_shortcut, "Ctrl+B");
    }
    if (id == t.second) {
      EXPECT_EQ(node.label, "Italic");
      EXPECT_EQ(node.keyboard_shortcut, std::nullopt) << "no shortcut, no property";
    }
  }
  Toolbar labelled;
  labelled.labelled = true;
  labelled.window.frame();
  for (const auto& [id, node] : ui_access_tree(labelled.window.ctx, "", 1).nodes)
    if (id == labelled.first) {
      EXPECT_EQ(node.label, "Custom");
    }
}

TEST(Tooltip, DescriptionsWrapAt280Points) {
  const std::string long_text =
      "Makes the selected text bold, or the text typed next when nothing is selected, in every paragraph "
      "of the selection and in the headings it touches along the way";
  for (const bool long_one : {true, false}) {
    Toolbar t;
    const std::string text = long_one ? long_text : "Bold text";
    t.description = text;
    t.rest_on(0);
    const UiNode* description = t.child(t.first, "description");
    ASSERT_NE(description, nullptr);
    const float natural = ui_text_width(t.window.ctx, text).width;
    const float line = ui_text_width(t.window.ctx, "Bold").height;
    if (long_one) {
      ASSERT_GT(natural, 560);
      EXPECT_FLOAT_EQ(description->size[0], 280);
      EXPECT_GE(description->size[1], 3 * line - 0.5f);
    } else {
      EXPECT_LT(natural, 280);
      EXPECT_FLOAT_EQ(description->size[0], natural);
      EXPECT_NEAR(description->size[1], line, 0.5f);
    }
  }
}

TEST(Tooltip, OpensBelowTheOwnerOrAboveItNearTheBottom) {
  Toolbar top;
  top.rest_on(0);
  ASSERT_NE(top.tooltip(top.first), nullptr);
  EXPECT_FLOAT_EQ(top.tooltip(top.first)->rect.y0, 34);  // 4 below the 30-high button
  EXPECT_FLOAT_EQ(top.tooltip(top.first)->rect.x0, 4);  // kept 4 from the window's edge

  Toolbar bottom(265);  // the button spans 265..295 in a window 300 high
  bottom.rest_on(0);
  ASSERT_NE(bottom.tooltip(bottom.first), nullptr);
  EXPECT_FLOAT_EQ(bottom.tooltip(bottom.first)->rect.y1, 265);
}

}  // namespace tooltip_test
}  // namespace
