#include "draw/render/gpu/tests/gpu_fixture.hpp"

#include <cstdlib>
#include <map>
#include <memory>

namespace draw::testing {

const gpu::Device& test_device() {
  static const std::unique_ptr<gpu::Device> device = [] {
    auto made = gpu::Device::create_headless();
    if (!made) {
      ADD_FAILURE() << "no headless GPU device: " << gpu::to_string(made.error());
      return std::unique_ptr<gpu::Device>();
    }
    return std::make_unique<gpu::Device>(std::move(*made));
  }();
  if (!device) std::abort();
  return *device;
}

GpuResources& test_resources(gpu::TextureFormat format) {
  static std::map<gpu::TextureFormat, GpuResources> made;
  auto found = made.find(format);
  if (found == made.end()) {
    const auto& device = test_device();
    found = made.emplace(format, create_draw_pipeline(device, device.queue(), format)).first;
    write_white_texel(found->second);
  }
  return found->second;
}

std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

gpu::Texture make_target(std::uint32_t width, std::uint32_t height, gpu::TextureFormat format) {
  return test_device().create_texture({.label = "test target",
                                       .size = {width, height, 1},
                                       .format = format,
                                       .usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc |
                                                gpu::texture_usage::kTextureBinding});
}

Image read_back(const gpu::Texture& texture) { return read_back(test_device(), texture); }

Image read_back(const gpu::Device& device, const gpu::Texture& texture) {
  const std::uint32_t row = 4 * texture.width();
  const gpu::Buffer buffer = device.create_buffer({.label = "readback",
                                                   .size = std::uint64_t{row} * texture.height(),
                                                   .usage = gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
  gpu::CommandEncoder encoder = device.create_command_encoder();
  encoder.copy_texture_to_buffer({.texture = texture, .mip_level = 0, .origin = {}},
                                 {.buffer = buffer, .layout = {0, row, texture.height()}},
                                 {texture.width(), texture.height(), 1});
  device.queue().submit(encoder.finish());
  auto bytes = buffer.read(0, buffer.size(), std::chrono::seconds(20));
  if (!bytes) {
    ADD_FAILURE() << "the read-back did not finish in time";
    return {};
  }
  return Image{texture.width(), texture.height(), std::move(*bytes)};
}

std::vector<DrawVertex> quad(Rect pixels, std::uint32_t width, std::uint32_t height, std::array<float, 4> color,
                             Rect uv) {
  const float cx = (pixels.x0 + pixels.x1) / 2, cy = (pixels.y0 + pixels.y1) / 2;
  auto corner = [&](float x, float y, float u, float v) {
    DrawVertex vertex;
    vertex.position = {2 * x / static_cast<float>(width) - 1, 1 - 2 * y / static_cast<float>(height)};
    vertex.uv = {u, v};
    vertex.color = color;
    vertex.local = {x - cx, y - cy};
    return vertex;
  };
  const DrawVertex top_left = corner(pixels.x0, pixels.y0, uv.x0, uv.y0);
  const DrawVertex bottom_left = corner(pixels.x0, pixels.y1, uv.x0, uv.y1);
  const DrawVertex bottom_right = corner(pixels.x1, pixels.y1, uv.x1, uv.y1);
  const DrawVertex top_right = corner(pixels.x1, pixels.y0, uv.x1, uv.y0);
  return {top_left, bottom_left, bottom_right, top_left, bottom_right, top_right};
}

std::vector<DrawVertex> shape_quad(Rect pixels, std::uint32_t width, std::uint32_t height, std::array<float, 4> color,
                                   Rect uv, std::array<float, 4> shape, float stroke, float blur) {
  auto vertices = quad(pixels, width, height, color, uv);
  for (auto& vertex : vertices) {
    vertex.shape = shape;
    vertex.stroke = stroke;
    vertex.blur = blur;
  }
  return vertices;
}

::testing::AssertionResult matches_reference(const std::string& name, const Image& image, std::size_t allowed,
                                             const std::string& folder) {
  const std::string path = std::string(QUILLMERE_TESTDATA) + "/draw/" + folder + "/" + name + ".png";
  if (const char* write = std::getenv("QUILLMERE_WRITE_REFERENCES"); write != nullptr && std::string(write) == "1") {
    if (!write_png(path, image)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  const auto reference = read_png(path);
  if (!reference) return ::testing::AssertionFailure() << "no reference image " << path;
  // A channel one or two off is the software rasterizer rounding blends differently on another CPU's
  // vector unit (the same Mesa draws shadows and text edges a unit apart with and without AVX-512).
  constexpr int kRoundingTolerance = 2;
  const std::size_t differing = count_differing_pixels(*reference, image, kRoundingTolerance);
  if (differing <= allowed) return ::testing::AssertionSuccess();
  (void)write_png(name + ".actual.png", image);  // for looking at; the failure says enough without it
  return ::testing::AssertionFailure() << differing << " pixels differ from " << path << " (at most " << allowed
                                       << " may); the drawn image is " << name << ".actual.png";
}

}  // namespace draw::testing
