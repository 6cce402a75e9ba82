// The shared small controls as a user meets them: what a press and a click do to each (popups open on
// the press, commands run on the click, a disabled control answers neither), the lit, hover and ring
// states they are drawn in, what they announce, and a strip of every control in its states drawn in
// both themes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/tests/ui_window.hpp"
#include "ui/tests/drawn_frame.hpp"

namespace {
namespace controls_test {

using namespace quillmere;
using ui_testing::UiWindow;

const IconLayers kIcon{draw::icons::kBold};

// The controls of the tests side by side in a row under the root, each keyed by its name.
struct Strip {
  bool lit = false;
  bool checked = false;
  bool combo_enabled = true;
  bool menu_active = false;
  std::optional<ui::Rgba> colour_bar;
  ui::UiResponse icon, menu, text, check;
  ui::Placement split_anchor;

  void declare(UiWindow& w) {
    ui::NodeStyle s;
    s.width = ui::SizeSpec::fill();
    s.height = ui::SizeSpec::fixed(40);
    s.padding = {8, 6};
    s.gap = 6;
    (void)ui::ui_add_node(w.ctx, ui::ui_id_with(0, "row"), s);
    icon = icon_button(w.ctx, "icon", kIcon, lit);
    (void)icon_arrow_button(w.ctx, control_id(w.ctx, "bare"), kIcon, false);
    (void)icon_arrow_button(w.ctx, control_id(w.ctx, "greyed"), kIcon, true);
    split_anchor = split_button(w.ctx, ui::ui_id(w.ctx, "split"), kIcon, lit, popup("split"));
    menu = menu_button(w.ctx, ui::ui_id(w.ctx, "menu"), "Highlight", kIcon, colour_bar, menu_active, popup("menu"));
    combo_box(w.ctx, ui::ui_id(w.ctx, "combo"), "Font Size", "11", 56, popup("combo"), combo_enabled);
    text = text_button(w.ctx, ui::ui_id(w.ctx, "text"), "Continue");
    check = check_box(w.ctx, ui::ui_id(w.ctx, "check"), "Show Unread", checked);
    ui::ui_pop(w.ctx);
    // The popups, declared as their owners' callers declare them, so they stay open as real ones do.
    static const ui::MenuItem kRows[] = {ui::MenuItem{.label = "One"}};
    (void)ui::ui_menu_popup(w.ctx, popup("split"), split_anchor, kRows);
    (void)ui::ui_menu_popup(w.ctx, popup("menu"), popup_below(w.ctx, ui::ui_last_rect(w.ctx, id("menu"))), kRows);
    (void)ui::ui_menu_popup(w.ctx, popup("combo"), popup_below(w.ctx, ui::ui_last_rect(w.ctx, id("combo"))), kRows);
  }
  static ui::Id popup(std::string_view name) { return ui::ui_id_with(ui::ui_id_with(0, "popup"), name); }
  static ui::Id id(std::string_view name) { return ui::ui_id_with(ui::ui_id_with(0, "row"), name); }
};

struct Harness {
  UiWindow w;
  Strip strip;
  explicit Harness(ui::UiTheme theme = ui::theme_light()) {
    w.ctx.theme = std::move(theme);
    w.size = {560, 40};
    w.declare = [this](UiWindow& win) { strip.declare(win); };
    w.frame();
    w.frame();
  }
  void press(ui::Point p) {
    w.move(p);
    ui::ui_push_event(w.ctx, ui::event::PointerButton{w.now, ui::event::kPrimaryButton, true});
    w.frame();
  }
  void release() {
    ui::ui_push_event(w.ctx, ui::event::PointerButton{w.now, ui::event::kPrimaryButton, false});
    w.frame();
  }
  const ui::UiNode& node(ui::Id id) const {
    const ui::UiNode* n = w.node(id);
    if (n == nullptr) ADD_FAILURE() << "no node";
    static const ui::UiNode none;
    return n ? *n : none;
  }
};

bool same(const std::optional<ui::Rgba>& a, const std::optional<ui::Rgba>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->r == b->r && a->g == b->g && a->b == b->b && a->a == b->a;
}

TEST(Controls, PopupsOpenOnThePressAndCommandsRunOnTheClick) {
  struct Case {
    const char* name;
    ui::Id pressed;  // the part pressed
    ui::Id popup;    // the popup it opens, or 0
  };
  const ui::Id menu = Strip::id("menu");
  const Case cases[] = {
      {"split button", Strip::id("split"), Strip::popup("split")},
      {"menu part", ui::ui_id_with(menu, "menu"), Strip::popup("menu")},
      {"enabled combo box", Strip::id("combo"), Strip::popup("combo")},
      {"button part", ui::ui_id_with(menu, "button"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.press(h.w.centre(c.pressed));
    EXPECT_FALSE(h.strip.menu.clicked) << "no command runs on the press";
    if (c.popup != 0) {
      EXPECT_TRUE(ui::ui_popup_is_open(h.w.ctx, c.popup)) << "open before the release";
    }
    h.release();
    EXPECT_EQ(h.strip.menu.clicked, c.popup == 0) << "only the button part runs the button's command";
    for (const char* other : {"split", "menu", "combo"}) {
      if (Strip::popup(other) != c.popup) {
        EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, Strip::popup(other))) << other;
      }
    }
  }
}

TEST(Controls, ClicksRunOnTheReleaseOverTheControl) {
  Harness h;
  struct Case {
    const char* name;
    ui::Id id;
    ui::UiResponse Strip::*response;
  };
  const Case cases[] = {
      {"icon button", Strip::id("icon"), &Strip::icon},
      {"text button", Strip::id("text"), &Strip::text},
      {"check box label", ui::ui_id_with(Strip::id("check"), "label"), &Strip::check},
      {"check box box", ui::ui_id_with(Strip::id("check"), "box"), &Strip::check},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.press(h.w.centre(c.id));
    EXPECT_TRUE((h.strip.*c.response).press_began);
    EXPECT_FALSE((h.strip.*c.response).clicked);
    h.release();
    EXPECT_TRUE((h.strip.*c.response).clicked);
    // Pressed here, released elsewhere: no click.
    h.press(h.w.centre(c.id));
    h.w.move({550, 5});
    h.release();
    EXPECT_FALSE((h.strip.*c.response).clicked);
  }
}

TEST(Controls, DisabledControlsAnswerNothingAndSayTheyAreDisabled) {
  Harness h;
  h.strip.combo_enabled = false;
  h.w.frame();
  for (const char* name : {"bare", "greyed", "combo"}) {
    SCOPED_TRACE(name);
    const ui::Id id = Strip::id(name);
    h.w.click(h.w.centre(id));
    const ui::UiResponse r = ui::ui_response(h.w.ctx, id);
    EXPECT_FALSE(r.clicked || r.press_began || r.hovered);
    EXPECT_FALSE(h.node(id).has(ui::node_flag::clickable));
    ASSERT_NE(h.w.access(id), nullptr);
    EXPECT_TRUE(h.w.access(id)->disabled);
  }
  EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, Strip::popup("combo")));
  EXPECT_FALSE(h.w.access(Strip::id("bare"))->has_popup_menu);
  EXPECT_TRUE(h.w.access(Strip::id("greyed"))->has_popup_menu);
  EXPECT_FALSE(h.w.access(Strip::id("greyed"))->expanded.has_value()) << "a disabled drop-down has no expanded state";
  // Faded: alpha × 0.35, no hover border.
  const ui::UiTheme& theme = h.w.ctx.theme;
  const ui::UiNode& combo = h.node(Strip::id("combo"));
  EXPECT_TRUE(same(combo.border_color, faded(theme.border)));
  EXPECT_FALSE(combo.hover_border_color.has_value());
  EXPECT_FLOAT_EQ(h.node(ui::ui_id_with(Strip::id("combo"), "text")).text_color.a, theme.text.a * 0.35f);
  EXPECT_FLOAT_EQ(h.node(ui::ui_id_with(Strip::id("greyed"), "icon")).text_color.a, theme.text.a * 0.35f);
  EXPECT_FLOAT_EQ(h.node(ui::ui_id_with(Strip::id("greyed"), "arrow")).text_color.a, theme.muted_text.a * 0.35f);
  const ui::Rect bare = *ui::ui_last_rect(h.w.ctx, Strip::id("bare"));
  EXPECT_FLOAT_EQ(bare.x1 - bare.x0, 22);
}

