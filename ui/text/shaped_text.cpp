#include "ui/text/shaped_text.hpp"

#include <algorithm>
#include <limits>

namespace ui {

ShapedText::ShapedText(std::shared_ptr<const ShapedParagraphs> shaped, std::vector<TextLine> lines, TextKey key,
                       float width, float height)
    : shaped_(std::move(shaped)), lines_(std::move(lines)), key_(std::move(key)), width_(width), height_(height) {}

void ShapedText::place() const {
  std::call_once(placed_once_, [this] { place_once(); });
}

void ShapedText::place_once() const {
  // Sized once: a text is laid out for every paragraph a page opens, and regrowing showed in profiles.
  std::size_t glyphs = 0, clusters = 0;
  for (const TextLine& line : lines_) {
    for (const LinePiece& piece : line.pieces) {
      glyphs += piece.glyph_count;
      clusters += piece.cluster_count;
    }
  }
  placed_.reserve(glyphs);
  clusters_.reserve(clusters);
  // The pen of the last piece's run, carried on when the next piece of that run starts further on: the
  // same additions in the same order as summing from the run's start, so the same value to the bit,
  // without going over a long run's advances again for each of its lines.
  std::uint32_t pen_run = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t pen_glyph = 0;
  float pen = 0;
  for (std::uint32_t l = 0; l < lines_.size(); ++l) {
    const TextLine& line = lines_[l];
    for (const LinePiece& piece : line.pieces) {
      const ShapedRun& run = shaped_->runs[piece.run];
      // The run's pen at the piece's first glyph: glyph x values hold the pen plus the glyph's offset.
      if (pen_run != piece.run || pen_glyph > piece.first_glyph) {
        pen_run = piece.run;
        pen_glyph = 0;
        pen = 0;
      }
      for (; pen_glyph < piece.first_glyph; ++pen_glyph) pen += run.advances[pen_glyph];
      for (std::uint32_t g = piece.first_glyph; g < piece.first_glyph + piece.glyph_count; ++g) {
        const draw::PlacedGlyph& glyph = run.glyphs[g];
        placed_.push_back({glyph.id, piece.x + glyph.x - pen, line.baseline + glyph.y - run.baseline_shift});
      }
      float x = piece.x;
      std::uint32_t glyph = piece.first_glyph;
      for (std::uint32_t c = piece.first_cluster; c < piece.first_cluster + piece.cluster_count; ++c) {
        const draw::GlyphCluster& cluster = run.clusters[c];
        float advance = 0;
        for (std::uint32_t g = glyph; g < glyph + cluster.glyph_count; ++g) advance += run.advances[g];
        glyph += cluster.glyph_count;
        clusters_.push_back(ClusterBox{cluster.text_start, cluster.text_end, l, x, advance, (run.level & 1) != 0,
                                       run.font.get()});
        x += advance;
      }
    }
  }
  const auto before = [](const ClusterBox& a, const ClusterBox& b) { return a.text_start < b.text_start; };
  // Left-to-right text comes in order already. Only strictly ascending starts skip the sort: with equal
  // starts the sort's own placement of them is what callers have always seen.
  const auto not_before = [&](const ClusterBox& a, const ClusterBox& b) { return !before(a, b); };
  const bool ascending = std::adjacent_find(clusters_.begin(), clusters_.end(), not_before) == clusters_.end();
  if (!ascending) std::sort(clusters_.begin(), clusters_.end(), before);
}

std::expected<void, draw::RenderError> ShapedText::walk_runs(const draw::GlyphRunVisitor& visit) const {
  place();
  std::size_t placed = 0;
  for (const TextLine& line : lines_) {
    for (const LinePiece& piece : line.pieces) {
      const ShapedRun& run = shaped_->runs[piece.run];
      if (run.font == nullptr) {
        placed += piece.glyph_count;
        continue;
      }
      draw::GlyphRun glyphs;
      glyphs.italic = run.synthetic_slant.has_value();
      glyphs.skew = run.synthetic_slant.value_or(0.0f);
      glyphs.font = run.font;
      glyphs.coordinates = run.coordinates;
      glyphs.glyphs = std::span(placed_).subspan(placed, piece.glyph_count);
      glyphs.text = shaped_->text;
      glyphs.clusters = std::span(run.clusters).subspan(piece.first_cluster, piece.cluster_count);
      glyphs.top = line.top;
      glyphs.height = line.height;
      glyphs.face_index = run.face_index;
      glyphs.size = run.size;
      glyphs.bold = run.synthetic_bold;
      placed += piece.glyph_count;
      if (auto visited = visit(glyphs); !visited) return visited;
    }
  }
  return {};
}

}  // namespace ui
