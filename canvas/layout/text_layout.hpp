// Text layout of the canvas: a paragraph's formatted text styled run by run, shaped by the toolkit's
// shaping layer, broken into lines at a width and aligned, with line boxes of the canvas's own: each
// line as tall as the largest ascent plus the largest descent of its glyph runs and inline boxes, the
// runs measured by the metrics desktop word processors use for the same fonts (run_metrics), so that
// line heights do not depend on the shaping layer's choice. Caret, hit and range geometry answer in
// those line boxes.
//
// Geometry is in points, x to the right and y down from the top of the laid-out text. Positions are
// byte offsets into the UTF-8 text; `layout_offset` and `model_offset` are the one place where the page
// model's UTF-16 offsets meet them.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/glyph_source.hpp"
#include "onestore/onestore.hpp"
#include "ui/text/text.hpp"

namespace canvas {

using FormattedText = onestore::Paragraph;

// An object inside a line of text (an equation, a picture): it stands at `index`, where the text
// holds U+FFFC for it (the box then covers that character) or nothing.
struct InlineBox {
  std::uint64_t index = 0;
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

struct TextLine {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // the next line's start
  float top = 0;
  float baseline = 0;  // top + the line's ascent
  float height = 0;    // ascent + descent
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct BoxPlacement {
  std::uint64_t box_index = 0;  // in the list given to lay_out_text
  float x = 0;
  std::uint64_t line = 0;
  friend bool operator==(const BoxPlacement&, const BoxPlacement&) = default;
};

// The paint of a styled run.
struct RunBrush {
  std::optional<std::uint32_t> color;      // COLORREF; absent: the drawing's default text colour
  std::optional<std::uint32_t> highlight;  // COLORREF; absent: none
  float shift = 0;                         // baseline shift, points, up
  friend bool operator==(const RunBrush&, const RunBrush&) = default;
};

// What a shaped run carries beside its glyphs.
struct RunStyle {
  RunBrush brush;
  bool underline = false;
  bool strike = false;
  std::optional<std::uint32_t> box;  // the inline box the run stands for
  bool line_break = false;           // a hard line break, which shows nothing
  std::uint32_t input_run = 0;       // the formatted text's run it came from
};

// The shaped, broken and aligned text before the canvas's line boxes: the toolkit's shaped runs with
// the canvas's lines over them.
struct StyledLayout {
  std::shared_ptr<const ui::ShapedParagraphs> shaped;
  std::vector<RunStyle> styles;  // one per shaped run
  std::vector<ui::TextLine> lines;
};

// The laid-out text as drawing, carets and hits read it; a glyph source of the renderer whose runs
// carry their colours, highlights, underlines and strike-throughs.
class LaidOutText final : public draw::GlyphSource {
 public:
  LaidOutText(ui::ShapedTextHandle shaped, std::vector<RunStyle> styles);

  static constexpr draw::TypeIdentity kTypeIdentity{0x6361'6e76'6173'0001ull, 0x5465'7874'4c61'796full};
  draw::TypeIdentity type_identity() const override { return kTypeIdentity; }
  [[nodiscard]] std::expected<void, draw::RenderError> walk_runs(const draw::GlyphRunVisitor& visit) const override;

  const ui::ShapedText& shaped() const { return *shaped_; }
  const std::vector<RunStyle>& styles() const { return styles_; }

