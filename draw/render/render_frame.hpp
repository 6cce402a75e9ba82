// One frame's layers into GPU work. `render_frame` validates the layers, settles the picture budget,
// turns every primitive into quads of the renderer's vertex list, files them into draw calls that share
// a kind, a key and a scissor, renders layers that fade or flip into offscreen groups, and submits the
// whole. A frame is drawn or fails with one RenderError and submits nothing; what a drawn frame left
// out (pictures past the budget, tiles too large for any atlas) it reports. A frame whose atlas overflows is
// built again after the atlas is reset, then after each doubling.
//
// Groups: consecutive layers with equal groups that fade (opacity below 1) or flip (angle not 0) are
// drawn into one offscreen texture of the target size, which the main pass then draws as one quad (or
// 32 strips in perspective when flipped) at the group's opacity. Groups do not nest.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/renderer.hpp"

namespace draw {

// The atlas never grows beyond this edge, whatever the device allows.
inline constexpr std::uint32_t kMaxAtlasSize = 8192;
inline constexpr std::uint32_t kFlipStrips = 32;

// What a drawn frame left out, for the caller to report once a frame.
struct FrameReport {
  std::uint32_t pictures_left_out = 0;  // distinct pictures past the budget, drawn as placeholder frames
  // Distinct glyphs larger than the largest atlas, drawn stretched from a smaller rasterization.
  std::uint32_t glyphs_scaled_down = 0;
  // Distinct icons and paths larger than the largest atlas, left out.
  std::uint32_t tiles_left_out = 0;
  friend bool operator==(const FrameReport&, const FrameReport&) = default;
};

// InvalidLayer for a zero target size, a non-finite clear colour or a bad layer (`validate_layer`, and
// a layer's clip and group must be finite).
[[nodiscard]] std::expected<void, RenderError> validate_frame(TargetSize size, ClearColor clear,
                                                              std::span<const RenderLayer> layers);

// Everything `render_frame` does before it submits: the frame's vertex list and draw lists are left in
// `renderer.frame`, its pictures uploaded.
[[nodiscard]] std::expected<FrameReport, RenderError> build_frame(Renderer& renderer, TargetSize size, ClearColor clear,
                                                                  std::span<const RenderLayer> layers);

[[nodiscard]] std::expected<FrameReport, RenderError> render_frame(Renderer& renderer, const gpu::TextureView& target,
                                                                   TargetSize size, ClearColor clear,
                                                                   std::span<const RenderLayer> layers);

// The scissor of a layer's draw calls in target pixels: its scissor rounded outwards and cut to the
// target, or the whole target. A zero width or height skips the layer.
Scissor layer_scissor(const RenderLayer& layer, TargetSize size);

// Closes the group opened at draw call `first_call`: its draw calls move to a new offscreen group and
// one kind-Group call drawing its strips takes their place. FrameTooLarge when the strips do not fit.
[[nodiscard]] std::expected<void, RenderError> compose_group(FrameState& frame, const LayerGroup& group,
                                                             std::size_t first_call);

// What follows an attempt to build a frame. A successful attempt after a reset that filled more than
// half the atlas rows enlarges it first, so the next frames need no reset.
enum class AfterAttempt { Submit, ResetAtlas, EnlargeAtlas, Fail };
AfterAttempt after_attempt(const std::expected<void, RenderError>& attempt, bool atlas_reset_this_frame,
                           std::uint32_t row_top, std::uint32_t atlas_size, std::uint32_t max_atlas_size);

}  // namespace draw
