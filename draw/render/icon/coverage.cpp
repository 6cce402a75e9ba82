#include "draw/render/icon/coverage.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "draw/picture/picture.hpp"
#include "draw/render/icon/icon_document.hpp"
#include "draw/render/icon/icon_paint.hpp"

namespace draw::icon {

namespace {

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

// The entries of librsvg this rasterizer calls; without them no icon can be drawn at all.
struct Svg {
  decltype(&::rsvg_handle_new_from_data) new_from_data = nullptr;
  decltype(&::rsvg_handle_render_document) render_document = nullptr;
  decltype(&::rsvg_handle_get_geometry_for_layer) geometry_for_layer = nullptr;
};

const Svg& svg() {
  static const Svg entries = [] {
    const Svg taken{svg_function<decltype(&::rsvg_handle_new_from_data)>("rsvg_handle_new_from_data"),
                    svg_function<decltype(&::rsvg_handle_render_document)>("rsvg_handle_render_document"),
                    svg_function<decltype(&::rsvg_handle_get_geometry_for_layer)>("rsvg_handle_get_geometry_for_layer")};
    if (taken.new_from_data == nullptr || taken.render_document == nullptr || taken.geometry_for_layer == nullptr)
      icon_data_broken("librsvg (librsvg-2.so.2) cannot be opened: the path rasterizer has no library");
    return taken;
  }();
  return entries;
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The one path on its own, white, in a document of width × height pixels. Icons map their 16 units
// onto the whole document through its view box; other paths are placed by a transform of their own.
std::string path_document(std::string_view path_data, const CoverageStyle& style, std::uint32_t width,
                          std::uint32_t height, std::string_view view_box, std::string_view transform) {
  std::string paint = style.stroke ? "fill=\"none\" stroke=\"#fff\" stroke-width=\"" + shortest_decimal(style.width) +
                                         "\" stroke-linejoin=\"round\" stroke-linecap=\"round\""
                                   : std::string("fill=\"#fff\" stroke=\"none\" fill-rule=\"") +
                                         (style.even_odd ? "evenodd" : "nonzero") + "\"";
  std::string placed = transform.empty() ? std::string() : " transform=\"" + std::string(transform) + "\"";
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"" + std::string(view_box) + "\"><path id=\"p\" d=\"" +
         escaped(path_data) + "\"" + placed + " " + paint + "/></svg>";
}

std::string icon_document(std::string_view path_data, const CoverageStyle& style, std::uint32_t size) {
  return path_document(path_data, style, size, size, "0 0 16 16", {});
}

// The documents are our own and their path data came from well-formed XML or was cut to the
// characters of path data, so librsvg refusing one is a broken invariant.
Handle open_document(const std::string& text) {
  GError* error = nullptr;
  RsvgHandle* handle = svg().new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (handle == nullptr) {
    std::string message = error != nullptr ? error->message : "no reason given";
    if (error != nullptr) g_error_free(error);
    icon_data_broken("the path rasterizer refused a path: " + message);
  }
  return Handle(handle);
}

// Draws a document of ours into a width × height mask: the surface's alpha.
std::vector<std::uint8_t> render_mask(const std::string& document, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> mask(std::size_t{width} * height);
  const Handle handle = open_document(document);
  const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) icon_data_broken("no surface for a path");
  {
    const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* error = nullptr;
    if (!svg().render_document(handle.get(), context.get(), &viewport, &error)) {
      std::string message = error != nullptr ? error->message : "no reason given";
      if (error != nullptr) g_error_free(error);
      icon_data_broken("the path rasterizer failed: " + message);
    }
  }
  cairo_surface_flush(surface.get());
  // ARGB32 is one native-endian u32 a pixel, alpha in the high byte.
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x * 4, 4);
      mask[std::size_t{y} * width + x] = static_cast<std::uint8_t>(pixel >> 24);
    }
  }
  return mask;
}

}  // namespace

std::vector<std::uint8_t> path_coverage(std::string_view path_data, const CoverageStyle& style, std::uint32_t size) {
  if (size == 0 || (style.stroke && !(style.width > 0.0f))) return std::vector<std::uint8_t>(std::size_t{size} * size);
  return render_mask(icon_document(path_data, style, size), size, size);
}

std::vector<std::uint8_t> placed_path_coverage(std::string_view path_data, const CoverageStyle& style,
                                               const PathPlacement& placement, std::uint32_t width,
                                               std::uint32_t height) {
  if (width == 0 || height == 0 || (style.stroke && !(style.width > 0.0f))) {
    return std::vector<std::uint8_t>(std::size_t{width} * height);
  }
  const std::string matrix = "matrix(" + shortest_decimal(placement.scale) + " 0 0 " +
                             shortest_decimal(placement.scale) + " " + shortest_decimal(placement.dx) + " " +
                             shortest_decimal(placement.dy) + ")";
  const std::string view_box = "0 0 " + std::to_string(width) + " " + std::to_string(height);
  return render_mask(path_document(path_data_prefix(path_data), style, width, height, view_box, matrix), width,
                     height);
}

std::string_view path_data_prefix(std::string_view text) {
  constexpr std::string_view kAlphabet = "MmZzLlHhVvCcSsQqTtAa0123456789+-.eE, \t\n\r\f";
  return text.substr(0, std::min(text.find_first_not_of(kAlphabet), text.size()));
}

std::optional<Rectangle> path_bounds(std::string_view path_data) {
  const Handle handle = open_document(icon_document(path_data, {}, 16));
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  // The layer's geometry keeps the path where it lies (an element's alone is moved to the origin).
  const RsvgRectangle viewport{0, 0, 16, 16};
  if (!svg().geometry_for_layer(handle.get(), "#p", &viewport, &ink, &logical, &error)) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  return Rectangle{static_cast<float>(logical.x), static_cast<float>(logical.y),
                   static_cast<float>(logical.x + logical.width), static_cast<float>(logical.y + logical.height)};
}

}  // namespace draw::icon
