// One glyph run of a Text primitive: glyphs of fonts with outlines as text in the run's Type0 font or
// Type 3 fonts (codes of pdf_fonts.cpp, one TJ array a baseline and font dictionary, only deviations
// from the font's own advances written), extractable through the font's ToUnicode map and, where one
// glyph stands for another text than the one it was first shown for, a "Span" with ActualText; glyphs
// of fonts without outlines as images at a quarter of their rasterized size; decorations as filled
// rectangles.
#include <algorithm>
#include <cmath>

#include "draw/render/pdf/pdf_state.hpp"

namespace draw::pdf {

namespace pdf_text_detail {

struct Pending {
  std::uint16_t code = 0;
  float adjustment = 0;
};

void flush_positioned_glyphs(std::string& content, std::vector<Pending>& pending, std::size_t code_width) {
  if (pending.empty()) return;
  content += "[";
  for (const Pending& p : pending) {
    if (p.adjustment != 0) {
      append_number(content, p.adjustment);
      content += ' ';
    }
    content += pdf_code_string(p.code, code_width);
  }
  content += "] TJ\n";
  pending.clear();
}

bool finite_run(const GlyphRun& run) {
  auto ok = [](float v) { return std::isfinite(v); };
  if (!ok(run.size) || !ok(run.top) || !ok(run.height) || (run.italic && !ok(run.skew))) return false;
  if (run.own_colour && !(ok(run.own_colour->r) && ok(run.own_colour->g) && ok(run.own_colour->b) &&
                          ok(run.own_colour->a))) {
    return false;
  }
  for (const PlacedGlyph& g : run.glyphs) {
    if (!ok(g.x) || !ok(g.y)) return false;
  }
  for (const RunDecoration& d : run.decorations) {
    if (!ok(d.offset_x) || !ok(d.offset_y) || !ok(d.width) || !ok(d.thickness)) return false;
    if (d.own_colour && !(ok(d.own_colour->r) && ok(d.own_colour->g) && ok(d.own_colour->b) && ok(d.own_colour->a))) {
      return false;
    }
  }
  return true;
}

// The text each glyph shows, from the run's clusters.
std::vector<std::string> glyph_texts(const GlyphRun& run) {
  std::vector<std::string> texts(run.glyphs.size());
  std::size_t next = 0;
  for (const GlyphCluster& cluster : run.clusters) {
    std::string_view text;
    if (cluster.text_start <= cluster.text_end && cluster.text_end <= run.text.size()) {
      text = run.text.substr(cluster.text_start, cluster.text_end - cluster.text_start);
    }
    if (cluster.glyph_count == 0) {
      if (next > 0 && next <= texts.size()) texts[next - 1] += text;
      continue;
    }
    if (next >= texts.size()) break;
    texts[next] += text;
    next += cluster.glyph_count;
  }
  return texts;
}

// Shows the glyphs in the font's dictionary `chunk`, which a Type 3 face may change glyph by glyph.
void write_text_glyphs(const RunContext& context, const GlyphRun& run, EmbeddedFont& font, std::size_t font_index,
                       LinearRgba colour, const std::vector<std::string>& texts) {
  std::string& content = context.content;
  const bool type3 = font.form == FontForm::Type3;
  const std::size_t code_width = type3 ? 1 : 2;
  std::optional<std::size_t> chunk;
  auto select = [&](std::size_t wanted) {
    if (wanted == font.numbers.size()) font.numbers.push_back(context.state.take_number());
    const FontUse use{font_index, wanted};
    if (std::ranges::find(context.resources.fonts, use) == context.resources.fonts.end()) {
      context.resources.fonts.push_back(use);
    }
    content += "/" + font_resource_name(use) + " ";
    append_number(content, run.size);
    content += " Tf\n";
    chunk = wanted;
  };
  set_pdf_colour(context.state, content, context.resources, colour, false);
  const float u = static_cast<float>(font.units_per_em);
  content += "BT\n";
  // A Type 3 face's dictionary is picked by its first glyph; one that shows none names none.
  if (!type3) select(0);
  if (run.bold) {
    operation(content, {pdf_channel(colour.r), pdf_channel(colour.g), pdf_channel(colour.b)}, "RG");
    if (colour.a < 1) set_pdf_opacity(context.state, content, context.resources, false, colour.a);
    // A Type 3 face's procedures stroke for themselves: viewers draw them whatever the rendering mode.
    if (!type3) {
      content += "2 Tr\n";
      operation(content, {run.size / 24}, "w");
    }
  }
  const float slant = run.italic ? std::tan(run.skew * 0.017453292f) : 0.0f;
  std::vector<Pending> pending;
  bool joined = false, previous_actual = false;
  float expected_x = 0, current_y = 0;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const PlacedGlyph& glyph = run.glyphs[i];
    if (glyph.id >= 65536) continue;
    const float x = glyph.x + context.origin.x, y = glyph.y + context.origin.y;
    const auto old_id = static_cast<std::uint16_t>(glyph.id);
    const std::uint16_t id = font.code_of(old_id);
    const auto [recorded, first] = font.glyph_texts.try_emplace(id, texts[i]);
    const bool actual = !first && recorded->second != texts[i];
    const std::size_t wanted = type3 ? id / kType3Codes : 0;
    const auto code = static_cast<std::uint16_t>(type3 ? id % kType3Codes : id);
    const bool switched = chunk != wanted;
    if (actual || !joined || previous_actual || switched || std::fabs(y - current_y) >= 0.001f) {
      flush_positioned_glyphs(content, pending, code_width);
      if (switched) select(wanted);
      operation(content, {1, 0, slant, -1, x, y}, "Tm");
      if (actual) {
        content += "/Span <</ActualText " + pdf_text_string(texts[i]) + ">> BDC\n" +
                   pdf_code_string(code, code_width) + " Tj\nEMC\n";
        previous_actual = true;
        continue;
      }
      pending.push_back({code, 0});
    } else {
      pending.push_back({code, (expected_x - x) * 1000 / run.size});
    }
    joined = true;
    previous_actual = false;
    expected_x = x + run.size * static_cast<float>(font.advances[old_id]) / u;
    current_y = y;
  }
  flush_positioned_glyphs(content, pending, code_width);
  content += "ET\n";
}

void write_image_glyphs(const RunContext& context, const GlyphRun& run, LinearRgba colour) {
  const float raster_size = 4 * std::max(run.size, 0.0f);
  for (const PlacedGlyph& glyph : run.glyphs) {
    if (glyph.id >= 65536) continue;
    const float x = glyph.x + context.origin.x, y = glyph.y + context.origin.y;
    const auto id = static_cast<std::uint16_t>(glyph.id);
    const XObjectKey key = GlyphImageKey{run.font->identity(), run.face_index, id, raster_size,
                                         LinearRgb{colour.r, colour.g, colour.b}};
    std::optional<std::int32_t> number = cached_xobject(context.state, key);
    if (!number) {
      GlyphKeyView view;
      view.font = run.font->identity();
      view.face_index = run.face_index;
      view.pixel_size = raster_size;
      view.glyph = id;
      view.luminance_level = 16;  // coverage as it is
      view.coordinates = run.coordinates;
      constexpr std::uint32_t kLargestSide = 4096;
      auto image = context.state.faces.rasterize(view, run.font, kLargestSide);
      if (!image || image->content == AtlasContent::Empty || image->width == 0 || image->height == 0) continue;
      std::vector<std::uint8_t> pixels;
      if (image->content == AtlasContent::Mask) {
        const std::uint8_t r = round8(srgb_encode(colour.r)), g = round8(srgb_encode(colour.g)),
                           b = round8(srgb_encode(colour.b));
        pixels.reserve(image->pixels.size() * 4);
        for (const std::uint8_t coverage : image->pixels) pixels.insert(pixels.end(), {r, g, b, coverage});
      } else {
        pixels = std::move(image->pixels);
      }
      number = pdf_image_xobject(context.state, image->width, image->height, pixels, true);
      context.state.xobjects.emplace_back(key, *number);
      context.state.glyph_placements[*number] = {image->left, image->top, image->width, image->height};
    }
    const PdfWriterState::GlyphPlacement& at = context.state.glyph_placements.at(*number);
    const float left = x + static_cast<float>(at.left) / 4, top = y - static_cast<float>(at.top) / 4;
    draw_pdf_xobject(context.content, context.resources, *number,
                     {left, top, left + static_cast<float>(at.width) / 4, top + static_cast<float>(at.height) / 4});
  }
}

}  // namespace pdf_text_detail

