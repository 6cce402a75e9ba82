#include "ui/text/lines.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {
namespace lines_detail {

// One cluster of a paragraph in text order.
struct LogicalCluster {
  std::uint32_t run = 0;
  std::uint32_t cluster = 0;  // index in the run's cluster list (glyph order)
  std::uint32_t first_glyph = 0;
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  float advance = 0;
  bool white_space = false;
};

std::vector<LogicalCluster> logical_clusters(const ShapedParagraphs& shaped,
                                             const ShapedParagraphs::Paragraph& paragraph) {
  std::vector<LogicalCluster> out;
  std::size_t count = 0;
  for (std::uint32_t r = paragraph.first_run; r < paragraph.first_run + paragraph.run_count; ++r) {
    count += shaped.runs[r].clusters.size();
  }
  out.reserve(count);
  for (std::uint32_t r = paragraph.first_run; r < paragraph.first_run + paragraph.run_count; ++r) {
    const ShapedRun& run = shaped.runs[r];
    const std::size_t first = out.size();
    std::uint32_t glyph = 0;
    for (std::uint32_t c = 0; c < run.clusters.size(); ++c) {
      const draw::GlyphCluster& cluster = run.clusters[c];
      float advance = 0;
      for (std::uint32_t g = glyph; g < glyph + cluster.glyph_count; ++g) advance += run.advances[g];
      const std::string_view text =
          std::string_view(shaped.text).substr(cluster.text_start, cluster.text_end - cluster.text_start);
      out.push_back(LogicalCluster{r, c, glyph, cluster.text_start, cluster.text_end, advance, is_white_space(text)});
      glyph += cluster.glyph_count;
    }
    // Right-to-left glyphs run against the text.
    if ((run.level & 1) != 0) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  }
  return out;
}

// Adds the clusters [begin, end) of a line as pieces, one per run, in logical order, at the runs' own
// levels or at `level`.
void add_pieces(const ShapedParagraphs& shaped, const std::vector<LogicalCluster>& clusters, std::size_t begin,
                std::size_t end, std::optional<std::uint8_t> level, std::vector<LinePiece>& pieces) {
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i;
    float advance = 0;
    while (j < end && clusters[j].run == clusters[i].run) advance += clusters[j++].advance;
    const LogicalCluster& a = clusters[i];
    const LogicalCluster& b = clusters[j - 1];
    const LogicalCluster& low = a.cluster <= b.cluster ? a : b;
    const LogicalCluster& high = a.cluster <= b.cluster ? b : a;
    const ShapedRun& run = shaped.runs[a.run];
    pieces.push_back(LinePiece{a.run, low.cluster, high.cluster - low.cluster + 1, low.first_glyph,
                               high.first_glyph + run.clusters[high.cluster].glyph_count - low.first_glyph, 0, advance,
                               level.value_or(run.level)});
    i = j;
  }
}

void visual_order(std::vector<LinePiece>& pieces) {
  if (pieces.size() < 2) return;
  // Left-to-right pieces at level 0 alone stay in logical order (no odd level to reverse): the common
  // line needs no reordering and no buffers for it.
  if (std::all_of(pieces.begin(), pieces.end(), [](const LinePiece& piece) { return piece.level == 0; })) return;
  std::vector<UBiDiLevel> levels;
  for (const LinePiece& piece : pieces) levels.push_back(piece.level);
  std::vector<std::int32_t> order(pieces.size());
  ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(levels.size()), order.data());
  std::vector<LinePiece> visual;
  visual.reserve(pieces.size());
  for (std::int32_t logical : order) visual.push_back(pieces[static_cast<std::size_t>(logical)]);
  pieces = std::move(visual);
}

