// Index:
//   run styles      the formatted text's runs as shaping requests and paint
//   items           the text cut where style, bidi level, inline boxes or hard breaks change, each
//                   item shaped by the toolkit and its runs placed in the paragraph's text
//   lines           greedy breaking at the width, visual order, alignment
//   line boxes      the canvas's run metrics, the colour-font probe, lay_out_text
//   geometry        caret, hit, ranges, offsets
//   drawing         the glyph source
//   placeholders    the caption box of objects the canvas cannot show
#include "canvas/layout/text_layout.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "canvas/layout/font_tables.hpp"
#include "draw/model/colour.hpp"

namespace canvas {
namespace text_layout_detail {

constexpr float kLargestWidth = std::numeric_limits<float>::max();

bool flag(const std::optional<bool>& value) { return value.value_or(false); }

// ---- run styles -------------------------------------------------------------------------------------

struct InputStyle {
  std::string_view family;
  float size = 0;  // given to the shaping, after the scaling of shifted runs
  bool bold = false;
  bool italic = false;
  RunStyle style;
};

std::expected<InputStyle, LayoutError> input_style(CanvasFonts& fonts, const onestore::Format& format,
                                                   std::uint32_t index) {
  const float s = format.font_size.value_or(11.0f);
  if (!std::isfinite(s) || !(s > 0)) return std::unexpected(LayoutError::InvalidFontSize);
  InputStyle out;
  float shift = 0;
  if (flag(format.superscript))
    shift = s / 3;
  else if (flag(format.subscript))
    shift = -0.08f * s;
  out.size = shift != 0 ? s * 2 / 3 : s;
  out.family = shaping_family(fonts, format);
  out.bold = flag(format.bold);
  out.italic = flag(format.italic);
  RunBrush& brush = out.style.brush;
  if (format.color && *format.color != 0xFF000000u)
    brush.color = format.color;
  else if (flag(format.hyperlink))
    brush.color = 0xFF0000u;
  if (format.highlight && *format.highlight != 0xFF000000u) brush.highlight = format.highlight;
  brush.shift = shift;
  out.style.underline = flag(format.underline) || flag(format.hyperlink);
  out.style.strike = flag(format.strike);
  out.style.input_run = index;
  return out;
}

// ---- items ------------------------------------------------------------------------------------------

// Bytes of a hard line break at `at`: LF, CR, CR LF, VT, U+2028, U+2029; 0 for none.
std::size_t hard_break_at(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '\n' || c == '\v') return 1;
  if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  if (static_cast<unsigned char>(c) == 0xE2 && at + 2 < text.size() &&
      static_cast<unsigned char>(text[at + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

bool has_object_mark(std::string_view text, std::size_t at) { return text.substr(at, 3) == "\xEF\xBF\xBC"; }

// Bidi levels per byte (empty when the text holds nothing that is not left to right) and the direction
// of each hard paragraph by its first byte.
struct Bidi {
  std::vector<std::uint8_t> levels;
  std::vector<std::pair<std::uint32_t, bool>> paragraphs;  // start byte, right to left

  std::uint8_t level(std::size_t at) const { return levels.empty() ? 0 : levels[at]; }
  bool right_to_left_at(std::uint64_t at) const {
    bool rtl = false;
    for (const auto& [start, direction] : paragraphs) {
      if (start > at) break;
      rtl = direction;
    }
    return rtl;
  }
};

Bidi bidi_of(std::string_view text) {
  Bidi out;
  out.paragraphs.push_back({0, false});
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return out;
  std::vector<UChar> utf16;
  std::vector<std::uint32_t> unit_bytes;
  utf16.reserve(text.size());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      utf16.push_back(U16_LEAD(c));
      utf16.push_back(U16_TRAIL(c));
    } else {
      utf16.push_back(static_cast<UChar>(c));
    }
    unit_bytes.resize(utf16.size(), static_cast<std::uint32_t>(start));
  }
  unit_bytes.push_back(static_cast<std::uint32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, utf16.data(), static_cast<std::int32_t>(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) {
    ubidi_close(bidi);
    return out;
  }
  const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
  out.levels.assign(text.size(), 0);
  for (std::size_t u = 0; u < utf16.size() && levels != nullptr; ++u) {
    for (std::uint32_t b = unit_bytes[u]; b < unit_bytes[u + 1]; ++b) out.levels[b] = levels[u];
  }
  out.paragraphs.clear();
  const std::int32_t count = ubidi_countParagraphs(bidi);
  for (std::int32_t p = 0; p < count; ++p) {
    std::int32_t start = 0, limit = 0;
    UBiDiLevel level = 0;
    ubidi_getParagraphByIndex(bidi, p, &start, &limit, &level, &status);
    out.paragraphs.push_back({unit_bytes[static_cast<std::size_t>(start)], (level & 1) != 0});
  }
  ubidi_close(bidi);
  if (out.paragraphs.empty()) out.paragraphs.push_back({0, false});
  return out;
}

// A run shaped in one direction, turned round for the other: glyphs, advances and clusters reversed,
// each glyph keeping its offset from its pen.
void reverse_run(ui::ShapedRun& run) {
  std::vector<float> offsets(run.glyphs.size());
  float pen = 0;
  for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
    offsets[g] = run.glyphs[g].x - pen;
    pen += run.advances[g];
  }
  std::reverse(run.glyphs.begin(), run.glyphs.end());
  std::reverse(run.advances.begin(), run.advances.end());
  std::reverse(offsets.begin(), offsets.end());
  std::reverse(run.clusters.begin(), run.clusters.end());
  pen = 0;
  for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
    run.glyphs[g].x = pen + offsets[g];
    pen += run.advances[g];
  }
}

struct Builder {
  CanvasFonts& fonts;
  std::string_view text;
  const Bidi& bidi;
  ui::ShapedParagraphs& out;
  std::vector<RunStyle>& styles;

