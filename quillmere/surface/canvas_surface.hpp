// The main window's drawing target: a GPU device made on the window's display, the window's surface and
// its configuration. Made once when the window is built and kept until the program ends; only the UI
// thread touches it. Every frame asks it for a texture to draw into (`acquire_frame`) and hands that back
// (`present_frame`); the window's resize handling changes its size (`resize_surface`).
//
// What must stay true:
// - The surface is asked for a texture only while `size` is non-zero; a minimized window draws nothing.
// - The configuration is never larger than the device's largest 2-D texture: a larger window is drawn at
//   a reduced resolution, both sides scaled by the same factor.
// - An outdated or lost surface never retries within the same call: the frame is skipped, the surface is
//   configured again with `size` and one redraw is requested, so the next frame draws on it.
// - A translucent window (one that draws its own rounded frame, on a surface with premultiplied alpha)
//   is drawn into the composer's sRGB frame texture, never into the surface itself, and composed onto
//   its non-sRGB surface as it is presented; everything else that draws a frame draws in `frame_format`.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "draw/render/gpu/gpu.hpp"
#include "draw/render/gpu/translucent.hpp"

namespace quillmere {

// Physical pixels.
struct SurfaceSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

struct CanvasSurface {
  draw::gpu::Device device;
  draw::gpu::Queue queue;
  draw::gpu::Surface surface;
  // The window the surface is made again for when it is lost.
  draw::gpu::NativeWindow window;
  // The size the window wants its drawing to have: its inner size, capped to the largest texture.
  SurfaceSize size;
  draw::gpu::SurfaceConfiguration config;
  // The adapter as "Canvas GPU: " describes it.
  std::string adapter;
  // Present exactly when the configuration's alpha is premultiplied.
  std::optional<draw::TranslucentComposer> composer;
};

// The device for the window, its surface and the configuration of `canvas_configuration`, configured,
// for a window of width × height physical pixels (capped as `resize_surface` caps; a zero side leaves
// the surface unconfigured until a resize gives it a size). Writes "Canvas GPU: " and the adapter on
// standard error.
[[nodiscard]] std::expected<CanvasSurface, std::string> create_canvas_surface(const draw::gpu::NativeWindow& window,
                                                                            std::uint32_t width, std::uint32_t height,
                                                                            bool draws_own_frame);

// The surface's first format and first present mode, render-attachment usage, at most two frames queued;
// premultiplied alpha only when the window draws its own frame (rounded corners need the alpha) and the
// surface offers it, otherwise automatic. With premultiplied alpha the format is the first one without
// its sRGB encoding: the composer encodes. "No supported canvas surface" without a format or present mode.
[[nodiscard]] std::expected<draw::gpu::SurfaceConfiguration, std::string> canvas_configuration(
    const draw::gpu::SurfaceCapabilities& capabilities, SurfaceSize size, bool draws_own_frame);

// The window's size scaled by k = min(1, max_dimension / max(width, height)), each side truncated.
SurfaceSize capped_surface_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_dimension);

// The format frames are drawn in, which the renderer's pipelines and snapshots take: the composer's
// sRGB frame format for a translucent window, the surface's own otherwise.
draw::gpu::TextureFormat frame_format(const CanvasSurface& surface);

// The device's largest 2-D texture side.
std::uint32_t max_texture_dimension(const CanvasSurface& surface);

// A frame to draw into: the surface's texture, valid until it is presented, and its view.
struct SurfaceFrame {
  draw::gpu::Texture texture;
  draw::gpu::TextureView view;
  // Usable, but the surface no longer matches the window: configured again after it is presented.
  bool suboptimal = false;
};

// Nothing to draw this time; not a failure.
struct FrameSkip {};

using AcquiredFrame = std::variant<SurfaceFrame, FrameSkip>;

// The texture of this frame. A skip for a zero size (the surface untouched) and for an outdated or lost
// surface, which is configured (or made) again and asks for one redraw. A lost surface that cannot be
// made again is the failure.
[[nodiscard]] std::expected<AcquiredFrame, std::string> acquire_frame(CanvasSurface& surface,
                                                                     const std::function<void()>& request_redraw);

// What `acquire_frame` does with the surface's answer; apart so that every answer can be given to it.
[[nodiscard]] std::expected<AcquiredFrame, std::string> settle_acquisition(
    CanvasSurface& surface, std::expected<draw::gpu::SurfaceTexture, draw::gpu::SurfaceAcquireError> answer,
    const std::function<void()>& request_redraw);

// Where this frame is drawn: the surface's texture, or for a translucent window the composer's frame
// texture at the frame's size.
draw::gpu::TextureView frame_target(CanvasSurface& surface, const SurfaceFrame& frame);

// Shows the frame (a translucent window's frame texture composed onto it first); a suboptimal one has the
// surface configured again with `size` afterwards.
void present_frame(CanvasSurface& surface, SurfaceFrame frame);

// The window's new inner size: `size` and the configuration become its capped size and the surface is
// configured with it. A zero side changes nothing.
void resize_surface(CanvasSurface& surface, std::uint32_t width, std::uint32_t height);

}  // namespace quillmere
