// Notes: the panel under its anchor with its title and text, there only while asked for.
#include "ui/popup/note.hpp"

#include <gtest/gtest.h>

#include "ui/shell/tests/test_window.hpp"

namespace {
namespace note_test {

using namespace ui;
using Window = ui::testing::TestWindow;

const UiNode* node_of(const UiContext& ctx, Id id) {
  for (const UiNode& node : ctx.nodes)
    if (node.id == id) return &node;
  return nullptr;
}

TEST(Note, BelowItsAnchorWhileAskedFor) {
  bool asked = true;
  Window window([&](Window& w) {
    if (asked) ui_note(w.ctx, Rect{100, 40, 116, 56}, "Mail task", "Edit it elsewhere");
  });
  window.frame();
  const Id note = ui_id_with(kRootId, "note");
  const UiNode* panel = node_of(window.ctx, note);
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(panel->rect.y0, 56 + 4 - 0.5f);
  EXPECT_NEAR(panel->rect.x0, 100, 1);
  const UiNode* title = node_of(window.ctx, ui_id_with(note, "title"));
  const UiNode* text = node_of(window.ctx, ui_id_with(note, "text"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_LT(title->rect.y1, text->rect.y0 + 0.5f);
  asked = false;
  window.frame();
  EXPECT_EQ(node_of(window.ctx, note), nullptr);
}

}  // namespace note_test
}  // namespace