  void add_break(std::uint32_t at) {
    if (at > 0 && at < text.size() && (out.breaks.empty() || out.breaks.back() < at)) out.breaks.push_back(at);
  }
  void add_word(std::uint32_t at, bool ends_word) {
    if (!out.words.empty() && out.words.back().offset >= at) return;
    out.words.push_back({at, ends_word});
  }

  // A run of one cluster that is not text: an inline box (one glyph as wide as the box, drawn by its
  // owner) or a hard break (no glyph).
  void add_placeholder_run(std::uint32_t start, std::uint32_t end, std::uint8_t level, float advance, bool glyph,
                           RunStyle style) {
    ui::ShapedRun run;
    run.level = level;
    run.text_start = start;
    run.text_end = end;
    if (glyph) {
      run.glyphs.push_back({0, 0, 0});
      run.advances.push_back(advance);
    }
    run.clusters.push_back({start, end, glyph ? 1u : 0u});
    out.runs.push_back(std::move(run));
    styles.push_back(style);
  }

  void add_text(std::uint32_t start, std::uint32_t end, std::uint8_t level, const InputStyle& input) {
    // Spaces before the segment let a line break there, as they do inside one.
    if (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) add_break(start);
    const ui::ShapedTextHandle shaped = ui::ui_shape_text(fonts.text, text.substr(start, end - start), input.bold,
                                                          input.italic, input.family, fonts.generation, input.size);
    const ui::ShapedParagraphs& item = shaped->shaped();
    for (const ui::ShapedRun& shaped_run : item.runs) {
      ui::ShapedRun run = shaped_run;
      run.text_start += start;
      run.text_end += start;
      for (draw::GlyphCluster& cluster : run.clusters) {
        cluster.text_start += start;
        cluster.text_end += start;
      }
      if ((run.level & 1) != (level & 1)) reverse_run(run);
      run.level = level;
      if (input.style.brush.shift != 0) {
        for (draw::PlacedGlyph& glyph : run.glyphs) glyph.y -= input.style.brush.shift;
      }
      out.runs.push_back(std::move(run));
      styles.push_back(input.style);
    }
    // The segment's own ends are no break chances of the paragraph: a change of style inside a word
    // does not let the line break there.
    const std::uint32_t length = end - start;
    for (std::uint32_t b : item.breaks) {
      if (b > 0 && b < length) add_break(start + b);
    }
    // A word that goes on across the change of style is one word.
    if (item.words.size() > 1 && item.words[1].ends_word && !out.words.empty() && out.words.back().offset == start &&
        out.words.back().ends_word) {
      out.words.pop_back();
    }
    for (const auto& word : item.words) {
      if (word.offset > 0) add_word(start + word.offset, word.ends_word);
    }
  }
};

// ---- lines ------------------------------------------------------------------------------------------

struct LogicalCluster {
  std::uint32_t run = 0;
  std::uint32_t cluster = 0;
  std::uint32_t first_glyph = 0;
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  float advance = 0;
  bool white_space = false;
  bool hard_break = false;
};

bool white_space(std::string_view text) {
  if (text.empty()) return false;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::vector<LogicalCluster> logical_clusters(const ui::ShapedParagraphs& shaped, const std::vector<RunStyle>& styles) {
  std::vector<LogicalCluster> out;
  const std::string_view text = shaped.text;
  for (std::uint32_t r = 0; r < shaped.runs.size(); ++r) {
    const ui::ShapedRun& run = shaped.runs[r];
    const std::size_t first = out.size();
    std::uint32_t glyph = 0;
    for (std::uint32_t c = 0; c < run.clusters.size(); ++c) {
      const draw::GlyphCluster& cluster = run.clusters[c];
      float advance = 0;
      for (std::uint32_t g = glyph; g < glyph + cluster.glyph_count; ++g) advance += run.advances[g];
      const std::string_view segment = text.substr(cluster.text_start, cluster.text_end - cluster.text_start);
      const bool hard = styles[r].line_break;
      const bool white = hard || (!styles[r].box && (segment == " " || white_space(segment)));
      out.push_back({r, c, glyph, cluster.text_start, cluster.text_end, advance, white, hard});
      glyph += cluster.glyph_count;
    }
    if ((run.level & 1) != 0) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }
  return out;
}

ui::TextLine make_line(const ui::ShapedParagraphs& shaped, const std::vector<LogicalCluster>& clusters,
                       std::size_t begin, std::size_t end) {
  ui::TextLine line;
  line.text_start = clusters[begin].text_start;
  line.text_end = clusters[end - 1].text_end;
  for (std::size_t i = begin; i < end; ++i) line.advance += clusters[i].advance;
  for (std::size_t i = end; i > begin && clusters[i - 1].white_space; --i)
    line.trailing_advance += clusters[i - 1].advance;
  // Segments: the line's clusters of one run each, in logical order.
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i;
    float advance = 0;
    while (j < end && clusters[j].run == clusters[i].run) advance += clusters[j++].advance;
    const LogicalCluster& a = clusters[i];
    const LogicalCluster& b = clusters[j - 1];
    const LogicalCluster& low = a.cluster <= b.cluster ? a : b;
    const LogicalCluster& high = a.cluster <= b.cluster ? b : a;
    const ui::ShapedRun& run = shaped.runs[a.run];
    line.pieces.push_back(ui::LinePiece{a.run, low.cluster, high.cluster - low.cluster + 1, low.first_glyph,
                                        high.first_glyph + run.clusters[high.cluster].glyph_count - low.first_glyph, 0,
                                        advance});
    i = j;
  }
  if (line.pieces.size() > 1) {
    std::vector<UBiDiLevel> levels;
    levels.reserve(line.pieces.size());
    for (const ui::LinePiece& segment : line.pieces) levels.push_back(shaped.runs[segment.run].level);
    std::vector<std::int32_t> order(line.pieces.size());
    ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(levels.size()), order.data());
    std::vector<ui::LinePiece> visual;
    visual.reserve(line.pieces.size());
    for (std::int32_t logical : order) visual.push_back(line.pieces[static_cast<std::size_t>(logical)]);
    line.pieces = std::move(visual);
  }
  return line;
}

std::vector<ui::TextLine> break_lines(const ui::ShapedParagraphs& shaped, const std::vector<RunStyle>& styles,
                                      float max_width) {
  const std::vector<LogicalCluster> clusters = logical_clusters(shaped, styles);
  std::vector<ui::TextLine> lines;
  std::size_t start = 0;
  while (start < clusters.size()) {
    float width = 0;
    std::size_t last_break = start;
    std::size_t end = clusters.size();
    for (std::size_t i = start; i < clusters.size(); ++i) {
      if (i > start && std::binary_search(shaped.breaks.begin(), shaped.breaks.end(), clusters[i].text_start)) {
        last_break = i;
      }
      if (clusters[i].hard_break) {
        end = i + 1;
        break;
      }
      if (clusters[i].white_space) {
        width += clusters[i].advance;
        continue;
      }
      if (i > start && width + clusters[i].advance > max_width) {
        end = last_break > start ? last_break : i;
        break;
      }
      width += clusters[i].advance;
    }
    lines.push_back(make_line(shaped, clusters, start, end));
    start = end;
  }
  // An empty text, and a text that ends with a hard break, end with an empty line.
  if (clusters.empty() || clusters.back().hard_break) {
    ui::TextLine empty;
    empty.text_start = empty.text_end = static_cast<std::uint32_t>(shaped.text.size());
    lines.push_back(std::move(empty));
  }
  return lines;
}

void align(std::vector<ui::TextLine>& lines, const Bidi& bidi, std::uint8_t alignment, float width) {
  for (ui::TextLine& line : lines) {
    line.right_to_left = bidi.right_to_left_at(line.text_start);
    const float content = line.advance - line.trailing_advance;
    const float free = width - content;
    float x = 0;  // of the content's left edge
    if (!line.right_to_left) {
      if (free > 0) x = alignment == 1 ? free / 2 : alignment == 2 ? free : 0;
      line.x = x;
    } else {
      // Trailing white space hangs past the content's left edge.
      if (free > 0)
        x = alignment == 1 ? free / 2 : alignment == 2 ? 0 : free;
      else
        x = width - content;
      line.x = x - line.trailing_advance;
    }
    float pen = line.x;
    for (ui::LinePiece& segment : line.pieces) {
      segment.x = pen;
      pen += segment.advance;
    }
  }
}

// ---- line boxes -------------------------------------------------------------------------------------

const fonts_detail::FaceMetrics& face_metrics(CanvasFonts& fonts, const ui::ShapedRun& run) {
  const std::span<const std::uint8_t> bytes = run.font->bytes();
  const auto key = std::make_pair(run.font->identity(), run.face_index);
  if (const auto found = fonts.face_metrics.find(key); found != fonts.face_metrics.end()) return found->second;
  fonts_detail::FaceMetrics m;
  if (const auto tables = font_tables::read_tables(bytes, run.face_index)) {
    m.readable = true;
    m.colour = font_tables::has_colour_glyphs(*tables);
    const auto upem = font_tables::units_per_em(*tables);
    const auto identity = fonts.identities.find(bytes.data());
    const bool hhea = identity != fonts.identities.end() && fonts.hhea_faces.contains(identity->second);
    const bool os2 = tables->os2.size() >= 78 && upem && *upem != 0;
    m.units_per_em = upem.value_or(0);
    if (hhea) {
      m.rule = 1;
      if (!upem || tables->hhea.size() < 36) m.readable = false;
      m.ascent_units = font_tables::read_s16(tables->hhea, 4);
      m.descent_units = -static_cast<float>(font_tables::read_s16(tables->hhea, 6));
    } else if (os2 && tables->has_math) {
      m.rule = 2;
      m.ascent_units = font_tables::read_s16(tables->os2, 68);
      m.descent_units = -static_cast<float>(font_tables::read_s16(tables->os2, 70));
    } else if (os2 && (font_tables::read_u16(tables->os2, 74) != 0 || font_tables::read_u16(tables->os2, 76) != 0)) {
      m.rule = 3;
      m.ascent_units = font_tables::read_u16(tables->os2, 74);
      m.descent_units = font_tables::read_u16(tables->os2, 76);
    }
  }
  return fonts.face_metrics.emplace(key, m).first->second;
}

std::uint64_t next_layout_identity() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t current = counter.load(std::memory_order_relaxed);
  do {
    if (current == std::numeric_limits<std::uint64_t>::max()) {
      onestore::end_on_broken("text layout", "Text layout identities exhausted");
    }
  } while (!counter.compare_exchange_weak(current, current + 1, std::memory_order_relaxed));
  return current + 1;
}

