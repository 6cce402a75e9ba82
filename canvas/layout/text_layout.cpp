// Index:
//   run styles      the formatted text's runs as shaping requests and paint
//   items           the text cut at inline boxes and hard breaks, each item shaped by the toolkit in one
//                   pass over its styles and its runs placed in the paragraph's text
//   lines           the paragraphs and forced breaks the toolkit's line breaker lays out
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
  ui::TextStyle shaping;  // the size after the scaling of shifted runs
  RunStyle style;
};

// The math font the chain of "Cambria Math" ends in (Debian's fonts-dejavu-extra, TrueType outlines).
constexpr std::string_view kPackagedMathFamily = "DejaVu Math TeX Gyre";

// Kerning is off: line breaks follow the advances desktop word processors use for the same fonts.
constexpr ui::FontFeature kFeatures[] = {{ui::font_feature_tag("kern"), 0}};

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
  out.shaping.size = shift != 0 ? s * 2 / 3 : s;
  // "Cambria Math" is followed by "STIX Two Math" for what it lacks, and both by the packaged math font
  // with TrueType outlines, so that math text keeps a face with a MATH table where neither is installed.
  const std::string_view family = shaping_family(fonts, format);
  out.shaping.families.emplace_back(family);
  if (family == "Cambria Math") out.shaping.families.emplace_back("STIX Two Math");
  if (family == "Cambria Math" || family == "STIX Two Math") out.shaping.families.emplace_back(kPackagedMathFamily);
  out.shaping.bold = flag(format.bold);
  out.shaping.italic = flag(format.italic);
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
  bool paragraph_starts_at(std::uint64_t at) const {
    return std::any_of(paragraphs.begin(), paragraphs.end(), [at](const auto& p) { return p.first == at; });
  }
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

struct Builder {
  CanvasFonts& fonts;
  std::string_view text;
  const Bidi& bidi;
  const FormattedText& formatted;
  const std::vector<InputStyle>& inputs;
  std::span<const ui::TextStyle> shaping;  // of each input, in order
  ui::ShapedParagraphs& out;
  std::vector<RunStyle>& styles;
  std::size_t reached = 0;  // the formatted text's run the items have reached
  std::vector<ui::StyledSpan> spans = {};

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

  // Text between inline boxes and hard breaks, shaped in one pass whatever its styles: the spans of the
  // formatted text's runs inside it, text past the last run in the first run's style.
  std::shared_ptr<const ui::ShapedParagraphs> shape_item(std::uint32_t start, std::uint32_t end) {
    spans.clear();
    for (std::uint32_t at = start; at < end;) {
      while (reached + 1 < inputs.size() && formatted.spans[reached].end <= at) ++reached;
      const bool covered = reached < formatted.spans.size() && formatted.spans[reached].end > at;
      const std::uint32_t until =
          covered ? static_cast<std::uint32_t>(std::min<std::uint64_t>(formatted.spans[reached].end, end)) : end;
      spans.push_back({until - start, covered ? static_cast<std::uint32_t>(reached) : 0u});
      at = until;
    }
    const ui::StyledText styled{text.substr(start, end - start), shaping, spans, kFeatures,
                                bidi.right_to_left_at(start)};
    return ui::ui_shape_styled_text(fonts.text, styled, fonts.generation);
  }

  // A text of plain runs alone (no inline box, no hard break) shaped as one item needs nothing of the
  // canvas's own: the cached item serves as it is, when its runs already name the formatted text's runs
  // and shifts and its breaks, words and paragraph are those the general road would make.
  bool item_serves_whole_text(const ui::ShapedParagraphs& item) const {
    const auto length = static_cast<std::uint32_t>(text.size());
    if (item.text.size() != length || !item.forced_breaks.empty() || item.paragraphs.size() != 1) return false;
    const ui::ShapedParagraphs::Paragraph& p = item.paragraphs.front();
    if (p.text_start != 0 || p.text_end != length || p.first_run != 0 || p.run_count != item.runs.size() ||
        p.right_to_left != bidi.right_to_left_at(0)) {
      return false;
    }
    for (const ui::ShapedRun& run : item.runs) {
      if (run.span >= spans.size() || spans[run.span].style != run.span) return false;
      if (run.baseline_shift != inputs[run.span].style.brush.shift) return false;
    }
    // A break chance at either end, which the general road leaves out, breaks no line.
    for (std::uint32_t b : item.breaks) {
      if (b > length) return false;
    }
    if (item.words.empty() || item.words.front().offset != 0 || item.words.front().ends_word ||
        item.words.back().offset != length) {
      return false;
    }
    return true;
  }

