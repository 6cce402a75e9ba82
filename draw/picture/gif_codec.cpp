// GIF through giflib: the first frame, drawn at its place on the logical screen, whose size is the
// picture's. The rest of the screen is transparent, and so is the frame's transparent index; colour
// indices beyond the colour table are black. Lines are read one at a time into a single row, so a
// frame larger than the screen costs no more memory than one of its rows.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/picture/codec.hpp"

namespace draw::picture_codec {

namespace {

struct GifSource {
  std::span<const std::uint8_t> data;
  std::size_t position = 0;
};

int read_data(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                                                  source->data.size() - source->position);
  std::memcpy(out, source->data.data() + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

std::string gif_message(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text != nullptr ? text : "unknown error");
}

class GifCodec final : public Codec {
 public:
  explicit GifCodec(std::span<const std::uint8_t> data) { source_.data = data; }
  ~GifCodec() override {
    if (gif_ != nullptr) (void)DGifCloseFile(gif_, nullptr);  // nothing is written, nothing to report
  }

  std::expected<void, std::string> open() {
    int code = 0;
    gif_ = DGifOpen(&source_, read_data, &code);
    if (gif_ == nullptr) return std::unexpected(gif_message(code));
    header_.width = static_cast<std::uint32_t>(gif_->SWidth);
    header_.height = static_cast<std::uint32_t>(gif_->SHeight);
    header_.total_bytes = rgba8_bytes(header_.width, header_.height);
    return {};
  }

  std::expected<void, std::string> decode_rgba8(std::span<std::uint8_t> out, std::uint64_t max_alloc) override {
    std::fill(out.begin(), out.end(), 0);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType record;
      if (DGifGetRecordType(gif_, &record) == GIF_ERROR) return std::unexpected(gif_message(gif_->Error));
      if (record == TERMINATE_RECORD_TYPE) return std::unexpected(std::string("GIF: no frame"));
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return std::unexpected(gif_message(gif_->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
          GraphicsControlBlock control;
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return std::unexpected(gif_message(gif_->Error));
        }
        continue;
      }
      if (record == IMAGE_DESC_RECORD_TYPE) return draw_frame(out, max_alloc, transparent);
    }
  }

 private:
  std::expected<void, std::string> draw_frame(std::span<std::uint8_t> out, std::uint64_t max_alloc, int transparent) {
    if (DGifGetImageDesc(gif_) == GIF_ERROR) return std::unexpected(gif_message(gif_->Error));
    const GifImageDesc& frame = gif_->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif_->SColorMap;
    if (colours == nullptr) return std::unexpected(std::string("GIF: the frame has no colour table"));
    if (frame.Width <= 0 || frame.Height <= 0) return {};
    if (static_cast<std::uint64_t>(frame.Width) > max_alloc) {
      return std::unexpected(std::string("GIF: over the decoder's memory limit"));
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));

    // Interlaced frames arrive in four passes of rows.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? kStart[pass] : 0;
      const int step = frame.Interlace ? kStep[pass] : 1;
      for (int row = start; row < frame.Height; row += step) {
        if (DGifGetLine(gif_, line.data(), frame.Width) == GIF_ERROR) {
          return std::unexpected(gif_message(gif_->Error));
        }
        put_row(out, frame.Left, frame.Top + row, line, *colours, transparent);
      }
    }
    return {};
  }

  void put_row(std::span<std::uint8_t> out, int left, int y, const std::vector<GifPixelType>& line,
               const ColorMapObject& colours, int transparent) const {
    if (y < 0 || static_cast<std::uint32_t>(y) >= header_.height) return;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::int64_t x = left + static_cast<std::int64_t>(i);
      if (x < 0 || x >= header_.width) continue;
      std::uint8_t* pixel = out.data() + (static_cast<std::size_t>(y) * header_.width + static_cast<std::size_t>(x)) * 4;
      const int index = line[i];
      if (index == transparent) continue;  // already (0, 0, 0, 0)
      if (index < colours.ColorCount) {
        pixel[0] = colours.Colors[index].Red;
        pixel[1] = colours.Colors[index].Green;
        pixel[2] = colours.Colors[index].Blue;
      }
      pixel[3] = 255;
    }
  }

  GifSource source_;
  GifFileType* gif_ = nullptr;
};

}  // namespace

OpenedCodec open_gif(std::span<const std::uint8_t> data, const DecoderLimits&) {
  // The screen's sides are 16-bit; ImageDecoder checks them against the limits.
  return open_codec<GifCodec>(data);
}

}  // namespace draw::picture_codec
