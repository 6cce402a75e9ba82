// The window body.
//
// Index
//   colours of the frame
//   the toolbar strip and the window's own controls
//   the notebook body: tab row, page frame, column, sidebar toggle
#include "quillmere/app/views/body/window_body.hpp"

#include <cmath>
#include <cstdio>

#include "quillmere/app/views/body/banner.hpp"
#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/views/body/notices.hpp"
#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/views/body/welcome.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/library/accent.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/views/menus/ribbon.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/commands/recycle.hpp"
#include "quillmere/app/views/sidebar/sidebar.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "quillmere/app/views/pane/task_pane.hpp"

namespace quillmere {

namespace window_body_detail {

constexpr float kStripHeight = 38;
constexpr float kTabRowHeight = 28;
constexpr float kSidebarWidth = 220;

ui::Rgba animate_colour(ui::UiContext& ui, std::string_view name, ui::Rgba target) {
  const float channels[4] = {target.r, target.g, target.b, target.a};
  float eased[4];
  for (std::uint64_t c = 0; c < 4; ++c)
    eased[c] = ui::ui_animate_to(ui, ui::ui_id_indexed(ui::kRootId, name, c), channels[c]);
  return {eased[0], eased[1], eased[2], eased[3]};
}

ui::NodeStyle spacer(float width) {
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(width);
  style.height = ui::SizeSpec::fixed(1);
  return style;
}

ui::Rgba with_alpha(ui::Rgba colour, float alpha) { return {colour.r, colour.g, colour.b, alpha}; }

// The window's own control buttons, in the desktop's order.
void window_controls(AppState& state) {
  ui::UiContext& ui = state.ui;
  const bool maximized = state.window && state.window->maximized();
  for (const std::string& name : state.title_buttons) {
    std::string_view icon;
    std::string_view label;
    if (name == "minimize") {
      icon = draw::icons::kMinimize;
      label = "Minimize";
    } else if (name == "maximize") {
      icon = maximized ? draw::icons::kRestore : draw::icons::kMaximize;
      label = maximized ? "Restore" : "Maximize";
    } else if (name == "close") {
      icon = draw::icons::kClose;
      label = "Close";
    } else {
      continue;
    }
    ui::NodeStyle style;
    style.width = ui::SizeSpec::fixed(22);
    style.height = ui::SizeSpec::fixed(22);
    style.padding = {3, 3};
    style.radius = 11;
    style.icon = icon;
    style.text_color = ui.theme.text;
    style.background = with_alpha(ui.theme.text, 0.1f);
    style.hover_background = with_alpha(ui.theme.text, 0.18f);
    style.role = ui::access_role::Button;
    style.flags = ui::node_flag::clickable;
    const ui::Id id = ui::ui_id(ui, name);
    ui::ui_add_node(ui, id, style);
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = std::string(label);
    ui::ui_pop(ui);
    if (!ui::ui_response(ui, id).clicked) continue;
    if (!state.window) continue;
    if (name == "minimize") state.window->minimize();
    if (name == "maximize") state.window->toggle_maximized();
    if (name == "close") (void)state.proxy.post(user_event::Quit{});
  }
}

// The ribbon, given the frame palette.
void build_tools(AppState& state, const FramePalette& palette) { build_ribbon(state, palette); }

void toolbar_strip(AppState& state, const FramePalette& palette, bool welcome, bool decorated) {
  ui::UiContext& ui = state.ui;
  const ui::UiTheme& theme = ui.theme;
  ui::NodeStyle outer;
  outer.width = ui::SizeSpec::fill(1);
  outer.height = ui::SizeSpec::fixed(kStripHeight);
  outer.gap = 6;
  if (!decorated) outer.flags = ui::node_flag::clickable;
  const ui::Id strip = decorated ? ui::ui_id(ui, "toolbar") : strip_id();
  ui::ui_add_node(ui, strip, outer);

  ui::NodeStyle bar;
  bar.width = ui::SizeSpec::fill(1);
  bar.height = ui::SizeSpec::fixed(kStripHeight);
  bar.padding = {0, 8};
  bar.gap = 6;
  bar.background = theme.background_tone3;
  ui::ui_add_node(ui, ui::ui_id(ui, "bar"), bar);
  (void)ui::ui_leaf(ui, ui::IdKey::of("lead"), spacer(decorated ? 0 : 2));
  if (welcome) {
    ui::NodeStyle space;
    space.width = ui::SizeSpec::fill(1);
    space.height = ui::SizeSpec::fixed(1);
    (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
  } else {
    ui::NodeStyle tools;
    tools.width = ui::SizeSpec::fill(1);
    tools.height = ui::SizeSpec::fill(1);
    tools.gap = 6;
    if (theme.group.a > 0) {
      tools.gap = 2;
      if (theme.plain_groups) {
        tools.padding = {5, 0};
        tools.radius = 4;
        tools.gap = 6;
        tools.background = theme.group;
        tools.border_color = theme.group_border;
      }
    }
    ui::ui_add_node(ui, ui::ui_id(ui, "tools"), tools);
    build_tools(state, palette);
    ui::ui_pop(ui);
  }
  if (!decorated) window_controls(state);
  (void)ui::ui_leaf(ui, ui::IdKey::of("trail"), spacer(decorated ? 0 : 2));
  ui::ui_pop(ui);
  ui::ui_pop(ui);

  // The width the strip's content needs with every ribbon group folded that can fold.
  const float least = min_window_width(ui::ui_natural_width(ui, strip));
  if (least != state.min_width) {
    state.min_width = least;
    if (state.window) state.window->set_min_size(least, 400);
  }
}

// The page column: banner, then a notice or the page. False when a notice ends the body early; the page
// area's failure ends the frame.
std::expected<bool, std::string> page_column(AppState& state, const FramePalette& palette) {
  ui::UiContext& ui = state.ui;
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fill(1);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  column.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "column"), column);
  build_conflict_banner(state, palette);
  if (in_recycle_bin(state)) recycle_bin_bar(ui);
  bool page = true;
  if (shows_no_sections(state)) {
    build_no_sections(state, palette);
    page = false;
  } else if (shows_locked_notice(state)) {
    build_locked_notice(state, palette);
    page = false;
  } else if (shows_no_pages(state)) {
    build_no_pages(state, palette);  // the page list stays beside it
  } else if (auto built = build_page_area(state, palette); !built) {
    ui::ui_pop(ui);
    return std::unexpected(built.error());
  }
  ui::ui_pop(ui);
  return page;
}

}  // namespace window_body_detail

