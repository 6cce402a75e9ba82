// The GPU tests' shared device, target textures and reference-image comparison.
//
// Reference images live in testdata/draw/<folder>/<name>.png, the folder "gpu" unless named. With
// QUILLMERE_WRITE_REFERENCES=1 in the environment a comparison writes the reference instead (look at
// every new one before keeping it); otherwise a mismatch leaves the drawn image as <name>.actual.png
// in the working directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "draw/render/gpu/draw_vertex.hpp"
#include "draw/render/gpu/gpu.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/gpu/tests/png_file.hpp"

namespace draw::testing {

// One headless device for the whole test program; the test fails when there is none.
const gpu::Device& test_device();

// The renderer's GPU objects drawing into targets of `format`, made once, with the white texel written.
GpuResources& test_resources(gpu::TextureFormat format);

// A texture that can be drawn into, sampled and read back.
gpu::Texture make_target(std::uint32_t width, std::uint32_t height,
                         gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb);

// The texture's stored bytes, rows top to bottom: of the test device's texture, or of `device`'s (a
// window's frame too, whose usage must hold copy-source).
Image read_back(const gpu::Texture& texture);
Image read_back(const gpu::Device& device, const gpu::Texture& texture);

// The four bytes of pixel (x, y).
std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y);

// Six vertices of the pixel rectangle (x0, y0)–(x1, y1) of a width × height target, triangles
// (top-left, bottom-left, bottom-right) and (top-left, bottom-right, top-right): local is the corner
// minus the centre, uv the matching corner of `uv` (left, top, right, bottom), everything else 0.
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<DrawVertex> quad(Rect pixels, std::uint32_t width, std::uint32_t height, std::array<float, 4> color,
                             Rect uv);
// The same with every vertex's flat shape values set.
std::vector<DrawVertex> shape_quad(Rect pixels, std::uint32_t width, std::uint32_t height, std::array<float, 4> color,
                                   Rect uv, std::array<float, 4> shape, float stroke, float blur);

// Passes when at most `allowed` pixels differ from the reference image `name` by more than rounding (a
// channel more than 2 apart).
::testing::AssertionResult matches_reference(const std::string& name, const Image& image, std::size_t allowed,
                                             const std::string& folder = "gpu");

}  // namespace draw::testing
