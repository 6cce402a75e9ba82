// The surface's formats are all red-first 8-bit RGBA (the GPU layer has no blue-first format), so the
// read-back rows are the pixels as they are; only the padding of each row is dropped.
#include "quillmere/surface/snapshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "draw/picture/encoder.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

namespace snapshot_detail {

constexpr auto kReadbackWait = std::chrono::seconds(5);

}  // namespace snapshot_detail

SnapshotTarget create_snapshot_target(const CanvasSurface& surface) {
  draw::gpu::Texture texture = surface.device.create_texture(
      {.label = "Snapshot",
       .size = {surface.size.width, surface.size.height, 1},
       .mip_level_count = 1,
       .sample_count = 1,
       .format = frame_format(surface),
       .usage = draw::gpu::texture_usage::kRenderAttachment | draw::gpu::texture_usage::kCopySrc});
  draw::gpu::TextureView view = texture.create_view();
  return {std::move(texture), std::move(view)};
}

std::uint32_t padded_row_bytes(std::uint32_t width) { return (4 * width + 255) / 256 * 256; }

std::expected<RgbaImage, std::string> snapshot_readback(const CanvasSurface& surface, SnapshotTarget target) {
  const std::uint32_t width = surface.size.width;
  const std::uint32_t height = surface.size.height;
  const std::uint32_t padded = padded_row_bytes(width);
  const std::uint64_t buffer_size = std::uint64_t{padded} * height;
  draw::gpu::Buffer buffer = surface.device.create_buffer(
      {.label = "Snapshot readback",
       .size = buffer_size,
       .usage = draw::gpu::buffer_usage::kMapRead | draw::gpu::buffer_usage::kCopyDst,
       .mapped_at_creation = false});
  draw::gpu::CommandEncoder encoder = surface.device.create_command_encoder();
  encoder.copy_texture_to_buffer({.texture = target.texture, .mip_level = 0, .origin = {}},
                                 {.buffer = buffer, .layout = {.offset = 0, .bytes_per_row = padded, .rows_per_image = height}},
                                 {width, height, 1});
  surface.queue.submit(encoder.finish());
  target = {};  // the submission keeps the texture until the copy has run

  const auto deadline = std::chrono::steady_clock::now() + snapshot_detail::kReadbackWait;
  if (surface.device.wait(snapshot_detail::kReadbackWait) != draw::gpu::WaitStatus::Done) {
    return std::unexpected(std::string("The snapshot's pixels were not read back within 5 seconds"));
  }
  const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  deadline - std::chrono::steady_clock::now()));
  const auto mapped = buffer.read(0, buffer_size, left);
  if (!mapped) return std::unexpected(std::string("The snapshot's readback buffer could not be mapped"));

  RgbaImage image{width, height, {}};
  const std::size_t row = std::size_t{4} * width;
  image.pixels.reserve(row * height);
  for (std::size_t at = 0; at + padded <= mapped->size(); at += padded) {
    image.pixels.insert(image.pixels.end(), mapped->begin() + static_cast<std::ptrdiff_t>(at),
                        mapped->begin() + static_cast<std::ptrdiff_t>(at + row));
  }
  return image;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image) {
  if (image.pixels.size() != std::size_t{4} * image.width * image.height) {
    return std::unexpected("A snapshot of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                           " pixels holds " + std::to_string(image.pixels.size()) + " bytes");
  }
  auto encoded = draw::encode_rgba_png(image.width, image.height, image.pixels);
  if (!encoded) return std::unexpected(std::string("The snapshot could not be encoded as PNG"));
  return std::move(*encoded);
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, const RgbaImage& image) {
  auto encoded = encode_png(image);
  if (!encoded) return std::unexpected(encoded.error());
  const std::string_view bytes(reinterpret_cast<const char*>(encoded->data()), encoded->size());
  const std::filesystem::path partial = partial_beside(path);
  if (auto replaced = replace_file(path, bytes, partial); !replaced)
    return std::unexpected("Writing " + partial.string() + " failed: " + replaced.error());
  return {};
}

std::string dump_file_name(double milliseconds) {
  char name[48];
  std::snprintf(name, sizeof name, "%09.2f.png", milliseconds);
  return name;
}

}  // namespace quillmere
