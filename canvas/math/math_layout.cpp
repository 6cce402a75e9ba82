// Rows, math text and the equation line; the structures are in math_structures.cpp.
#include "canvas/math/math_layout.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "ui/text/shaped_text.hpp"

namespace canvas {

namespace math_layout_detail {

namespace node = onestore::math_node;

constexpr float kBinarySpace = 0.2222222f;    // 4/18 em
constexpr float kRelationSpace = 0.2777778f;  // 5/18 em
constexpr float kSpaceWidth = 0.2f;
constexpr float kLineRoom = 0.15f;  // above and below an equation's ink
constexpr float kDefaultSize = 11.0f;
constexpr float kReferenceWidth = 100.0f;
// Math text is shaped on one line: a width no text reaches.
constexpr float kUnbounded = 8.507059e37f;

float operator_space(char32_t c) {
  switch (c) {
    case U'+': case U'-': case U'*': case 0x00B1: case 0x00B7: case 0x00D7: case 0x00F7: case 0x2212:
    case 0x2213: case 0x2219:
      return kBinarySpace;
    case U'<': case U'=': case U'>': case 0x2208: case 0x2209: case 0x2248: case 0x2260: case 0x2261:
    case 0x2264: case 0x2265: case 0x2190: case 0x2192: case 0x2194: case 0x21D2:
      return kRelationSpace;
    default:
      return 0;
  }
}

// Latin letters in mathematical italic (h has its own code point); any other letter as it is.
char32_t math_italic(char32_t c) {
  if (c == U'h') return 0x210E;
  if (c >= U'a' && c <= U'z') return c + 0x1D3ED;
  if (c >= U'A' && c <= U'Z') return c + 0x1D3F3;
  return c;
}

std::string utf8_of(char32_t c) {
  std::string out;
  onestore::append_utf8(out, c);
  return out;
}

// One face of a shaped run opened for reading outline extents; the bytes are the run's, not copied.
class RunFont {
 public:
  explicit RunFont(const ui::ShapedRun& run) {
    const auto bytes = run.font->bytes();
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face_ = hb_face_create(blob, run.face_index);
    hb_blob_destroy(blob);
    font_ = hb_font_create(face_);
    if (!run.coordinates.empty()) {
      std::vector<int> coordinates(run.coordinates.begin(), run.coordinates.end());
      hb_font_set_var_coords_normalized(font_, coordinates.data(), static_cast<unsigned>(coordinates.size()));
    }
    const unsigned units = hb_face_get_upem(face_);
    scale_ = units > 0 ? run.size / static_cast<float>(units) : 0.0f;
  }
  RunFont(const RunFont&) = delete;
  RunFont& operator=(const RunFont&) = delete;
  ~RunFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
  }
  bool has_math_table() const { return hb_ot_math_has_data(face_) != 0; }
  hb_font_t* font() const { return font_; }
  float scale() const { return scale_; }
  // Top and bottom of the glyph's ink in points, up from the baseline; none without an outline.
  std::optional<std::pair<float, float>> ink(std::uint32_t glyph) const {
    hb_glyph_extents_t e{};
    if (!hb_font_get_glyph_extents(font_, glyph, &e) || (e.width == 0 && e.height == 0)) return std::nullopt;
    return std::pair{static_cast<float>(e.y_bearing) * scale_, static_cast<float>(e.y_bearing + e.height) * scale_};
  }

 private:
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  float scale_ = 0;
};

// Glyphs by id in one face at one size, as a single run from the origin on the baseline, all of them
// one cluster showing the text they stand for.
class FaceGlyphs final : public draw::GlyphSource {
 public:
  FaceGlyphs(const ui::ShapedRun& run, std::string text, std::vector<draw::PlacedGlyph> glyphs, float top,
             float height)
      : text_(std::move(text)),
        cluster_{0, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(glyphs.size())},
        font_(run.font),
        face_index_(run.face_index),
        coordinates_(run.coordinates),
        size_(run.size),
        glyphs_(std::move(glyphs)),
        top_(top),
        height_(height) {}
  static constexpr draw::TypeIdentity kTypeIdentity{0x6361'6e76'6173'0003ull, 0x4d61'7468'476c'7970ull};
  draw::TypeIdentity type_identity() const override { return kTypeIdentity; }
  [[nodiscard]] std::expected<void, draw::RenderError> walk_runs(const draw::GlyphRunVisitor& visit) const override {
    draw::GlyphRun run;
    run.font = font_;
    run.coordinates = coordinates_;
    run.glyphs = glyphs_;
    run.text = text_;
    run.clusters = std::span(&cluster_, 1);
    run.top = top_;
    run.height = height_;
    run.face_index = face_index_;
    run.size = size_;
    return visit(run);
  }

