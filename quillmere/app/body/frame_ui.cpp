#include "quillmere/app/body/frame_ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quillmere/app/body/window_body.hpp"
#include "quillmere/app/frame.hpp"

namespace quillmere {

namespace frame_ui_detail {

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

canvas::Modifiers canvas_modifiers(std::uint32_t bits) {
  const bool control = (bits & ui::kModifierControl) != 0;
  return {(bits & ui::kModifierShift) != 0, control, (bits & ui::kModifierAlt) != 0, control};
}

// The page area's input, in the canvas's terms: positions in pixels from the area's top-left corner.
void route_page_input(AppState& state, const ui::UiResponse& response, const ui::Rect& area, float scale) {
  canvas::PageCanvas& canvas = (*state.canvas);
  for (const ui::UiEvent& event : response.events) {
    std::visit(overloaded{
                   [&](const ui::event::PointerMoved& move) {
                     record_outcome(state, canvas::pointer_moved(canvas, {(move.position.x - area.x0) * scale,
                                                                          (move.position.y - area.y0) * scale}));
                   },
                   [&](const ui::event::PointerButton& button) {
                     if (button.button != ui::event::kPrimaryButton) return;
                     record_outcome(state, button.pressed ? canvas::pointer_pressed(canvas, button.time)
                                                          : canvas::pointer_released(canvas));
                   },
                   [&](const ui::event::Wheel& turn) {
                     record_outcome(state, canvas::scroll_by(canvas, {turn.dx * scale, turn.dy * scale}));
                   },
                   [&](const ui::event::Key& press) {
                     record_outcome(state, canvas::key_pressed(canvas, press.key, press.text));
                   },
                   [&](const ui::event::InputMethod& input) {
                     switch (input.kind) {
                       case ui::event::InputMethodKind::Preedit: {
                         std::optional<canvas::PreeditCursor> cursor;
                         if (input.cursor) cursor = canvas::PreeditCursor{input.cursor->first, input.cursor->second};
                         record_outcome(state, canvas::ime_preedit(canvas, input.text, cursor));
                         break;
                       }
                       case ui::event::InputMethodKind::Commit:
                         record_outcome(state, canvas::ime_commit(canvas, input.text));
                         break;
                       case ui::event::InputMethodKind::Disabled:
                         record_outcome(state, canvas::ime_disabled(canvas));
                         break;
                       case ui::event::InputMethodKind::Enabled:
                         break;
                     }
                   },
                   [&](const ui::event::Modifiers& bits) {
                     record_outcome(state, canvas::set_modifiers(canvas, canvas_modifiers(bits.bits)));
                   },
                   [&](const ui::event::Pressure& pressure) {
                     canvas.pressure = pressure.pressure > 0 ? std::optional<float>(pressure.pressure) : std::nullopt;
                   },
                   [](const auto&) {},
               },
               event);
  }
}

ui::Id page_node_id() { return ui::ui_id_with(ui::kRootId, kPageNode); }

// The outline round the page, once the layout has placed it, in the frame's edge colour; its corners
// follow the window frame's inset. (With no side panel there is no tab to run the outline round.)
void page_outline(AppState& state, const WindowBodyResult& body) {
  ui::UiContext& ui = state.ui;
  const std::optional<ui::Rect> frame = ui::ui_last_rect(ui, ui::ui_id_with(ui::kRootId, "frame"));
  const std::optional<ui::Rect> page = ui::ui_last_rect(ui, page_node_id());
  if (!frame || !page) return;
  const float r = std::max(state.window_inset - 6, 0.0f);
  const ui::PathPoint points[] = {
      {page->x0, page->y0, r}, {page->x1, page->y0, r}, {page->x1, page->y1, r}, {page->x0, page->y1, r}};
  ui::ui_stroke_path(ui, points, true, body.palette[3]);
}

}  // namespace frame_ui_detail

void build_page_node(AppState& state) {
  ui::UiContext& ui = state.ui;
  const ui::Id page = frame_ui_detail::page_node_id();
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fill(1);
  style.flags = ui::node_flag::surface | ui::node_flag::focusable | ui::node_flag::clickable;
  ui::ui_add_node(ui, page, style);
  state.page_response = ui::ui_response(ui, page);
  ui::ui_pop(ui);
}

void follow_shown_section(AppState& state) {
  if (!state.section_view) {
    if (!state.locked_section && !state.sectionless) state.library.reset();
    return;
  }
  const SectionView& view = *state.section_view;
  const std::string wanted = view.notebook.empty() ? view.path : view.notebook;
  if (!state.library || state.library->path != wanted) {
    if (view.notebook.empty()) {
      state.library = loose_section_library(view.path);
    } else {
      auto read = read_notebook_library(view.notebook, state.cache_dir);
      if (!read) {
        std::fprintf(stderr, "Couldn't list the sections of %s: %s\n", view.notebook.c_str(), read.error().c_str());
        state.library = Library{view.notebook, LibraryKind::NotebookFolder, {}, 0, std::nullopt};
      } else {
        state.library = std::move(*read);
      }
    }
  }
  Library& library = *state.library;
  if (auto at = section_index(library, library_section_path(library, view.path))) {
    library.current = *at;
    if (library.pending == at) library.pending.reset();
  }
}

HitArea title_area_hit(AppState& state, float x, float y, Instant now) {
  const std::optional<ui::Id> hit = ui::ui_hit_test(state.ui, {x, y});
  if (!hit || (*hit != strip_id() && *hit != tab_row_id())) return HitArea::Normal;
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
  ui::ui_begin_frame(ui, size, Clock::now(), scale);
  state.page_response = {};
  auto body = build_window_body(state);
  if (!body) {
    ui::ui_end_frame(ui);
    return std::unexpected(body.error());
  }
  ui::ui_end_frame(ui);
  frame_ui_detail::page_outline(state, *body);

  // The canvas follows the page area laid out last.
  const ui::Id page = page_node_id();
  const std::optional<ui::Rect> laid_out = ui::ui_last_rect(ui, page);
  if (!laid_out || !state.canvas) return {};
  const ui::Rect area = *laid_out;
  const canvas::ViewportSize viewport{static_cast<std::uint32_t>(std::lround((area.x1 - area.x0) * scale)),
                                      static_cast<std::uint32_t>(std::lround((area.y1 - area.y0) * scale))};
  if (viewport != state.canvas->viewport && viewport.width > 0 && viewport.height > 0)
    record_outcome(state, canvas::set_viewport_size(*state.canvas, viewport));
  const ui::UiResponse response = std::move(state.page_response);
  route_page_input(state, response, area, scale);
  if (ui.focused == page && !response.events.empty()) request_redraw(state);
  return {};
}

}  // namespace quillmere