std::uint32_t run_covering(const FormattedText& text, std::uint64_t at) {
  for (std::uint32_t i = 0; i < text.spans.size(); ++i) {
    if (text.spans[i].end > at) return i;
  }
  return static_cast<std::uint32_t>(text.spans.size() - 1);
}

// The ascent and descent of "Mg" in the style of one run: the height colour glyphs and empty lines take.
std::expected<VerticalMetrics, LayoutError> probe_metrics(CanvasFonts& fonts, const onestore::Format& format) {
  FormattedText probe{"Mg", {onestore::Span{2, format}}};
  auto styled = push_run_styles(fonts, probe, {}, kLargestWidth);
  if (!styled) return std::unexpected(styled.error());
  VerticalMetrics out;
  for (const ui::ShapedRun& run : styled->shaped->runs) {
    if (run.font == nullptr) continue;
    auto metrics = run_metrics(fonts, run);
    if (!metrics) return std::unexpected(metrics.error());
    out.ascent = std::max(out.ascent, metrics->ascent);
    out.descent = std::max(out.descent, metrics->descent);
  }
  return out;
}

bool character_boundary(std::string_view text, std::uint64_t at) {
  return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

}  // namespace text_layout_detail

std::string_view shaping_family(CanvasFonts& fonts, const onestore::Format& format) {
  if (!format.font) return "Arial";
  if (*format.font != "Cambria Math") return *format.font;
  if (!fonts.has_cambria_math) fonts.has_cambria_math = fonts.system_has("Cambria Math");
  return *fonts.has_cambria_math ? std::string_view("Cambria Math") : std::string_view("STIX Two Math");
}