TEST(Controls, LitFillsAndWhatTheyAnnounce) {
  Harness h;
  const ui::Rgba lit = ui::color_mix_35(h.w.ctx.theme);
  // Unlit in a theme whose button face is transparent: no fill until hovered, the lit colour then.
  EXPECT_FALSE(h.node(Strip::id("icon")).background.has_value());
  EXPECT_TRUE(same(h.node(Strip::id("icon")).hover_background, lit));
  EXPECT_EQ(h.w.access(Strip::id("icon"))->toggled, false);
  EXPECT_FALSE(h.node(Strip::id("split")).background.has_value());
  EXPECT_FALSE(h.w.access(Strip::id("split"))->expanded.value_or(false));

  // A split button is lit while its popup is open, though its flag is not.
  h.press(h.w.centre(Strip::id("split")));
  h.release();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, Strip::popup("split")));
  EXPECT_TRUE(same(h.node(Strip::id("split")).background, lit));
  EXPECT_EQ(h.w.access(Strip::id("split"))->expanded, true);
  EXPECT_EQ(h.w.access(Strip::id("split"))->toggled, false);

  h.strip.lit = true;
  h.w.frame();
  EXPECT_TRUE(same(h.node(Strip::id("icon")).background, lit));
  EXPECT_EQ(h.w.access(Strip::id("icon"))->toggled, true);
  EXPECT_EQ(h.w.access(Strip::id("split"))->toggled, true);

  // The combo box names its label and its value; the check box its label and state.
  EXPECT_EQ(h.w.access(Strip::id("combo"))->label, "Font Size");
  EXPECT_EQ(h.w.access(Strip::id("combo"))->value, "11");
  EXPECT_TRUE(h.w.access(Strip::id("combo"))->has_popup_menu);
  EXPECT_EQ(h.w.access(Strip::id("check"))->label, "Show Unread");
  EXPECT_EQ(h.w.access(Strip::id("check"))->toggled, false);
  h.strip.checked = true;
  h.w.frame();
  EXPECT_EQ(h.w.access(Strip::id("check"))->toggled, true);
  const ui::UiNode& box = h.node(ui::ui_id_with(Strip::id("check"), "box"));
  EXPECT_TRUE(same(box.background, h.w.ctx.theme.focus));
  EXPECT_TRUE(box.icon.has_value());
}

