// Glyphs rasterized through FreeType, for the atlas and for the PDF writer's glyphs of fonts without
// outlines, and the luminance correction of their masks; and glyph outlines in font units, for the PDF
// writer's faces that no sfnt subset can carry.
//
// A glyph is tried as colour outline layers (palette 0, foreground grey 128), then as a colour bitmap
// (the best-fitting strike: the smallest at least as large as the pixel size, else the largest, its
// bitmap resampled to the pixel size), then, in a face without outlines, as a plain bitmap of the
// best-fitting strike (its coverage resampled the same way, widened by one strike pixel when bold),
// else as a plain outline; all unhinted, at the key's pixel size and variation coordinates. Outlines
// and colour layers are skewed by the key's angle and shifted by its quarter-pixel phase; plain
// outlines are also emboldened by pixel size / 24 when bold. A bitmap takes no skew or phase. A glyph
// that draws nothing is an empty image, not an error.
//
// Masks are corrected for the text's luminance: coverage blended in linear light then looks like the
// same coverage blended in sRGB against white, so dark text does not thin out. Level 16 (white) is
// left alone; level 0 (black) is corrected most.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "draw/model/geometry.hpp"
#include "draw/model/glyph_source.hpp"
#include "draw/font/glyph_image.hpp"

namespace draw {

// The 0..16 level of a colour's luminance: Y = 0.2126 R + 0.7152 G + 0.0722 B (linear), sRGB-encoded
// to 8 bits, scaled to 16 and rounded.
std::uint8_t luminance_level(LinearRgba colour);
// The correction of every coverage byte for text of the level.
const std::array<std::uint8_t, 256>& luminance_table(std::uint8_t level);

struct FaceSummary {
  std::uint32_t glyph_count = 0;
  std::uint32_t units_per_em = 0;  // FreeType's; 0 for a face of bitmaps alone
  bool scalable = false;           // its glyphs have outlines
};

// A glyph's outline in font units, y up, unhinted: contours of moves, lines and cubic curves (a
// quadratic arc is raised to the cubic of the same shape), each ending with Close.
struct GlyphOutline {
  enum class Verb : std::uint8_t { Move, Line, Cubic, Close };
  std::vector<Verb> verbs;
  std::vector<Point> points;  // one a Move or Line, three a Cubic (two controls, then its end), none a Close
  std::int32_t advance = 0;   // horizontal, font units
  bool even_odd = false;      // the contours fill by the even-odd rule rather than the nonzero one
};

// Parsed font faces by font identity and face index; each keeps its font's bytes alive. A face that
// does not parse is UnreadableFont every time it is asked for.
class FontFaces {
 public:
  FontFaces();
  FontFaces(FontFaces&&) noexcept;
  FontFaces& operator=(FontFaces&&) noexcept;
  ~FontFaces();

  // The glyph of the key in the run's font: UnreadableFont when the font does not parse at the face
  // index or its glyph data cannot be read. A glyph whose image would be wider or higher than
  // `max_side` is not rendered (a font's outlines may reach far): its image comes back empty with the
  // size it would have had.
  [[nodiscard]] std::expected<AtlasImage, RenderError> rasterize(const GlyphKeyView& key,
                                                                 const std::shared_ptr<const FontHandle>& font,
                                                                 std::uint32_t max_side);
  // What the font at the face index is, when it parses (UnreadableFont if not); the face is kept.
  [[nodiscard]] std::expected<FaceSummary, RenderError> open(const std::shared_ptr<const FontHandle>& font,
                                                             std::uint32_t face_index);
  // The glyph's plain outline in font units at the face's default instance (UnreadableFont when the
  // font's data is broken). A glyph FreeType cannot load, or one of bitmaps, has no contours.
  [[nodiscard]] std::expected<GlyphOutline, RenderError> outline(const std::shared_ptr<const FontHandle>& font,
                                                                 std::uint32_t face_index, std::uint32_t glyph);
  // Forgets every face (the renderer does so when its atlas is emptied).
  void clear();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace draw
