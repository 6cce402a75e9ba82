#include "draw/render/icon/coverage.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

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

// The one path on its own, white, in a document of size × size pixels over the icon's 16 units.
std::string path_document(std::string_view path_data, const CoverageStyle& style, std::uint32_t size) {
  std::string paint = style.stroke ? "fill=\"none\" stroke=\"#fff\" stroke-width=\"" + shortest_decimal(style.width) +
                                         "\" stroke-linejoin=\"round\" stroke-linecap=\"round\""
                                   : std::string("fill=\"#fff\" stroke=\"none\" fill-rule=\"") +
                                         (style.even_odd ? "evenodd" : "nonzero") + "\"";
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
         std::to_string(size) + "\" viewBox=\"0 0 16 16\"><path id=\"p\" d=\"" + escaped(path_data) + "\" " + paint +
         "/></svg>";
}

// The documents are our own and their path data came from well-formed XML, so librsvg refusing one
// is a broken invariant.
Handle open_document(const std::string& text) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (handle == nullptr) {
    std::string message = error != nullptr ? error->message : "no reason given";
    if (error != nullptr) g_error_free(error);
    icon_data_broken("the path rasterizer refused a path: " + message);
  }
  return Handle(handle);
}

}  // namespace

std::vector<std::uint8_t> path_coverage(std::string_view path_data, const CoverageStyle& style, std::uint32_t size) {
  std::vector<std::uint8_t> mask(std::size_t{size} * size);
  if (size == 0 || (style.stroke && !(style.width > 0.0f))) return mask;
  const Handle handle = open_document(path_document(path_data, style, size));
  const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size), static_cast<int>(size)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) icon_data_broken("no surface for an icon path");
  {
    const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
      std::string message = error != nullptr ? error->message : "no reason given";
      if (error != nullptr) g_error_free(error);
      icon_data_broken("the path rasterizer failed: " + message);
    }
  }
  cairo_surface_flush(surface.get());
  // ARGB32 is one native-endian u32 a pixel, alpha in the high byte.
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x * 4, 4);
      mask[std::size_t{y} * size + x] = static_cast<std::uint8_t>(pixel >> 24);
    }
  }
  return mask;
}

std::optional<Rectangle> path_bounds(std::string_view path_data) {
  const Handle handle = open_document(path_document(path_data, {}, 16));
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  // The layer's geometry keeps the path where it lies (an element's alone is moved to the origin).
  const RsvgRectangle viewport{0, 0, 16, 16};
  if (!rsvg_handle_get_geometry_for_layer(handle.get(), "#p", &viewport, &ink, &logical, &error)) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  return Rectangle{static_cast<float>(logical.x), static_cast<float>(logical.y),
                   static_cast<float>(logical.x + logical.width), static_cast<float>(logical.y + logical.height)};
}

}  // namespace draw::icon
