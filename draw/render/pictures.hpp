// Pictures of a frame: the per-frame picture budget and the renderer's cache of picture textures.
//
// Budget: a frame shows at most 256 distinct visible pictures holding at most 64 MiB of pixels between
// them, counted once per picture however often it is shown. The budget is settled before any vertex is
// written, in the order the pictures appear; a picture that does not fit is left out and drawn as its
// placeholder frame (a one-unit border around a pale fill), so one picture too many never costs the
// whole frame. The frame reports how many distinct pictures were left out.
//
// Cache: one texture per picture identity, with a weak reference to the picture's pixels and their byte
// count. An entry whose pixels have no owner left is dropped at the start of the next frame; to make room
// the cache drops entries the current frame does not show, never one it does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/quad.hpp"

namespace draw {

inline constexpr std::size_t kMaxFramePictures = 256;
inline constexpr std::uint64_t kMaxFramePictureBytes = 67'108'864;

struct FramePictures {
  std::unordered_set<std::uint64_t> shown;      // identities drawn this frame
  std::unordered_set<std::uint64_t> left_out;   // identities past the budget
  std::uint64_t shown_bytes = 0;
};

// Whether a mapped picture rectangle shows any pixel of the target.
bool picture_visible(Rectangle pixels, std::uint32_t width, std::uint32_t height);

// Settles the budget over every Picture of the layers. A non-finite or inverted picture rectangle is
// InvalidPrimitive.
[[nodiscard]] std::expected<FramePictures, RenderError> settle_picture_budget(std::span<const RenderLayer> layers,
                                                                              std::uint32_t width,
                                                                              std::uint32_t height);

struct PictureTexture {
  gpu::BindGroup bind_group;
  std::weak_ptr<const PixelBlock> source;
  std::uint64_t bytes = 0;
};

struct PictureCache {
  std::unordered_map<std::uint64_t, PictureTexture> textures;
  std::uint64_t bytes = 0;

  // Drops every entry whose pixels nobody holds any more.
  void drop_released();
  // The texture of a picture already uploaded (kind-1 draw calls look theirs up here).
  const gpu::BindGroup& bind_group(std::uint64_t identity) const;
  // The picture's texture, uploaded on first use: ImageTooLarge for a side above `max_dimension`,
  // ImageBudget when no entry the frame does not show is left to make room.
  [[nodiscard]] std::expected<void, RenderError> ensure(const GpuResources& gpu, const RgbaImage& picture,
                                                        std::uint32_t max_dimension, const FramePictures& frame);
};

// The picture's placeholder frame in layer units: two quads, or one when the inset fill would be empty.
[[nodiscard]] std::expected<void, RenderError> push_placeholder_frame(FrameVertices& frame, const RenderLayer& layer,
                                                                      Rectangle rect);

}  // namespace draw