std::expected<StyledLayout, LayoutError> push_run_styles(CanvasFonts& fonts, const FormattedText& text,
                                                         const std::vector<InlineBox>& boxes, float width) {
  using namespace text_layout_detail;
  if (!std::isfinite(width) || !(width > 0)) return std::unexpected(LayoutError::InvalidWidth);
  std::vector<InputStyle> inputs;
  inputs.reserve(text.spans.size());
  for (std::uint32_t i = 0; i < text.spans.size(); ++i) {
    auto input = input_style(fonts, text.spans[i].format, i);
    if (!input) return std::unexpected(input.error());
    inputs.push_back(std::move(*input));
  }
  if (inputs.empty()) inputs.push_back(*input_style(fonts, {}, 0));

  if (++fonts.layouts % CanvasFonts::kLayoutsPerGeneration == 0) {
    ++fonts.generation;
    ui::evict_stale_text(fonts.text, fonts.generation);
  }

  StyledLayout out;
  out.shaped = std::make_shared<ui::ShapedParagraphs>();
  ui::ShapedParagraphs& shaped = *out.shaped;
  shaped.text = text.text;
  const std::string_view all = shaped.text;
  const Bidi bidi = bidi_of(all);
  Builder builder{fonts, all, bidi, shaped, out.styles};
  builder.add_word(0, false);

  std::vector<std::size_t> order(boxes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return boxes[a].index < boxes[b].index; });
  std::size_t next_box = 0;
  std::size_t span = 0;
  const auto add_boxes_at = [&](std::size_t at) {
    std::size_t taken = 0;
    while (next_box < order.size() && boxes[order[next_box]].index == at) {
      const InlineBox& box = boxes[order[next_box]];
      const std::size_t length = taken == 0 && has_object_mark(all, at) ? 3 : 0;
      RunStyle style;
      style.box = static_cast<std::uint32_t>(order[next_box]);
      style.input_run = run_covering(text, at);
      builder.add_break(static_cast<std::uint32_t>(at));
      builder.add_placeholder_run(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + length),
                                  bidi.level(std::min(at, all.empty() ? 0 : all.size() - 1)), box.width, true, style);
      builder.add_break(static_cast<std::uint32_t>(at + length));
      builder.add_word(static_cast<std::uint32_t>(at + length), false);
      taken += length;
      ++next_box;
    }
    return taken;
  };
  std::size_t at = 0;
  while (at < all.size()) {
    if (const std::size_t taken = add_boxes_at(at); taken > 0) {
      at += taken;
      continue;
    }
    while (span + 1 < inputs.size() && text.spans[span].end <= at) ++span;
    // Text past the last run takes the first run's style.
    const InputStyle& input = span < text.spans.size() && text.spans[span].end > at ? inputs[span] : inputs[0];
    if (const std::size_t length = hard_break_at(all, at); length > 0) {
      RunStyle style = input.style;
      style.line_break = true;
      const bool rtl = bidi.right_to_left_at(at);
      builder.add_placeholder_run(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + length), rtl ? 1 : 0,
                                  0, false, style);
      builder.add_word(static_cast<std::uint32_t>(at + length), false);
      at += length;
      continue;
    }
    std::size_t limit = span < text.spans.size() ? std::min<std::size_t>(text.spans[span].end, all.size()) : all.size();
    if (limit <= at) limit = all.size();
    if (next_box < order.size()) limit = std::min<std::size_t>(limit, boxes[order[next_box]].index);
    const std::uint8_t level = bidi.level(at);
    std::size_t end = at + 1;
    while (end < limit && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    while (end < limit && hard_break_at(all, end) == 0 && bidi.level(end) == level) {
      ++end;
      while (end < limit && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    }
    builder.add_text(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end), level, input);
    at = end;
  }
  add_boxes_at(all.size());
  builder.add_word(static_cast<std::uint32_t>(all.size()), false);
  if (shaped.words.size() == 1 && all.empty()) shaped.words.push_back({0, false});

  ui::ShapedParagraphs::Paragraph paragraph{0, static_cast<std::uint32_t>(all.size()), 0,
                                            static_cast<std::uint32_t>(shaped.runs.size()), bidi.right_to_left_at(0)};
  shaped.paragraphs.push_back(paragraph);

  out.lines = break_lines(shaped, out.styles, width);
  const std::uint8_t alignment = text.spans.empty() ? 0 : text.spans.front().format.alignment.value_or(0);
  align(out.lines, bidi, alignment, width);
  return out;
}

