// The interface through which shaped text reaches the renderer and the PDF writer. The text layouts of
// the toolkit and of the page canvas implement GlyphSource; a `Text` primitive shares one.
//
// A glyph source hands out its runs one at a time, line by line and run by run within a line. Every
// view in a GlyphRun belongs to the source and is valid only during the callback that receives it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "draw/model/colour.hpp"
#include "draw/model/render_error.hpp"

namespace draw {

// A font file, shared and read-only. The identity tells font files apart in caches: two handles with
// the same identity hold the same bytes.
class FontHandle {
 public:
  virtual ~FontHandle() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
  virtual std::uint64_t identity() const = 0;
};

// Pen position of one glyph: offsets from the primitive's origin, layer units.
struct PlacedGlyph {
  std::uint32_t id = 0;
  float x = 0;
  float y = 0;
};

// Which text a group of consecutive glyphs shows: byte offsets into the run's text.
struct GlyphCluster {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  std::uint32_t glyph_count = 0;
};

// An underline or strike-through, offsets from the primitive's origin, layer units.
struct RunDecoration {
  std::optional<LinearRgba> own_colour;  // absent: the primitive's colour
  float offset_x = 0;
  float offset_y = 0;
  float width = 0;
  float thickness = 0;
};

struct GlyphRun {
  bool italic = false;  // synthesize italic by skewing by `skew` degrees
  float skew = 0;
  std::shared_ptr<const FontHandle> font;
  std::span<const std::int16_t> coordinates;  // normalized variation coordinates of the font instance
  std::span<const PlacedGlyph> glyphs;
  std::span<const RunDecoration> decorations;
  std::string_view text;                // UTF-8
  std::span<const GlyphCluster> clusters;  // in glyph order
  float top = 0;     // of the line box, relative to the origin, layer units
  float height = 0;  // of the line box
  std::optional<LinearRgba> own_colour;  // absent: the primitive's colour
  std::optional<LinearRgb> backdrop;     // the run's own background (a highlight)
  std::uint32_t face_index = 0;          // within a font collection
  float size = 0;                        // font size, layer units
  bool bold = false;                     // synthesize bold
};

// Names the type behind a glyph source, for callers that know the implementations.
struct TypeIdentity {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const TypeIdentity&, const TypeIdentity&) = default;
};

using GlyphRunVisitor = std::function<std::expected<void, RenderError>(const GlyphRun&)>;

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual TypeIdentity type_identity() const = 0;
  // Calls `visit` once per run in order; stops at the first error `visit` returns and returns it.
  [[nodiscard]] virtual std::expected<void, RenderError> walk_runs(const GlyphRunVisitor& visit) const = 0;
};

}  // namespace draw
