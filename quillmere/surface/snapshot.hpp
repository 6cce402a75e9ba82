// Pictures of the window: a frame drawn into an offscreen texture of the frames' format and the
// surface's size instead of the surface, its pixels copied back from the GPU, and PNG files written so
// that a reader sees the old file or the whole new one, never half of it. Everything here runs on the caller's thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/render/gpu/gpu.hpp"
#include "quillmere/surface/canvas_surface.hpp"

namespace quillmere {

// Straight 8-bit pixels as read back: rows top to bottom, 4 × width bytes a row, red first. (Not the
// renderer's draw::RgbaImage, whose pixels are premultiplied and shared.)
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// What a frame is drawn into in place of a SurfaceFrame.
struct SnapshotTarget {
  draw::gpu::Texture texture;
  draw::gpu::TextureView view;
};

// A texture labelled "Snapshot" of the surface's size, in the format frames are drawn in (`frame_format`),
// that can be drawn into and copied from. The size must be non-zero (a minimized window has nothing to
// take).
SnapshotTarget create_snapshot_target(const CanvasSurface& surface);

// 4 × width bytes rounded up to a multiple of 256: the row length of a texture-to-buffer copy.
std::uint32_t padded_row_bytes(std::uint32_t width);

// The target's pixels, of the surface's size: one copy into a "Snapshot readback" buffer of padded
// rows, one submission, and a wait of at most 5 seconds, whose end without the copy done is the failure.
[[nodiscard]] std::expected<RgbaImage, std::string> snapshot_readback(const CanvasSurface& surface,
                                                                     SnapshotTarget target);

// An 8-bit RGBA PNG of the image.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image);

// The image as a PNG file at `path`: written to the same name with the extension "partial" (appended when
// the path has none), then renamed over `path`. A failure leaves `path` as it was; no folder is made.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                                   const RgbaImage& image);

// The name of the frame dumped that many milliseconds after the dump began: nine characters with two
// decimals, zero-padded, and ".png" (1234.5 gives "001234.50.png").
std::string dump_file_name(double milliseconds);

}  // namespace quillmere