  void add_text(std::uint32_t start, std::uint32_t end) {
    const std::shared_ptr<const ui::ShapedParagraphs> item = shape_item(start, end);
    out.runs.reserve(out.runs.size() + item->runs.size());
    styles.reserve(styles.size() + item->runs.size());
    for (const ui::ShapedRun& shaped_run : item->runs) {
      // A copy: the item is the toolkit's cached entry, shared with later layouts of the same text.
      ui::ShapedRun run_here = shaped_run;
      if (start != 0) {
        run_here.text_start += start;
        run_here.text_end += start;
        for (draw::GlyphCluster& cluster : run_here.clusters) {
          cluster.text_start += start;
          cluster.text_end += start;
        }
      }
      // Tagged, like its style, with the formatted text's run it came from.
      run_here.span = spans[shaped_run.span].style;
      const RunStyle& style = inputs[run_here.span].style;
      run_here.baseline_shift = style.brush.shift;
      out.runs.push_back(std::move(run_here));
      styles.push_back(style);
    }
    // The item's own ends are no break chances of the paragraph: boxes and hard breaks add theirs.
    const std::uint32_t length = end - start;
    for (std::uint32_t b : item->breaks) {
      if (b > 0 && b < length) add_break(start + b);
    }
    // A word that goes on across an inline box without a mark is one word.
    if (item->words.size() > 1 && item->words[1].ends_word && !out.words.empty() &&
        out.words.back().offset == start && out.words.back().ends_word) {
      out.words.pop_back();
    }
    for (const auto& word : item->words) {
      if (word.offset > 0) add_word(start + word.offset, word.ends_word);
    }
  }
};

// ---- lines ------------------------------------------------------------------------------------------

// The paragraphs the toolkit's breaker lays out: one per bidi paragraph that a hard break ends, each
// holding its break, with every hard break a forced one (a vertical tab and U+2028 end a line inside a
// paragraph); a text that ends with a hard break ends with an empty paragraph.
void add_paragraphs(ui::ShapedParagraphs& shaped, const std::vector<RunStyle>& styles, const Bidi& bidi) {
  const auto size = static_cast<std::uint32_t>(shaped.text.size());
  std::vector<std::uint32_t> starts{0};
  for (std::size_t r = 0; r < shaped.runs.size(); ++r) {
    if (!styles[r].line_break) continue;
    const std::uint32_t end = shaped.runs[r].text_end;
    shaped.forced_breaks.push_back(end);
    if (end < size && bidi.paragraph_starts_at(end)) starts.push_back(end);
  }
  std::uint32_t run = 0;
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const bool last = p + 1 == starts.size();
    const std::uint32_t end = last ? size : starts[p + 1];
    const std::uint32_t first = run;
    while (run < shaped.runs.size() && (last || shaped.runs[run].text_start < end)) ++run;
    shaped.paragraphs.push_back({starts[p], end, first, run - first, bidi.right_to_left_at(starts[p])});
  }
  if (!styles.empty() && styles.back().line_break) {
    shaped.paragraphs.push_back({size, size, run, 0, bidi.right_to_left_at(size)});
  }
}

// ---- line boxes -------------------------------------------------------------------------------------

