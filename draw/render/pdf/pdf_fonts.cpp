// Fonts of the document: registered at a run's first use (parsed with FreeType as the renderer parses
// them, then read with HarfBuzz for outline kind, glyph count and advances) and embedded at the end as
// a Type0 font over a HarfBuzz subset of the glyphs shown. A face without sfnt tables but with outlines
// is embedded as Type 3 fonts of 255 codes each, whose glyph procedures are FreeType's outlines in font
// units (the FontMatrix scales them by 1 / units per em), with a one-byte ToUnicode map each.
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "draw/render/pdf/pdf_state.hpp"

namespace draw::pdf {

namespace pdf_fonts_detail {

struct BlobFree {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceFree {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct FontFree {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct InputFree {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobFree>;
using Face = std::unique_ptr<hb_face_t, FaceFree>;
using Font = std::unique_ptr<hb_font_t, FontFree>;

// A HarfBuzz face over the font's bytes, which the caller keeps alive.
Face open_face(const FontHandle& font, std::uint32_t face_index) {
  const std::span<const std::uint8_t> bytes = font.bytes();
  const Blob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  return Face(hb_face_create(blob.get(), face_index));
}

std::size_t table_length(hb_face_t* face, hb_tag_t tag) {
  const Blob table(hb_face_reference_table(face, tag));
  return hb_blob_get_length(table.get());
}

std::uint16_t table_u16(hb_face_t* face, hb_tag_t tag, unsigned at) {
  const Blob table(hb_face_reference_table(face, tag));
  unsigned length = 0;
  const char* data = hb_blob_get_data(table.get(), &length);
  if (length < at + 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]));
}

float metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t value = 0;
  (void)hb_ot_metrics_get_position(font, tag, &value);  // 0 when the font has none
  return static_cast<float>(value);
}

std::string postscript_name(hb_face_t* face) {
  unsigned length = 0;
  length = hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, nullptr);
  std::string text(length + 1, '\0');
  unsigned size = length + 1;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, text.data());
  text.resize(size);
  std::string name;
  for (const char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  }
  return name.empty() ? "Font" : name;
}

// The ToUnicode CMap from codes `width` bytes wide (1 or 2) to the texts they show, in code order.
std::string to_unicode(std::span<const std::pair<std::uint16_t, const std::string*>> entries, std::size_t width) {
  const std::string lowest = width == 1 ? "<00>" : "<0000>", highest = width == 1 ? "<FF>" : "<FFFF>";
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo <</Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0>> def\n/CMapName /Custom def\n/CMapType 2 def\n1 begincodespacerange\n" +
      lowest + " " + highest + "\nendcodespacerange\n";
  // At most 100 mappings a block.
  for (std::size_t start = 0; start < entries.size(); start += 100) {
    const std::size_t end = std::min(entries.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t i = start; i < end; ++i) {
      std::vector<std::uint8_t> units;
      for (const std::uint16_t unit : utf16_units(*entries[i].second)) {
        units.push_back(static_cast<std::uint8_t>(unit >> 8));
        units.push_back(static_cast<std::uint8_t>(unit));
      }
      cmap += pdf_code_string(entries[i].first, width) + " " + pdf_hex_string(units) + "\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  return cmap;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace pdf_fonts_detail

std::string subset_tag(std::int32_t type0_number) {
  auto state = static_cast<std::uint32_t>(type0_number);
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    state = state * 1103515245u + 12345u;
    tag += static_cast<char>('A' + ((state >> 16) & 0xff) % 26);
  }
  return tag;
}

std::expected<std::size_t, RenderError> pdf_font_entry(PdfWriterState& state, const GlyphRun& run) {
  using namespace pdf_fonts_detail;
  const auto unreadable = std::unexpected(render_error(RenderErrorKind::UnreadableFont));
  if (run.font == nullptr) return unreadable;
  const std::uint64_t identity = run.font->identity();
  for (std::size_t i = 0; i < state.fonts.size(); ++i) {
    const EmbeddedFont& font = state.fonts[i];
    // A Type 3 face's bold text has procedures of its own.
    if (font.identity == identity && font.face_index == run.face_index &&
        (font.form != FontForm::Type3 || font.bold == run.bold)) {
      return i;
    }
  }
  const auto opened = state.faces.open(run.font, run.face_index);
  if (!opened) return std::unexpected(opened.error());
  const Face face = open_face(*run.font, run.face_index);
  EmbeddedFont font;
  font.font = run.font;
  font.identity = identity;
  font.face_index = run.face_index;
  if (const unsigned glyphs = hb_face_get_glyph_count(face.get()); glyphs > 0) {
    font.glyph_count = glyphs;
    font.units_per_em = std::max(1u, hb_face_get_upem(face.get()));
    const bool cff = table_length(face.get(), HB_TAG('C', 'F', 'F', ' ')) > 0;
    const bool glyf = table_length(face.get(), HB_TAG('g', 'l', 'y', 'f')) > 0;
    font.form = cff ? FontForm::Cff : glyf ? FontForm::TrueType : FontForm::Pictures;
    if (font.drawn_as_text()) {
      const Font scaled(hb_font_create(face.get()));  // scaled in font units
      font.advances.resize(glyphs);
      for (unsigned g = 0; g < glyphs; ++g) font.advances[g] = hb_font_get_glyph_h_advance(scaled.get(), g);
    }
  } else {
    // A face without sfnt tables (Type 1, PCF) has no glyphs for HarfBuzz but FreeType reads it: nothing
    // here can subset it, so its outlines become Type 3 glyph procedures, and a face of bitmaps alone
    // is drawn as pictures.
    font.glyph_count = opened->glyph_count;
    font.form = opened->scalable ? FontForm::Type3 : FontForm::Pictures;
    font.units_per_em = std::max(1u, opened->units_per_em);
    if (font.form == FontForm::Type3) {
      font.advances.assign(font.glyph_count, 0);  // read with each glyph's outline
      font.bold = run.bold;
    }
  }
  if (font.glyph_count == 0) return unreadable;
  font.numbers.push_back(state.take_number());
  if (font.form != FontForm::Type3) (void)font.code_of(0);  // glyph 0 first, so it is always code 0
  state.fonts.push_back(std::move(font));
  return state.fonts.size() - 1;
}

std::string pdf_code_string(std::uint16_t code, std::size_t width) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  return pdf_hex_string(std::span(bytes).last(width));
}

std::expected<void, RenderError> embed_pdf_font(PdfWriterState& state, const EmbeddedFont& font, std::int32_t n,
                                                std::int32_t map_number) {
  using namespace pdf_fonts_detail;
  const bool cff = font.form == FontForm::Cff;
  const auto unreadable = std::unexpected(render_error(RenderErrorKind::UnreadableFont));
  const Face face = open_face(*font.font, font.face_index);
  const std::unique_ptr<hb_subset_input_t, InputFree> input(hb_subset_input_create_or_fail());
  if (input == nullptr) return unreadable;
  for (const std::uint16_t old : font.old_ids) hb_set_add(hb_subset_input_glyph_set(input.get()), old);
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  // Tables a PDF reader never reads; their closure would only add glyphs.
  for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                             HB_TAG('M', 'A', 'T', 'H'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                             HB_TAG('C', 'O', 'L', 'R'), HB_TAG('C', 'P', 'A', 'L'), HB_TAG('S', 'V', 'G', ' ')}) {
    hb_set_add(hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG), tag);
  }
  const Face subset(hb_subset_or_fail(face.get(), input.get()));
  if (subset == nullptr) return unreadable;
  const Blob program(hb_face_reference_blob(subset.get()));
  unsigned program_length = 0;
  const char* program_data = hb_blob_get_data(program.get(), &program_length);
  if (program_data == nullptr || program_length == 0) return unreadable;