TEST(Controls, TheCheckBoxRingsItsBoxWhileThePointerIsAnywhereOverTheRow) {
  Harness h;
  const ui::Id box = ui::ui_id_with(Strip::id("check"), "box");
  EXPECT_TRUE(same(h.node(box).border_color, h.w.ctx.theme.border));
  h.w.move(h.w.centre(ui::ui_id_with(Strip::id("check"), "label")));
  h.w.frame();
  h.w.frame();
  EXPECT_TRUE(same(h.node(box).border_color, h.w.ctx.theme.focus));
  const ui::Rect r = *ui::ui_last_rect(h.w.ctx, box);
  EXPECT_FLOAT_EQ(r.x1 - r.x0, 16);
  EXPECT_FLOAT_EQ(r.y1 - r.y0, 16);
}

TEST(Controls, TheMenuButtonsFaceAndRingFadeIn) {
  Harness h;
  const ui::Id menu = Strip::id("menu");
  const auto face = [&] { return h.node(ui::ui_id_with(menu, "face")).background; };
  const auto ring = [&] { return h.node(ui::ui_id_with(menu, "ring")).border_color; };
  EXPECT_FALSE(face().has_value());
  EXPECT_FALSE(ring().has_value());
  h.w.move(h.w.centre(ui::ui_id_with(menu, "button")));
  h.w.settle();
  ASSERT_TRUE(face().has_value());
  EXPECT_FLOAT_EQ(face()->a, ui::color_mix_35(h.w.ctx.theme).a);
  EXPECT_FALSE(ring().has_value()) << "the button part lights the face only";
  h.w.move(h.w.centre(ui::ui_id_with(menu, "menu")));
  h.w.settle();
  EXPECT_FALSE(face().has_value()) << "the face went out";
  ASSERT_TRUE(ring().has_value());
  EXPECT_FLOAT_EQ(ring()->a, ui::color_mix_35(h.w.ctx.theme).a);
  // Active keeps the face lit without the pointer; an open menu keeps the ring.
  h.strip.menu_active = true;
  h.press(h.w.centre(ui::ui_id_with(menu, "menu")));
  h.release();
  h.w.move({550, 5});
  h.w.settle();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, Strip::popup("menu")));
  EXPECT_TRUE(face().has_value());
  EXPECT_TRUE(ring().has_value());
  const ui::Rect whole = *ui::ui_last_rect(h.w.ctx, menu);
  EXPECT_FLOAT_EQ(whole.x1 - whole.x0, 32);
  EXPECT_EQ(h.w.access(ui::ui_id_with(menu, "menu"))->label, "Highlight Options");
  EXPECT_EQ(h.w.access(ui::ui_id_with(menu, "button"))->toggled, true);
}