std::expected<void, RenderError> write_pdf_glyph_run(const RunContext& context, const GlyphRun& run) {
  using namespace pdf_text_detail;
  if (!finite_run(run)) return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
  if (context.band.present && !(context.band.top < run.top + context.origin.y + run.height &&
                                run.top + context.origin.y < context.band.bottom)) {
    return {};
  }
  auto entry = pdf_font_entry(context.state, run);
  if (!entry) return std::unexpected(entry.error());
  EmbeddedFont& font = context.state.fonts[*entry];
  for (const PlacedGlyph& glyph : run.glyphs) {
    if (glyph.id < 65536 && glyph.id >= font.glyph_count) {
      return std::unexpected(render_error(RenderErrorKind::UnsupportedGlyph));
    }
  }
  if (font.form == FontForm::Type3) {
    for (const PlacedGlyph& glyph : run.glyphs) {
      const auto id = static_cast<std::uint16_t>(glyph.id);
      if (glyph.id >= 65536 || font.outlines.contains(id)) continue;
      auto outline = context.state.faces.outline(run.font, run.face_index, id);
      if (!outline) return std::unexpected(outline.error());
      font.advances[id] = outline->advance;
      font.outlines.emplace(id, std::move(*outline));
    }
  }
  const LinearRgba colour = run.own_colour.value_or(context.colour);
  const std::vector<std::string> texts = glyph_texts(run);
  context.content += "q\n";
  if (font.drawn_as_text()) {
    write_text_glyphs(context, run, font, *entry, colour, texts);
  } else {
    write_image_glyphs(context, run, colour);
  }
  for (const RunDecoration& d : run.decorations) {
    set_pdf_colour(context.state, context.content, context.resources, d.own_colour.value_or(colour), false);
    operation(context.content, {d.offset_x + context.origin.x, d.offset_y + context.origin.y, d.width, d.thickness},
              "re");
    context.content += "f\n";
  }
  context.content += "Q\n";
  return {};
}

}  // namespace draw::pdf
