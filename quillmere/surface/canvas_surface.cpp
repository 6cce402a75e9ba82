// The window's surface over the GPU layer. EGL neither times out nor reports an occluded window (a
// present blocks instead, and a hidden window is the event loop's to notice), and a validation error
// ends the program inside the GPU layer; so of the acquisition outcomes only outdated and lost reach
// here as values.
#include "quillmere/surface/canvas_surface.hpp"

#include <algorithm>
#include <iostream>

namespace quillmere {

namespace canvas_surface_detail {

std::string_view platform_name(const draw::gpu::NativeWindow& window) {
  return std::holds_alternative<draw::gpu::X11Window>(window) ? "X11" : "Wayland";
}

void configure_at_size(CanvasSurface& s) {
  s.config.width = s.size.width;
  s.config.height = s.size.height;
  s.surface.configure(s.device, s.config);
}

}  // namespace canvas_surface_detail

std::expected<draw::gpu::SurfaceConfiguration, std::string> canvas_configuration(
    const draw::gpu::SurfaceCapabilities& capabilities, SurfaceSize size, bool draws_own_frame) {
  if (capabilities.formats.empty() || capabilities.present_modes.empty()) {
    return std::unexpected(std::string("No supported canvas surface"));
  }
  const bool premultiplied =
      draws_own_frame && std::ranges::find(capabilities.alpha_modes, draw::gpu::CompositeAlphaMode::PreMultiplied) !=
                             capabilities.alpha_modes.end();
  const draw::gpu::TextureFormat first = capabilities.formats.front();
  return draw::gpu::SurfaceConfiguration{
      .usage = draw::gpu::texture_usage::kRenderAttachment,
      .format = premultiplied ? draw::gpu::remove_srgb(first) : first,
      .width = size.width,
      .height = size.height,
      .present_mode = capabilities.present_modes.front(),
      .alpha_mode = premultiplied ? draw::gpu::CompositeAlphaMode::PreMultiplied : draw::gpu::CompositeAlphaMode::Auto,
      .desired_maximum_frame_latency = 2};
}

SurfaceSize capped_surface_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_dimension) {
  const std::uint64_t larger = std::max(width, height);
  if (larger <= max_dimension) return {width, height};
  // In whole numbers: the factor in floating point can leave the larger side one pixel short of the
  // limit once truncated.
  return {static_cast<std::uint32_t>(std::uint64_t{width} * max_dimension / larger),
          static_cast<std::uint32_t>(std::uint64_t{height} * max_dimension / larger)};
}

draw::gpu::TextureFormat frame_format(const CanvasSurface& surface) {
  return surface.composer ? surface.composer->frame_format : surface.config.format;
}

std::uint32_t max_texture_dimension(const CanvasSurface& surface) {
  return surface.device.limits().max_texture_dimension_2d;
}

std::expected<CanvasSurface, std::string> create_canvas_surface(const draw::gpu::NativeWindow& window,
                                                                std::uint32_t width, std::uint32_t height,
                                                                bool draws_own_frame) {
  auto device = draw::gpu::Device::create_for_window(
      window, draws_own_frame ? draw::gpu::WindowVisual::Translucent : draw::gpu::WindowVisual::Opaque);
  if (!device) return std::unexpected("No GPU device for the window: " + draw::gpu::to_string(device.error()));
  auto surface = device->create_surface(window);
  if (!surface) return std::unexpected("No canvas surface for the window: " + draw::gpu::to_string(surface.error()));
  const SurfaceSize size =
      width == 0 || height == 0 ? SurfaceSize{} : capped_surface_size(width, height, device->limits().max_texture_dimension_2d);
  auto config = canvas_configuration(surface->get_capabilities(), size, draws_own_frame);
  if (!config) return std::unexpected(config.error());
  if (size.width != 0) surface->configure(*device, *config);
  CanvasSurface made{.device = *device,
                     .queue = device->queue(),
                     .surface = std::move(*surface),
                     .window = window,
                     .size = size,
                     .config = *config,
                     .adapter = device->adapter_name() + " (OpenGL ES 3.0 through EGL on " +
                                std::string(canvas_surface_detail::platform_name(window)) + ")",
                     .composer = std::nullopt};
  // Premultiplied linear colour written straight onto the surface would be read by the compositor as
  // encoded colour: drawn in sRGB and composed, the premultiplication is redone in encoded values.
  if (made.config.alpha_mode == draw::gpu::CompositeAlphaMode::PreMultiplied)
    made.composer = draw::create_translucent_pipeline(made.device, draw::gpu::TextureFormat::Rgba8UnormSrgb,
                                                      made.config.format);
  std::cerr << "Canvas GPU: " << made.adapter << '\n';
  return made;
}

std::expected<AcquiredFrame, std::string> acquire_frame(CanvasSurface& surface,
                                                        const std::function<void()>& request_redraw) {
  if (surface.size.width == 0 || surface.size.height == 0) return FrameSkip{};
  // Made at a zero size and given one since without a resize: nothing to ask yet.
  if (!surface.surface.configuration()) {
    canvas_surface_detail::configure_at_size(surface);
    request_redraw();
    return FrameSkip{};
  }
  return settle_acquisition(surface, surface.surface.get_current_texture(), request_redraw);
}

std::expected<AcquiredFrame, std::string> settle_acquisition(
    CanvasSurface& surface, std::expected<draw::gpu::SurfaceTexture, draw::gpu::SurfaceAcquireError> answer,
    const std::function<void()>& request_redraw) {
  if (answer) {
    draw::gpu::TextureView view = answer->texture.create_view();
    return SurfaceFrame{.texture = std::move(answer->texture), .view = std::move(view), .suboptimal = answer->suboptimal};
  }
  if (answer.error() == draw::gpu::SurfaceAcquireError::Lost) {
    auto remade = surface.device.create_surface(surface.window);
    if (!remade) return std::unexpected("The canvas surface was lost and not made again: " + draw::gpu::to_string(remade.error()));
    surface.surface = std::move(*remade);
  }
  // One redraw, so the next frame draws on the surface as configured now.
  canvas_surface_detail::configure_at_size(surface);
  request_redraw();
  return FrameSkip{};
}

draw::gpu::TextureView frame_target(CanvasSurface& surface, const SurfaceFrame& frame) {
  if (!surface.composer) return frame.view;
  return draw::translucent_frame_view(*surface.composer, surface.device,
                                      {frame.texture.width(), frame.texture.height(), 1});
}

void present_frame(CanvasSurface& surface, SurfaceFrame frame) {
  if (surface.composer) draw::composite_translucent(*surface.composer, surface.device, surface.queue, frame.view);
  surface.surface.present();
  if (frame.suboptimal) canvas_surface_detail::configure_at_size(surface);
}

void resize_surface(CanvasSurface& surface, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  surface.size = capped_surface_size(width, height, max_texture_dimension(surface));
  canvas_surface_detail::configure_at_size(surface);
}

}  // namespace quillmere