TEST(ControlsFrame, EveryControlInItsStatesInBothThemes) {
  // Each row of the strip: what the controls are given and where the pointer rests.
  struct Row {
    bool lit, checked, combo_enabled, menu_active;
    const char* hovered;  // the strip's control the pointer rests on, or none
    const char* part;     // a part of it, or none
  };
  const Row rows[] = {
      {false, false, true, false, nullptr, nullptr},
      {true, true, false, true, nullptr, nullptr},
      {false, false, true, false, "icon", nullptr},
      {false, false, true, false, "menu", "menu"},
      {false, false, true, false, "check", "label"},
      {false, false, true, false, "text", nullptr},
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    constexpr std::uint32_t kWidth = 560, kHeight = 40;
    draw::testing::Image picture{kWidth, kHeight * static_cast<std::uint32_t>(std::size(rows)), {}};
    picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const Row& row = rows[i];
      Harness h(dark ? ui::theme_dark() : ui::theme_light());
      h.strip.lit = row.lit;
      h.strip.checked = row.checked;
      h.strip.combo_enabled = row.combo_enabled;
      h.strip.menu_active = row.menu_active;
      h.strip.colour_bar = row.menu_active ? std::optional(ui::Rgba{0.9f, 0.2f, 0.1f, 1}) : std::nullopt;
      if (row.hovered) {
        const ui::Id at = row.part ? ui::ui_id_with(Strip::id(row.hovered), row.part) : Strip::id(row.hovered);
        h.w.move(h.w.centre(at));
      }
      h.w.settle();
      const auto drawn = ui::testing::draw_ui_frame(h.w.ctx, h.w.size, 1);
      ASSERT_TRUE(drawn.result) << drawn.result.error();
      ui::testing::place_rows(picture, drawn.image, static_cast<std::uint32_t>(i) * kHeight);
    }
    EXPECT_TRUE(draw::testing::matches_reference(dark ? "controls-dark" : "controls-light", picture, 40, "../app"));
  }
}

}  // namespace controls_test
}  // namespace
