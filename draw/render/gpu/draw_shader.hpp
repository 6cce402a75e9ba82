// The draw shader: one program for every primitive, shapes evaluated per pixel as signed distances.
// Kept as text in the program and compiled when the renderer is created, under the module label
// "../draw.wgsl" with the entry points "vertex" and "fragment".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "draw/render/gpu/draw_vertex.hpp"

namespace draw {

inline constexpr std::string_view kDrawShaderLabel = "../draw.wgsl";
inline constexpr std::string_view kDrawVertexEntry = "vertex";
inline constexpr std::string_view kDrawFragmentEntry = "fragment";
// The texture every draw samples and the sampler that filters it (bind group 0, bindings 0 and 1).
inline constexpr std::string_view kDrawTextureName = "atlas";
inline constexpr std::string_view kDrawSamplerName = "atlas_sampler";

// GLSL ES 3.00 text of both stages (see gpu.hpp for how a module holds them).
std::string_view draw_shader_source();

// What a draw's quads need of the fragment stage. A program made for fewer features than all leaves
// the other shapes' code out and draws the quads that need no more exactly as the whole program does
// (their branches are the same; only branches none of them takes are gone). A software rasterizer runs
// every branch of a shader for every pixel, masked, so the shape code a draw does not use would be most
// of its cost.
namespace shader_feature {
inline constexpr std::uint32_t kShadow = 1u << 0;   // blur > 0
inline constexpr std::uint32_t kCapsule = 1u << 1;  // blur < 0
inline constexpr std::uint32_t kBox = 1u << 2;      // a rounded rectangle: shape x and y > 0, blur 0
inline constexpr std::uint32_t kDash = 1u << 3;     // its outline dashed: stroke < 0
inline constexpr std::uint32_t kClip = 1u << 4;     // a rounded clip: clip x > 0
inline constexpr std::uint32_t kTexture = 1u << 5;  // samples more than the atlas's white texel
inline constexpr std::uint32_t kEllipse = 1u << 6;  // a box whose corner radii differ
inline constexpr std::uint32_t kAll = 0x7F;
}  // namespace shader_feature

// The text of the program holding only `features`' shape code.
std::string draw_shader_source(std::uint32_t features);

// The features a triangle of a draw from the atlas needs: its shape from its provoking (last) vertex,
// whose flat values it is drawn with; a texture unless every corner samples the white texel's centre
// (`white_uv` on both axes).
std::uint32_t shader_features(std::span<const DrawVertex, 3> triangle, float white_uv);

}  // namespace draw
