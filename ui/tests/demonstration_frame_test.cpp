// A demonstration frame declared through the toolkit and drawn by the renderer headless, dark and
// light, at scales 1, 1.5 and 2: rows and columns of buttons, labels in Latin, Arabic and CJK, a
// scrolled column, a popup half-way through its opening motion and a keyboard focus ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/shell/tests/test_window.hpp"
#include "ui/tests/drawn_frame.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {
namespace demonstration_frame_test {

constexpr float kWidth = 320, kHeight = 200;
// A few pixels whose coverage is an exact tie may round either way.
constexpr std::size_t kAllowedPixels = 40;

NodeStyle box(float w, float h) {
  NodeStyle s;
  s.width = SizeSpec::fixed(w);
  s.height = SizeSpec::fixed(h);
  return s;
}

NodeStyle button(const UiTheme& theme, std::string_view label) {
  NodeStyle s = box(64, 24);
  s.text = label;
  s.text_align = kAlignCentre;
  s.radius = 4;
  s.background = theme.background_tone2;
  s.hover_background = color_mix_35(theme);
  s.border_color = theme.border;
  s.flags = node_flag::clickable;
  s.role = access_role::Button;
  return s;
}

NodeStyle column(float gap) {
  NodeStyle s;
  s.width = SizeSpec::fit_children();
  s.height = SizeSpec::fit_children();
  s.direction = kDirectionColumn;
  s.gap = gap;
  return s;
}

NodeStyle row(float gap) {
  NodeStyle s = column(gap);
  s.direction = kDirectionRow;
  return s;
}

void declare(testing::TestWindow& w, bool open_popup) {
  UiContext& ctx = w.ctx;
  const UiTheme& theme = ctx.theme;
  NodeStyle page = column(8);
  page.width = SizeSpec::fill();
  page.height = SizeSpec::fill();
  page.padding = {8, 8};
  page.background = theme.background;
  ui_add_node(ctx, ui_id(ctx, "page"), page);

  ui_add_node(ctx, ui_id(ctx, "toolbar"), row(6));
  for (const char* label : {"Bold", "Italic", "Underline", "More"}) w.leaf(label, button(theme, label));
  ui_pop(ctx);

  ui_add_node(ctx, ui_id(ctx, "body"), row(12));
  ui_add_node(ctx, ui_id(ctx, "stack"), column(6));
  for (const char* label : {"Page", "Section", "Notebook"}) w.leaf(label, button(theme, label));
  ui_pop(ctx);

  ui_add_node(ctx, ui_id(ctx, "labels"), column(6));
  for (const char* label : {"Notebook pages", "صفحات الدفتر", "笔记本页面"}) {
    NodeStyle text = box(100, 20);
    text.text = label;
    text.text_color = theme.text;
    text.background = theme.background_tone1;
    text.radius = 2;
    w.leaf(label, text);
  }
  ui_pop(ctx);

  NodeStyle scrolled = box(90, 84);
  scrolled.direction = kDirectionColumn;
  scrolled.flags = node_flag::scrollable | node_flag::clip_children;
  scrolled.background = theme.background_tone1;
  scrolled.border_color = theme.border;
  const Id list = ui_add_node(ctx, ui_id(ctx, "list"), scrolled);
  for (int i = 0; i < 8; ++i) {
    NodeStyle item = box(90, 20);
    item.text = "Row";
    item.padding = {6, 0};
    item.background = i % 2 == 0 ? theme.background_tone2 : theme.background_tone3;
    if (i == 3) item.background = color_mix_35(theme);
    w.leaf("row" + std::to_string(i), item);
  }
  ui_pop(ctx);
  NodeState& list_state = ui_node_state(ctx, list);
  list_state.scroll = list_state.scroll_target = 30;
  ui_pop(ctx);  // body
  ui_pop(ctx);  // page

  const Id more = ui_id_with(ui_id_with(ui_id_with(0, "page"), "toolbar"), "More");
  const Id menu = ui_id_with(0, "menu");
  if (open_popup && !ui_popup_is_open(ctx, menu)) ui_open_popup(ctx, menu);
  if (ui_popup_is_open(ctx, menu)) {
    const std::optional<Rect> anchor = ui_last_rect(ctx, more);
    NodeStyle panel = column(2);
    panel.width = SizeSpec::fixed(120);
    panel.padding = {4, 4};
    panel.placement = {placement_kind::Below, anchor.value_or(Rect{})};
    const PopupStyle style = ui_popup_style(theme);
    panel.background = style.fill;
    panel.border_color = style.border;
    panel.shadow_color = theme.shadow;
    panel.radius = style.corner_radius;
    panel.role = access_role::Menu;
    ui_add_node(ctx, menu, panel);
    for (const char* label : {"Insert table", "Insert picture", "Page colour"}) {
      NodeStyle item = box(112, 22);
      item.text = label;
      item.radius = style.row_radius;
      item.padding = {style.row_padding, 0};
      if (std::string_view(label) == "Insert picture") item.background = style.highlight;
      w.leaf(label, item);
    }
    ui_pop(ctx);
  }
}

TEST(DemonstrationFrame, DrawnDarkAndLightAtThreeScales) {
  struct Case {
    const char* name;
    bool dark;
    float scale;
  };
  const Case cases[] = {{"dark_scale_1", true, 1},     {"dark_scale_1_5", true, 1.5f},   {"dark_scale_2", true, 2},
                        {"light_scale_1", false, 1},   {"light_scale_1_5", false, 1.5f}, {"light_scale_2", false, 2}};
  for (const Case& c : cases) {
    testing::TestWindow w;
    w.ctx.theme = c.dark ? theme_dark() : theme_light();
    bool open_popup = false;
    w.declare = [&](testing::TestWindow& win) { declare(win, open_popup); };
    const auto frame = [&](std::chrono::milliseconds step) {
      w.now += step;
      ui_begin_frame(w.ctx, {kWidth, kHeight}, w.now, c.scale, &w.navigation);
      w.declare(w);
      ui_end_frame(w.ctx);
    };
    frame(std::chrono::milliseconds(16));
    open_popup = true;
    frame(std::chrono::milliseconds(16));
    // Half the opening time later, with the keyboard focus on "Italic".
    w.ctx.focused = ui_id_with(ui_id_with(ui_id_with(0, "page"), "toolbar"), "Italic");
    w.ctx.focus_visible = true;
    frame(std::chrono::milliseconds(80));
    ASSERT_EQ(w.ctx.layers.size(), 1u) << c.name;
    ASSERT_TRUE(w.ctx.animating) << c.name;

    const auto drawn = testing::draw_ui_frame(w.ctx, {kWidth, kHeight}, c.scale);
    ASSERT_TRUE(drawn.result) << c.name << ": " << drawn.result.error();
    // Beside the draw library's references, in testdata/ui.
    EXPECT_TRUE(draw::testing::matches_reference(c.name, drawn.image, kAllowedPixels, "../ui")) << c.name;
  }
}

}  // namespace demonstration_frame_test
}  // namespace
}  // namespace ui
