#include "ui/text/shape.hpp"

#include <hb-ft.h>
#include <hb-ot.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui::text_detail {
namespace shape_detail {

constexpr float kSyntheticSlant = 14.0f;  // degrees, when no italic face serves an italic request
constexpr int kBoldWeight = 600;
constexpr int kRegularWeight = 400;

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

// The code point at byte i, advancing i; a malformed sequence is one U+FFFD.
char32_t next_code_point(std::string_view text, std::uint32_t& i) {
  UChar32 c = 0;
  std::int32_t at = static_cast<std::int32_t>(i);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, static_cast<std::int32_t>(text.size()), c);
  i = static_cast<std::uint32_t>(at);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool is_common(UScriptCode script) { return script == USCRIPT_COMMON || script == USCRIPT_INHERITED; }

ScriptGroup group_of(UScriptCode script) {
  switch (script) {
    case USCRIPT_ARABIC: return ScriptGroup::Arabic;
    case USCRIPT_HEBREW: return ScriptGroup::Hebrew;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO: return ScriptGroup::Cjk;
    default: return ScriptGroup::Default;
  }
}

// Whether a grapheme cluster is meant to show as a colour emoji.
bool is_emoji(std::span<const char32_t> cluster) {
  bool modified = false;
  for (char32_t c : cluster) {
    if (c == 0xFE0E) return false;
    if (c == 0xFE0F) return true;
    if (c == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER)) modified = true;
  }
  const auto first = static_cast<UChar32>(cluster.front());
  if (u_hasBinaryProperty(first, UCHAR_EMOJI_PRESENTATION) || u_hasBinaryProperty(first, UCHAR_REGIONAL_INDICATOR)) {
    return true;
  }
  return modified && u_hasBinaryProperty(first, UCHAR_EXTENDED_PICTOGRAPHIC);
}

hb_script_t hb_script_of(UScriptCode script) {
  if (script == USCRIPT_INVALID_CODE) return HB_SCRIPT_COMMON;
  return hb_script_from_string(uscript_getShortName(script), -1);
}

// Hard line breaks: the byte length of the separator starting at i, or 0.
std::uint32_t separator_length(std::string_view text, std::uint32_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == '\n') return 1;
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

UText* open_utf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) broken("ICU opens UTF-8 text whenever memory is left");
  return ut;
}

}  // namespace shape_detail

float prepare_face(Face& face, float size, bool bold) {
  const float wanted = std::isfinite(size) && size > 0 ? size : 0.0f;
  // Scalable faces shape at one pixel per font unit, so positions are exact font units (26.6) and
  // scale with the size; bitmap faces come in 26.6 pixels of their selected strike.
  float scale = 0;
  if (face.scalable) {
    const auto size64 = static_cast<std::int32_t>(face.ft->units_per_EM) * 64;
    if (face.shaped_size != size64) {
      if (FT_Set_Char_Size(face.ft, 0, size64, 72, 72) != 0) shape_detail::broken("A scalable face takes its own em size");
      hb_ft_font_changed(face.hb);
      face.shaped_size = size64;
      face.instance_weight = 0;
    }
    scale = wanted / static_cast<float>(size64);
  } else {
    scale = wanted / (64.0f * face.strike_ppem);
  }
  const int weight = bold ? shape_detail::kBoldWeight : shape_detail::kRegularWeight;
  if (face.instance_weight != weight) {
    face.instance_weight = weight;
    face.coordinates.clear();
    hb_face_t* hb_face = hb_font_get_face(face.hb);
    hb_ot_var_axis_info_t axis;
    if (hb_ot_var_has_data(hb_face) && hb_ot_var_find_axis_info(hb_face, HB_TAG('w', 'g', 'h', 't'), &axis)) {
      const hb_variation_t variation{HB_TAG('w', 'g', 'h', 't'),
                                     std::clamp(static_cast<float>(weight), axis.min_value, axis.max_value)};
      hb_font_set_variations(face.hb, &variation, 1);
      unsigned int length = 0;
      const int* coords = hb_font_get_var_coords_normalized(face.hb, &length);
      for (unsigned int i = 0; i < length; ++i) face.coordinates.push_back(static_cast<std::int16_t>(coords[i]));
    }
  }
  return scale;
}

