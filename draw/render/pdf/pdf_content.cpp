// A page's content stream: the layers' primitives as PDF path, colour and opacity operators, in page
// units with y growing downwards (the stream starts by flipping y about the page height). Text runs
// and images have writers of their own (pdf_text.cpp, pdf_images.cpp).
#include <algorithm>
#include <bit>
#include <cmath>

#include "draw/render/icon/path_commands.hpp"
#include "draw/render/pdf/pdf_state.hpp"

namespace draw::pdf {

namespace pdf_content_detail {

bool finite(float v) { return std::isfinite(v); }
bool finite(Point p) { return finite(p.x) && finite(p.y); }
bool finite(LinearRgba c) { return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a); }
bool finite(LinearRgb c) { return finite(c.r) && finite(c.g) && finite(c.b); }
bool well_formed(Rectangle r) {
  return finite(r.x0) && finite(r.y0) && finite(r.x1) && finite(r.y1) && r.x0 <= r.x1 && r.y0 <= r.y1;
}

// Whether every number a primitive holds can be written: finite, rectangles not inverted.
bool valid(const RenderPrimitive& primitive) {
  return std::visit(
      [](const auto& p) -> bool {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, primitive::Text>) {
          return p.source != nullptr && finite(p.origin) && finite(p.colour) && (!p.bounds || well_formed(*p.bounds));
        } else if constexpr (std::is_same_v<T, primitive::Icon>) {
          const auto colour_ok = [](const std::optional<LinearRgb>& c) { return !c || finite(*c); };
          return finite(p.position) && finite(p.colour) && finite(p.size) && colour_ok(p.palette.accent) &&
                 colour_ok(p.palette.highlight) && colour_ok(p.palette.badge);
        } else if constexpr (std::is_same_v<T, primitive::Path>) {
          return finite(p.width) && finite(p.origin) && finite(p.top_colour) && finite(p.bottom_colour);
        } else if constexpr (std::is_same_v<T, primitive::Rect>) {
          return well_formed(p.rect) && finite(p.colour);
        } else if constexpr (std::is_same_v<T, primitive::Box>) {
          return finite(p.width) && well_formed(p.rect) && finite(p.rx) && finite(p.ry) && finite(p.colour);
        } else if constexpr (std::is_same_v<T, primitive::Gradient>) {
          return finite(p.top_colour) && finite(p.bottom_colour) && well_formed(p.rect) && finite(p.rx) && finite(p.ry);
        } else if constexpr (std::is_same_v<T, primitive::Shadow>) {
          return true;  // not drawn
        } else if constexpr (std::is_same_v<T, primitive::Picture>) {
          return well_formed(p.rect);
        } else if constexpr (std::is_same_v<T, primitive::Line>) {
          return finite(p.a) && finite(p.b) && finite(p.width) && finite(p.colour);
        } else if constexpr (std::is_same_v<T, primitive::Taper>) {
          return finite(p.a) && finite(p.b) && finite(p.width_a) && finite(p.width_b) && finite(p.colour);
        } else {
          return finite(p.colour) && finite(p.a) && finite(p.b) && finite(p.width);
        }
      },
      primitive);
}

LinearRgba mean(LinearRgba a, LinearRgba b) {
  return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}

void svg_path(std::string& content, std::string_view data) {
  Point current;
  for (const icon::PathCommand& command : icon::path_commands(data)) {
    const Point* p = command.points;
    switch (command.verb) {
      case icon::PathVerb::Move:
        operation(content, {p[0].x, p[0].y}, "m");
        current = p[0];
        break;
      case icon::PathVerb::Line:
        operation(content, {p[0].x, p[0].y}, "l");
        current = p[0];
        break;
      case icon::PathVerb::Cubic:
        operation(content, {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y}, "c");
        current = p[2];
        break;
      case icon::PathVerb::Quadratic: {
        const Point q = p[0], e = p[1];
        operation(content,
                  {current.x + 2.0f / 3.0f * (q.x - current.x), current.y + 2.0f / 3.0f * (q.y - current.y),
                   e.x + 2.0f / 3.0f * (q.x - e.x), e.y + 2.0f / 3.0f * (q.y - e.y), e.x, e.y},
                  "c");
        current = e;
        break;
      }
      case icon::PathVerb::Close:
        content += "h\n";
        break;
    }
  }
}

void quadrilateral(std::string& content, Point a, Point b, Point c, Point d) {
  operation(content, {a.x, a.y}, "m");
  operation(content, {b.x, b.y}, "l");
  operation(content, {c.x, c.y}, "l");
  operation(content, {d.x, d.y}, "l");
  content += "h\nf\n";
}

void circle(std::string& content, Point centre, float r) {
  rounded_rect_path(content, {centre.x - r, centre.y - r, centre.x + r, centre.y + r}, r, r);
  content += "f\n";
}