ui::Id strip_id() { return ui::ui_id_with(ui::kRootId, "strip"); }
ui::Id body_id() { return ui::ui_id_with(ui::kRootId, "body"); }
ui::Id tab_row_id() { return ui::ui_id_with(ui::ui_id_with(body_id(), "main"), "tab row"); }

FramePalette animated_frame_palette(AppState& state) {
  using namespace window_body_detail;
  ui::UiContext& ui = state.ui;
  const ui::Rgba accent = frame_accent(state);
  const std::array<ui::Rgba, 5> targets = ui::theme_palette(ui.theme, accent);
  const ui::Rgba strip = ui.window_active ? state.titlebar.active : state.titlebar.inactive;
  static constexpr std::string_view kNames[5] = {"top", "bottom", "tab", "edge", "accent"};
  std::array<ui::Rgba, 5> eased{};
  for (std::size_t i = 0; i < 5; ++i) eased[i] = animate_colour(ui, kNames[i], targets[i]);
  FramePalette palette;
  palette.top = eased[0];
  palette.bottom = eased[1];
  palette.tab = eased[2];
  palette.edge = eased[3];
  palette.accent = eased[4];
  palette.strip = animate_colour(ui, "strip", strip);
  palette.contrast = ui::theme_contrast_hue(ui.theme, palette.accent, palette.edge);
  // What this frame draws in the strip's and the accent's theme colours follows the animation.
  ui.theme.background_tone3 = palette.strip;
  ui.theme.focus = palette.accent;
  return palette;
}

bool shows_welcome(const AppState& state) {
  return !state.section_view && !state.single_page && !state.sectionless && !state.locked_section;
}

bool system_decorated(const AppState& state) {
  return (!state.window || state.window->decorated()) && !state.draws_own_frame;
}

float min_window_width(std::optional<float> natural) {
  if (!natural) return 600;
  return std::max(std::ceil(*natural), 600.0f);
}

ui::Rgba palette_icon_colour(const FramePalette& palette, ui::Rgba fallback) {
  if (!palette.contrast.accent) return fallback;
  const draw::LinearRgb& c = *palette.contrast.accent;
  return {c.r, c.g, c.b, 1};
}

ui::UiResponse body_icon_button(ui::UiContext& ui, std::string_view key, const std::string_view& icon, bool lit,
                                const FramePalette& palette) {
  return icon_button(ui, key, std::span(&icon, 1), lit, palette_icon_colour(palette, ui.theme.text));
}