 private:
  struct Segment {
    std::uint32_t run = 0;
    float x = 0;
    float advance = 0;
    float baseline = 0;
  };
  ui::ShapedTextHandle shaped_;
  std::vector<RunStyle> styles_;
  std::vector<Segment> segments_;  // in the order the shaped text walks them
};

struct TextLayout {
  std::vector<TextLine> lines;  // at least one; contiguous; the last ends at the text's length
  std::vector<BoxPlacement> boxes;
  std::shared_ptr<const LaidOutText> layout;
  std::shared_ptr<const std::string> text;
  std::uint64_t identity = 0;
};

// The first family a run is shaped in: its font, or "Arial" without one. "Cambria Math" (exactly so) is
// followed by "STIX Two Math", and is left out when the system has no Cambria Math.
std::string_view shaping_family(CanvasFonts& fonts, const onestore::Format& format);

// Styles the runs, shapes, breaks at `width` and aligns: InvalidWidth, InvalidFontSize.
[[nodiscard]] std::expected<StyledLayout, LayoutError> push_run_styles(CanvasFonts& fonts, const FormattedText& text,
                                                                       const std::vector<InlineBox>& boxes,
                                                                       float width);

[[nodiscard]] std::expected<TextLayout, LayoutError> lay_out_text(CanvasFonts& fonts, const FormattedText& text,
                                                                  const std::vector<InlineBox>& boxes, float width);

struct VerticalMetrics {
  float ascent = 0;
  float descent = 0;
  friend bool operator==(const VerticalMetrics&, const VerticalMetrics&) = default;
};
// The ascent and descent of a shaped run by the first rule that applies: hhea for the faces of the
// hhea set, OS/2 typo metrics for a math font, OS/2 win metrics, else the shaping layer's own (FreeType's
// for any face it opens: one without those tables, as a Type 1 or PCF face, or whose tables give no line).
[[nodiscard]] std::expected<VerticalMetrics, LayoutError> run_metrics(CanvasFonts& fonts, const ui::ShapedRun& run);

// The line's extents: over its glyph runs (inline boxes and hard breaks passed over), the larger of each
// run's ascent and descent and the running pair, starting from `initial` (a NaN on one side gives the
// other side's value). A run whose metrics cannot be had, or are negative or not finite, ends the fold
// with InvalidFontMetrics or its own error.
[[nodiscard]] std::expected<VerticalMetrics, LayoutError> max_line_extent(CanvasFonts& fonts,
                                                                          const StyledLayout& styled,
                                                                          const FormattedText& text,
                                                                          const ui::TextLine& line,
                                                                          VerticalMetrics initial);

struct LayoutRect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Whether a byte offset of valid UTF-8 text starts a character or is its end.
bool character_boundary(std::string_view text, std::uint64_t at);
// A letter or digit of any script: the Unicode Alphabetic property or a numeric category (Nd, Nl, No).
bool is_letter_or_digit(char32_t c);

// The caret at a byte offset, `caret_width` wide, spanning its line box.
LayoutRect text_layout_caret(const TextLayout& layout, std::uint64_t offset, bool upstream, float caret_width);
// The position nearest to a point.
ui::TextPosition text_layout_hit(const TextLayout& layout, float x, float y);

// The selection of a byte range, one rectangle per segment spanning its line box.
std::vector<LayoutRect> range_rectangles(const TextLayout& layout, std::uint64_t start, std::uint64_t end);
struct RangeBaseline {
  float x0 = 0;
  float x1 = 0;
  float baseline = 0;
  friend bool operator==(const RangeBaseline&, const RangeBaseline&) = default;
};
std::vector<RangeBaseline> range_baselines(const TextLayout& layout, std::uint64_t start, std::uint64_t end);

// The page model's UTF-16 offsets and the layout's byte offsets.
[[nodiscard]] std::expected<std::uint64_t, EditError> layout_offset(const TextLayout& layout, std::uint32_t offset);
[[nodiscard]] std::expected<std::uint32_t, EditError> model_offset(const TextLayout& layout, std::uint64_t offset);

// The caption box that stands in for a page object the canvas cannot show.
struct PlaceholderBox {
  TextLayout layout;
  onestore::PageObject object;
  onestore::Layout placement;  // the object's placement record
  std::string caption;
  float anchor_x = 0;
  float anchor_y = 0;
};

using PlaceholderBounds = draw::Rectangle;

// `object_layout` is the object's placement record.
[[nodiscard]] std::expected<PlaceholderBox, EditorError> build_text_layout(CanvasFonts& fonts,
                                                                           const onestore::PageObject& object,
                                                                           const onestore::Layout& object_layout,
                                                                           float anchor_x, float anchor_y,
                                                                           std::string caption);
PlaceholderBounds placeholder_bounds(const PlaceholderBox& box);

}  // namespace canvas