 private:
  std::string text_;
  draw::GlyphCluster cluster_;
  std::shared_ptr<const draw::FontHandle> font_;
  std::uint32_t face_index_ = 0;
  std::vector<std::int16_t> coordinates_;
  float size_ = 0;
  std::vector<draw::PlacedGlyph> glyphs_;
  float top_ = 0;
  float height_ = 0;
};

// Glyph ids placed with pen positions in points (y down from the baseline) as a box of their ink.
MathBox face_glyph_box(const ui::ShapedRun& run, const RunFont& font, std::string text,
                       std::vector<draw::PlacedGlyph> glyphs) {
  float width = 0;
  float ascent = 0;
  float descent = 0;
  for (const draw::PlacedGlyph& g : glyphs) {
    width = std::max(width, g.x + static_cast<float>(hb_font_get_glyph_h_advance(font.font(), g.id)) * font.scale());
    if (const auto ink = font.ink(g.id)) {
      ascent = std::max(ascent, ink->first - g.y);
      descent = std::max(descent, g.y - ink->second);
    }
  }
  MathBox out{{}, width, ascent, descent};
  out.items.emplace_back(math_item::FontGlyphs{
      std::make_shared<const FaceGlyphs>(run, std::move(text), std::move(glyphs), -ascent, ascent + descent), 0, 0});
  return out;
}

// The parts of a vertical assembly stacked bottom to top to reach `extent` points: the fewest
// repeats of the extenders whose stack with the least overlap reaches it, then every joint overlapping
// evenly more (up to its connectors' lengths) to come as near to the extent as they allow.
std::vector<draw::PlacedGlyph> stacked_parts(const RunFont& font, std::span<const hb_ot_math_glyph_part_t> parts,
                                             float extent) {
  constexpr int kMostRepeats = 1000;
  const float scale = font.scale();
  const float least = static_cast<float>(hb_ot_math_get_min_connector_overlap(font.font(), HB_DIRECTION_TTB)) * scale;
  std::vector<const hb_ot_math_glyph_part_t*> chosen;
  float tallest = 0;
  for (int repeats = 0; repeats <= kMostRepeats; ++repeats) {
    chosen.clear();
    for (const hb_ot_math_glyph_part_t& part : parts) {
      const bool extender = (part.flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0;
      for (int i = 0; i < (extender ? repeats : 1); ++i) chosen.push_back(&part);
    }
    tallest = 0;
    for (const auto* part : chosen) tallest += static_cast<float>(part->full_advance) * scale;
    if (!chosen.empty()) tallest -= least * static_cast<float>(chosen.size() - 1);
    if (tallest >= extent) break;
  }
  const std::size_t joints = chosen.empty() ? 0 : chosen.size() - 1;
  const float more = joints > 0 ? std::max(0.0f, tallest - extent) / static_cast<float>(joints) : 0.0f;
  std::vector<draw::PlacedGlyph> out;
  float pen = 0;  // up from the baseline: the next part's bottom
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0) {
      const float connectors = static_cast<float>(std::min(chosen[i - 1]->end_connector_length,
                                                           chosen[i]->start_connector_length)) * scale;
      pen -= std::clamp(least + more, least, std::max(least, connectors));
    }
    // A part's advance runs from its ink's bottom, wherever its outline sits about the baseline.
    const auto ink = font.ink(chosen[i]->glyph);
    out.push_back({chosen[i]->glyph, 0, (ink ? ink->second : 0.0f) - pen});
    pen += static_cast<float>(chosen[i]->full_advance) * scale;
  }
  return out;
}

// The greatest ink height above the baseline and depth below it over every glyph of the layout.
std::pair<float, float> ink_extents(const TextLayout& layout) {
  float ascent = 0;
  float descent = 0;
  for (const ui::ShapedRun& run : layout.layout->shaped().shaped().runs) {
    if (!run.font) continue;
    const RunFont font(run);
    for (const draw::PlacedGlyph& glyph : run.glyphs) {
      const auto ink = font.ink(glyph.id);
      if (!ink) continue;
      const float down = glyph.y - run.baseline_shift;  // the glyph's baseline below the line's
      ascent = std::max(ascent, ink->first - down);
      descent = std::max(descent, down - ink->second);
    }
  }
  return {std::isfinite(ascent) ? ascent : 0.0f, std::isfinite(descent) ? descent : 0.0f};
}