void taper(std::string& content, const primitive::Taper& t) {
  const float dx = t.b.x - t.a.x, dy = t.b.y - t.a.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const Point u = d > 0 ? Point{dx / d, dy / d} : Point{1, 0};
  const Point n{-u.y, u.x};
  const float r0 = t.width_a / 2, r1 = t.width_b / 2;
  auto at = [](Point base, float r, float x, float y) { return Point{base.x + r * x, base.y + r * y}; };
  if (!t.round_ends) {
    quadrilateral(content, at(t.a, r0, n.x - u.x, n.y - u.y), at(t.b, r1, u.x + n.x, u.y + n.y),
                  at(t.b, r1, u.x - n.x, u.y - n.y), at(t.a, r0, -u.x - n.x, -u.y - n.y));
    return;
  }
  circle(content, t.a, r0);
  circle(content, t.b, r1);
  if (!(d > std::fabs(r0 - r1))) return;
  const float v = (r0 - r1) / d, w = std::sqrt(1 - v * v);
  const float c = u.x * v, e = u.y * v, p = u.x * w, q = u.y * w;
  quadrilateral(content, at(t.a, r0, c - q, e + p), at(t.b, r1, c - q, e + p), at(t.b, r1, c + q, e - p),
                at(t.a, r0, c + q, e - p));
}

[[nodiscard]] std::expected<void, RenderError> write_primitive(PdfWriterState& state, std::string& content,
                                                               PageResources& resources,
                                                               const RenderPrimitive& primitive, ClipBand band) {
  if (!valid(primitive)) return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
  return std::visit(
      [&](const auto& p) -> std::expected<void, RenderError> {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, primitive::Text>) {
          content += "q\n";
          if (p.bounds) {
            operation(content, {p.bounds->x0, p.bounds->y0, p.bounds->x1 - p.bounds->x0, p.bounds->y1 - p.bounds->y0},
                      "re");
            content += "W\nn\n";
          }
          const RunContext context{state, content, resources, p.origin, p.colour, band};
          auto walked = p.source->walk_runs([&](const GlyphRun& run) { return write_pdf_glyph_run(context, run); });
          if (!walked) return walked;
          content += "Q\n";
        } else if constexpr (std::is_same_v<T, primitive::Icon>) {
          write_pdf_icon(state, content, resources, p);
        } else if constexpr (std::is_same_v<T, primitive::Path>) {
          if (p.style != primitive::PathStyle::Fill && p.style != primitive::PathStyle::Stroke) return {};
          const bool stroke = p.style == primitive::PathStyle::Stroke;
          content += "q\n";
          operation(content, {1, 0, 0, 1, p.origin.x, p.origin.y}, "cm");
          set_pdf_colour(state, content, resources, mean(p.top_colour, p.bottom_colour), stroke);
          if (stroke) {
            operation(content, {p.width}, "w");
            content += "1 J\n1 j\n";
          }
          svg_path(content, p.data);
          content += stroke ? "S\nQ\n" : "f\nQ\n";
        } else if constexpr (std::is_same_v<T, primitive::Rect>) {
          content += "q\n";
          set_pdf_colour(state, content, resources, p.colour, false);
          operation(content, {p.rect.x0, p.rect.y0, p.rect.x1 - p.rect.x0, p.rect.y1 - p.rect.y0}, "re");
          content += "f\nQ\n";
        } else if constexpr (std::is_same_v<T, primitive::Box>) {
          const bool fill = p.style == primitive::BoxStyle::Fill;
          content += "q\n";
          set_pdf_colour(state, content, resources, p.colour, !fill);
          if (!fill) operation(content, {p.width}, "w");
          if (p.style == primitive::BoxStyle::DashedOutline) {
            content += "[";
            append_number(content, 2 * p.width);
            content += " ";
            append_number(content, 2 * p.width);
            content += "] 0 d\n";
          }
          rounded_rect_path(content, p.rect, p.rx, p.ry);
          content += fill ? "f\nQ\n" : "S\nQ\n";
        } else if constexpr (std::is_same_v<T, primitive::Gradient>) {
          content += "q\n";
          set_pdf_colour(state, content, resources, mean(p.top_colour, p.bottom_colour), false);
          rounded_rect_path(content, p.rect, p.rx, p.ry);
          content += "f\nQ\n";
        } else if constexpr (std::is_same_v<T, primitive::Shadow>) {
          // Print shows no shadows.
        } else if constexpr (std::is_same_v<T, primitive::Picture>) {
          write_pdf_picture(state, content, resources, p);
        } else if constexpr (std::is_same_v<T, primitive::Line>) {
          content += "q\n";
          set_pdf_colour(state, content, resources, p.colour, true);
          operation(content, {p.width}, "w");
          content += p.round_ends ? "1 J\n" : "2 J\n";
          operation(content, {p.a.x, p.a.y}, "m");
          operation(content, {p.b.x, p.b.y}, "l");
          content += "S\nQ\n";
        } else if constexpr (std::is_same_v<T, primitive::Taper>) {
          content += "q\n";
          set_pdf_colour(state, content, resources, p.colour, false);
          taper(content, p);
          content += "Q\n";
        } else {
          content += "q\n";
          set_pdf_opacity(state, content, resources, true, p.colour.a);
          set_pdf_colour(state, content, resources, {p.colour.r, p.colour.g, p.colour.b, 1}, true);
          operation(content, {p.width}, "w");
          content += "2 J\n";
          operation(content, {p.a.x, p.a.y}, "m");
          operation(content, {p.b.x, p.b.y}, "l");
          content += "S\nQ\n";
        }
        return {};
      },
      primitive);
}

}  // namespace pdf_content_detail

