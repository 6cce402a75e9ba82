// One frame of the main window, in a fixed order: the scale, the interface built, the cursor and the
// input method's permission, a requested snapshot or frame dump, the frame acquired, drawn and
// presented, then the actions queued during the frame, the save or caret step, and last a request for
// another frame while anything still moves. A failing step ends the frame; the caller reports it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/surface/snapshot.hpp"

namespace quillmere {

// Whether the window lets the input method compose: on the page while its text (not an object) has the
// focus, and in the search, find and task pane query fields.
bool input_method_allowed(const AppState& state);

// The frame's scale: the window's scale factor, reduced so that the larger side of the surface never
// exceeds the largest texture the device makes.
float frame_scale(std::uint32_t width, std::uint32_t height, float scale_factor, std::uint32_t max_texture);

// What a layer of the frame is made from: a batch of the interface's primitives, or an area (in points)
// that shows the page.
using LayerDescription = std::variant<ui::PrimitiveBatch, ui::Rect>;
// What the page's areas of a frame share: the page's primitives in page points, drawn at `zoom` over
// `background`, moved `origin` pixels (the scroll) from the area's top-left.
struct PageLayerValues {
  std::vector<draw::RenderPrimitive> primitives;
  float zoom = 1;
  draw::Point origin;
  draw::LinearRgba background;
};
// One layer per description, in order, at `scale`: a batch through `ui_batch_to_layer`; an area as a
// layer cut to the area times `scale` and translated by `origin` plus `scale` times the area's top-left,
// holding a rectangle of the background over the whole area and then the page's primitives.
[[nodiscard]] std::vector<draw::RenderLayer> scaled_render_layers(std::vector<LayerDescription> descriptions,
                                                                  float scale, PageLayerValues page);
// The built frame as the renderer's layers at `scale`, the page's own drawing in the page's place.
[[nodiscard]] std::expected<std::vector<draw::RenderLayer>, std::string> frame_layers(AppState& state, float scale);
// What the frame is drawn over.
draw::ClearColor frame_clear_colour(const AppState& state);
// Draws the built frame and the page into `target`, `size` pixels large.
[[nodiscard]] std::expected<void, std::string> draw_frame(AppState& state, const draw::gpu::TextureView& target,
                                                          draw::TargetSize size);
[[nodiscard]] std::expected<void, std::string> frame_update(AppState& state);

// The window's cursor for the frame just built: the one the toolkit's widget under the pointer asks for,
// or, over the page (a surface, which asks for none), the canvas's.
CursorKind window_cursor(const AppState& state);

// Renders the frame off screen and reads it back.
[[nodiscard]] std::expected<RgbaImage, std::string> render_snapshot(AppState& state);
// Renders the frame off screen and writes it as a PNG file at `path`.
[[nodiscard]] std::expected<void, std::string> save_snapshot(AppState& state, const std::string& path);

}  // namespace quillmere