std::expected<MathBox, LayoutError> node_box(const MathContext& context, const onestore::MathNode& n, float size) {
  return std::visit(
      onestore::overloaded{
          [&](const node::Letter& l) { return shape_math_text(context, utf8_of(math_italic(l.c)), size); },
          [&](const node::Word& w) { return shape_math_text(context, w.text, size); },
          [&](const node::Number& number) { return shape_math_text(context, number.digits, size); },
          [&](const node::Character& c) -> std::expected<MathBox, LayoutError> {
            if (c.c == U' ') return MathBox{{}, kSpaceWidth * size, 0, 0};
            return shape_math_text(context, utf8_of(c.c), size);
          },
          [&](const node::Object& object) { return lay_out_math_object(context, object, size); },
      },
      n.value);
}

}  // namespace math_layout_detail

std::expected<EquationLine, LayoutError> lay_out_equation(CanvasFonts& fonts, const FormattedText& text) {
  using namespace math_layout_detail;
  auto nodes = onestore::equation_objects(text);
  if (!nodes) return std::unexpected(LayoutError::UnsupportedContent);
  const onestore::Format first = text.spans.empty() ? onestore::Format{} : text.spans.front().format;
  const float size = first.font_size.value_or(kDefaultSize);
  onestore::Format sized;
  sized.font_size = size;
  auto reference = lay_out_text(fonts, onestore::rich_text_with_format(" ", sized), {}, kReferenceWidth);
  if (!reference) return std::unexpected(reference.error());
  if (reference->lines.empty()) return std::unexpected(LayoutError::InvalidFontMetrics);
  const TextLine& line = reference->lines.front();
  const float reference_baseline = line.baseline - line.top;
  const MathContext context{fonts, first.color};
  auto row = lay_out_math(context, *nodes, size);
  if (!row) return std::unexpected(row.error());
  const float ascent = std::max(kLineRoom * size + row->ascent, reference_baseline);
  const float descent = std::max(kLineRoom * size + row->descent, line.height - reference_baseline);
  return EquationLine{offset_math_items(std::move(row->items), 0, ascent), first.color, row->width, ascent + descent,
                      ascent};
}

std::expected<MathBox, LayoutError> lay_out_math(const MathContext& context, std::span<const onestore::MathNode> row,
                                                 float size) {
  using namespace math_layout_detail;
  if (!std::isfinite(size) || !(size > 0)) return std::unexpected(LayoutError::InvalidFontSize);
  MathBox out;
  float pen = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto* character = std::get_if<node::Character>(&row[i].value);
    const float space = i > 0 && character ? operator_space(character->c) * size : 0.0f;
    pen += space;
    auto b = node_box(context, row[i], size);
    if (!b) return std::unexpected(b.error());
    const float width = b->width;
    place_box(out, std::move(*b), pen, 0);
    pen = std::max(pen, pen + width);
    if (i + 1 < row.size()) pen += space;
  }
  out.width = pen;
  return out;
}

std::expected<std::vector<MathBox>, LayoutError> lay_out_math_arguments(
    const MathContext& context, std::span<const onestore::MathArgument> arguments, float size) {
  std::vector<MathBox> out;
  out.reserve(arguments.size());
  for (const onestore::MathArgument& argument : arguments) {
    auto laid_out = lay_out_math(context, argument, size);
    if (!laid_out) return std::unexpected(laid_out.error());
    out.push_back(std::move(*laid_out));
  }
  return out;
}

std::expected<MathBox, LayoutError> shape_math_text(const MathContext& context, std::string_view text, float size) {
  using namespace math_layout_detail;
  onestore::Format format;
  format.font = "Cambria Math";
  format.font_size = size;
  format.color = context.colour;
  auto laid_out = lay_out_text(context.fonts, onestore::rich_text_with_format(std::string(text), format), {},
                               kUnbounded);
  if (!laid_out) return std::unexpected(laid_out.error());
  if (laid_out->lines.empty()) return std::unexpected(LayoutError::InvalidFontMetrics);
  const float baseline = laid_out->lines.front().baseline;
  const auto shaped_lines = laid_out->layout->shaped().lines();
  const float width = shaped_lines.empty() ? 0.0f : std::max(0.0f, shaped_lines.front().advance);
  const auto [ascent, descent] = ink_extents(*laid_out);
  MathBox out{{}, width, ascent, descent};
  out.items.emplace_back(math_item::Glyphs{std::make_shared<const TextLayout>(std::move(*laid_out)), 0, -baseline});
  return out;
}