TextLine make_line(const ShapedParagraphs& shaped, const ShapedParagraphs::Paragraph& paragraph,
                   const std::vector<LogicalCluster>& clusters, std::size_t begin, std::size_t end) {
  TextLine line;
  line.right_to_left = paragraph.right_to_left;
  if (begin == end) {
    line.text_start = line.text_end = paragraph.text_start;
    line.height = paragraph.ascent + paragraph.descent + paragraph.line_gap;
    line.baseline = paragraph.line_gap / 2 + paragraph.ascent;
    return line;
  }
  line.text_start = clusters[begin].text_start;
  line.text_end = clusters[end - 1].text_end;
  for (std::size_t i = begin; i < end; ++i) {
    line.text_start = std::min(line.text_start, clusters[i].text_start);
    line.text_end = std::max(line.text_end, clusters[i].text_end);
    line.advance += clusters[i].advance;
  }
  std::size_t trailing = end;
  for (; trailing > begin && clusters[trailing - 1].white_space; --trailing) {
    line.trailing_advance += clusters[trailing - 1].advance;
  }
  // White space ending a line takes the paragraph's level (UAX #9 rule L1), so it stays at the line's
  // end on screen whatever the direction of the word before it.
  add_pieces(shaped, clusters, begin, trailing, std::nullopt, line.pieces);
  add_pieces(shaped, clusters, trailing, end, paragraph.right_to_left ? 1 : 0, line.pieces);
  visual_order(line.pieces);
  float ascent = 0, descent = 0, gap = 0;
  for (const LinePiece& piece : line.pieces) {
    const ShapedRun& run = shaped.runs[piece.run];
    ascent = std::max(ascent, run.ascent);
    descent = std::max(descent, run.descent);
    gap = std::max(gap, run.line_gap);
  }
  line.height = ascent + descent + gap;
  line.baseline = gap / 2 + ascent;
  return line;
}

bool listed(const std::vector<std::uint32_t>& offsets, std::uint32_t offset) {
  return std::binary_search(offsets.begin(), offsets.end(), offset);
}

}  // namespace lines_detail

bool is_white_space(std::string_view text) {
  if (text.empty()) return false;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
    // ASCII answers without the property lookup: every cluster of a line is asked.
    if (const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]); byte < 0x80) {
      if (byte != ' ' && (byte < 0x09 || byte > 0x0D)) return false;
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

LineLayout lay_out_lines(const ShapedParagraphs& shaped, float max_width, std::uint8_t alignment, float box_width) {
  using lines_detail::LogicalCluster;
  // No width at all wraps everything.
  if (std::isnan(max_width)) max_width = 0;
  LineLayout layout;
  for (const auto& paragraph : shaped.paragraphs) {
    const std::vector<LogicalCluster> clusters = lines_detail::logical_clusters(shaped, paragraph);
    if (clusters.empty()) {
      layout.lines.push_back(lines_detail::make_line(shaped, paragraph, clusters, 0, 0));
      continue;
    }
    std::size_t start = 0;
    while (start < clusters.size()) {
      float width = 0;
      std::size_t last_break = start;  // a break chance after the line's start; `start` when none
      std::size_t end = clusters.size();
      for (std::size_t i = start; i < clusters.size(); ++i) {
        if (i > start && lines_detail::listed(shaped.breaks, clusters[i].text_start)) last_break = i;
        if (clusters[i].white_space) {
          width += clusters[i].advance;
          if (lines_detail::listed(shaped.forced_breaks, clusters[i].text_end)) {
            end = i + 1;
            break;
          }
          continue;
        }
        if (i > start && width + clusters[i].advance > max_width) {
          end = last_break > start ? last_break : i;
          break;
        }
        width += clusters[i].advance;
        if (lines_detail::listed(shaped.forced_breaks, clusters[i].text_end)) {
          end = i + 1;
          break;
        }
      }
      layout.lines.push_back(lines_detail::make_line(shaped, paragraph, clusters, start, end));
      start = end;
    }
  }

  float widest = 0;
  for (const TextLine& line : layout.lines) widest = std::max(widest, line.advance);
  layout.width = std::isfinite(box_width) ? box_width : widest;
  float top = 0;
  for (TextLine& line : layout.lines) {
    line.top = top;
    line.baseline += top;
    top += line.height;
    const float content = line.advance - line.trailing_advance;
    const float free = layout.width - content;
    float shift = 0;
    if (free > 0 && alignment == kAlignCentre) shift = free / 2;
    if (free > 0 && alignment == kAlignEnd) shift = free;
    // The shift goes toward the paragraph's end: right in left-to-right text, left in right-to-left.
    line.x = line.right_to_left ? layout.width - line.advance - shift : shift;
    float x = line.x;
    for (LinePiece& piece : line.pieces) {
      piece.x = x;
      x += piece.advance;
    }
  }
  layout.height = top;
  return layout;
}

}  // namespace ui
