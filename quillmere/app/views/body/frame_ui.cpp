#include "quillmere/app/views/body/frame_ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <variant>

#include "quillmere/app/views/body/banner.hpp"
#include "quillmere/app/views/dialogs/customize_tags.hpp"
#include "quillmere/app/views/dialogs/new_notebook.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/views/dialogs/print_dialog.hpp"
#include "quillmere/app/views/dialogs/save_as.hpp"
#include "quillmere/app/views/dialogs/unpack.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/views/links/link_dialog.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/links/text_menu.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/views/password/password_dialog.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/views/sidebar/sidebar.hpp"
#include "quillmere/app/views/shell/corners.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/app/services/switch_section.hpp"

namespace quillmere {

namespace frame_ui_detail {

constexpr float kBlendStep = 4;  // device pixels of one colour along an upright line

// A line in the blend, drawn as boxes one point thick: an upright one cut where the blend steps, at
// whole device pixels, so that the pieces meet without a seam (short lines overlap at their ends and
// darken there; one blended box is dithered into dots), a level one in the blend at its height; any
// other line in the blend at its middle; a corner in the blend at its point.
void insert_blended(ui::UiContext& ui, std::vector<ui::DrawCommand> commands, const OutlineColours& colours,
                    float scale) {
  const float step = kBlendStep / std::max(scale, 0.25f);
  for (ui::DrawCommand& command : commands) {
    if (auto* line = std::get_if<ui::command::Line>(&command)) {
      if (line->from.x == line->to.x && line->from.y != line->to.y) {
        const float y0 = std::min(line->from.y, line->to.y);
        const float y1 = std::max(line->from.y, line->to.y);
        float from = y0;
        while (from < y1) {
          const float to = std::min((std::floor(from / step) + 1) * step, y1);
          ui::command::Box piece;
          piece.rect = {line->from.x - 0.5f, from, line->from.x + 0.5f, to};
          piece.fill = outline_colour_at(colours, (from + to) / 2);
          ui::ui_insert_command(ui, piece);
          from = to;
        }
        continue;
      }
      if (line->from.y == line->to.y) {
        ui::command::Box piece;
        piece.rect = {std::min(line->from.x, line->to.x), line->from.y - 0.5f, std::max(line->from.x, line->to.x),
                      line->from.y + 0.5f};
        piece.fill = outline_colour_at(colours, line->from.y);
        ui::ui_insert_command(ui, piece);
        continue;
      }
      line->colour = outline_colour_at(colours, (line->from.y + line->to.y) / 2);
    } else if (auto* path = std::get_if<ui::command::Path>(&command)) {
      path->colour_a = path->colour_b = outline_colour_at(colours, path->origin.y);
    }
    ui::ui_insert_command(ui, std::move(command));
  }
}

// Whether the window's surface is composed with its alpha, so that a cleared pixel shows what lies behind.
bool composes_with_alpha(const AppState& state) {
  return state.surface.config.alpha_mode == draw::gpu::CompositeAlphaMode::PreMultiplied;
}

void stroke_blended(ui::UiContext& ui, std::span<const ui::PathPoint> points, bool closed,
                    const OutlineColours& colours, float scale) {
  insert_blended(ui, ui::stroke_path_commands(points, closed, colours.top), colours, scale);
}

// The outline round the page, once the layout has placed it; its corners follow the window frame's
// inset. (The run round the current tab needs the side panel, which is not there yet.) Then the strokes
// along the tab strip and, for a window that draws its own frame, along the window's edge.
void post_layout_strokes(AppState& state, const WindowBodyResult& body, ui::WindowSize size, float scale) {
  ui::UiContext& ui = state.ui;
  const std::optional<ui::Rect> frame = ui::ui_last_rect(ui, ui::ui_id_with(ui::kRootId, "frame"));
  if (!frame) return;
  const OutlineColours colours = outline_colours(state, body, *frame);
  const float r = std::max(state.window_inset - 6, 0.0f);
  if (const std::optional<ui::Rect> page = ui::ui_last_rect(ui, page_node_id())) {
    const ui::PathPoint points[] = {
        {page->x0, page->y0, r}, {page->x1, page->y0, r}, {page->x1, page->y1, r}, {page->x0, page->y1, r}};
    // The page is drawn square: outside its rounded outline the frame's own blend covers it again. Listed
    // clockwise, every corner of the rectangle turns, so no corner takes the plain colour.
    fill_corners_gradient(ui, points, body.palette[0], body.palette[1], frame->y0, frame->y1 - frame->y0,
                          body.palette[0]);
    stroke_blended(ui, points, true, colours, scale);
  }
  const std::optional<ui::Rect> strip = ui::ui_last_rect(ui, ui::ui_id_with(ui::kRootId, "sections"));
  const std::optional<ui::Rect> tab = ui::ui_last_rect(ui, body.current_tab);
  for (const TabStripStroke& stroke : tab_strip_strokes(strip, tab, *frame)) {
    const ui::PathPoint points[] = {{stroke.x0, stroke.y, 0}, {stroke.x1, stroke.y, 0}};
    stroke_blended(ui, points, false, colours, scale);
  }
  if (!system_decorated(state) && size.width > 1 && size.height > 1) {
    const float edge = std::max(state.window_inset, 0.0f);
    const ui::PathPoint points[] = {{0.5f, 0.5f, edge},
                                    {size.width - 0.5f, 0.5f, edge},
                                    {size.width - 0.5f, size.height - 0.5f, edge},
                                    {0.5f, size.height - 0.5f, edge}};
    // Outside the window's rounded corners nothing is drawn, when the compositor shows what is clear;
    // an opaque surface would show the cleared corners black, so it keeps them square.
    if (composes_with_alpha(state)) {
      const float outer = edge + 0.5f;  // the stroke's outer edge
      const ui::PathPoint window_corners[] = {
          {0, 0, outer}, {size.width, 0, outer}, {size.width, size.height, outer}, {0, size.height, outer}};
      fill_corners_colour(ui, window_corners, std::nullopt);
    }
    const OutlineColours window{colours.top, colours.bottom, 0, size.height};
    stroke_blended(ui, points, true, window, scale);
  }
}

}  // namespace frame_ui_detail

OutlineColours outline_colours(const AppState& state, const WindowBodyResult& body, ui::Rect frame) {
  std::optional<std::uint32_t> page_colour;
  if (state.section_view && state.canvas) page_colour = state.canvas->editor.color;
  const canvas::ThemeColors pair = canvas::contrast_theme_colors({body.palette[3], body.palette[4]}, page_colour);
  return {pair.page, pair.ink, frame.y0, std::max(frame.y1 - frame.y0, 1.0f)};
}

ui::Rgba outline_colour_at(const OutlineColours& colours, float y) {
  const float t = std::clamp((y - colours.y0) / std::max(colours.height, 1.0f), 0.0f, 1.0f);
  return ui::color_mix(colours.top, colours.bottom, t);
}

std::vector<TabStripStroke> tab_strip_strokes(std::optional<ui::Rect> strip, std::optional<ui::Rect> tab,
                                              ui::Rect frame) {
  std::vector<TabStripStroke> strokes;
  if (!strip || strip->x1 <= strip->x0 || strip->y1 <= strip->y0) return strokes;
  const float y = frame.y0 + 0.5f;
  const float x0 = std::max(strip->x0, frame.x0);
  const float x1 = std::min(strip->x1, frame.x1);
  // The current tab opens onto the frame: no stroke under it.
  if (tab && tab->x1 > x0 && tab->x0 < x1) {
    if (tab->x0 > x0) strokes.push_back({x0, tab->x0, y});
    if (tab->x1 < x1) strokes.push_back({tab->x1, x1, y});
  } else if (x1 > x0) {
    strokes.push_back({x0, x1, y});
  }
  return strokes;
}

canvas::ViewportSize page_viewport_pixels(ui::Rect page, float scale) {
  const auto pixels = [scale](float points) {
    return static_cast<std::uint32_t>(std::max(points * scale, 0.0f));  // truncated, never rounded up
  };
  return {pixels(page.x1 - page.x0), pixels(page.y1 - page.y0)};
}

std::optional<FrameEdge> window_frame_edge(const AppState& state, float x, float y) {
  const std::optional<ui::Rect> window = ui::ui_last_rect(state.ui, ui::kRootId);
  if (!window) return std::nullopt;
  const bool maximized = state.window && state.window->maximized();
  const bool full_screen = state.window && state.window->full_screen();
  return frame_edge_at(state.draws_own_frame, maximized, full_screen, window->x1 - window->x0,
                       window->y1 - window->y0, x, y);
}

HitArea title_area_hit(AppState& state, float x, float y, Instant now) {
  // The window system resizes the window from a press on its own frame's edge.
  if (const std::optional<FrameEdge> edge = window_frame_edge(state, x, y)) {
    using enum FrameEdge;
    switch (*edge) {
      case East: return HitArea::ResizeRight;
      case North: return HitArea::ResizeTop;
      case NorthEast: return HitArea::ResizeTopRight;
      case NorthWest: return HitArea::ResizeTopLeft;
      case South: return HitArea::ResizeBottom;
      case SouthEast: return HitArea::ResizeBottomRight;
      case SouthWest: return HitArea::ResizeBottomLeft;
      case West: return HitArea::ResizeLeft;
    }
  }
  const std::optional<ui::Id> hit = ui::ui_hit_test(state.ui, {x, y});
  if (!hit || (*hit != strip_id() && *hit != tab_row_id() && *hit != sidebar_header_id())) return HitArea::Normal;
  if (state.title_press && now - *state.title_press <= std::chrono::milliseconds(400)) {
    state.title_press.reset();
    if (state.window) state.window->toggle_maximized();
    return HitArea::Normal;
  }
  state.title_press = now;
  return HitArea::Draggable;
}

std::expected<void, std::string> build_frame_ui(AppState& state, float scale, ui::WindowSize size) {
  using namespace frame_ui_detail;
  ui::UiContext& ui = state.ui;
  if (state.window && !state.hit_test_set) {
    state.hit_test_set = true;
    AppState* held = &state;  // the state owns the window, so it outlives the window's hit test
    auto set = state.window->set_hit_test([held](float x, float y) { return title_area_hit(*held, x, y, Clock::now()); });
    if (!set) std::fprintf(stderr, "%s\n", set.error().c_str());
  }
  follow_shown_section(state);
  run_pending_page_action(state);
  prune_recent_navigation(state);
  // New sections registered and the shown page followed before the window shows what is unread.
  follow_unread_marks(state);
  follow_page_standing(state);
  // The toolkit's navigation takes the named keys it moves the focus with (Tab, F6, arrows in a group,
  // Enter and Space on a focused control, Escape back) and applies assistive technology's requests.
  ui::FocusNavigation navigation;
  ui::ui_begin_frame(ui, size, Clock::now(), scale, &navigation);
  const auto queued = ui.responses.find(page_node_id());
  const bool had_page_input = queued != ui.responses.end() && !queued->second.events.empty();
  state.page_area.input_scale = scale;
  if (auto live = refresh_live_sync_state(state); !live) {
    ui::ui_end_frame(ui);
    return live;
  }
  auto body = build_window_body(state);
  if (!body) {
    ui::ui_end_frame(ui);
    return std::unexpected(body.error());
  }
  // The dialogs and menus over the body, in their fixed order: a failure ends the frame's build.
  build_options_dialog(state);
  print_dialog(state);
  new_icloud_notebook_dialog(state);
  auto popups = build_link_dialog(state);
  if (popups) {
    notebook_properties_dialog(state);
    save_as_dialog(state);
    unpack_dialog(state);
    build_password_dialog(state);
    build_server_dialog(state);
    customize_tags_dialog(state);
    build_theme_dialog(state);
    build_palette(state);
    popups = build_sync_status_popup(state);
  }
  if (popups) {
    popups = build_text_menu(state);
  }
  // A navigation row that cannot run says so on standard error; the frame goes on.
  if (auto ran = navigation_context_menu(state); ran && !*ran) std::fprintf(stderr, "%s\n", ran->error().c_str());
  if (!popups) {
    ui::ui_end_frame(ui);
    return popups;
  }
  ui::ui_end_frame(ui);
  frame_ui_detail::post_layout_strokes(state, *body, size, scale);

  // The canvas follows the page area laid out last.
  const ui::Id page = page_node_id();
  const std::optional<ui::Rect> laid_out = ui::ui_last_rect(ui, page);
  if (!laid_out || !state.canvas) return {};
  const ui::Rect area = *laid_out;
  const canvas::ViewportSize viewport = page_viewport_pixels(area, scale);
  if (viewport != state.canvas->viewport && viewport.width > 0 && viewport.height > 0)
    record_outcome(state, canvas::set_viewport_size(*state.canvas, viewport));
  if (ui.focused == page && had_page_input) request_redraw(state);
  return {};
}

}  // namespace quillmere