std::expected<MathFace, LayoutError> math_text_face(const MathContext& context) {
  using namespace math_layout_detail;
  constexpr float kProbeSize = 10.0f;
  auto shaped = shape_math_text(context, utf8_of(math_italic(U'x')), kProbeSize);
  if (!shaped) return std::unexpected(shaped.error());
  const auto& glyphs = std::get<math_item::Glyphs>(shaped->items.front());
  for (const ui::ShapedRun& run : glyphs.text->layout->shaped().shaped().runs) {
    if (!run.font) continue;
    return MathFace{run.font->family(), run.font->path(), RunFont(run).has_math_table()};
  }
  return std::unexpected(LayoutError::InvalidFontMetrics);
}

std::expected<std::optional<MathBox>, LayoutError> math_tall_glyph(const MathContext& context, char32_t c,
                                                                   float size, float extent) {
  using namespace math_layout_detail;
  auto shaped = shape_math_text(context, utf8_of(c), size);
  if (!shaped) return std::unexpected(shaped.error());
  const auto& text = std::get<math_item::Glyphs>(shaped->items.front());
  const auto& runs = text.text->layout->shaped().shaped().runs;
  const auto run = std::ranges::find_if(runs, [](const ui::ShapedRun& r) { return r.font && r.glyphs.size() == 1; });
  if (run == runs.end()) return std::nullopt;
  const RunFont font(*run);
  if (!font.has_math_table()) return std::nullopt;
  const hb_codepoint_t glyph = run->glyphs.front().id;
  constexpr unsigned kBatch = 16;
  hb_ot_math_glyph_variant_t variants[kBatch];
  for (unsigned start = 0;; start += kBatch) {
    unsigned count = kBatch;
    const unsigned total = hb_ot_math_get_glyph_variants(font.font(), glyph, HB_DIRECTION_TTB, start, &count, variants);
    for (unsigned i = 0; i < count; ++i) {
      const auto ink = font.ink(variants[i].glyph);
      if (ink && ink->first - ink->second >= extent) {
        return face_glyph_box(*run, font, utf8_of(c), {{variants[i].glyph, 0, 0}});
      }
    }
    if (start + count >= total || count == 0) break;
  }
  unsigned count = 0;
  const unsigned total = hb_ot_math_get_glyph_assembly(font.font(), glyph, HB_DIRECTION_TTB, 0, &count, nullptr, nullptr);
  if (total == 0) return std::nullopt;
  std::vector<hb_ot_math_glyph_part_t> parts(total);
  count = total;
  hb_ot_math_get_glyph_assembly(font.font(), glyph, HB_DIRECTION_TTB, 0, &count, parts.data(), nullptr);
  parts.resize(count);
  return face_glyph_box(*run, font, utf8_of(c), stacked_parts(font, parts, extent));
}

void place_box(MathBox& box, MathBox part, float dx, float dy) {
  box.width = std::max(box.width, part.width + dx);
  box.ascent = std::max(box.ascent, part.ascent - dy);
  box.descent = std::max(box.descent, part.descent + dy);
  for (MathItem& item : offset_math_items(std::move(part.items), dx, dy)) box.items.push_back(std::move(item));
}

void append_box(MathBox& box, MathBox part) {
  for (MathItem& item : offset_math_items(std::move(part.items), box.width, 0)) box.items.push_back(std::move(item));
  box.width = std::max(box.width, box.width + part.width);
  box.ascent = std::max(box.ascent, part.ascent);
  box.descent = std::max(box.descent, part.descent);
}

std::vector<MathItem> offset_math_items(std::vector<MathItem> items, float dx, float dy) {
  for (MathItem& item : items) {
    std::visit(onestore::overloaded{
                   [&](math_item::Glyphs& glyphs) {
                     glyphs.x += dx;
                     glyphs.y += dy;
                   },
                   [&](math_item::Rule& rule) {
                     rule.x0 += dx;
                     rule.x1 += dx;
                     rule.y0 += dy;
                     rule.y1 += dy;
                   },
                   [&](math_item::FontGlyphs& glyphs) {
                     glyphs.x += dx;
                     glyphs.y += dy;
                   },
                   [&](math_item::Stroke& stroke) {
                     stroke.x0 += dx;
                     stroke.x1 += dx;
                     stroke.y0 += dy;
                     stroke.y1 += dy;
                   },
               },
               item);
  }
  return items;
}

std::int32_t math_marker_balance(std::string_view text) {
  std::int32_t balance = 0;
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    if (c.code_point == 0xFDD0) ++balance;
    if (c.code_point == 0xFDEF) --balance;
    at += c.bytes;
  }
  return balance;
}

}  // namespace canvas