void operation(std::string& content, std::initializer_list<float> numbers, std::string_view op) {
  for (const float n : numbers) {
    append_number(content, n);
    content += ' ';
  }
  content += op;
  content += '\n';
}

float pdf_channel(float linear) {
  const float clamped = std::isnan(linear) ? 0.0f : std::clamp(linear, 0.0f, 1.0f);
  return static_cast<float>(round8(srgb_encode(clamped))) / 255.0f;
}

void set_pdf_colour(PdfWriterState& state, std::string& content, PageResources& resources, LinearRgba colour,
                    bool stroke) {
  operation(content, {pdf_channel(colour.r), pdf_channel(colour.g), pdf_channel(colour.b)}, stroke ? "RG" : "rg");
  if (colour.a < 1) set_pdf_opacity(state, content, resources, false, colour.a);
}

void set_pdf_opacity(PdfWriterState& state, std::string& content, PageResources& resources, bool multiply,
                     float opacity) {
  const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
  const auto key = std::pair(std::bit_cast<std::uint32_t>(clamped), multiply);
  auto found = state.graphics_states.find(key);
  if (found == state.graphics_states.end()) {
    const std::int32_t number = state.take_number();
    const std::string value = pdf_number(clamped);
    state.writer.object(number, "<</Type /ExtGState /ca " + value + " /CA " + value +
                                    (multiply ? " /BM /Multiply>>" : ">>"));
    found = state.graphics_states.emplace(key, number).first;
  }
  const std::int32_t number = found->second;
  if (std::ranges::find(resources.graphics_states, number) == resources.graphics_states.end()) {
    resources.graphics_states.push_back(number);
  }
  content += "/G" + std::to_string(number) + " gs\n";
}

void rounded_rect_path(std::string& content, Rectangle r, float rx, float ry) {
  const float hw = (r.x1 - r.x0) / 2, hh = (r.y1 - r.y0) / 2;
  rx = std::min(std::max(rx, 0.0f), hw);
  ry = std::min(std::max(ry, 0.0f), hh);
  if (!(rx > 0) || !(ry > 0)) {
    operation(content, {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}, "re");
    return;
  }
  constexpr float k = 0.5522848f;
  const float kx = rx * k, ky = ry * k;
  operation(content, {r.x0 + rx, r.y0}, "m");
  operation(content, {r.x1 - rx, r.y0}, "l");
  operation(content, {r.x1 - rx + kx, r.y0, r.x1, r.y0 + ry - ky, r.x1, r.y0 + ry}, "c");
  operation(content, {r.x1, r.y1 - ry}, "l");
  operation(content, {r.x1, r.y1 - ry + ky, r.x1 - rx + kx, r.y1, r.x1 - rx, r.y1}, "c");
  operation(content, {r.x0 + rx, r.y1}, "l");
  operation(content, {r.x0 + rx - kx, r.y1, r.x0, r.y1 - ry + ky, r.x0, r.y1 - ry}, "c");
  operation(content, {r.x0, r.y0 + ry}, "l");
  operation(content, {r.x0, r.y0 + ry - ky, r.x0 + rx - kx, r.y0, r.x0 + rx, r.y0}, "c");
  content += "h\n";
}

std::expected<PageResources, RenderError> write_pdf_page_content(PdfWriterState& state, const PdfPage& page,
                                                                 std::int32_t page_number,
                                                                 std::int32_t content_number) {
  using namespace pdf_content_detail;
  PageResources resources{.page_number = page_number, .fonts = {}, .images = {}, .graphics_states = {},
                          .content_number = content_number};
  std::string content;
  operation(content, {1, 0, 0, -1, 0, page.height}, "cm");
  for (const RenderLayer& layer : page.layers) {
    if (auto valid_layer = validate_layer(layer); !valid_layer) return std::unexpected(valid_layer.error());
    content += "q\n";
    ClipBand band;
    if (layer.scissor) {
      const Rectangle& s = *layer.scissor;
      operation(content, {s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0}, "re");
      content += "W\nn\n";
      band = {true, (s.y0 - layer.translation.y) / layer.scale, (s.y1 - layer.translation.y) / layer.scale};
    }
    operation(content, {layer.scale, 0, 0, layer.scale, layer.translation.x, layer.translation.y}, "cm");
    for (const RenderPrimitive& primitive : layer.primitives) {
      if (auto written = write_primitive(state, content, resources, primitive, band); !written) {
        return std::unexpected(written.error());
      }
    }
    content += "Q\n";
  }
  if (!content.empty() && content.back() == '\n') content.pop_back();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  state.writer.stream(content_number, "/Filter /FlateDecode", deflate6({bytes, content.size()}));
  return resources;
}

}  // namespace draw::pdf
