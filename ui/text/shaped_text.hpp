// Shaped, laid-out text: immutable once built and shared by reference count between the cache, the
// node that shows it, the display list and the renderer, none of which copies glyph data.
//
// A text is shaped once per hard paragraph into logical runs (one font, bidi level and script each);
// its lines are slices of those runs, so a wrapped copy shares the glyphs of the text it came from and
// only has lines of its own. Geometry is in points with y down: a line's top is its distance from the
// text's top, and glyph y values lie on the line's baseline.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "draw/model/glyph_source.hpp"
#include "ui/text/font_data.hpp"
#include "ui/text/text_key.hpp"

namespace ui {

// A run as it was shaped, in logical order within its paragraph. Glyphs are in visual order; glyph x
// values start at 0 at the run's left edge and y is the offset from the baseline (down). A run without
// a font stands for something that is not text (an object inside a line, a break that shows nothing):
// it breaks and moves with the text but is not drawn.
struct ShapedRun {
  std::shared_ptr<const FontData> font;
  std::uint32_t face_index = 0;
  std::vector<std::int16_t> coordinates;  // normalized variation coordinates, F2Dot14
  float size = 0;                         // points
  bool synthetic_bold = false;
  std::optional<float> synthetic_slant;  // degrees
  std::uint8_t level = 0;                // bidi embedding level; odd is right to left
  std::uint32_t span = 0;                // the styled span it came from; 0 for text of one style
  std::uint32_t text_start = 0;          // bytes into the whole text
  std::uint32_t text_end = 0;
  std::vector<draw::PlacedGlyph> glyphs;
  std::vector<float> advances;               // per glyph
  std::vector<draw::GlyphCluster> clusters;  // in glyph order
  float ascent = 0;                          // the font's line metrics at this size
  float descent = 0;
  float line_gap = 0;
  float baseline_shift = 0;  // points, up: the run's glyphs stand this far above the line's baseline
};

// The shaped runs of every paragraph of a text, shared by a text and its wrapped copies.
struct ShapedParagraphs {
  std::string text;
  std::vector<ShapedRun> runs;  // paragraph by paragraph, logical order
  // Byte offsets where the text may break a line (after white space and the like), ascending.
  std::vector<std::uint32_t> breaks;
  // Word boundaries, ascending, from 0 to the text's end, each with whether the segment before it is
  // a word (letters, numbers, ideographs) rather than white space or punctuation.
  struct WordBoundary {
    std::uint32_t offset = 0;
    bool ends_word = false;
  };
  std::vector<WordBoundary> words;
  // Byte ranges of hard paragraphs (line separators excluded), in order.
  struct Paragraph {
    std::uint32_t text_start = 0;
    std::uint32_t text_end = 0;
    std::uint32_t first_run = 0;
    std::uint32_t run_count = 0;
    bool right_to_left = false;
    float ascent = 0;  // metrics of an empty paragraph's line
    float descent = 0;
    float line_gap = 0;
  };
  std::vector<Paragraph> paragraphs;
  // Byte offsets where a line must end inside a paragraph (after a line separator kept in the text),
  // ascending.
  std::vector<std::uint32_t> forced_breaks;
};

// Part of one run on one line: the clusters [first_cluster, first_cluster + cluster_count) of the run's
// cluster list (glyph order) and their glyphs, placed with their left edge at x.
struct LinePiece {
  std::uint32_t run = 0;
  std::uint32_t first_cluster = 0;
  std::uint32_t cluster_count = 0;
  std::uint32_t first_glyph = 0;
  std::uint32_t glyph_count = 0;
  float x = 0;  // left edge in the text's coordinates
  float advance = 0;
  std::uint8_t level = 0;  // the run's bidi level, or the paragraph's for white space ending a line
};

struct TextLine {
  std::uint32_t text_start = 0;  // bytes, logical range of the line, trailing white space included
  std::uint32_t text_end = 0;
  float x = 0;  // left edge of the line's content
  float top = 0;
  float height = 0;
  float baseline = 0;            // from the text's top
  float advance = 0;             // trailing white space included
  float trailing_advance = 0;    // of the trailing white space
  bool right_to_left = false;    // the paragraph's direction
  std::vector<LinePiece> pieces;  // visual order, left to right
};

// One cluster's place: text order, with its line and horizontal extent.
struct ClusterBox {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  std::uint32_t line = 0;
  float x = 0;  // left edge
  float advance = 0;
  bool right_to_left = false;
  const FontData* font = nullptr;  // the face's file that serves the cluster
};

class ShapedText final : public draw::GlyphSource {
 public:
  ShapedText(std::shared_ptr<const ShapedParagraphs> shaped, std::vector<TextLine> lines, TextKey key, float width,
             float height);

  // The toolkit's shaped text among glyph sources.
  static constexpr draw::TypeIdentity kTypeIdentity{0x7569'7465'7874'0001ull, 0x5368'6170'6564'5478ull};

  draw::TypeIdentity type_identity() const override { return kTypeIdentity; }
  // Runs line by line, each line's pieces left to right; the run's text is the whole text and its
  // clusters' offsets point into it. Runs without a font are left out.
  [[nodiscard]] std::expected<void, draw::RenderError> walk_runs(const draw::GlyphRunVisitor& visit) const override;

  const TextKey& key() const { return key_; }
  const std::string& text() const { return shaped_->text; }
  // Widest line including trailing white space; for a wrapped copy the wrap width.
  float width() const { return width_; }
  float height() const { return height_; }
  std::span<const TextLine> lines() const { return lines_; }
  std::span<const ClusterBox> clusters() const {
    place();
    return clusters_;
  }
  const ShapedParagraphs& shaped() const { return *shaped_; }
  const std::shared_ptr<const ShapedParagraphs>& shared_runs() const { return shaped_; }

 private:
  // The cluster boxes and placed glyphs, made on first use: a page lays out every paragraph it opens
  // and draws or hits only some. Safe from any thread.
  void place() const;
  void place_once() const;

  std::shared_ptr<const ShapedParagraphs> shaped_;
  std::vector<TextLine> lines_;
  mutable std::once_flag placed_once_;
  mutable std::vector<ClusterBox> clusters_;
  mutable std::vector<draw::PlacedGlyph> placed_;  // every piece's glyphs from the text's origin, in walk order
  TextKey key_;
  float width_ = 0;
  float height_ = 0;
};

using ShapedTextHandle = std::shared_ptr<const ShapedText>;

}  // namespace ui