LineMetrics face_metrics(const Face& face, float size) {
  const float wanted = std::isfinite(size) && size > 0 ? size : 0.0f;
  const FT_Face ft = face.ft;
  if (ft->units_per_EM > 0 && (ft->ascender != 0 || ft->descender != 0)) {
    const float scale = wanted / static_cast<float>(ft->units_per_EM);
    const float ascent = static_cast<float>(ft->ascender) * scale;
    const float descent = -static_cast<float>(ft->descender) * scale;
    const float gap = std::max(0.0f, static_cast<float>(ft->height) * scale - ascent - descent);
    return {ascent, descent, gap};
  }
  // A face without design metrics: its strike's, scaled to the size.
  const float scale = face.strike_ppem > 0 ? wanted / face.strike_ppem / 64.0f : 0.0f;
  return {static_cast<float>(ft->size->metrics.ascender) * scale,
          -static_cast<float>(ft->size->metrics.descender) * scale, 0.0f};
}

Shaper::Shaper() {
  buffer_ = hb_buffer_create();
  UErrorCode status = U_ZERO_ERROR;
  bidi_ = ubidi_open();
  graphemes_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  line_breaks_.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  words_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !hb_buffer_allocation_successful(buffer_) || bidi_ == nullptr) {
    shape_detail::broken("The shaper's working state is made whenever memory is left");
  }
}

Shaper::~Shaper() {
  hb_buffer_destroy(buffer_);
  ubidi_close(bidi_);
}

std::shared_ptr<const ShapedParagraphs> Shaper::shape(FontCollection& fonts, const TextKey& key) {
  TextStyle style;
  if (key.family) style.families.push_back(*key.family);
  style.size = key.size;
  style.bold = key.bold;
  style.italic = key.italic;
  return shape_text(fonts, StyledText{key.text, std::span(&style, 1), {}, {}, std::nullopt}, false);
}

std::shared_ptr<const ShapedParagraphs> Shaper::shape(FontCollection& fonts, const StyledText& styled) {
  return shape_text(fonts, styled, true);
}

std::uint32_t Shaper::span_at(const StyledText& styled, std::uint32_t at) const {
  const auto holding = std::upper_bound(styled.spans.begin(), styled.spans.end(), at,
                                        [](std::uint32_t byte, const StyledSpan& span) { return byte < span.end; });
  return holding == styled.spans.end() ? 0 : static_cast<std::uint32_t>(holding - styled.spans.begin());
}

const TextStyle& Shaper::style_of(const StyledText& styled, std::uint32_t span) const {
  if (styled.styles.empty()) shape_detail::broken("A styled text has a style");
  const std::uint32_t style = span < styled.spans.size() ? styled.spans[span].style : 0;
  return style < styled.styles.size() ? styled.styles[style] : styled.styles.front();
}

