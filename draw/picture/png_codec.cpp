// PNG through libpng. libpng reports errors by longjmp, so every call into it happens in a function
// that holds no C++ object with a destructor between its setjmp and the calls; buffers are made by
// the caller. Every allocation of libpng's goes through a counting allocator held to the memory limit.
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/picture/codec.hpp"

namespace draw::picture_codec {

namespace {

struct PngState {
  std::span<const std::uint8_t> data;
  std::size_t position = 0;
  std::uint64_t allocated = 0;
  std::uint64_t max_alloc = 0;
  char message[200] = {};
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Each block carries its size in front, kept to the alignment malloc gives.
constexpr std::size_t kHeader = alignof(std::max_align_t);

png_voidp counted_malloc(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<PngState*>(png_get_mem_ptr(png));
  if (size > state->max_alloc - state->allocated || size > SIZE_MAX - kHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  state->allocated += size;
  return block + kHeader;
}

void counted_free(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* state = static_cast<PngState*>(png_get_mem_ptr(png));
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  png_alloc_size_t size;
  std::memcpy(&size, block, sizeof size);
  state->allocated -= size;
  std::free(block);
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "PNG: %s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}  // warnings lose nothing the picture needs

void read_data(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->data.size() - state->position) png_error(png, "the data ends inside the picture");
  std::memcpy(out, state->data.data() + state->position, length);
  state->position += length;
}

bool read_header(PngState& state, const DecoderLimits& limits) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_set_read_fn(state.png, &state, read_data);
  png_set_user_limits(state.png, limits.max_width, limits.max_height);
  png_set_chunk_malloc_max(state.png, limits.max_alloc);
  png_read_info(state.png, state.info);
  return true;
}

// Expands palettes, low depths and transparency colours, narrows 16 bits with rounding, widens grey
// and adds opaque alpha: RGBA8 whatever the picture's own form.
bool read_pixels(PngState& state, png_bytep* rows, std::uint32_t width) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_set_chunk_malloc_max(state.png, state.max_alloc);
  png_set_expand(state.png);
  png_set_scale_16(state.png);
  png_set_gray_to_rgb(state.png);
  png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
  (void)png_set_interlace_handling(state.png);  // the pass count is libpng's business here
  png_read_update_info(state.png, state.info);
  if (png_get_rowbytes(state.png, state.info) != std::size_t{4} * width) png_error(state.png, "unexpected row size");
  png_read_image(state.png, rows);
  return true;
}

class PngCodec final : public Codec {
 public:
  explicit PngCodec(std::span<const std::uint8_t> data) { state_.data = data; }
  ~PngCodec() override {
    if (state_.png != nullptr) png_destroy_read_struct(&state_.png, &state_.info, nullptr);
  }

  std::expected<void, std::string> open(const DecoderLimits& limits) {
    state_.max_alloc = limits.max_alloc;
    state_.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state_, on_error, on_warning, &state_,
                                          counted_malloc, counted_free);
    if (state_.png == nullptr) return std::unexpected(std::string("PNG: out of memory"));
    state_.info = png_create_info_struct(state_.png);
    if (state_.info == nullptr) return std::unexpected(std::string("PNG: out of memory"));
    if (!read_header(state_, limits)) return std::unexpected(std::string(state_.message));

    header_.width = png_get_image_width(state_.png, state_.info);
    header_.height = png_get_image_height(state_.png, state_.info);
    // The decoder's own output expands palettes and transparency colours and keeps 16 bits.
    const png_byte colour = png_get_color_type(state_.png, state_.info);
    std::uint64_t channels = png_get_channels(state_.png, state_.info);
    if (colour == PNG_COLOR_TYPE_PALETTE) channels = 3;
    if (png_get_valid(state_.png, state_.info, PNG_INFO_tRNS) != 0) channels += 1;
    const std::uint64_t depth = png_get_bit_depth(state_.png, state_.info) == 16 ? 2 : 1;
    header_.total_bytes = std::uint64_t{header_.width} * header_.height * channels * depth;
    return {};
  }

  std::expected<void, std::string> decode_rgba8(std::span<std::uint8_t> out, std::uint64_t max_alloc) override {
    const std::uint64_t row_table = std::uint64_t{header_.height} * sizeof(png_bytep);
    if (row_table > max_alloc) return std::unexpected(std::string("PNG: over the decoder's memory limit"));
    state_.max_alloc = state_.allocated + (max_alloc - row_table);
    std::vector<png_bytep> rows(header_.height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out.data() + y * header_.width * 4;
    if (!read_pixels(state_, rows.data(), header_.width)) return std::unexpected(std::string(state_.message));
    return {};
  }

 private:
  PngState state_;
};

}  // namespace

OpenedCodec open_png(std::span<const std::uint8_t> data, const DecoderLimits& limits) {
  return open_codec<PngCodec>(data, limits);
}

}  // namespace draw::picture_codec
