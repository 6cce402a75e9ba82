#include "canvas/gpu/page/background/rasterize.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>
#include <memory>
#include <string>

#include "draw/picture/picture.hpp"
#include "onestore/onestore.hpp"

namespace canvas {
namespace rasterize_detail {

struct HandleFree {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleFree>;

// The entries of librsvg the drawings are read and drawn with; null when the library cannot be had.
struct Svg {
  decltype(&::rsvg_handle_new_from_data) new_from_data = nullptr;
  decltype(&::rsvg_handle_set_dpi) set_dpi = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) size_in_pixels = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
  decltype(&::rsvg_handle_render_document) render_document = nullptr;
};

const Svg* svg() {
  static const Svg entries{
      draw::svg_function<decltype(&::rsvg_handle_new_from_data)>("rsvg_handle_new_from_data"),
      draw::svg_function<decltype(&::rsvg_handle_set_dpi)>("rsvg_handle_set_dpi"),
      draw::svg_function<decltype(&::rsvg_handle_get_intrinsic_size_in_pixels)>("rsvg_handle_get_intrinsic_size_in_pixels"),
      draw::svg_function<decltype(&::rsvg_handle_get_intrinsic_dimensions)>("rsvg_handle_get_intrinsic_dimensions"),
      draw::svg_function<decltype(&::rsvg_handle_render_document)>("rsvg_handle_render_document")};
  const bool complete = entries.new_from_data != nullptr && entries.set_dpi != nullptr &&
                        entries.size_in_pixels != nullptr && entries.dimensions != nullptr &&
                        entries.render_document != nullptr;
  return complete ? &entries : nullptr;
}

// What a drawing says when there is no library to read it with.
constexpr const char* kNoSvgLibrary = "the SVG library (librsvg-2.so.2) cannot be opened";

std::string taken_message(GError* error) {
  std::string reason = error != nullptr ? error->message : "no reason given";
  if (error != nullptr) g_error_free(error);
  return reason;
}

[[noreturn]] void art_invalid(const SvgError& error) {
  onestore::end_on_broken("Bundled template art is valid", error.message.c_str());
}

// Drawing sizes are taken at 96 pixels an inch, so "612pt" is 816 pixels and stands at 612 points.
constexpr double kPixelsPerInch = 96;

SvgPicture parse_template_art(std::string_view svg) {
  auto parsed = parse_svg_picture({reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()});
  if (!parsed) art_invalid(parsed.error());
  if (!(parsed->size.width > 0 && parsed->size.height > 0)) {
    onestore::end_on_broken("Art has a size", "the drawing has neither a size nor a view box");
  }
  return std::move(*parsed);
}

}  // namespace rasterize_detail

struct SvgDocument {
  rasterize_detail::Handle handle;
};

std::expected<SvgPicture, SvgError> parse_svg_picture(std::span<const std::uint8_t> bytes) {
  using namespace rasterize_detail;
  if (bytes.empty()) return std::unexpected(SvgError{"the file is empty"});
  const Svg* library = svg();
  if (library == nullptr) return std::unexpected(SvgError{kNoSvgLibrary});
  GError* error = nullptr;
  // No base file: an image named by a path or a file URL has nothing to resolve against and stays out.
  RsvgHandle* handle = library->new_from_data(bytes.data(), bytes.size(), &error);
  if (handle == nullptr) return std::unexpected(SvgError{taken_message(error)});
  auto document = std::make_shared<SvgDocument>(SvgDocument{Handle(handle)});
  library->set_dpi(handle, kPixelsPerInch);
  SvgPicture parsed{document, {}};
  gdouble width = 0, height = 0;
  if (library->size_in_pixels(handle, &width, &height) && width > 0 && height > 0) {
    parsed.size = {width, height};
  } else {
    gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
    RsvgLength given_width{}, given_height{};
    RsvgRectangle view_box{};
    library->dimensions(handle, &has_width, &given_width, &has_height, &given_height, &has_view_box,
                                         &view_box);
    if (has_view_box && view_box.width > 0 && view_box.height > 0) parsed.size = {view_box.width, view_box.height};
  }
  return parsed;
}

std::expected<std::vector<std::uint8_t>, SvgError> rasterize_svg(const SvgPicture& picture, std::uint32_t width,
                                                                 std::uint32_t height) {
  using namespace rasterize_detail;
  if (width == 0 || height == 0) onestore::end_on_broken("Art has a size", "a drawing is asked for at no pixels");
  if (!(picture.size.width > 0 && picture.size.height > 0) || !picture.document) {
    onestore::end_on_broken("Art has a size", "a drawing of no size is drawn");
  }
  const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    onestore::end_on_broken("Art is within the image budget", "cairo made no surface of that size");
  }
  {
    const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    // The drawing at its own size, stretched over the canvas on each axis on its own.
    cairo_scale(context.get(), width / picture.size.width, height / picture.size.height);
    const RsvgRectangle viewport{0, 0, picture.size.width, picture.size.height};
    GError* error = nullptr;
    // A parsed picture had the library.
    if (!svg()->render_document(picture.document->handle.get(), context.get(), &viewport, &error)) {
      return std::unexpected(SvgError{taken_message(error)});
    }
  }
  cairo_surface_flush(surface.get());
  // ARGB32 is one native-endian u32 a pixel, premultiplied, alpha in the high byte.
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
  std::vector<std::uint8_t> rgba(std::size_t{4} * width * height);
  std::uint8_t* out = rgba.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + std::size_t{x} * 4, 4);
      const std::uint32_t alpha = pixel >> 24;
      if (alpha == 0) continue;  // stays (0, 0, 0, 0)
      const auto straight = [alpha](std::uint32_t premultiplied) {
        const std::uint32_t c = (premultiplied * 255 + alpha / 2) / alpha;
        return static_cast<std::uint8_t>(c > 255 ? 255 : c);
      };
      out[0] = straight((pixel >> 16) & 0xFF);
      out[1] = straight((pixel >> 8) & 0xFF);
      out[2] = straight(pixel & 0xFF);
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return rgba;
}

ArtPixelSize art_pixel_size(std::string_view svg) { return rasterize_detail::parse_template_art(svg).size; }

std::pair<float, float> art_point_size(std::string_view svg) {
  const ArtPixelSize own = art_pixel_size(svg);
  return {static_cast<float>(own.width * 0.75), static_cast<float>(own.height * 0.75)};
}

std::vector<std::uint8_t> rasterize_art(std::string_view svg, std::uint32_t width, std::uint32_t height) {
  using namespace rasterize_detail;
  if (width == 0 || height == 0) onestore::end_on_broken("Art has a size", "a drawing is asked for at no pixels");
  auto rgba = rasterize_svg(parse_template_art(svg), width, height);
  if (!rgba) art_invalid(rgba.error());
  return std::move(*rgba);
}

}  // namespace canvas
