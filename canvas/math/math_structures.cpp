// The structures of an equation, each built from its arguments' boxes. Every proportion is a fraction
// of the size s the structure is laid out at; fractions, matrices, delimiters and large operators are
// centred on the math axis 0.25 s above the baseline.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "canvas/math/math_layout.hpp"

namespace canvas {

namespace math_structures_detail {

namespace node = onestore::math_node;

constexpr float kAxis = 0.25f;
constexpr float kScript = 0.7f;
// The height, in em, up to which a delimiter keeps its natural glyph.
constexpr float kNaturalDelimiter = 1.15f;

// Kinds with a rule of their own; the page model's stored object kinds.
enum Kind : std::uint32_t {
  kAccent = 10,
  kGroup = 11,
  kBorderBox = 12,
  kDelimiters = 13,
  kEquationArray = 15,
  kFraction = 16,
  kLowerLimit = 19,
  kMatrix = 20,
  kLargeOperator = 21,
  kOverbar = 23,
  kRadical = 25,
  kSkewedFraction = 26,
  kSubscript = 29,
  kSubSuperscript = 30,
  kSuperscript = 31,
  kUpperLimit = 33,
};

std::string utf8_of(char32_t c) {
  std::string out;
  onestore::append_utf8(out, c);
  return out;
}

// A shaped glyph box centred on the axis.
MathBox on_axis(MathBox glyph, float size) {
  const float dy = (glyph.ascent - glyph.descent) / 2 - kAxis * size;
  MathBox out{offset_math_items(std::move(glyph.items), 0, dy), glyph.width, glyph.ascent - dy, glyph.descent + dy};
  return out;
}

// The spacing form of a combining accent; any other mark as it is.
char32_t spacing_accent(char32_t mark) {
  switch (mark) {
    case 0x0300: return 0x0060;
    case 0x0301: return 0x00B4;
    case 0x0302: return 0x02C6;
    case 0x0303: return 0x02DC;
    case 0x0306: return 0x02D8;
    case 0x0307: return 0x02D9;
    case 0x0308: return 0x00A8;
    case 0x030C: return 0x02C7;
    case 0x20D7: return 0x2192;
    default: return mark;
  }
}

using Laid = std::expected<MathBox, LayoutError>;

Laid accent(const MathContext& context, const node::Object& object, float s) {
  auto base = lay_out_math(context, object.arguments[0], s);
  if (!base) return base;
  const char32_t mark = object.symbols.empty() ? char32_t{0x02C6} : spacing_accent(object.symbols.front());
  auto shown = shape_math_text(context, utf8_of(mark), s);
  if (!shown) return shown;
  const float base_width = base->width;
  const float base_ascent = base->ascent;
  MathBox out;
  place_box(out, std::move(*base), 0, 0);
  const float dx = std::max(0.0f, (base_width - shown->width) / 2);
  const float dy = -(base_ascent + 0.05f * s + shown->descent);
  place_box(out, std::move(*shown), dx, dy);
  return out;
}

Laid border_box(const MathContext& context, const node::Object& object, float s) {
  auto content = lay_out_math(context, object.arguments[0], s);
  if (!content) return content;
  const float p = 0.12f * s;
  const float t = 0.06f * s;
  const float a = content->ascent + p;
  const float d = content->descent + p;
  const float w = content->width + 2 * p;
  MathBox out;
  place_box(out, std::move(*content), p, 0);
  out.items.emplace_back(math_item::Rule{0, -a, w, -a + t});
  out.items.emplace_back(math_item::Rule{0, d - t, w, d});
  out.items.emplace_back(math_item::Rule{0, -a, t, d});
  out.items.emplace_back(math_item::Rule{w - t, -a, w, d});
  out.width = w;
  out.ascent = a;
  out.descent = d;
  return out;
}

Laid delimiters(const MathContext& context, const node::Object& object, float s) {
  auto content =
      object.arguments.empty() ? lay_out_math(context, {}, s) : lay_out_math(context, object.arguments[0], s);
  if (!content) return content;
  MathBox out;
  std::optional<MathBox> closing;
  if (!object.symbols.empty()) {
    auto opening = stretch_delimiter(context, content->ascent, content->descent, s, object.symbols[0]);
    if (!opening) return opening;
    append_box(out, std::move(*opening));
  }
  if (object.symbols.size() > 1) {
    auto shown = stretch_delimiter(context, content->ascent, content->descent, s, object.symbols[1]);
    if (!shown) return shown;
    closing = std::move(*shown);
  }
  append_box(out, std::move(*content));
  if (closing) append_box(out, std::move(*closing));
  return out;
}

// Cells in row-major order, centred in their columns (a matrix) or flush left (an equation array).
Laid grid(const MathContext& context, const node::Object& object, float s, bool matrix) {
  const std::size_t columns = matrix && object.columns ? std::max<std::size_t>(1, *object.columns) : 1;
  auto cells = lay_out_math_arguments(context, object.arguments, s);
  if (!cells) return std::unexpected(cells.error());
  const std::size_t rows = (cells->size() + columns - 1) / columns;
  std::vector<float> column_width(columns, 0.0f);
  std::vector<float> row_ascent(rows, 0.0f);
  std::vector<float> row_descent(rows, 0.0f);
  for (std::size_t i = 0; i < cells->size(); ++i) {
    const MathBox& cell = (*cells)[i];
    column_width[i % columns] = std::max(column_width[i % columns], cell.width);
    row_ascent[i / columns] = std::max(row_ascent[i / columns], cell.ascent);
    row_descent[i / columns] = std::max(row_descent[i / columns], cell.descent);
  }
  float total = 0;
  for (std::size_t r = 0; r < rows; ++r) total += row_ascent[r] + row_descent[r];
  const float row_gap = 0.2f * s;
  const float column_gap = 0.8f * s;
  float top = -kAxis * s - (total + row_gap * static_cast<float>(rows > 0 ? rows - 1 : 0)) / 2;
  MathBox out;
  for (std::size_t r = 0; r < rows; ++r) {
    const float y = top + row_ascent[r];
    float x = 0;
    for (std::size_t c = 0; c < columns && r * columns + c < cells->size(); ++c) {
      MathBox& cell = (*cells)[r * columns + c];
      const float offset = matrix ? (column_width[c] - cell.width) / 2 : 0.0f;
      place_box(out, std::move(cell), x + offset, y);
      x += column_width[c] + column_gap;
    }
    top += row_ascent[r] + row_descent[r] + row_gap;
  }
  float width = column_gap * static_cast<float>(columns - 1);
  for (const float w : column_width) width += w;
  out.width = width;
  return out;
}

Laid fraction(const MathContext& context, const node::Object& object, float s) {
  auto parts = lay_out_math_arguments(context, object.arguments, s);
  if (!parts) return std::unexpected(parts.error());
  MathBox& n = (*parts)[0];
  MathBox& d = (*parts)[1];
  const float w = std::max(n.width, d.width) + 0.2f * s;
  const float y0 = -kAxis * s - 0.03f * s;
  const float y1 = -kAxis * s + 0.03f * s;
  MathBox out;
  const float n_dx = (w - n.width) / 2;
  const float n_dy = y0 - 0.12f * s - n.descent;
  place_box(out, std::move(n), n_dx, n_dy);
  const float d_dx = (w - d.width) / 2;
  const float d_dy = y1 + 0.12f * s + d.ascent;
  place_box(out, std::move(d), d_dx, d_dy);
  out.items.emplace_back(math_item::Rule{0, y0, w, y1});
  out.width = w;
  return out;
}

Laid limit(const MathContext& context, const node::Object& object, float s, bool below) {
  auto base = lay_out_math(context, object.arguments[0], s);
  if (!base) return base;
  auto shown = lay_out_math(context, object.arguments[1], kScript * s);
  if (!shown) return shown;
  if (below) return stack_limits(s, std::move(*base), std::move(*shown), std::nullopt);
  return stack_limits(s, std::move(*base), std::nullopt, std::move(*shown));
}

Laid large_operator(const MathContext& context, const node::Object& object, float s) {
  const char32_t op = object.symbols.empty() ? char32_t{0x2211} : object.symbols.front();
  const bool integral = op >= 0x222B && op <= 0x2233;
  auto glyph = shape_math_text(context, utf8_of(op), (integral ? 1.9f : 1.75f) * s);
  if (!glyph) return glyph;
  MathBox o = on_axis(std::move(*glyph), s);
  std::optional<MathBox> lower;
  std::optional<MathBox> upper;
  for (std::size_t i = 0; i < 2; ++i) {
    if (object.arguments[i].empty()) continue;
    auto shown = lay_out_math(context, object.arguments[i], kScript * s);
    if (!shown) return shown;
    (i == 0 ? lower : upper) = std::move(*shown);
  }
  MathBox out;
  if (integral) {
    const float x = o.width + 0.05f * s;
    const float o_ascent = o.ascent;
    const float o_descent = o.descent;
    out = std::move(o);
    if (upper) {
      const float dy = upper->ascent - o_ascent;
      place_box(out, std::move(*upper), x, dy);
    }
    if (lower) {
      const float dy = o_descent - lower->descent;
      place_box(out, std::move(*lower), x - 0.2f * s, dy);
    }
  } else {
    out = stack_limits(s, std::move(o), std::move(lower), std::move(upper));
  }
  out.width += 0.15f * s;
  auto body = lay_out_math(context, object.arguments[2], s);
  if (!body) return body;
  append_box(out, std::move(*body));
  return out;
}

Laid overbar(const MathContext& context, const node::Object& object, float s) {
  auto content = lay_out_math(context, object.arguments[0], s);
  if (!content) return content;
  const float y1 = -content->ascent - 0.1f * s;
  const float y0 = y1 - 0.06f * s;
  const float width = content->width;
  MathBox out = std::move(*content);
  out.items.emplace_back(math_item::Rule{0, y0, width, y1});
  out.ascent += 0.16f * s;
  return out;
}

Laid radical(const MathContext& context, const node::Object& object, float s) {
  auto content =
      object.arguments.empty() ? lay_out_math(context, {}, s) : lay_out_math(context, object.arguments.back(), s);
  if (!content) return content;
  std::optional<MathBox> degree;
  if (object.arguments.size() == 2 && !object.arguments[0].empty()) {
    auto shown = lay_out_math(context, object.arguments[0], 0.5f * s);
    if (!shown) return shown;
    degree = std::move(*shown);
  }
  const float u = 0.55f * s;
  const float t = 0.06f * s;
  const float g = 0.05f * s;
  const float x0 = degree ? std::max(0.0f, degree->width - 0.4f * u) : 0.0f;
  const float c_width = content->width;
  const float c_descent = content->descent;
  const float top = -0.12f * s - content->ascent;
  const float knee = c_descent - 0.45f * (c_descent - top);
  MathBox out;
  out.items.emplace_back(math_item::Stroke{x0, knee + g, x0 + 0.12f * u, knee, t});
  out.items.emplace_back(math_item::Stroke{x0 + 0.12f * u, knee, x0 + 0.35f * u, c_descent, 1.6f * t});
  out.items.emplace_back(math_item::Stroke{x0 + 0.35f * u, c_descent, x0 + 0.6f * u, top + t / 2, t});
  place_box(out, std::move(*content), x0 + 0.6f * u + g, 0);
  out.items.emplace_back(math_item::Rule{x0 + 0.6f * u, top, x0 + 0.6f * u + c_width + 2 * g, top + t});
  out.width = x0 + 0.6f * u + c_width + 0.1f * s;
  out.ascent = std::max(out.ascent, -top);
  out.descent = std::max(out.descent, c_descent);
  if (degree) {
    const float dy = knee - 0.1f * s - degree->descent;
    place_box(out, std::move(*degree), 0, dy);
  }
  return out;
}

// Every symbol, then every argument, side by side.
Laid fallback(const MathContext& context, const node::Object& object, float s) {
  MathBox out;
  for (const char32_t c : object.symbols) {
    auto shown = shape_math_text(context, utf8_of(c), s);
    if (!shown) return shown;
    append_box(out, std::move(*shown));
  }
  for (const onestore::MathArgument& argument : object.arguments) {
    auto shown = lay_out_math(context, argument, s);
    if (!shown) return shown;
    append_box(out, std::move(*shown));
  }
  return out;
}

}  // namespace math_structures_detail

std::expected<MathBox, LayoutError> lay_out_math_object(const MathContext& context,
                                                        const onestore::math_node::Object& object, float size) {
  using namespace math_structures_detail;
  const std::size_t n = object.arguments.size();
  switch (object.kind) {
    case kAccent:
      if (n == 1) return accent(context, object, size);
      break;
    case kGroup:
      if (n == 1) return lay_out_math(context, object.arguments[0], size);
      break;
    case kBorderBox:
      if (n == 1) return border_box(context, object, size);
      break;
    case kDelimiters:
      return delimiters(context, object, size);
    case kEquationArray:
      return grid(context, object, size, false);
    case kMatrix:
      return grid(context, object, size, true);
    case kFraction:
    case kSkewedFraction:
      if (n == 2) return fraction(context, object, size);
      break;
    case kLowerLimit:
    case kUpperLimit:
      if (n == 2) return limit(context, object, size, object.kind == kLowerLimit);
      break;
    case kLargeOperator:
      if (n == 3) return large_operator(context, object, size);
      break;
    case kOverbar:
      if (n == 1) return overbar(context, object, size);
      break;
    case kRadical:
      return radical(context, object, size);
    case kSubscript:
      if (n == 2) return attach_scripts(context, size, object.arguments, true, false, 0);
      break;
    case kSubSuperscript:
      if (n == 3) return attach_scripts(context, size, object.arguments, true, true, 2);
      break;
    case kSuperscript:
      if (n == 2) return attach_scripts(context, size, object.arguments, false, true, 1);
      break;
    default:
      break;
  }
  return fallback(context, object, size);
}

MathBox stack_limits(float size, MathBox base, std::optional<MathBox> below, std::optional<MathBox> above) {
  using namespace math_structures_detail;
  float w = std::max(base.width, 0.0f);
  if (below) w = std::max(w, below->width);
  if (above) w = std::max(w, above->width);
  const float base_ascent = base.ascent;
  const float base_descent = base.descent;
  const float dx = (w - base.width) / 2;
  MathBox out{offset_math_items(std::move(base.items), dx, 0), w, std::max(base_ascent, 0.0f),
              std::max(base_descent, 0.0f)};
  if (below) {
    const float below_dx = (w - below->width) / 2;
    const float below_dy = base_descent + 0.08f * size + below->ascent;
    place_box(out, std::move(*below), below_dx, below_dy);
  }
  if (above) {
    const float above_dx = (w - above->width) / 2;
    const float above_dy = -(base_ascent + 0.08f * size + above->descent);
    place_box(out, std::move(*above), above_dx, above_dy);
  }
  return out;
}

std::expected<MathBox, LayoutError> stretch_delimiter(const MathContext& context, float ascent, float descent,
                                                      float size, char32_t c) {
  using namespace math_structures_detail;
  const float half = std::max(ascent - kAxis * size, descent + kAxis * size);
  const float extent = 2 * half;
  auto natural = shape_math_text(context, utf8_of(c), size);
  if (!natural || !(extent > kNaturalDelimiter * size)) return natural ? on_axis(std::move(*natural), size) : natural;
  auto tall = math_tall_glyph(context, c, size, extent);
  if (!tall) return std::unexpected(tall.error());
  if (*tall) return on_axis(std::move(**tall), size);
  // Without variants the glyph grows until its own ink covers the extent.
  const float ink = natural->ascent + natural->descent;
  const float k = ink > 0 ? std::max(extent / ink, 1.0f) : std::max(extent / (kNaturalDelimiter * size), 1.0f);
  auto glyph = shape_math_text(context, utf8_of(c), k * size);
  if (!glyph) return glyph;
  return on_axis(std::move(*glyph), size);
}

std::expected<MathBox, LayoutError> attach_scripts(const MathContext& context, float size,
                                                   std::span<const onestore::MathArgument> arguments, bool subscript,
                                                   bool superscript, std::size_t superscript_index) {
  using namespace math_structures_detail;
  if (arguments.empty()) return MathBox{};
  auto out = lay_out_math(context, arguments[0], size);
  if (!out) return out;
  const float x = out->width + 0.03f * size;
  if (superscript && superscript_index < arguments.size()) {
    auto shown = lay_out_math(context, arguments[superscript_index], kScript * size);
    if (!shown) return shown;
    place_box(*out, std::move(*shown), x, -0.4f * size);
  }
  if (subscript && arguments.size() > 1) {
    auto shown = lay_out_math(context, arguments[1], kScript * size);
    if (!shown) return shown;
    place_box(*out, std::move(*shown), x, superscript ? 0.3f * size : 0.2f * size);
  }
  return out;
}

}  // namespace canvas