std::shared_ptr<const ShapedParagraphs> Shaper::shape_text(FontCollection& fonts, const StyledText& styled,
                                                           bool several_styles) {
  features_.clear();
  for (const FontFeature& feature : styled.features) {
    features_.push_back(hb_feature_t{feature.tag, feature.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  }
  auto out = std::make_shared<ShapedParagraphs>();
  out->text = styled.text;
  const std::string_view text = out->text;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i <= text.size();) {
    const std::uint32_t separator = i < text.size() ? shape_detail::separator_length(text, i) : 0;
    if (i == text.size() || separator > 0) {
      shape_paragraph(fonts, styled, several_styles, *out, start, i);
      if (i == text.size()) break;
      i += separator;
      start = i;
    } else {
      ++i;
    }
  }
  find_breaks(*out);
  return out;
}

void Shaper::find_breaks(ShapedParagraphs& out) {
  if (out.text.empty()) {
    out.words.push_back({0, false});
    return;
  }
  UText* ut = shape_detail::open_utf8(out.text);
  UErrorCode status = U_ZERO_ERROR;
  line_breaks_->setText(ut, status);
  for (std::int32_t at = line_breaks_->first(); at != icu::BreakIterator::DONE; at = line_breaks_->next()) {
    out.breaks.push_back(static_cast<std::uint32_t>(at));
  }
  words_->setText(ut, status);
  for (std::int32_t at = words_->first(); at != icu::BreakIterator::DONE; at = words_->next()) {
    // The rule status names the segment that ends here; below UBRK_WORD_NONE_LIMIT it is no word.
    const bool word = at > 0 && words_->getRuleStatus() >= UBRK_WORD_NONE_LIMIT;
    out.words.push_back({static_cast<std::uint32_t>(at), word});
  }
  // The iterators keep shallow copies that read the text, which `out` keeps alive; ours can go.
  utext_close(ut);
}

void Shaper::shape_paragraph(FontCollection& fonts, const StyledText& styled, bool several_styles,
                             ShapedParagraphs& out, std::uint32_t start, std::uint32_t end) {
  const std::string_view text = out.text;
  const std::string_view paragraph_text = text.substr(start, end - start);
  ShapedParagraphs::Paragraph paragraph{.text_start = start,
                                        .text_end = end,
                                        .first_run = static_cast<std::uint32_t>(out.runs.size())};
  const auto request_of = [](const TextStyle& style) { return FaceRequest{style.families, style.bold, style.italic}; };
  if (paragraph_text.empty()) {
    // An empty line is as tall as a line of the first default face of its style.
    const TextStyle& style = style_of(styled, span_at(styled, start));
    if (Face* primary = fonts.primary(request_of(style))) {
      const LineMetrics metrics = face_metrics(*primary, style.size);
      paragraph.ascent = metrics.ascent;
      paragraph.descent = metrics.descent;
      paragraph.line_gap = metrics.line_gap;
    }
    out.paragraphs.push_back(paragraph);
    return;
  }

  // Bidi levels, per byte of the paragraph.
  utf16_.clear();
  byte_levels_.assign(paragraph_text.size(), 0);
  std::vector<std::uint32_t>& unit_bytes = unit_bytes_;
  unit_bytes.clear();
  for (std::uint32_t i = 0; i < paragraph_text.size();) {
    const std::uint32_t at = i;
    const char32_t c = shape_detail::next_code_point(paragraph_text, i);
    if (c > 0xFFFF) {
      utf16_.push_back(U16_LEAD(c));
      utf16_.push_back(U16_TRAIL(c));
      unit_bytes.push_back(at);
      unit_bytes.push_back(at);
    } else {
      utf16_.push_back(static_cast<UChar>(c));
      unit_bytes.push_back(at);
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const UBiDiLevel base = !styled.right_to_left ? UBIDI_DEFAULT_LTR : *styled.right_to_left ? 1 : 0;
  ubidi_setPara(bidi_, utf16_.data(), static_cast<std::int32_t>(utf16_.size()), base, nullptr, &status);
  if (U_FAILURE(status)) shape_detail::broken("ICU's bidi algorithm takes any paragraph whenever memory is left");
  paragraph.right_to_left = (ubidi_getParaLevel(bidi_) & 1) != 0;
  const UBiDiLevel* levels = ubidi_getLevels(bidi_, &status);
  if (U_FAILURE(status)) shape_detail::broken("ICU's bidi algorithm takes any paragraph whenever memory is left");
  for (std::size_t u = 0; u < utf16_.size(); ++u) {
    const std::uint32_t from = unit_bytes[u];
    const std::uint32_t to = u + 1 < unit_bytes.size() ? unit_bytes[u + 1] : static_cast<std::uint32_t>(paragraph_text.size());
    for (std::uint32_t b = from; b < to; ++b) byte_levels_[b] = levels[u];
  }

  // Grapheme clusters with their script and face.
  clusters_.clear();
  UText* ut = shape_detail::open_utf8(paragraph_text);
  graphemes_->setText(ut, status);
  utext_close(ut);
  Face* previous = nullptr;
  std::uint32_t previous_span = span_at(styled, start);
  std::uint8_t previous_level = 0;
  UScriptCode script = USCRIPT_INVALID_CODE;
  std::size_t leading_common = 0;  // clusters at the paragraph's start still waiting for a script
  std::int32_t from = graphemes_->first();
  for (std::int32_t to = graphemes_->next(); to != icu::BreakIterator::DONE; from = to, to = graphemes_->next()) {
    code_points_.clear();
    UScriptCode own = USCRIPT_INVALID_CODE;
    for (auto i = static_cast<std::uint32_t>(from); i < static_cast<std::uint32_t>(to);) {
      const char32_t c = shape_detail::next_code_point(paragraph_text, i);
      code_points_.push_back(c);
      UErrorCode script_status = U_ZERO_ERROR;
      const UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &script_status);
      if (own == USCRIPT_INVALID_CODE && !shape_detail::is_common(s)) own = s;
    }
    const bool common = own == USCRIPT_INVALID_CODE;
    if (!common) script = own;
    const ScriptGroup group =
        shape_detail::is_emoji(code_points_) ? ScriptGroup::Emoji : shape_detail::group_of(script);
    const std::uint32_t span = span_at(styled, start + static_cast<std::uint32_t>(from));
    const std::uint8_t level = byte_levels_[static_cast<std::size_t>(from)];
    // In text of several styles common characters keep the face before them only within a span and a
    // bidi level: a new style chooses afresh, and so does a space that leaves a right-to-left word for
    // left-to-right text, as it would in a text of its own.
    if (span != previous_span || (several_styles && level != previous_level)) previous = nullptr;
    previous_span = span;
    previous_level = level;
    Face* face = fonts.pick(request_of(style_of(styled, span)), group, code_points_, common, previous);
    if (face == nullptr) continue;  // no font at all: nothing can show
    previous = face;
    clusters_.push_back(Cluster{start + static_cast<std::uint32_t>(from), start + static_cast<std::uint32_t>(to),
                                byte_levels_[static_cast<std::size_t>(from)], shape_detail::hb_script_of(script), face,
                                span});
    if (script == USCRIPT_INVALID_CODE) {
      ++leading_common;
    } else if (leading_common > 0) {
      for (std::size_t k = clusters_.size() - 1 - leading_common; k + 1 < clusters_.size(); ++k) {
        clusters_[k].script = clusters_.back().script;
      }
      leading_common = 0;
    }
  }

  // Runs: clusters of equal level, script, face and span.
  for (std::size_t i = 0; i < clusters_.size();) {
    std::size_t j = i + 1;
    while (j < clusters_.size() && clusters_[j].level == clusters_[i].level &&
           clusters_[j].script == clusters_[i].script && clusters_[j].face == clusters_[i].face &&
           clusters_[j].span == clusters_[i].span && clusters_[j].start == clusters_[j - 1].end) {
      ++j;
    }
    shape_run(styled, out, start, end, clusters_[i], clusters_[j - 1].end);
    i = j;
  }
  paragraph.run_count = static_cast<std::uint32_t>(out.runs.size()) - paragraph.first_run;
  out.paragraphs.push_back(paragraph);
}

void Shaper::shape_run(const StyledText& styled, ShapedParagraphs& out, std::uint32_t paragraph_start,
                       std::uint32_t paragraph_end, const Cluster& first, std::uint32_t run_end) {
  Face& face = *first.face;
  const TextStyle& key = style_of(styled, first.span);
  const float scale = prepare_face(face, key.size, key.bold);
  const bool right_to_left = (first.level & 1) != 0;

  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, out.text.data() + paragraph_start, static_cast<int>(paragraph_end - paragraph_start),
                     first.start - paragraph_start, static_cast<int>(run_end - first.start));
  hb_buffer_set_direction(buffer_, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, first.script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : first.script);
  hb_buffer_set_language(buffer_, hb_language_get_default());
  hb_shape(face.hb, buffer_, features_.data(), static_cast<unsigned int>(features_.size()));

  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, nullptr);

  ShapedRun run;
  run.font = face.data;
  run.face_index = face.index;
  run.coordinates = face.coordinates;
  run.size = std::isfinite(key.size) && key.size > 0 ? key.size : 0.0f;
  run.synthetic_bold = key.bold && face.weight < shape_detail::kBoldWeight;
  if (key.italic && !face.italic) run.synthetic_slant = shape_detail::kSyntheticSlant;
  run.level = first.level;
  run.span = first.span;
  run.text_start = first.start;
  run.text_end = run_end;
  const LineMetrics metrics = face_metrics(face, key.size);
  run.ascent = metrics.ascent;
  run.descent = metrics.descent;
  run.line_gap = metrics.line_gap;

  run.glyphs.reserve(count);
  run.advances.reserve(count);
  float pen = 0;
  for (unsigned int g = 0; g < count; ++g) {
    const float advance = static_cast<float>(positions[g].x_advance) * scale;
    run.glyphs.push_back(draw::PlacedGlyph{infos[g].codepoint, pen + static_cast<float>(positions[g].x_offset) * scale,
                                           -static_cast<float>(positions[g].y_offset) * scale});
    run.advances.push_back(advance);
    pen += advance;
    const std::uint32_t cluster = paragraph_start + infos[g].cluster;
    if (g == 0 || infos[g].cluster != infos[g - 1].cluster) {
      run.clusters.push_back(draw::GlyphCluster{cluster, cluster, 0});
    }
    ++run.clusters.back().glyph_count;
  }
  // A cluster ends where the next one in text order starts.
  cluster_starts_.clear();
  for (const auto& c : run.clusters) cluster_starts_.push_back(c.text_start);
  std::sort(cluster_starts_.begin(), cluster_starts_.end());
  for (auto& c : run.clusters) {
    const auto next = std::upper_bound(cluster_starts_.begin(), cluster_starts_.end(), c.text_start);
    c.text_end = next == cluster_starts_.end() ? run_end : *next;
  }
  out.runs.push_back(std::move(run));
}

}  // namespace ui::text_detail