void sidebar_toggle(AppState& state, const FramePalette& palette, float width) {
  if (state.single_page) return;
  ui::UiContext& ui = state.ui;
  const float parent_width = [&] {
    const std::optional<ui::Rect> body = ui::ui_last_rect(ui, body_id());
    return body ? body->x1 - body->x0 : 0.0f;
  }();
  ui::NodeStyle toggle;
  toggle.width = ui::SizeSpec::fixed(width);
  toggle.height = ui::SizeSpec::fixed(window_body_detail::kTabRowHeight);
  toggle.padding = {3, 3};
  toggle.flags = ui::node_flag::overlay | ui::node_flag::clip_children;
  toggle.overlay_offset = {state.navigation_bar_right ? parent_width - 28 : 0, 0};
  ui::ui_add_node(ui, ui::ui_id(ui, "toggle"), toggle);
  const ui::UiResponse button = body_icon_button(ui, "button", draw::icons::kNotebookList, false, palette);
  command_tooltip(ui, Command::Sidebar);
  ui::ui_pop(ui);
  if (!button.clicked) return;
  state.settings.sidebar = !state.settings.sidebar;
  keep_settings(state);
}

std::expected<WindowBodyResult, std::string> build_window_body(AppState& state) {
  using namespace window_body_detail;
  ui::UiContext& ui = state.ui;
  const FramePalette palette = animated_frame_palette(state);
  WindowBodyResult result;
  result.palette = {palette.top, palette.bottom, palette.tab, palette.edge, palette.accent};
  const bool welcome = shows_welcome(state);
  const bool decorated = system_decorated(state);
  if (!(welcome && decorated)) toolbar_strip(state, palette, welcome, decorated);
  if (welcome) {
    const std::vector<WelcomeRow> rows = welcome_rows(state.desktop_entry_installed);
    empty_view(state, palette, ui::ui_id(ui, "welcome"), palette.top, "No notebooks open", rows,
               state.settings.servers, recent_notebooks(state.navigation.recent));
    return result;
  }

  ui::NodeStyle body;
  body.width = ui::SizeSpec::fill(1);
  body.height = ui::SizeSpec::fill(1);
  body.padding = {0, 8};
  body.gap = 2;
  ui::ui_add_node(ui, body_id(), body);
  const float sidebar = state.single_page ? 0.0f
                                          : ui::ui_animate_to(ui, ui::ui_id_with(body_id(), "sidebar"),
                                                              state.settings.sidebar && !state.full_page_view ? kSidebarWidth : 0);
  if (!state.navigation_bar_right) build_sidebar(state, sidebar);

  ui::NodeStyle main;
  main.width = ui::SizeSpec::fill(1);
  main.height = ui::SizeSpec::fill(1);
  main.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, ui::ui_id(ui, "main"), main);
  const float row_height =
      ui::ui_animate_to(ui, ui::ui_id_with(ui::kRootId, "tab row"), state.full_page_view ? 0 : kTabRowHeight);
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fixed(row_height);
  row.padding = {6, 0};
  row.background = ui.theme.background_tone3;
  row.flags = decorated ? ui::node_flag::clip_children : ui::node_flag::clip_children | ui::node_flag::clickable;
  ui::ui_add_node(ui, tab_row_id(), row);
  const ui::Id tab = build_tab_row(state, palette, sidebar, decorated);
  ui::ui_pop(ui);
  result.current_tab = state.full_page_view ? ui::ui_id_with(ui::ui_id_with(ui::kRootId, "frame"), "no tab") : tab;

  ui::NodeStyle frame;
  frame.width = ui::SizeSpec::fill(1);
  frame.height = ui::SizeSpec::fill(1);
  frame.padding = {6, 6};
  frame.background = palette.top;
  frame.gradient_end = palette.bottom;
  ui::ui_add_node(ui, ui::ui_id_with(ui::kRootId, "frame"), frame);
  // The side panels go here while the page tabs are on the left.
  const PageRowColours rows = page_row_colours(ui.theme, palette);
  if (state.page_tabs_left) result.panel = page_list_panel(state, palette, rows, section_strip_id());
  const auto page = page_column(state, palette);
  if (page && !state.page_tabs_left) result.panel = page_list_panel(state, palette, rows, section_strip_id());
  ui::ui_pop(ui);  // frame
  ui::ui_pop(ui);  // main
  if (!page) {
    ui::ui_pop(ui);  // body
    return std::unexpected(page.error());
  }
  // The side panels (page tabs on the right) go here, then the sidebar on the right and the task pane.
  if (state.navigation_bar_right) build_sidebar(state, sidebar);
  if (!*page) {
    result.panel.reset();
    result.panel_tab.reset();
  }
  build_task_pane(state);
  sidebar_toggle(state, palette, row_height);
  ui::ui_pop(ui);  // body
  return result;
}

}  // namespace quillmere