std::expected<VerticalMetrics, LayoutError> run_metrics(CanvasFonts& fonts, const ui::ShapedRun& run) {
  if (run.font == nullptr) return std::unexpected(LayoutError::InvalidFontMetrics);
  const fonts_detail::FaceMetrics& m = text_layout_detail::face_metrics(fonts, run);
  if (!m.readable) return std::unexpected(LayoutError::InvalidFontMetrics);
  if (m.rule == 4) return VerticalMetrics{run.ascent, run.descent};
  const float scale = run.size / m.units_per_em;
  return VerticalMetrics{m.ascent_units * scale, m.descent_units * scale};
}

std::expected<TextLayout, LayoutError> lay_out_text(CanvasFonts& fonts, const FormattedText& text,
                                                    const std::vector<InlineBox>& boxes, float width) {
  using namespace text_layout_detail;
  // A text without runs is laid out as one run of the all-unset format.
  if (text.spans.empty()) return lay_out_text(fonts, onestore::rich_text_with_format(text.text, {}), boxes, width);
  auto styled = push_run_styles(fonts, text, boxes, width);
  if (!styled) return std::unexpected(styled.error());
  if (styled->lines.empty()) return std::unexpected(LayoutError::InvalidSourceRange);
  const std::string_view all = styled->shaped->text;
  const auto& runs = styled->shaped->runs;
  const auto& styles = styled->styles;

  TextLayout out;
  float y = 0;
  std::uint64_t expected_start = 0;
  float widest = 0;
  for (std::size_t l = 0; l < styled->lines.size(); ++l) {
    ui::TextLine& line = styled->lines[l];
    if (!std::isfinite(line.advance) || !std::isfinite(line.trailing_advance)) {
      return std::unexpected(LayoutError::InvalidFontMetrics);
    }
    if (line.text_start != expected_start || line.text_end < line.text_start ||
        !character_boundary(all, line.text_end) || (all.empty() && line.text_end != 0)) {
      return std::unexpected(LayoutError::InvalidSourceRange);
    }
    float ascent = 0, descent = 0;
    bool glyph_runs = false, box_runs = false;
    for (const ui::LinePiece& segment : line.pieces) {
      const ui::ShapedRun& run = runs[segment.run];
      const RunStyle& style = styles[segment.run];
      if (style.box || style.line_break || run.font == nullptr) continue;
      glyph_runs = true;
      std::expected<VerticalMetrics, LayoutError> metrics =
          face_metrics(fonts, run).colour ? probe_metrics(fonts, text.spans[style.input_run].format)
                                          : run_metrics(fonts, run);
      if (!metrics) return std::unexpected(metrics.error());
      if (!std::isfinite(metrics->ascent) || !std::isfinite(metrics->descent) || metrics->ascent < 0 ||
          metrics->descent < 0) {
        return std::unexpected(LayoutError::InvalidFontMetrics);
      }
      ascent = std::max(ascent, metrics->ascent);
      descent = std::max(descent, metrics->descent);
    }
    for (const ui::LinePiece& segment : line.pieces) {
      const RunStyle& style = styles[segment.run];
      if (!style.box) continue;
      box_runs = true;
      const InlineBox& box = boxes[*style.box];
      out.boxes.push_back({*style.box, segment.x, l});
      ascent = std::max(ascent, box.ascent);
      descent = std::max(descent, box.descent);
    }
    if (!glyph_runs && !box_runs) {
      // A line that shows nothing (an empty text, the line after a hard break) is as tall as "Mg" in
      // the style of its place.
      const auto metrics = probe_metrics(fonts, text.spans[run_covering(text, line.text_start)].format);
      if (!metrics) return std::unexpected(metrics.error());
      ascent = metrics->ascent;
      descent = metrics->descent;
    }
    const float height = ascent + descent;
    if (!std::isfinite(height) || !(height > 0)) return std::unexpected(LayoutError::InvalidFontMetrics);
    out.lines.push_back({line.text_start, line.text_end, y, y + ascent, height});
    line.top = y;
    line.baseline = y + ascent;
    line.height = height;
    y += height;
    if (!std::isfinite(y)) return std::unexpected(LayoutError::InvalidFontMetrics);
    expected_start = line.text_end;
    widest = std::max(widest, line.advance);
  }
  if (expected_start != all.size()) return std::unexpected(LayoutError::InvalidSourceRange);

  out.identity = next_layout_identity();
  // The layout is no entry of the toolkit's cache, so its key names no text.
  ui::TextKey key;
  auto shaped =
      std::make_shared<const ui::ShapedText>(styled->shaped, std::move(styled->lines), std::move(key), widest, y);
  out.layout = std::make_shared<const LaidOutText>(std::move(shaped), std::move(styled->styles));
  out.text = std::shared_ptr<const std::string>(styled->shaped, &styled->shaped->text);
  return out;
}