  const Font scaled(hb_font_create(face.get()));
  const float s = 1000.0f / static_cast<float>(font.units_per_em);
  const float ascent = metric(scaled.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
  const float descent = -metric(scaled.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
  const float cap_height = metric(scaled.get(), HB_OT_METRICS_TAG_CAP_HEIGHT);
  const float max_advance = table_u16(face.get(), HB_TAG('h', 'h', 'e', 'a'), 10);
  const std::string base_font = subset_tag(font.numbers.at(0)) + "+" + postscript_name(face.get());
  const std::string ref = " 0 R";

  state.writer.object(font.numbers.at(0), "<</Type /Font /Subtype /Type0 /BaseFont /" + base_font +
                                             " /Encoding /Identity-H /DescendantFonts [" + std::to_string(n) + ref +
                                             "] /ToUnicode " + std::to_string(n + 3) + ref + ">>");
  std::string widths = "[";
  if (cff) {
    std::vector<std::uint16_t> used(font.old_ids);
    std::sort(used.begin(), used.end());
    for (const std::uint16_t g : used) {
      widths += std::to_string(g) + " [" + pdf_number(static_cast<float>(font.advances[g]) * s) + "] ";
    }
  } else {
    widths += "0 [";
    for (std::size_t i = 0; i < font.old_ids.size(); ++i) {
      widths += (i == 0 ? "" : " ") + pdf_number(static_cast<float>(font.advances[font.old_ids[i]]) * s);
    }
    widths += "]";
  }
  widths += "]";
  state.writer.object(n, "<</Type /Font /Subtype /" + std::string(cff ? "CIDFontType0" : "CIDFontType2") +
                             " /BaseFont /" + base_font +
                             " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor " +
                             std::to_string(n + 1) + ref + " /DW 0" +
                             (cff ? std::string() : " /CIDToGIDMap " + std::to_string(map_number) + ref) +
                             " /W " + widths + ">>");
  state.writer.object(n + 1, "<</Type /FontDescriptor /FontName /" + base_font + " /Flags 4 /FontBBox [0 " +
                                 pdf_number(-descent * s) + " " + pdf_number(max_advance * s) + " " +
                                 pdf_number(ascent * s) + "] /ItalicAngle 0 /Ascent " + pdf_number(ascent * s) +
                                 " /Descent " + pdf_number(-descent * s) + " /CapHeight " +
                                 pdf_number(cap_height * s) + " /StemV 80 /" +
                                 (cff ? "FontFile3 " : "FontFile2 ") + std::to_string(n + 2) + ref + ">>");
  const std::span<const std::uint8_t> program_bytes(reinterpret_cast<const std::uint8_t*>(program_data),
                                                    program_length);
  state.writer.stream(n + 2, cff ? "/Filter /FlateDecode /Subtype /OpenType" : "/Filter /FlateDecode",
                      deflate6(program_bytes));
  std::vector<std::pair<std::uint16_t, const std::string*>> texts;
  for (const auto& [code, text] : font.glyph_texts) texts.emplace_back(code, &text);
  state.writer.stream(n + 3, "/Filter /FlateDecode", deflate6(bytes_of(to_unicode(texts, 2))));
  if (!cff) {
    std::vector<std::uint8_t> map;
    for (const std::uint16_t old : font.old_ids) {
      map.push_back(static_cast<std::uint8_t>(old >> 8));
      map.push_back(static_cast<std::uint8_t>(old));
    }
    state.writer.stream(map_number, "/Filter /FlateDecode", deflate6(map));
  }
  return {};
}

namespace pdf_fonts_detail {

// A glyph procedure: the width, then the outline filled (and, for bold text, stroked about its edge
// by 1/24 em, as rendering mode 2 strokes a Type0 font's glyphs); nothing more for an empty glyph.
std::string glyph_procedure(const EmbeddedFont& font, const GlyphOutline& outline) {
  std::string content;
  operation(content, {static_cast<float>(outline.advance), 0}, "d0");
  if (outline.verbs.empty()) return content;
  if (font.bold) operation(content, {static_cast<float>(font.units_per_em) / 24}, "w");
  std::size_t at = 0;
  for (const GlyphOutline::Verb verb : outline.verbs) {
    const Point* p = outline.points.data() + at;
    switch (verb) {
      case GlyphOutline::Verb::Move:
        operation(content, {p[0].x, p[0].y}, "m");
        at += 1;
        break;
      case GlyphOutline::Verb::Line:
        operation(content, {p[0].x, p[0].y}, "l");
        at += 1;
        break;
      case GlyphOutline::Verb::Cubic:
        operation(content, {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y}, "c");
        at += 3;
        break;
      case GlyphOutline::Verb::Close:
        content += "h\n";
        break;
    }
  }
  content += font.bold ? (outline.even_odd ? "B*\n" : "B\n") : (outline.even_odd ? "f*\n" : "f\n");
  return content;
}

}  // namespace pdf_fonts_detail

void embed_type3_font(PdfWriterState& state, const EmbeddedFont& font) {
  using namespace pdf_fonts_detail;
  const std::string ref = " 0 R";
  const float units = static_cast<float>(font.units_per_em);
  const float reach = font.bold ? units / 48 : 0;  // half the stroke past the outline
  for (std::size_t chunk = 0; chunk < font.numbers.size(); ++chunk) {
    const std::size_t first = chunk * kType3Codes, end = std::min(font.old_ids.size(), first + kType3Codes);
    if (first >= end) continue;  // a face none of whose glyphs was shown keeps its number free
    const std::int32_t procedures = state.take_number(), map = state.take_number();
    std::string names, differences, widths;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (std::size_t id = first; id < end; ++id) {
      const std::uint16_t old = font.old_ids[id];
      const GlyphOutline& outline = font.outlines.at(old);
      const std::string name = "g" + std::to_string(old);
      const std::int32_t number = state.take_number();
      state.writer.stream(number, "/Filter /FlateDecode", deflate6(bytes_of(glyph_procedure(font, outline))));
      names += "/" + name + " " + std::to_string(number) + ref + " ";
      differences += " /" + name;
      widths += (id == first ? "" : " ") + std::to_string(outline.advance);
      for (const Point& p : outline.points) {
        x0 = any ? std::min(x0, p.x) : p.x;
        y0 = any ? std::min(y0, p.y) : p.y;
        x1 = any ? std::max(x1, p.x) : p.x;
        y1 = any ? std::max(y1, p.y) : p.y;
        any = true;
      }
    }
    state.writer.object(procedures, "<<" + names + ">>");
    std::vector<std::pair<std::uint16_t, const std::string*>> texts;
    for (auto it = font.glyph_texts.lower_bound(static_cast<std::uint16_t>(first));
         it != font.glyph_texts.end() && it->first < end; ++it) {
      texts.emplace_back(static_cast<std::uint16_t>(it->first - first), &it->second);
    }
    state.writer.stream(map, "/Filter /FlateDecode", deflate6(bytes_of(to_unicode(texts, 1))));
    // The box of every control point bounds the glyphs; [0 0 0 0] says nothing of them.
    const std::string box = any ? pdf_number(std::floor(x0 - reach)) + " " + pdf_number(std::floor(y0 - reach)) + " " +
                                      pdf_number(std::ceil(x1 + reach)) + " " + pdf_number(std::ceil(y1 + reach))
                                : "0 0 0 0";
    const std::string scale = pdf_number(1 / units);
    state.writer.object(font.numbers[chunk],
                        "<</Type /Font /Subtype /Type3 /FontBBox [" + box + "] /FontMatrix [" + scale + " 0 0 " +
                            scale + " 0 0] /CharProcs " + std::to_string(procedures) + ref +
                            " /Encoding <</Type /Encoding /Differences [0" + differences +
                            "]>> /FirstChar 0 /LastChar " + std::to_string(end - first - 1) + " /Widths [" + widths +
                            "] /Resources <<>> /ToUnicode " + std::to_string(map) + ref + ">>");
  }
}

}  // namespace draw::pdf