// A face without the tables (Type 1, PCF, any face FreeType opens that is no sfnt), or whose tables give
// no usable line, is measured by the shaping layer's own metrics, which FreeType gives for every face it
// opens: a face is never refused for what it lacks. Only the faces of the hhea set, which the user chose
// by registering them, must have whole tables.
const fonts_detail::FaceMetrics& face_metrics(CanvasFonts& fonts, const ui::ShapedRun& run) {
  const std::span<const std::uint8_t> bytes = run.font->bytes();
  const auto key = std::make_pair(run.font->identity(), run.face_index);
  if (const auto found = fonts.face_metrics.find(key); found != fonts.face_metrics.end()) return found->second;
  fonts_detail::FaceMetrics m;
  m.readable = true;
  if (const auto tables = font_tables::read_tables(bytes, run.face_index)) {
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
    if (m.rule != 1 && (m.ascent_units < 0 || m.descent_units < 0 || !(m.ascent_units + m.descent_units > 0))) {
      m.rule = 4;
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

// A run the line box measures by its font: not an inline box, not a hard break, shaped in a font.
bool is_glyph_run(const ui::ShapedRun& run, const RunStyle& style) {
  return !style.box && !style.line_break && run.font != nullptr;
}

}  // namespace text_layout_detail

std::expected<VerticalMetrics, LayoutError> max_line_extent(CanvasFonts& fonts, const StyledLayout& styled,
                                                            const FormattedText& text, const ui::TextLine& line,
                                                            VerticalMetrics extent) {
  using namespace text_layout_detail;
  for (const ui::LinePiece& segment : line.pieces) {
    const ui::ShapedRun& run = styled.shaped->runs[segment.run];
    const RunStyle& style = styled.styles[segment.run];
    if (!is_glyph_run(run, style)) continue;
    // Colour glyphs carry no usable metrics: the line takes the height of "Mg" in the run's style.
    std::expected<VerticalMetrics, LayoutError> metrics =
        face_metrics(fonts, run).colour ? probe_metrics(fonts, text.spans[style.input_run].format)
                                        : run_metrics(fonts, run);
    if (!metrics) return std::unexpected(metrics.error());
    if (!std::isfinite(metrics->ascent) || !std::isfinite(metrics->descent) || metrics->ascent < 0 ||
        metrics->descent < 0) {
      return std::unexpected(LayoutError::InvalidFontMetrics);
    }
    extent.ascent = std::fmax(extent.ascent, metrics->ascent);
    extent.descent = std::fmax(extent.descent, metrics->descent);
  }
  return extent;
}

bool character_boundary(std::string_view text, std::uint64_t at) {
  return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

bool is_letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto code = static_cast<UChar32>(c);
  constexpr std::uint32_t kNumeric = U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK;
  return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(code) & kNumeric) != 0;
}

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
  std::vector<ui::TextStyle> shaping;
  shaping.reserve(inputs.size());
  // Moved: past this point the inputs are read for their paint alone.
  for (InputStyle& input : inputs) shaping.push_back(std::move(input.shaping));

  StyledLayout out;
  const std::uint8_t alignment = text.spans.empty() ? 0 : text.spans.front().format.alignment.value_or(0);
  const Bidi bidi = bidi_of(text.text);
  auto built = std::make_shared<ui::ShapedParagraphs>();
  ui::ShapedParagraphs& shaped = *built;
  Builder builder{fonts, text.text, bidi, text, inputs, shaping, shaped, out.styles};

  const auto plain = [&] {
    for (std::size_t at = 0; at < text.text.size(); ++at) {
      if (hard_break_at(text.text, at) > 0) return false;
    }
    return true;
  };
  if (boxes.empty() && !text.text.empty() && plain()) {
    std::shared_ptr<const ui::ShapedParagraphs> item =
        builder.shape_item(0, static_cast<std::uint32_t>(text.text.size()));
    if (builder.item_serves_whole_text(*item)) {
      out.styles.reserve(item->runs.size());
      for (const ui::ShapedRun& run : item->runs) out.styles.push_back(inputs[run.span].style);
      out.lines = ui::lay_out_lines(*item, width, alignment, width).lines;
      out.shaped = std::move(item);
      return out;
    }
  }

  shaped.text = text.text;
  const std::string_view all = shaped.text;
  builder.text = all;
  builder.reached = 0;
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
    std::size_t limit = all.size();
    if (next_box < order.size()) limit = std::min<std::size_t>(limit, boxes[order[next_box]].index);
    std::size_t end = at + 1;
    while (end < limit && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    while (end < limit && hard_break_at(all, end) == 0) {
      ++end;
      while (end < limit && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    }
    builder.add_text(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end));
    at = end;
  }
  add_boxes_at(all.size());
  builder.add_word(static_cast<std::uint32_t>(all.size()), false);
  if (shaped.words.size() == 1 && all.empty()) shaped.words.push_back({0, false});

  add_paragraphs(shaped, out.styles, bidi);
  out.lines = ui::lay_out_lines(shaped, width, alignment, width).lines;
  out.shaped = std::move(built);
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
  out.lines.reserve(styled->lines.size());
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
    const bool glyph_runs = std::ranges::any_of(line.pieces, [&](const ui::LinePiece& segment) {
      return is_glyph_run(runs[segment.run], styles[segment.run]);
    });
    const auto extent = max_line_extent(fonts, *styled, text, line, {});
    if (!extent) return std::unexpected(extent.error());
    float ascent = extent->ascent, descent = extent->descent;
    bool box_runs = false;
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
  // The shaped text walks the runs with a font only: inline boxes and hard breaks have none.
  std::size_t pieces = 0;
  for (const ui::TextLine& line : shaped_->lines()) pieces += line.pieces.size();
  segments_.reserve(pieces);
  for (const ui::TextLine& line : shaped_->lines()) {
    for (const ui::LinePiece& segment : line.pieces) {
      if (shaped_->shaped().runs[segment.run].font == nullptr) continue;
      segments_.push_back({segment.run, segment.x, segment.advance, line.baseline});
    }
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
