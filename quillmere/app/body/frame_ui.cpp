#include "quillmere/app/body/frame_ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quillmere/app/body/window_body.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/page/page_area.hpp"

namespace quillmere {

namespace frame_ui_detail {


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
  const auto queued = ui.responses.find(page_node_id());
  const bool had_page_input = queued != ui.responses.end() && !queued->second.events.empty();
  state.page_area.input_scale = scale;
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
  if (ui.focused == page && had_page_input) request_redraw(state);
  return {};
}

}  // namespace quillmere
