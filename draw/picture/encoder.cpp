// libpng and libjpeg report errors by longjmp: every call into them happens after the setjmp of a
// function that makes no C++ object with a destructor between its setjmp and those calls.
#include "draw/picture/encoder.hpp"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>

namespace draw {
namespace encoder_detail {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void no_flush(png_structp) {}
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet_warning(png_structp, png_const_charp) {}

struct PngShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colour_type = 0;
  std::size_t row_bytes = 0;
  int level = 0;
  int filters = 0;
  std::span<const std::array<std::uint8_t, 3>> palette;
  std::optional<PngText> text;
};

// Everything libpng is handed, made before its setjmp.
struct PngWriting {
  std::vector<std::uint8_t> out;
  std::vector<png_color> colours;
  std::string keyword;
  std::string words;
  png_text chunk{};
  png_structp png = nullptr;
  png_infop info = nullptr;
};

std::optional<std::vector<std::uint8_t>> write_png(const PngShape& shape, std::span<const std::uint8_t> samples) {
  if (shape.width == 0 || shape.height == 0 || samples.size() != shape.row_bytes * shape.height) return std::nullopt;
  PngWriting w;
  for (const auto& c : shape.palette) w.colours.push_back({c[0], c[1], c[2]});
  if (shape.text) {
    w.keyword = shape.text->keyword;
    w.words = shape.text->text;
    w.chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    w.chunk.key = w.keyword.data();
    w.chunk.text = w.words.data();
    w.chunk.text_length = w.words.size();
  }
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
  if (w.png == nullptr) return std::nullopt;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) {
    png_destroy_write_struct(&w.png, nullptr);
    return std::nullopt;
  }
  if (setjmp(png_jmpbuf(w.png)) != 0) {
    png_destroy_write_struct(&w.png, &w.info);
    return std::nullopt;
  }
  png_set_write_fn(w.png, &w.out, append, no_flush);
  png_set_compression_level(w.png, shape.level);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, shape.filters);
  png_set_IHDR(w.png, w.info, shape.width, shape.height, 8, shape.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!w.colours.empty()) png_set_PLTE(w.png, w.info, w.colours.data(), static_cast<int>(w.colours.size()));
  if (shape.text) png_set_text(w.png, w.info, &w.chunk, 1);
  png_write_info(w.png, w.info);
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    png_write_row(w.png, samples.data() + std::size_t{y} * shape.row_bytes);
  }
  png_write_end(w.png, w.info);
  png_destroy_write_struct(&w.png, &w.info);
  return std::move(w.out);
}

struct JpegFailure {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};
[[noreturn]] void jpeg_failed(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  std::longjmp(failure->jump, 1);
}
void jpeg_no_message(j_common_ptr) {}

}  // namespace encoder_detail

std::optional<std::vector<std::uint8_t>> encode_palette_png(std::uint32_t width, std::uint32_t height,
                                                            std::span<const std::array<std::uint8_t, 3>> palette,
                                                            std::span<const std::uint8_t> indices,
                                                            const std::optional<PngText>& text) {
  if (palette.empty() || palette.size() > 256) return std::nullopt;
  // libpng would write an index past the palette; readers refuse such a picture.
  if (std::ranges::any_of(indices, [&](std::uint8_t index) { return index >= palette.size(); })) return std::nullopt;
  return encoder_detail::write_png({width, height, PNG_COLOR_TYPE_PALETTE, width, 9, PNG_FILTER_NONE, palette, text},
                                   indices);
}

std::optional<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> rgba) {
  return encoder_detail::write_png(
      {width, height, PNG_COLOR_TYPE_RGBA, std::size_t{4} * width, 6, PNG_ALL_FILTERS, {}, std::nullopt}, rgba);
}

std::optional<std::vector<std::uint8_t>> encode_rgb_jpeg(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> rgb, int quality) {
  using namespace encoder_detail;
  if (width == 0 || height == 0 || width >= 65536 || height >= 65536 || rgb.size() != std::size_t{3} * width * height) {
    return std::nullopt;
  }
  jpeg_compress_struct info{};
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_failed;
  failure.manager.output_message = jpeg_no_message;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{info.next_scanline} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace draw
