#include "draw/picture/tests/encode.hpp"

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace draw::testing {

namespace {

[[noreturn]] void encoder_broken(const char* what) {
  std::fprintf(stderr, "draw: test picture encoder broken: %s\n", what);
  std::abort();
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> body) {
  append_u32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  append_u32(out, static_cast<std::uint32_t>(crc));
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth,
                                     std::span<const std::uint8_t> samples, std::span<const std::uint8_t> palette) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr) encoder_broken("libpng writer");
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, width, height, bit_depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (std::size_t i = 0; i + 3 <= palette.size(); i += 3) colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  const std::size_t stride = png_get_rowbytes(png, info);
  if (samples.size() != stride * height) encoder_broken("PNG samples do not match the size");
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, samples.data() + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) {
  return encode_png(width, height, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  append_u32(header, width);
  append_u32(header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(colour_type), 0, 0, 0});
  append_chunk(out, "IHDR", header);
  const std::uint8_t token[] = {0x78, 0x9C};
  append_chunk(out, "IDAT", token);
  append_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                      std::span<const std::uint8_t> samples, int quality) {
  if (samples.size() != std::size_t{width} * height * static_cast<std::size_t>(components)) {
    encoder_broken("JPEG samples do not match the size");
  }
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // the default error exit ends the test, as it should
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    auto* row = const_cast<JSAMPLE*>(samples.data() + std::size_t{info.next_scanline} * width * components);
    (void)jpeg_write_scanlines(&info, &row, 1);  // writes the one row to memory
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

namespace {

int gif_append(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

std::vector<std::uint8_t> encode_gif(const GifFrame& frame) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  if (gif == nullptr) encoder_broken("giflib writer");
  const int count = static_cast<int>(frame.palette.size() / 3);
  ColorMapObject* colours = GifMakeMapObject(count, nullptr);
  if (colours == nullptr) encoder_broken("GIF palette size");
  for (int i = 0; i < count; ++i) {
    colours->Colors[i] = {frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2]};
  }
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, frame.screen_width, frame.screen_height, 8, 0, colours) == GIF_ERROR) {
    encoder_broken("GIF screen");
  }
  if (frame.transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, frame.transparent};
    GifByteType block[4];
    (void)EGifGCBToExtension(&control, block);  // always the four bytes of a control block
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_ERROR) encoder_broken("GIF control block");
  }
  if (EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace, nullptr) == GIF_ERROR) {
    encoder_broken("GIF frame");
  }
  // Interlaced frames are written in the four passes of rows.
  std::vector<int> order;
  if (frame.interlace) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = start; y < frame.height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    auto* row = const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y) * frame.width);
    if (EGifPutLine(gif, row, frame.width) == GIF_ERROR) encoder_broken("GIF line");
  }
  if (EGifCloseFile(gif, &error) == GIF_ERROR) encoder_broken("GIF close");
  GifFreeMapObject(colours);
  return out;
}

namespace {

struct Sink {
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

tmsize_t sink_read(thandle_t handle, void* out, tmsize_t size) {
  auto* sink = static_cast<Sink*>(handle);
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                      sink->bytes.size() - std::min(sink->position, sink->bytes.size()));
  std::memcpy(out, sink->bytes.data() + sink->position, count);
  sink->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t sink_write(thandle_t handle, void* data, tmsize_t size) {
  auto* sink = static_cast<Sink*>(handle);
  const auto count = static_cast<std::size_t>(size);
  if (sink->bytes.size() < sink->position + count) sink->bytes.resize(sink->position + count);
  std::memcpy(sink->bytes.data() + sink->position, data, count);
  sink->position += count;
  return size;
}

toff_t sink_seek(thandle_t handle, toff_t offset, int whence) {
  auto* sink = static_cast<Sink*>(handle);
  if (whence == SEEK_SET) sink->position = offset;
  if (whence == SEEK_CUR) sink->position += offset;
  if (whence == SEEK_END) sink->position = sink->bytes.size() + offset;
  return sink->position;
}

int sink_close(thandle_t) { return 0; }
toff_t sink_size(thandle_t handle) { return static_cast<Sink*>(handle)->bytes.size(); }
int sink_map(thandle_t, void**, toff_t*) { return 0; }
void sink_unmap(thandle_t, void*, toff_t) {}

}  // namespace

std::vector<std::uint8_t> encode_tiff(std::uint32_t width, std::uint32_t height, int samples,
                                      std::span<const std::uint8_t> pixels) {
  if (pixels.size() != std::size_t{width} * height * static_cast<std::size_t>(samples)) {
    encoder_broken("TIFF samples do not match the size");
  }
  Sink sink;
  TIFF* tiff = TIFFClientOpen("fixture", "wm", &sink, sink_read, sink_write, sink_seek, sink_close, sink_size,
                              sink_map, sink_unmap);
  if (tiff == nullptr) encoder_broken("libtiff writer");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  if (samples == 4) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(samples);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(pixels.data() + y * stride), y, 0) != 1) {
      encoder_broken("TIFF scanline");
    }
  }
  TIFFClose(tiff);
  return std::move(sink.bytes);
}

}  // namespace draw::testing
