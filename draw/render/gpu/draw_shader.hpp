// The draw shader: one program for every primitive, shapes evaluated per pixel as signed distances.
// Kept as text in the program and compiled when the renderer is created, under the module label
// "../draw.wgsl" with the entry points "vertex" and "fragment".
#pragma once

#include <string_view>

namespace draw {

inline constexpr std::string_view kDrawShaderLabel = "../draw.wgsl";
inline constexpr std::string_view kDrawVertexEntry = "vertex";
inline constexpr std::string_view kDrawFragmentEntry = "fragment";
// The texture every draw samples and the sampler that filters it (bind group 0, bindings 0 and 1).
inline constexpr std::string_view kDrawTextureName = "atlas";
inline constexpr std::string_view kDrawSamplerName = "atlas_sampler";

// GLSL ES 3.00 text of both stages (see gpu.hpp for how a module holds them).
std::string_view draw_shader_source();

}  // namespace draw