// ---- geometry ---------------------------------------------------------------------------------------

LayoutRect text_layout_caret(const TextLayout& layout, std::uint64_t offset, bool upstream, float caret_width) {
  const ui::ShapedText& shaped = layout.layout->shaped();
  const ui::TextPosition position{static_cast<std::uint32_t>(offset),
                                  upstream ? ui::Affinity::Upstream : ui::Affinity::Downstream};
  const draw::Rectangle r = ui::caret_rectangle(shaped, position, caret_width);
  LayoutRect out{r.x0, r.y0, r.x1, r.y1};
  if (upstream && offset > 0) {
    const auto clusters = shaped.clusters();
    const auto after = std::upper_bound(clusters.begin(), clusters.end(), offset - 1,
                                        [](std::uint64_t at, const ui::ClusterBox& c) { return at < c.text_start; });
    if (after != clusters.begin()) {
      const ui::ClusterBox& cluster = *(after - 1);
      if (cluster.right_to_left && offset - 1 < cluster.text_end && after != clusters.end() &&
          after->line != cluster.line) {
        out.x0 = cluster.x;
        out.y0 = shaped.lines()[cluster.line].top;
        out.x1 = out.x0 + caret_width;
      }
    }
  }
  std::size_t line = layout.lines.size() - 1;
  for (std::size_t l = 0; l < layout.lines.size(); ++l) {
    if (layout.lines[l].top + layout.lines[l].height > out.y0) {
      line = l;
      break;
    }
  }
  out.y0 = layout.lines[line].top;
  out.y1 = layout.lines[line].top + layout.lines[line].height;
  return out;
}

