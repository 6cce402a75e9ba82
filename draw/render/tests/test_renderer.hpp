// The render tests' renderer on the shared headless device, drawing into sRGB targets, and frames drawn
// through it and read back.
#pragma once

#include <algorithm>
#include <span>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/render_frame.hpp"

namespace draw::testing {

inline Renderer& test_renderer() {
  static Renderer renderer = [] {
    const auto& device = test_device();
    return create_renderer(device, device.queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  }();
  return renderer;
}

struct DrawnFrame {
  std::expected<FrameReport, RenderError> result;
  Image image;
};

inline DrawnFrame draw_frame(std::span<const RenderLayer> layers, TargetSize size,
                             ClearColor clear = {1, 1, 1, 1}) {
  // A zero size is the frame's to refuse; the texture itself must have pixels.
  const gpu::Texture target = make_target(std::max(size.width, 1u), std::max(size.height, 1u));
  DrawnFrame drawn{render_frame(test_renderer(), target.create_view(), size, clear, layers), {}};
  drawn.image = read_back(target);
  return drawn;
}

inline RgbaImage solid_picture(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = rgba[i % 4];
  return rgba_image_buffer(width, height, std::move(bytes)).value();
}

}  // namespace draw::testing
