// The frame cycle.
//
// Index
//   the frame scale
//   drawing: the interface's batches with the page in its placeholder
//   the save step and the caret step
//   snapshots
//   the cursor
//   frame_update
#include "quillmere/app/frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "quillmere/app/accessibility.hpp"
#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/views/page/placeholder.hpp"
#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/services/jobs/snapshot_job.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/unsaved.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/appearance.hpp"
#include "quillmere/surface/input_trace.hpp"
#include "quillmere/window/clipboard.hpp"
#include "quillmere/surface/snapshot.hpp"

namespace quillmere {

namespace frame_detail {

ui::Id page_id() { return page_node_id(); }

draw::ClearColor clear_of(const ui::Rgba& colour) { return {colour.r, colour.g, colour.b, 1}; }

}  // namespace frame_detail

bool input_method_allowed(const AppState& state) {
  const std::optional<ui::Id> focused = state.ui.focused;
  if (!focused) return false;
  if (*focused == frame_detail::page_id())
    return state.canvas && std::holds_alternative<canvas::object_focus::Text>(state.canvas->focus);
  // The text fields that take composed text are known by their names, wherever their box stands.
  const auto node = std::ranges::find(state.ui.nodes, *focused, &ui::UiNode::id);
  if (node == state.ui.nodes.end() || node->parent >= state.ui.nodes.size()) return false;
  const ui::Id parent = state.ui.nodes[node->parent].id;
  return std::ranges::any_of(std::array<std::string_view, 3>{"search-field", "find-field", "pane-field"},
                             [&](std::string_view name) { return ui::ui_id_with(parent, name) == *focused; });
}

float frame_scale(std::uint32_t width, std::uint32_t height, float scale_factor, std::uint32_t max_texture) {
  const std::uint32_t larger = std::max(width, height);
  const float reduction = larger == 0 ? 1.0f : std::min(static_cast<float>(max_texture) / static_cast<float>(larger), 1.0f);
  return reduction * scale_factor;
}

// --- Drawing ---

std::vector<draw::RenderLayer> scaled_render_layers(std::vector<LayerDescription> descriptions, float scale,
                                                    PageLayerValues page) {
  std::vector<draw::RenderLayer> layers;
  layers.reserve(descriptions.size());
  std::size_t areas = static_cast<std::size_t>(std::ranges::count_if(
      descriptions, [](const LayerDescription& d) { return std::holds_alternative<ui::Rect>(d); }));
  for (LayerDescription& description : descriptions) {
    if (auto* primitives = std::get_if<ui::PrimitiveBatch>(&description)) {
      layers.push_back(ui::ui_batch_to_layer(std::move(*primitives), scale));
      continue;
    }
    // The page's points under the canvas transform, cut to the area, over the page's colour.
    const ui::Rect& area = std::get<ui::Rect>(description);
    draw::RenderLayer layer;
    const draw::Point corner{area.x0 * scale, area.y0 * scale};
    layer.scale = page.zoom;
    layer.translation = {corner.x + page.origin.x, corner.y + page.origin.y};
    layer.scissor = draw::Rectangle{corner.x, corner.y, area.x1 * scale, area.y1 * scale};
    layer.background = page.background;
    const float z = layer.scale;
    layer.primitives.reserve(page.primitives.size() + 1);
    layer.primitives.emplace_back(draw::primitive::Rect{
        {(corner.x - layer.translation.x) / z, (corner.y - layer.translation.y) / z,
         (area.x1 * scale - layer.translation.x) / z, (area.y1 * scale - layer.translation.y) / z},
        page.background});
    // The page is drawn into one area a frame: the last one takes the primitives rather than a copy.
    if (--areas == 0) {
      std::ranges::move(page.primitives, std::back_inserter(layer.primitives));
    } else {
      layer.primitives.insert(layer.primitives.end(), page.primitives.begin(), page.primitives.end());
    }
    layers.push_back(std::move(layer));
  }
  return layers;
}

std::expected<std::vector<draw::RenderLayer>, std::string> frame_layers(AppState& state, float scale) {
  using namespace frame_detail;
  const canvas::PageColors colors = page_colors(state);
  const ui::Id page = page_id();

  std::vector<LayerDescription> descriptions;
  bool page_shown = false;
  const Instant primitives_start = Clock::now();
  for (ui::RenderBatch& batch : ui::ui_batches(state.ui)) {
    if (auto* primitives = std::get_if<ui::PrimitiveBatch>(&batch)) {
      descriptions.emplace_back(std::move(*primitives));
      continue;
    }
    const ui::Placeholder& place = std::get<ui::Placeholder>(batch);
    if (place.id != page) continue;
    descriptions.emplace_back(place.rect);
    page_shown = true;
  }
  PageLayerValues values;
  values.background = colors.background;
  if (page_shown) {
    // A switch waiting long for its page shows the placeholder bars in place of the page it leaves.
    const std::optional<JobInstant> pending = state.workers.pending_since;
    const bool placeholder = pending && JobClock::now() - *pending >= kPlaceholderDelay;
    std::expected<std::vector<draw::RenderPrimitive>, canvas::FrameError> drawn;
    if (placeholder) {
      const std::chrono::duration<double> since = JobClock::now() - *pending;
      for (draw::primitive::Box& bar : page_placeholder(colors.text, since.count())) drawn->push_back(std::move(bar));
      request_redraw(state);
    } else {
      drawn = canvas::page_primitives(*state.canvas, colors);
    }
    if (!drawn) return std::unexpected(canvas::display_text(drawn.error()));
    profile_log("page primitives", primitives_start);
    values.primitives = std::move(*drawn);
    values.zoom = state.canvas->zoom;
    if (!placeholder) values.origin = {state.canvas->scroll.x, state.canvas->scroll.y};
  }
  return scaled_render_layers(std::move(descriptions), scale, std::move(values));
}

draw::ClearColor frame_clear_colour(const AppState& state) { return frame_detail::clear_of(state.ui.theme.background); }

std::expected<void, std::string> draw_frame(AppState& state, const draw::gpu::TextureView& target,
                                           draw::TargetSize size) {
  using namespace frame_detail;
  const canvas::PageColors colors = page_colors(state);
  // A picture decoded after this frame is drawn by the frame its wake brings, with no input needed.
  canvas::request_visible_pictures(*state.canvas, colors.background, colors.text, picture_wake(state.workers.wake));
  const float scale = state.frame_scale > 0 ? state.frame_scale : 1.0f;
  auto layers = frame_layers(state, scale);
  if (!layers) return std::unexpected(layers.error());
  trace_input("Draw");
  if (profiling()) {
    std::size_t count = 0;
    for (const draw::RenderLayer& layer : *layers) count += layer.primitives.size();
    // A count rather than a time: what a frame of this window asks of the renderer.
    std::fprintf(stderr, "profile\tprimitives\t%zu\n", count);
  }
  const Instant render_start = Clock::now();
  auto rendered = draw::render_frame(state.renderer, target, size, frame_clear_colour(state), *layers);
  if (!rendered) return std::unexpected("Canvas drawing failed: " + draw::to_string(rendered.error()));
  profile_log("render", render_start);
  return {};
}

// --- Snapshots ---

std::expected<RgbaImage, std::string> render_snapshot(AppState& state) {
  if (state.surface.size.width == 0 || state.surface.size.height == 0)
    return std::unexpected(std::string("The window has no size to take a snapshot of"));
  SnapshotTarget target = create_snapshot_target(state.surface);
  if (auto drawn = draw_frame(state, target.view, {state.surface.size.width, state.surface.size.height}); !drawn)
    return std::unexpected(drawn.error());
  return snapshot_readback(state.surface, std::move(target));
}

std::expected<void, std::string> save_snapshot(AppState& state, const std::string& path) {
  auto image = render_snapshot(state);
  if (!image) return std::unexpected(image.error());
  return write_file_atomically(path, *image);
}

// --- The cursor ---

namespace frame_detail {

// The toolkit's cursor numbers: the cursor keywords of CSS in the order CSS lists them (0 default,
// 1 context-menu, 2 help, 3 pointer, 4 progress, 5 wait, 6 cell, 7 crosshair, 8 text, 9 vertical-text,
// 10 alias, 11 copy, 12 move, 13 no-drop, 14 not-allowed, 15 grab, 16 grabbing, 17 e-resize, 18 n-resize,
// 19 ne-resize, 20 nw-resize, 21 s-resize, 22 se-resize, 23 sw-resize, 24 w-resize, 25 ew-resize,
// 26 ns-resize, 27 nesw-resize, 28 nwse-resize, 29 col-resize, 30 row-resize, 31 all-scroll, 32 zoom-in,
// 33 zoom-out), each shown as the nearest shape the window has.
CursorKind interface_cursor(std::uint8_t number) {
  using enum CursorKind;
  static constexpr std::array<CursorKind, 34> kShapes = {
      Default,   Default,         Default,         Hand,            Progress,        Wait,           Crosshair,
      Crosshair, Text,            Text,            Default,         Default,         Move,           NotAllowed,
      NotAllowed, Hand,           Hand,            EastEdge,        NorthEdge,       NorthEastCorner, NorthWestCorner,
      SouthEdge, SouthEastCorner, SouthWestCorner, WestEdge,        EastWest,        NorthSouth,     NeSw,
      NwSe,      ColumnResize,    RowResize,       Move,            Default,         Default};
  return number < kShapes.size() ? kShapes[number] : Default;
}

// The canvas's cursor kinds, 0 to 10.
CursorKind canvas_cursor(std::uint8_t kind) {
  using enum CursorKind;
  static constexpr std::array<CursorKind, 11> kShapes = {Default, Text, Hand,      Move,         EastWest, NorthSouth,
                                                         NwSe,    NeSw, RowResize, ColumnResize, Crosshair};
  return kind < kShapes.size() ? kShapes[kind] : Default;
}

}  // namespace frame_detail

CursorKind window_cursor(const AppState& state) {
  using namespace frame_detail;
  const ui::UiContext& ui = state.ui;
  // On an edge of the window's own frame, the edge's resize cursor (no button held: a press there is
  // the window system's).
  if (!ui.pressed)
    if (const std::optional<FrameEdge> edge = window_frame_edge(state, state.pointer.x, state.pointer.y)) {
      using enum FrameEdge;
      static constexpr std::array<CursorKind, 8> kEdges = {
          CursorKind::EastEdge,  CursorKind::NorthEdge,       CursorKind::NorthEastCorner, CursorKind::NorthWestCorner,
          CursorKind::SouthEdge, CursorKind::SouthEastCorner, CursorKind::SouthWestCorner, CursorKind::WestEdge};
      return kEdges[static_cast<std::size_t>(*edge)];
    }
  // The node holding the pointer's button decides while it is held, so a drag out of the page keeps
  // the page's cursor.
  const std::uint8_t asked = ui::ui_cursor_for(ui, ui.pressed ? ui.pressed : ui.hovered);
  if (asked == ui::kNoCursor && state.canvas)
    return canvas_cursor(static_cast<std::uint8_t>(canvas::pointer_cursor(*state.canvas)));
  return interface_cursor(asked);
}

// --- frame_update ---

std::expected<void, std::string> frame_update(AppState& state) {
  using namespace frame_detail;
  const Instant start = Clock::now();
  drain_job_results(state.workers, dialog_failure_report());
  // A notebook a job read is taken up before a page it laid out is shown.
  if (auto taken = take_up_pending_library(state); !taken) tell_failure(std::string(kCouldntOpenTitle), taken.error());
  // A laid-out page waits a little for its visible pictures; pages beside the one shown are prepared.
  if (page_switch_due(state))
    if (auto switched = show_page_switch(state); !switched) tell_failure(std::string(kCouldntOpenTitle), switched.error());
  run_prefetch_frame(state);
  // The search follows what is open: the index's sources, and the hits of a page that just became current.
  // The search runs at every frame: a failure of it is said once.
  if (auto followed = follow_search_sources(state); !followed) tell_failure_once(state, "Search failed", followed.error());
  if (auto searched = run_notebook_search(state); !searched) tell_failure_once(state, "Search failed", searched.error());

  // Scale: the window's, reduced so that the surface never needs a larger texture than the device makes.
  const Window::PhysicalSize inner = state.window->inner_size();
  const std::uint32_t width = state.snapshot_size ? state.snapshot_size->first : inner.width;
  const std::uint32_t height = state.snapshot_size ? state.snapshot_size->second : inner.height;
  const float factor = state.snapshot_scale.value_or(state.window->scale_factor());
  const float scale = state.snapshot_size ? factor : frame_scale(width, height, factor, max_texture_dimension(state.surface));
  if (scale != state.frame_scale) {
    draw::reset_atlas(state.renderer);
    record_outcome(state, canvas::set_scale_factor(*state.canvas, scale));
    state.frame_scale = scale;
  }

  const float base = state.snapshot_size ? factor : state.window->scale_factor();
  // The window body keeps clear of the frame's rounded corners; KWin's radius may change at any reload.
  state.window_inset = window_corner_radius(state.window->decorated(), state.window->maximized(),
                                            state.window->full_screen(), state.draws_own_frame, kwin_radius(), base);
  const ui::WindowSize logical{static_cast<float>(width) / (base > 0 ? base : 1),
                               static_cast<float>(height) / (base > 0 ? base : 1)};
  if (auto built = build_frame_ui(state, scale, logical); !built) return built;
  profile_log("build", start);
  // Assistive technology sees the frame just built (a failed page build still leaves the frame drawn).
  if (auto access = update_accessibility(state, state.page_changed || state.caret_moved); !access)
    std::fprintf(stderr, "%s\n", access.error().c_str());

  // Cursor and input method. A change of cursor is a line of the input trace.
  const CursorKind cursor = window_cursor(state);
  if (state.window->set_cursor(cursor)) trace_input("Cursor " + std::string(cursor_kind_name(cursor)));
  const bool ime = input_method_allowed(state);
  if (ime != state.ime_allowed) {
    state.ime_allowed = ime;
    state.window->set_ime_allowed(ime);
  }
  follow_field_caret(state);

  // Protected sections idle for the settings' time lock again.
  if (auto locked = run_idle_lock(state, Clock::now()); !locked) return locked;

  // A requested snapshot, then the frame dump.
  if (state.snapshot_request) {
    const std::string path = std::move(*state.snapshot_request);
    state.snapshot_request.reset();
    if (auto saved = save_snapshot(state, path); !saved) return saved;
  }
  if (state.frame_dump && state.surface.size.width != 0 && state.surface.size.height != 0) {
    auto image = render_snapshot(state);
    if (!image) return std::unexpected(image.error());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - state.frame_dump->started).count();
    write_snapshot(state.frame_dump->folder / dump_file_name(ms), std::move(*image));
  }

