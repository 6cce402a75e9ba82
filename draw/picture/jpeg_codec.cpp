// JPEG through libjpeg-turbo. Its errors arrive by longjmp, so the calls into it happen in functions
// that hold no C++ object with a destructor; buffers are made by the caller. A picture that ends
// early is an error here (the library would only warn and fill the rest with grey), and so is a
// progressive picture of more scans than any encoder writes, which would only cost time.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "draw/picture/codec.hpp"

namespace draw::picture_codec {

namespace {

constexpr int kMaxScans = 1000;

struct JpegState {
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX + 8] = {};
  jpeg_decompress_struct info{};
  bool created = false;
};

JpegState& state_of(j_common_ptr info) {
  // `errors` is the first member, so the error manager's address is the state's.
  return *reinterpret_cast<JpegState*>(info->err);
}

[[noreturn]] void fail(j_common_ptr info) {
  JpegState& state = state_of(info);
  char text[JMSG_LENGTH_MAX] = {};
  info->err->format_message(info, text);
  std::snprintf(state.message, sizeof state.message, "JPEG: %s", text);
  std::longjmp(state.jump, 1);
}

void on_message(j_common_ptr info, int level) {
  // Warnings (level -1) lose nothing but the end of the data.
  if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}

void on_progress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    JpegState& state = state_of(info);
    std::snprintf(state.message, sizeof state.message, "JPEG: more than %d scans", kMaxScans);
    std::longjmp(state.jump, 1);
  }
}

bool read_header(JpegState& state, std::span<const std::uint8_t> data) {
  if (setjmp(state.jump)) return false;
  jpeg_create_decompress(&state.info);
  state.created = true;
  state.info.progress = &state.progress;
  jpeg_mem_src(&state.info, data.data(), static_cast<unsigned long>(data.size()));
  (void)jpeg_read_header(&state.info, TRUE);  // with TRUE it returns only with a picture's header
  return true;
}

// CMYK arrives as the inverted channels Adobe writes; the rest converts to RGBA in the library.
bool read_pixels(JpegState& state, std::uint8_t* out, std::uint8_t* cmyk_row, std::uint64_t max_alloc) {
  if (setjmp(state.jump)) return false;
  jpeg_decompress_struct& info = state.info;
  info.mem->max_memory_to_use = static_cast<long>(max_alloc);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t{4} * info.output_width;
  while (info.output_scanline < info.output_height) {
    std::uint8_t* row = out + info.output_scanline * stride;
    JSAMPROW target = cmyk ? cmyk_row : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) ERREXIT(&info, JERR_INPUT_EMPTY);
    if (cmyk) {
      for (std::size_t x = 0; x < info.output_width; ++x) {
        const unsigned k = cmyk_row[x * 4 + 3];
        for (int c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<std::uint8_t>((cmyk_row[x * 4 + c] * k + 127) / 255);
        row[x * 4 + 3] = 255;
      }
    }
  }
  return true;
}

class JpegCodec final : public Codec {
 public:
  explicit JpegCodec(std::span<const std::uint8_t> data) : data_(data) {
    state_.info.err = jpeg_std_error(&state_.errors);
    state_.errors.error_exit = fail;
    state_.errors.emit_message = on_message;
    state_.progress.progress_monitor = on_progress;
  }
  ~JpegCodec() override {
    if (state_.created) jpeg_destroy_decompress(&state_.info);
  }

  std::expected<void, std::string> open() {
    if (!read_header(state_, data_)) return std::unexpected(std::string(state_.message));
    header_.width = state_.info.image_width;
    header_.height = state_.info.image_height;
    // The decoder's own output is grey or RGB (CMYK converted).
    const std::uint64_t channels = state_.info.num_components == 1 ? 1 : 3;
    header_.total_bytes = std::uint64_t{header_.width} * header_.height * channels;
    return {};
  }

  std::expected<void, std::string> decode_rgba8(std::span<std::uint8_t> out, std::uint64_t max_alloc) override {
    const std::uint64_t row_bytes = std::uint64_t{4} * header_.width;
    if (row_bytes > max_alloc) return std::unexpected(std::string("JPEG: over the decoder's memory limit"));
    std::vector<std::uint8_t> cmyk_row(row_bytes);
    if (!read_pixels(state_, out.data(), cmyk_row.data(), max_alloc - row_bytes)) {
      return std::unexpected(std::string(state_.message));
    }
    return {};
  }

 private:
  std::span<const std::uint8_t> data_;
  JpegState state_;
};

}  // namespace

OpenedCodec open_jpeg(std::span<const std::uint8_t> data, const DecoderLimits&) {
  // libjpeg has no size limits of its own; ImageDecoder checks the header's size.
  return open_codec<JpegCodec>(data);
}

}  // namespace draw::picture_codec
