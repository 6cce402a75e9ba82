// One frame drawn into a window through the GPU layer, as the application's surface will: a device on
// the window's display, its surface at the window's pixel size, cleared to one colour and presented.
#pragma once

#include <expected>
#include <string>

#include "draw/render/gpu/gpu.hpp"
#include "quillmere/window/window.hpp"

namespace quillmere::window_testing {

// Kept while the frame is looked at.
struct DrawnFrame {
  draw::gpu::Device device;
  draw::gpu::Surface surface;
};

inline std::expected<DrawnFrame, std::string> clear_and_present(const Window& window, draw::gpu::Color colour) {
  const draw::gpu::NativeWindow native = window.native();
  auto device = draw::gpu::Device::create_for_window(native);
  if (!device) return std::unexpected("no device: " + std::string(draw::gpu::to_string(device.error())));
  auto surface = device->create_surface(native);
  if (!surface) return std::unexpected("no surface: " + std::string(draw::gpu::to_string(surface.error())));
  const Window::PhysicalSize size = window.inner_size();
  surface->configure(*device, {.usage = draw::gpu::texture_usage::kRenderAttachment,
                               .format = draw::gpu::TextureFormat::Rgba8Unorm,
                               .width = size.width,
                               .height = size.height,
                               .present_mode = draw::gpu::PresentMode::Fifo,
                               .alpha_mode = draw::gpu::CompositeAlphaMode::Auto,
                               .desired_maximum_frame_latency = 2});
  auto frame = surface->get_current_texture();
  if (!frame) return std::unexpected("no frame: " + std::string(draw::gpu::to_string(frame.error())));
  draw::gpu::CommandEncoder encoder = device->create_command_encoder();
  draw::gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "clear",
       .color_attachments = {{.view = frame->texture.create_view(), .resolve_target = {}, .clear = colour}}});
  pass.end();
  device->queue().submit(encoder.finish());
  surface->present();
  return DrawnFrame{std::move(*device), std::move(*surface)};
}

}  // namespace quillmere::window_testing
