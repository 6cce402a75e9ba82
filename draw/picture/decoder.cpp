#include "draw/picture/decoder.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "draw/model/colour.hpp"
#include "draw/picture/codec.hpp"
#include "draw/picture/resample.hpp"

namespace draw {

namespace {

RenderError decode_error(std::string text) { return RenderError{RenderErrorKind::ImageDecode, std::move(text)}; }

bool starts_with(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> signature) {
  return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

std::expected<void, RenderError> check_size(PictureSize size, const DecoderLimits& limits) {
  if (size.width > limits.max_width || size.height > limits.max_height) {
    return std::unexpected(decode_error("picture of " + std::to_string(size.width) + " x " +
                                        std::to_string(size.height) + " pixels exceeds the limit of " +
                                        std::to_string(limits.max_width) + " x " +
                                        std::to_string(limits.max_height)));
  }
  return {};
}

}  // namespace

ImageDecoder::ImageDecoder(ImageFormat format, std::unique_ptr<picture_codec::Codec> codec)
    : format_(format), codec_(std::move(codec)) {}
ImageDecoder::ImageDecoder(ImageDecoder&&) noexcept = default;
ImageDecoder& ImageDecoder::operator=(ImageDecoder&&) noexcept = default;
ImageDecoder::~ImageDecoder() = default;

PictureSize ImageDecoder::size() const { return {codec_->header().width, codec_->header().height}; }

std::uint64_t ImageDecoder::total_bytes() const { return codec_->header().total_bytes; }

std::expected<void, RenderError> ImageDecoder::set_limits(const DecoderLimits& limits) {
  if (auto fits = check_size(size(), limits); !fits) return fits;
  limits_ = limits;
  return {};
}

std::expected<std::vector<std::uint8_t>, RenderError> ImageDecoder::decode_rgba8() && {
  const PictureSize at = size();
  std::vector<std::uint8_t> pixels(picture_codec::rgba8_bytes(at.width, at.height));
  auto decoded = codec_->decode_rgba8(pixels, limits_.max_alloc);
  codec_.reset();
  if (!decoded) return std::unexpected(decode_error(std::move(decoded.error())));
  return pixels;
}

std::expected<ImageFormat, RenderError> guess_image_format(std::span<const std::uint8_t> encoded) {
  if (starts_with(encoded, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::Png;
  if (starts_with(encoded, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
  if (starts_with(encoded, {'G', 'I', 'F', '8', '7', 'a'}) || starts_with(encoded, {'G', 'I', 'F', '8', '9', 'a'})) {
    return ImageFormat::Gif;
  }
  // Classic and big TIFF, in either byte order.
  if (starts_with(encoded, {'I', 'I', 42, 0}) || starts_with(encoded, {'M', 'M', 0, 42}) ||
      starts_with(encoded, {'I', 'I', 43, 0}) || starts_with(encoded, {'M', 'M', 0, 43})) {
    return ImageFormat::Tiff;
  }
  // Formats an image library knows that the program has no decoder for, named for the message.
  if (starts_with(encoded, {'B', 'M'})) return std::unexpected(decode_error("no decoder for BMP pictures"));
  if (starts_with(encoded, {'R', 'I', 'F', 'F'}) && encoded.size() >= 12 && encoded[8] == 'W' &&
      encoded[9] == 'E' && encoded[10] == 'B' && encoded[11] == 'P') {
    return std::unexpected(decode_error("no decoder for WebP pictures"));
  }
  if (starts_with(encoded, {0, 0, 1, 0})) return std::unexpected(decode_error("no decoder for ICO pictures"));
  return std::unexpected(decode_error("the image format could not be determined"));
}

std::expected<ImageDecoder, RenderError> open_image_decoder(std::span<const std::uint8_t> encoded) {
  if (encoded.size() > kMaxEncodedImageBytes) return std::unexpected(render_error(RenderErrorKind::ImageBudget));
  auto format = guess_image_format(encoded);
  if (!format) return std::unexpected(format.error());

  const DecoderLimits limits;
  picture_codec::OpenedCodec codec;
  switch (*format) {
    case ImageFormat::Png: codec = picture_codec::open_png(encoded, limits); break;
    case ImageFormat::Jpeg: codec = picture_codec::open_jpeg(encoded, limits); break;
    case ImageFormat::Gif: codec = picture_codec::open_gif(encoded, limits); break;
    case ImageFormat::Tiff: codec = picture_codec::open_tiff(encoded, limits); break;
  }
  if (!codec) return std::unexpected(decode_error(std::move(codec.error())));
  ImageDecoder decoder(*format, std::move(*codec));
  const PictureSize size = decoder.size();
  // Every library checks its own limits where it has them; this check covers the rest.
  if (auto fits = check_size(size, limits); !fits) return std::unexpected(fits.error());
  if (size.width == 0 || size.height == 0) return std::unexpected(decode_error("the picture has no pixels"));

  if (picture_codec::rgba8_bytes(size.width, size.height) > kMaxDecoderBytes) {
    return std::unexpected(render_error(RenderErrorKind::ImageBudget));
  }
  const std::uint64_t output = decoder.total_bytes();
  if (output > kMaxDecoderBytes) return std::unexpected(render_error(RenderErrorKind::ImageBudget));
  if (auto limited = decoder.set_limits({limits.max_width, limits.max_height, kMaxDecoderBytes - output}); !limited) {
    return std::unexpected(limited.error());
  }
  return decoder;
}

std::expected<PictureSize, RenderError> image_dimensions(std::span<const std::uint8_t> encoded) {
  auto decoder = open_image_decoder(encoded);
  if (!decoder) return std::unexpected(decoder.error());
  return decoder->size();
}

std::expected<RgbaImage, RenderError> decode_scaled_image(std::span<const std::uint8_t> encoded, PictureSize max_size) {
  auto decoder = open_image_decoder(encoded);
  if (!decoder) return std::unexpected(decoder.error());
  const PictureSize size = decoder->size();
  auto pixels = std::move(*decoder).decode_rgba8();
  if (!pixels) return std::unexpected(pixels.error());
  // Scaling filters premultiplied colour, so the GPU needs no conversion per frame.
  premultiply_srgba8(*pixels);

  const PictureSize target{std::max(std::min(size.width, max_size.width), 1u),
                           std::max(std::min(size.height, max_size.height), 1u)};
  if (target != size) {
    *pixels = resample_triangle(*pixels, size, target);
  }
  return rgba_image_buffer(target.width, target.height, std::move(*pixels));
}

}  // namespace draw
