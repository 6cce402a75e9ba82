#include "ui/lib/popup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/lib/lib.hpp"

namespace ui {
namespace {
namespace popup_test {

using std::chrono::milliseconds;

const Id Bar = 1, M = 10, S = 11, S2 = 12, Item = 20, Item2 = 21, P = 30;

struct Stack {
  UiContext ctx = ui_new(theme_dark(), milliseconds(400));

  Stack() { ui_begin_frame(ctx, {400, 300}, ctx.now, 1); }

  std::vector<Id> ids() const {
    std::vector<Id> out;
    for (const PopupEntry& e : ctx.popups) out.push_back(e.id);
    return out;
  }
  // Declares the popup node `id` (as its widget does) and returns to the root.
  void inside(Id id, auto&& then) {
    ui_add_node(ctx, id, NodeStyle{.placement = {placement_kind::Below, {}}});
    then();
    ui_pop(ctx);
  }
};

TEST(PopupStack, MenuSubmenuAndClosingChains) {
  Stack s;
  ui_focus(s.ctx, Bar);
  ui_open_popup(s.ctx, M);
  EXPECT_EQ(s.ids(), (std::vector<Id>{M}));
  EXPECT_EQ(s.ctx.focused, M);
  EXPECT_EQ(s.ctx.popups[0].saved_focus, Bar);
  EXPECT_FALSE(s.ctx.popups[0].anchor_item);

  ui_open_sub_popup(s.ctx, S, M, Item);
  EXPECT_EQ(s.ids(), (std::vector<Id>{M, S}));
  EXPECT_EQ(s.ctx.focused, S);
  EXPECT_EQ(s.ctx.popups[1].saved_focus, M);
  EXPECT_EQ(s.ctx.popups[1].anchor_item, Item);

  ui_open_sub_popup(s.ctx, S, M, Item);
  EXPECT_EQ(s.ids(), (std::vector<Id>{M, S})) << "already directly above its parent";

  // Hovering another item of M: S is cut (focus back to M) and S2 takes its place, keeping M as its
  // saved focus.
  ui_open_sub_popup(s.ctx, S2, M, Item2);
  EXPECT_EQ(s.ids(), (std::vector<Id>{M, S2}));
  EXPECT_EQ(s.ctx.popups[1].saved_focus, M);

  // An anchored popup closes down its chain to the first popup opened without an anchor.
  ui_close_popups(s.ctx, S2);
  EXPECT_TRUE(s.ids().empty());
  EXPECT_EQ(s.ctx.focused, Bar);
}

TEST(PopupStack, ClosingOperations) {
  struct Case {
    const char* name;
    void (*close)(UiContext&);
    std::vector<Id> left;
    std::optional<Id> focused;
  };
  const Case cases[] = {
      {"from beyond the height", [](UiContext& c) { ui_close_popups_from(c, 5); }, {M, S}, S},
      {"from 1", [](UiContext& c) { ui_close_popups_from(c, 1); }, {M}, M},
      {"from 0", [](UiContext& c) { ui_close_popups_from(c, 0); }, {}, Bar},
      {"an unanchored popup and what lies above", [](UiContext& c) { ui_close_popups(c, M); }, {}, Bar},
      {"an Id not on the stack", [](UiContext& c) { ui_close_popups(c, 999); }, {M, S}, S},
  };
  for (const Case& c : cases) {
    Stack s;
    ui_focus(s.ctx, Bar);
    ui_open_popup(s.ctx, M);
    ui_open_sub_popup(s.ctx, S, M, Item);
    c.close(s.ctx);
    EXPECT_EQ(s.ids(), c.left) << c.name;
    EXPECT_EQ(s.ctx.focused, c.focused) << c.name;
  }
}

TEST(PopupStack, OpeningFromOutsideClosesEverythingFromInsideKeepsTheContainer) {
  Stack s;
  ui_open_popup(s.ctx, M);
  ui_open_sub_popup(s.ctx, S, M, Item);
  // A widget inside M opens P: everything above M closes, P goes on M.
  s.inside(M, [&] { ui_open_popup(s.ctx, P); });
  EXPECT_EQ(s.ids(), (std::vector<Id>{M, P}));
  EXPECT_EQ(s.ctx.popups[1].saved_focus, M) << "the focus restored by the cut";
  // A widget in no popup opens S: every open popup closes first.
  ui_open_popup(s.ctx, S);
  EXPECT_EQ(s.ids(), (std::vector<Id>{S}));
}

TEST(PopupStack, OpeningTwiceIsOpeningOnce) {
  Stack s;
  ui_open_popup(s.ctx, M);
  const Instant first = s.ctx.popups[0].opened_at;
  s.ctx.popups[0].query = "ab";
  ui_begin_frame(s.ctx, {400, 300}, first + milliseconds(50), 1);
  ui_open_popup(s.ctx, M);
  ASSERT_EQ(s.ids(), (std::vector<Id>{M}));
  EXPECT_EQ(s.ctx.popups[0].opened_at, first);
  EXPECT_EQ(s.ctx.popups[0].query, "ab");
}

TEST(PopupStack, PushingCreatesTheStateAndAFreshEntry) {
  Stack s;
  ui_push_popup(s.ctx, M, 0, std::nullopt);
  ASSERT_NE(ui_find_state(s.ctx, M), nullptr);
  EXPECT_EQ(ui_find_state(s.ctx, M)->last_seen, s.ctx.frame);
  const PopupEntry* e = ui_popup_entry(s.ctx, M);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->highlighted);
  EXPECT_TRUE(e->query.empty());
  EXPECT_FALSE(e->extra);
  EXPECT_EQ(e->submenu_timer, SubmenuTimer::Idle);
  EXPECT_EQ(e->opened_at, s.ctx.now);
  EXPECT_EQ(ui_popup_entry(s.ctx, S), nullptr);
  EXPECT_TRUE(ui_popup_is_open(s.ctx, M));
  EXPECT_FALSE(ui_popup_is_open(s.ctx, S));
}

TEST(PopupProgress, OpeningCurvesByKindAndMode) {
  struct Case {
    const char* name;
    std::int32_t kind;
    PopupAnimation mode;
    float open_duration;
    std::int64_t after_ms;
    std::optional<float> value;
    bool animating;
  };
  const auto cubic = [](float p) { return 1 - (1 - p) * (1 - p) * (1 - p); };
  const Case cases[] = {
      {"below, default, halfway", placement_kind::Below, PopupAnimation::Default, 0, 80, cubic(0.5f), true},
      {"below, default, done", placement_kind::Below, PopupAnimation::Default, 0, 160, 1.0f, false},
      {"modal takes 0.24 s whatever the mode", placement_kind::Modal, PopupAnimation::None, 0, 120, cubic(0.5f), true},
      {"centred, done", placement_kind::Centered, PopupAnimation::Default, 0, 240, 1.0f, false},
      {"custom is linear", placement_kind::Dropdown, PopupAnimation::Custom, 0.4f, 100, 0.25f, true},
      {"none opens at once", placement_kind::Below, PopupAnimation::None, 0, 0, 1.0f, false},
      {"unknown mode: 1, nothing animates", placement_kind::Below, static_cast<PopupAnimation>(7), 0, 0, 1.0f, false},
  };
  for (const Case& c : cases) {
    Stack s;
    PopupStyle style = ui_popup_style(s.ctx.theme);
    style.animation = c.mode;
    style.open_duration = c.open_duration;
    s.ctx.theme.popup_style = style;
    ui_open_popup(s.ctx, M);
    ui_begin_frame(s.ctx, {400, 300}, s.ctx.popups[0].opened_at + milliseconds(c.after_ms), 1);
    s.ctx.animating = false;
    const std::optional<float> got = ui_popup_progress(s.ctx, M, {c.kind, {}});
    ASSERT_TRUE(got) << c.name;
    EXPECT_NEAR(*got, *c.value, 1e-6) << c.name;
    EXPECT_EQ(s.ctx.animating, c.animating) << c.name;
  }
  Stack s;
  EXPECT_FALSE(ui_popup_progress(s.ctx, M, {placement_kind::Below, {}}));
}

}  // namespace popup_test
}  // namespace
}  // namespace ui