ui::TextPosition text_layout_hit(const TextLayout& layout, float x, float y) {
  const auto below = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                          [y](const TextLine& line) { return line.top + line.height <= y; });
  const std::size_t line = std::min(static_cast<std::size_t>(below - layout.lines.begin()), layout.lines.size() - 1);
  const ui::TextLine& own = layout.layout->shaped().lines()[line];
  return ui::position_at_point(layout.layout->shaped(), x, own.top + own.height / 2);
}

namespace text_layout_detail {
// The selection's segments with the index of the line each lies on.
std::vector<std::pair<draw::Rectangle, std::size_t>> range_segments(const TextLayout& layout, std::uint64_t start,
                                                                    std::uint64_t end) {
  const ui::TextSelection selection{{static_cast<std::uint32_t>(start), ui::Affinity::Downstream},
                                    {static_cast<std::uint32_t>(end), ui::Affinity::Upstream},
                                    std::nullopt};
  std::vector<std::pair<draw::Rectangle, std::size_t>> out;
  for (const draw::Rectangle& r : ui::selection_rectangles(layout.layout->shaped(), selection)) {
    const float middle = (r.y0 + r.y1) / 2;
    const auto below = std::partition_point(layout.lines.begin(), layout.lines.end(), [middle](const TextLine& line) {
      return line.top + line.height <= middle;
    });
    out.push_back({r, std::min(static_cast<std::size_t>(below - layout.lines.begin()), layout.lines.size() - 1)});
  }
  return out;
}
}  // namespace text_layout_detail

std::vector<LayoutRect> range_rectangles(const TextLayout& layout, std::uint64_t start, std::uint64_t end) {
  std::vector<LayoutRect> out;
  for (const auto& [r, line] : text_layout_detail::range_segments(layout, start, end)) {
    const TextLine& l = layout.lines[line];
    out.push_back({r.x0, l.top, r.x1, static_cast<double>(l.top) + l.height});
  }
  return out;
}

std::vector<RangeBaseline> range_baselines(const TextLayout& layout, std::uint64_t start, std::uint64_t end) {
  std::vector<RangeBaseline> out;
  for (const auto& [r, line] : text_layout_detail::range_segments(layout, start, end)) {
    out.push_back({r.x0, r.x1, layout.lines[line].baseline});
  }
  return out;
}

std::expected<std::uint64_t, EditError> layout_offset(const TextLayout& layout, std::uint32_t offset) {
  auto bytes = onestore::byte_offset(*layout.text, offset);
  if (!bytes) return std::unexpected(bytes.error());
  return *bytes;
}

