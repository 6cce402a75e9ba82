// TIFF through libtiff: the first directory, read with libtiff's RGBA interface, which handles every
// photometric form and compression it knows. That interface hands back associated alpha, which is
// divided out again here, since the decoder's contract is straight alpha. Errors and warnings go to
// handlers of this handle's own (libtiff's global handlers would print and are shared by all threads),
// and every single allocation of libtiff's is held to the memory limit. Each step opens the data
// afresh with the limit it has.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw/picture/codec.hpp"

namespace draw::picture_codec {

namespace {

struct TiffSource {
  std::span<const std::uint8_t> data;
  std::uint64_t position = 0;
  char message[256] = {};
};

tmsize_t read_data(thandle_t handle, void* out, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  if (size <= 0 || source->position >= source->data.size()) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                      source->data.size() - source->position);
  std::memcpy(out, source->data.data() + source->position, count);
  source->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_data(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_data(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = source->position;
  if (whence == SEEK_END) base = source->data.size();
  // A seek past the end is allowed; reads there give nothing.
  source->position = base + offset;
  return source->position;
}

int close_data(thandle_t) { return 0; }
toff_t data_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->data.size(); }
int map_data(thandle_t, void**, toff_t*) { return 0; }
void unmap_data(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  auto* source = static_cast<TiffSource*>(user);
  if (source->message[0] != '\0') return 1;  // the first error is the cause
  char text[200];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::snprintf(source->message, sizeof source->message, "TIFF: %s%s%s", module != nullptr ? module : "",
                module != nullptr ? ": " : "", text);
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One open handle with its options, closed together.
class TiffHandle {
 public:
  TiffHandle(TiffSource& source, std::uint64_t max_alloc) {
    options_ = TIFFOpenOptionsAlloc();
    if (options_ == nullptr) return;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_, static_cast<tmsize_t>(max_alloc));
    TIFFOpenOptionsSetErrorHandlerExtR(options_, on_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, on_warning, nullptr);
    tiff_ = TIFFClientOpenExt("picture", "rm", &source, read_data, write_data, seek_data, close_data, data_size,
                              map_data, unmap_data, options_);
  }
  ~TiffHandle() {
    if (tiff_ != nullptr) TIFFClose(tiff_);
    if (options_ != nullptr) TIFFOpenOptionsFree(options_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;

  TIFF* get() const { return tiff_; }

 private:
  TIFFOpenOptions* options_ = nullptr;
  TIFF* tiff_ = nullptr;
};

class TiffCodec final : public Codec {
 public:
  explicit TiffCodec(std::span<const std::uint8_t> data) { source_.data = data; }

  std::expected<void, std::string> open(const DecoderLimits& limits) {
    TiffHandle handle(source_, limits.max_alloc);
    if (handle.get() == nullptr) return failure();
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, bits = 1;
    if (TIFFGetField(handle.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(handle.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
      return std::unexpected(std::string("TIFF: the picture has no size"));
    }
    (void)TIFFGetFieldDefaulted(handle.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);  // always has a default
    (void)TIFFGetFieldDefaulted(handle.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    header_.width = width;
    header_.height = height;
    header_.total_bytes = std::uint64_t{width} * height * samples * ((bits + 7u) / 8u);
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetFieldDefaulted(handle.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra) == 1) {
      for (std::uint16_t i = 0; i < extra_count; ++i) {
        if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) has_alpha_ = true;
      }
    }
    return {};
  }

  std::expected<void, std::string> decode_rgba8(std::span<std::uint8_t> out, std::uint64_t max_alloc) override {
    source_.position = 0;
    TiffHandle handle(source_, max_alloc);
    if (handle.get() == nullptr) return failure();
    char refusal[1024] = {};
    if (TIFFRGBAImageOK(handle.get(), refusal) != 1) return std::unexpected(std::string("TIFF: ") + refusal);
    // Each pixel is a u32 with red in the low byte: R, G, B, A in memory on this little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    auto* raster = reinterpret_cast<std::uint32_t*>(out.data());
    if (TIFFReadRGBAImageOriented(handle.get(), header_.width, header_.height, raster, ORIENTATION_TOPLEFT, 1) != 1) {
      return failure();
    }
    if (has_alpha_) unassociate(out);
    return {};
  }

 private:
  std::unexpected<std::string> failure() const {
    return std::unexpected(std::string(source_.message[0] != '\0' ? source_.message : "TIFF: unreadable picture"));
  }

  static void unassociate(std::span<std::uint8_t> pixels) {
    for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
      const unsigned alpha = pixels[at + 3];
      if (alpha == 0 || alpha == 255) continue;
      for (int c = 0; c < 3; ++c) {
        const unsigned straight = (pixels[at + c] * 255u + alpha / 2) / alpha;
        pixels[at + c] = static_cast<std::uint8_t>(std::min(straight, 255u));
      }
    }
  }

  TiffSource source_;
  bool has_alpha_ = false;
};

}  // namespace

OpenedCodec open_tiff(std::span<const std::uint8_t> data, const DecoderLimits& limits) {
  return open_codec<TiffCodec>(data, limits);
}

}  // namespace draw::picture_codec
