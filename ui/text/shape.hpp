// Shaping a text into the logical runs of its paragraphs.
//
// The text splits into paragraphs at hard line breaks (LF, CR, CR LF, U+2028, U+2029). Each paragraph
// gets its bidi levels from ICU (the first strong character sets its direction) and its grapheme
// clusters from ICU's character breaks; every cluster takes a script (characters common to all
// scripts take the one before them, or the first after them at a paragraph's start) and a face from
// the font collection by the style of the span that holds it. Spans of equal level, script, face and
// style span are runs, each shaped by HarfBuzz with the whole paragraph as context, so letters join
// across runs, a change of style included. ICU's line breaks give the places a
// line may break when the text is wrapped, and its word breaks the word motions of text editing.
//
// The working state (HarfBuzz buffer, break iterators, bidi object, code-point lists) is cleared, not
// freed, between shapings. Only the layer's own sources include this header.
#pragma once

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>

#include <memory>
#include <vector>

#include "ui/text/fonts.hpp"
#include "ui/text/shaped_text.hpp"
#include "ui/text/styled_text.hpp"
#include "ui/text/text_key.hpp"

namespace ui::text_detail {

class Shaper {
 public:
  Shaper();
  ~Shaper();
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  // One style: the key's family (or the defaults), size, weight and slant.
  std::shared_ptr<const ShapedParagraphs> shape(FontCollection& fonts, const TextKey& key);
  std::shared_ptr<const ShapedParagraphs> shape(FontCollection& fonts, const StyledText& styled);

 private:
  struct Cluster {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    Face* face = nullptr;
    std::uint32_t span = 0;
  };

  // `several_styles`: shaping a styled text, not a text of one style (see the choice of faces).
  void shape_paragraph(FontCollection& fonts, const StyledText& styled, bool several_styles, ShapedParagraphs& out,
                       std::uint32_t start, std::uint32_t end);
  void shape_run(const StyledText& styled, ShapedParagraphs& out, std::uint32_t paragraph_start,
                 std::uint32_t paragraph_end, const Cluster& first, std::uint32_t run_end);
  std::shared_ptr<const ShapedParagraphs> shape_text(FontCollection& fonts, const StyledText& styled,
                                                     bool several_styles);
  // The span that holds the byte, and its style.
  std::uint32_t span_at(const StyledText& styled, std::uint32_t at) const;
  const TextStyle& style_of(const StyledText& styled, std::uint32_t span) const;
  void find_breaks(ShapedParagraphs& out);

  hb_buffer_t* buffer_ = nullptr;
  UBiDi* bidi_ = nullptr;
  std::unique_ptr<icu::BreakIterator> graphemes_;
  std::unique_ptr<icu::BreakIterator> line_breaks_;
  std::unique_ptr<icu::BreakIterator> words_;
  std::vector<UChar> utf16_;
  std::vector<std::uint8_t> byte_levels_;
  std::vector<char32_t> code_points_;
  std::vector<Cluster> clusters_;
  std::vector<std::uint32_t> unit_bytes_;  // the byte offset of each UTF-16 unit
  std::vector<std::uint32_t> cluster_starts_;
  std::vector<hb_feature_t> features_;
};

// Sets the face to the size (points) and returns the points per HarfBuzz position unit. A size that is
// not a positive finite number shapes as nothing wide.
float prepare_face(Face& face, float size, bool bold);

// The face's ascent, descent and line gap at the size, points.
struct LineMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
};
LineMetrics face_metrics(const Face& face, float size);

}  // namespace ui::text_detail