std::expected<std::uint32_t, EditError> model_offset(const TextLayout& layout, std::uint64_t offset) {
  auto units = onestore::utf16_offset(*layout.text, offset);
  if (!units) return std::unexpected(units.error());
  return *units;
}

// ---- drawing ----------------------------------------------------------------------------------------

LaidOutText::LaidOutText(ui::ShapedTextHandle shaped, std::vector<RunStyle> styles)
    : shaped_(std::move(shaped)), styles_(std::move(styles)) {
  for (const ui::TextLine& line : shaped_->lines()) {
    for (const ui::LinePiece& segment : line.pieces)
      segments_.push_back({segment.run, segment.x, segment.advance, line.baseline});
  }
}

namespace text_layout_detail {
draw::LinearRgba colour_of(std::uint32_t colorref) {
  return draw::srgb8_to_linear(static_cast<std::uint8_t>(colorref), static_cast<std::uint8_t>(colorref >> 8),
                               static_cast<std::uint8_t>(colorref >> 16));
}
}  // namespace text_layout_detail

std::expected<void, draw::RenderError> LaidOutText::walk_runs(const draw::GlyphRunVisitor& visit) const {
  std::size_t index = 0;
  std::vector<draw::RunDecoration> decorations;
  return shaped_->walk_runs([&](const draw::GlyphRun& glyphs) -> std::expected<void, draw::RenderError> {
    const Segment& segment = segments_[index++];
    const RunStyle& style = styles_[segment.run];
    if (style.box || style.line_break) return {};
    draw::GlyphRun run = glyphs;
    if (style.brush.color) run.own_colour = text_layout_detail::colour_of(*style.brush.color);
    if (style.brush.highlight) {
      const draw::LinearRgba h = text_layout_detail::colour_of(*style.brush.highlight);
      run.backdrop = draw::LinearRgb{h.r, h.g, h.b};
    }
    decorations.clear();
    const float thickness = std::max(run.size / 14.0f, 0.5f);
    const float baseline = segment.baseline - style.brush.shift;
    if (style.underline)
      decorations.push_back({run.own_colour, segment.x, baseline + run.size * 0.12f, segment.advance, thickness});
    if (style.strike)
      decorations.push_back({run.own_colour, segment.x, baseline - run.size * 0.28f, segment.advance, thickness});
    run.decorations = decorations;
    return visit(run);
  });
}

// ---- placeholders -----------------------------------------------------------------------------------

namespace text_layout_detail {
std::optional<PlaceholderBounds> bounds_of(const onestore::Layout& placement, float anchor_x, float anchor_y,
                                           const TextLayout& caption) {
  PlaceholderBounds b;
  b.x0 = placement.x.value_or(0) + anchor_x;
  b.y0 = placement.y.value_or(0) + anchor_y;
  b.x1 = b.x0 + (placement.max_width ? std::max(*placement.max_width, 160.0f) : 160.0f);
  const TextLine& last = caption.lines.back();
  b.y1 = b.y0 + std::max(placement.max_height.value_or(42.0f), last.top + last.height + 16);
  if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return std::nullopt;
  return b;
}
}  // namespace text_layout_detail

std::expected<PlaceholderBox, EditorError> build_text_layout(CanvasFonts& fonts, const onestore::PageObject& object,
                                                             const onestore::Layout& object_layout, float anchor_x,
                                                             float anchor_y, std::string caption) {
  const float w = object_layout.max_width.value_or(160.0f);
  const auto usable = [](float v) { return std::isfinite(v) && v > 0; };
  if (!usable(w) || (object_layout.max_height && !usable(*object_layout.max_height))) {
    return std::unexpected(editor_error::InvalidGeometry{});
  }
  onestore::Format format;
  format.font = "Arial";
  format.font_size = 11.0f;
  auto laid = lay_out_text(fonts, onestore::rich_text_with_format(caption, format), {}, std::max(w, 160.0f) - 16);
  if (!laid) return std::unexpected(editor_error::Layout{laid.error()});
  if (!text_layout_detail::bounds_of(object_layout, anchor_x, anchor_y, *laid)) {
    return std::unexpected(editor_error::InvalidGeometry{});
  }
  return PlaceholderBox{std::move(*laid), object, object_layout, std::move(caption), anchor_x, anchor_y};
}

PlaceholderBounds placeholder_bounds(const PlaceholderBox& box) {
  return *text_layout_detail::bounds_of(box.placement, box.anchor_x, box.anchor_y, box.layout);
}

}  // namespace canvas