  // Acquire, draw, present.
  if (!state.occluded && !state.snapshot_size) {
    const Instant acquire_start = Clock::now();
    auto acquired = acquire_frame(state.surface, [&] { request_redraw(state); });
    if (!acquired) return std::unexpected(acquired.error());
    profile_log("acquire", acquire_start);
    if (auto* frame = std::get_if<SurfaceFrame>(&*acquired)) {
      auto drawn = draw_frame(state, frame_target(state.surface, *frame),
                              {state.surface.size.width, state.surface.size.height});
      // The texture goes back to the surface whether or not the frame was drawn: the next frame asks for
      // a new one, which the surface gives only for a presented one.
      const Instant present_start = Clock::now();
      present_frame(state.surface, std::move(*frame));
      if (!drawn) return drawn;
      profile_log("present", present_start);
      if (const std::optional<JobInstant> started = std::exchange(state.workers.shown_switch_started, std::nullopt))
        profile_log(state.workers.shown_source == PageSource::CachedPage ? "switch presented cached" : "switch presented",
                    *started);
    }
  }
  profile_log("drawn", start);
  // What the start put off until the first frame was on the screen.
  finish_start(state);

  // The actions queued during the frame, in order; what they queue runs in the next frame. A failure
  // drops only the rest of them: the save step still runs this frame.
  std::vector<ActionRecord> taken = std::exchange(state.outcomes, {});
  const bool ran_actions = !taken.empty();
  run_action_queue(state, taken);
  if (state.page_changed) {
    state.page_changed = false;
    state.caret_moved = false;
    if (auto saved = save_page_changes(state, SaveWait::HandOver); !saved) return saved;
    if (auto followed = follow_saved_page(state); !followed) tell_failure_once(state, "Search failed", followed.error());
  } else if (state.caret_moved) {
    state.caret_moved = false;
    if (auto synced = sync_caret(state); !synced) return synced;
  }
  // An answer that came with no new change to hand over still settles what counts as saved.
  if (state.edit_in_flight && state.edit_in_flight->answer.answered())
    if (auto settled = settle_edit_in_flight(state); !settled) return settled;
  // A refused change, or a flush that waited for a composition, shows the page as stored.
  if (state.page_flush_due)
    if (auto flushed = flush_page_edit(state); !flushed) return flushed;

  if (!state.occluded && (ran_actions || state.ui.animating || !state.outcomes.empty())) request_redraw(state);
  profile_log("frame", start);
  return {};
}

}  // namespace quillmere
