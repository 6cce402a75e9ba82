#include "ui/text/selection.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace ui {
namespace selection_detail {

constexpr float kSameX = 1e-4f;

TextPosition left_edge(const ClusterBox& box) {
  return box.right_to_left ? TextPosition{box.text_end, Affinity::Upstream}
                           : TextPosition{box.text_start, Affinity::Downstream};
}

TextPosition right_edge(const ClusterBox& box) {
  return box.right_to_left ? TextPosition{box.text_start, Affinity::Downstream}
                           : TextPosition{box.text_end, Affinity::Upstream};
}

std::uint32_t text_length(const ShapedText& shaped) { return static_cast<std::uint32_t>(shaped.text().size()); }

// The cluster holding the byte, or null.
const ClusterBox* cluster_holding(const ShapedText& shaped, std::uint32_t offset) {
  const auto clusters = shaped.clusters();
  auto after = std::upper_bound(clusters.begin(), clusters.end(), offset,
                                [](std::uint32_t o, const ClusterBox& c) { return o < c.text_start; });
  if (after == clusters.begin()) return nullptr;
  const ClusterBox& c = *(after - 1);
  return offset < c.text_end ? &c : nullptr;
}

const ClusterBox* cluster_starting(const ShapedText& shaped, std::uint32_t offset) {
  const ClusterBox* c = cluster_holding(shaped, offset);
  return c != nullptr && c->text_start == offset ? c : nullptr;
}

const ClusterBox* cluster_ending(const ShapedText& shaped, std::uint32_t offset) {
  if (offset == 0) return nullptr;
  const ClusterBox* c = cluster_holding(shaped, offset - 1);
  return c != nullptr && c->text_end == offset ? c : nullptr;
}

struct CaretPlace {
  float x = 0;
  std::uint32_t line = 0;
};

// The line an offset without a cluster of its own stands on: an empty line starting there, else the
// first line that reaches it, else the last.
std::uint32_t line_of_offset(const ShapedText& shaped, std::uint32_t offset) {
  const auto lines = shaped.lines();
  for (std::uint32_t l = 0; l < lines.size(); ++l) {
    if (lines[l].pieces.empty() && lines[l].text_start == offset) return l;
  }
  for (std::uint32_t l = 0; l < lines.size(); ++l) {
    if (offset <= lines[l].text_end) return l;
  }
  return static_cast<std::uint32_t>(lines.size() - 1);
}

CaretPlace caret_place(const ShapedText& shaped, TextPosition position) {
  const std::uint32_t offset = std::min(position.offset, text_length(shaped));
  const ClusterBox* ending = cluster_ending(shaped, offset);
  const ClusterBox* starting = cluster_starting(shaped, offset);
  if (starting == nullptr && ending == nullptr) {
    if (const ClusterBox* inside = cluster_holding(shaped, offset)) starting = inside;
  }
  const auto trailing = [](const ClusterBox& c) { return CaretPlace{c.right_to_left ? c.x : c.x + c.advance, c.line}; };
  const auto leading = [](const ClusterBox& c) { return CaretPlace{c.right_to_left ? c.x + c.advance : c.x, c.line}; };
  if (position.affinity == Affinity::Upstream && ending != nullptr) return trailing(*ending);
  if (starting != nullptr) return leading(*starting);
  if (ending != nullptr) return trailing(*ending);
  const std::uint32_t l = line_of_offset(shaped, offset);
  const TextLine& line = shaped.lines()[l];
  return {line.right_to_left ? line.x + line.advance : line.x, l};
}

std::vector<const ClusterBox*> line_boxes(const ShapedText& shaped, std::uint32_t line) {
  std::vector<const ClusterBox*> boxes;
  for (const ClusterBox& c : shaped.clusters()) {
    if (c.line == line) boxes.push_back(&c);
  }
  std::sort(boxes.begin(), boxes.end(), [](const ClusterBox* a, const ClusterBox* b) { return a->x < b->x; });
  return boxes;
}

std::optional<TextPosition> visual_end(const ShapedText& shaped, std::uint32_t line, bool right) {
  const auto boxes = line_boxes(shaped, line);
  if (boxes.empty()) {
    const TextLine& l = shaped.lines()[line];
    return TextPosition{l.text_start, Affinity::Downstream};
  }
  return right ? right_edge(*boxes.back()) : left_edge(*boxes.front());
}

TextPosition visual_step(const ShapedText& shaped, TextPosition from, bool right) {
  const CaretPlace place = caret_place(shaped, from);
  std::optional<TextPosition> best;
  float best_x = 0;
  for (const ClusterBox* box : line_boxes(shaped, place.line)) {
    for (const auto& [x, position] : {std::pair{box->x, left_edge(*box)}, std::pair{box->x + box->advance, right_edge(*box)}}) {
      const bool beyond = right ? x > place.x + kSameX : x < place.x - kSameX;
      const bool nearer = !best || (right ? x < best_x - kSameX : x > best_x + kSameX);
      if (beyond && nearer) {
        best = position;
        best_x = x;
      }
    }
  }
  if (best) return *best;
  // At the line's end on screen: on to the next line's near end, or stay.
  if (right && place.line + 1 < shaped.lines().size()) return *visual_end(shaped, place.line + 1, false);
  if (!right && place.line > 0) return *visual_end(shaped, place.line - 1, true);
  return from;
}

// Index of the word boundary segment holding the byte: words[i].offset <= offset < words[i + 1].offset.
std::size_t word_segment(const ShapedParagraphs& shaped, std::uint32_t offset) {
  const auto& words = shaped.words;
  auto after = std::upper_bound(words.begin(), words.end(), offset,
                                [](std::uint32_t o, const ShapedParagraphs::WordBoundary& w) { return o < w.offset; });
  const auto index = static_cast<std::size_t>(after - words.begin());
  return index == 0 ? 0 : std::min(index - 1, words.size() >= 2 ? words.size() - 2 : 0);
}

TextPosition previous_word(const ShapedText& shaped, std::uint32_t offset) {
  const auto& words = shaped.shaped().words;
  for (std::size_t k = words.size(); k-- > 0;) {
    if (words[k].offset < offset && k + 1 < words.size() && words[k + 1].ends_word) {
      return {words[k].offset, Affinity::Downstream};
    }
  }
  return {0, Affinity::Upstream};
}

TextPosition next_word(const ShapedText& shaped, std::uint32_t offset) {
  for (const auto& w : shaped.shaped().words) {
    if (w.offset > offset && w.ends_word) return {w.offset, Affinity::Upstream};
  }
  return {text_length(shaped), Affinity::Downstream};
}

}  // namespace selection_detail

TextPosition position_at_offset(const ShapedText& shaped, std::uint64_t offset, Affinity affinity) {
  const std::uint32_t length = selection_detail::text_length(shaped);
  if (offset >= length) return {length, Affinity::Downstream};
  if (offset == 0) return {0, Affinity::Upstream};
  const auto o = static_cast<std::uint32_t>(offset);
  const ClusterBox* c = selection_detail::cluster_holding(shaped, o);
  return {c != nullptr ? c->text_start : o, affinity};
}

TextPosition position_at_point(const ShapedText& shaped, float x, float y) {
  const auto lines = shaped.lines();
  std::uint32_t l = 0;
  while (l + 1 < lines.size() && !(y < lines[l].top + lines[l].height)) ++l;
  const auto boxes = selection_detail::line_boxes(shaped, l);
  if (boxes.empty()) return {lines[l].text_start, Affinity::Downstream};
  if (x <= boxes.front()->x) return selection_detail::left_edge(*boxes.front());
  for (const ClusterBox* box : boxes) {
    if (x < box->x + box->advance) {
      return x < box->x + box->advance / 2 ? selection_detail::left_edge(*box) : selection_detail::right_edge(*box);
    }
  }
  return selection_detail::right_edge(*boxes.back());
}

TextSelection selection_at_point(const ShapedText& shaped, float x, float y, std::uint8_t click_count) {
  const TextPosition at = position_at_point(shaped, x, y);
  const std::uint32_t length = selection_detail::text_length(shaped);
  if (click_count >= 2) {
    return {position_at_offset(shaped, 0, Affinity::Downstream), position_at_offset(shaped, length, Affinity::Downstream),
            std::nullopt};
  }
  if (click_count == 0 || length == 0) return collapsed_at(at);
  // An upstream position belongs to the cluster before it.
  std::uint32_t inside = at.affinity == Affinity::Upstream && at.offset > 0 ? at.offset - 1 : at.offset;
  inside = std::min(inside, length - 1);
  const auto& words = shaped.shaped().words;
  const std::size_t k = selection_detail::word_segment(shaped.shaped(), inside);
  return {TextPosition{words[k].offset, Affinity::Downstream}, TextPosition{words[k + 1].offset, Affinity::Upstream},
          std::nullopt};
}

TextSelection move_selection(const ShapedText& shaped, const TextSelection& selection, TextMotion motion,
                             bool extend) {
  const bool horizontal = motion == TextMotion::VisualLeft || motion == TextMotion::VisualRight;
  if (horizontal && !extend && !selection.collapsed()) {
    const auto a = selection_detail::caret_place(shaped, selection.anchor);
    const auto f = selection_detail::caret_place(shaped, selection.focus);
    const bool anchor_left = a.line != f.line ? a.line < f.line : a.x <= f.x;
    const bool want_left = motion == TextMotion::VisualLeft;
    return collapsed_at(anchor_left == want_left ? selection.anchor : selection.focus);
  }
  const std::uint32_t length = selection_detail::text_length(shaped);
  const TextPosition focus = selection.focus;
  TextPosition moved = focus;
  switch (motion) {
    case TextMotion::VisualLeft: moved = selection_detail::visual_step(shaped, focus, false); break;
    case TextMotion::VisualRight: moved = selection_detail::visual_step(shaped, focus, true); break;
    case TextMotion::PreviousWord: moved = selection_detail::previous_word(shaped, std::min(focus.offset, length)); break;
    case TextMotion::NextWord: moved = selection_detail::next_word(shaped, std::min(focus.offset, length)); break;
    case TextMotion::LineStart: {
      const TextLine& line = shaped.lines()[selection_detail::caret_place(shaped, focus).line];
      moved = {line.text_start, Affinity::Downstream};
      break;
    }
    case TextMotion::LineEnd: {
      const TextLine& line = shaped.lines()[selection_detail::caret_place(shaped, focus).line];
      moved = {line.text_end, Affinity::Upstream};
      break;
    }
    case TextMotion::TextStart: moved = position_at_offset(shaped, 0, Affinity::Downstream); break;
    case TextMotion::TextEnd: moved = position_at_offset(shaped, length, Affinity::Downstream); break;
  }
  return extend ? TextSelection{selection.anchor, moved, std::nullopt} : collapsed_at(moved);
}

std::optional<ByteRange> cluster_range_at(const ShapedText& shaped, std::uint32_t offset) {
  const std::string& text = shaped.text();
  if (offset >= text.size()) return std::nullopt;
  if (const ClusterBox* c = selection_detail::cluster_holding(shaped, offset)) return ByteRange{c->text_start, c->text_end};
  // Line separators belong to no cluster: a CR LF pair goes as one, anything else by character.
  if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n') return ByteRange{offset, offset + 2};
  if (text[offset] == '\n' && offset > 0 && text[offset - 1] == '\r') return ByteRange{offset - 1, offset + 1};
  auto start = static_cast<std::int32_t>(offset);
  U8_SET_CP_START(reinterpret_cast<const std::uint8_t*>(text.data()), 0, start);
  std::int32_t end = start;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), end, static_cast<std::int32_t>(text.size()), c);
  return ByteRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

std::optional<ByteRange> cluster_range_before(const ShapedText& shaped, std::uint32_t offset) {
  const std::uint32_t at = std::min(offset, selection_detail::text_length(shaped));
  if (at == 0) return std::nullopt;
  return cluster_range_at(shaped, at - 1);
}

std::vector<draw::Rectangle> selection_rectangles(const ShapedText& shaped, const TextSelection& selection) {
  std::vector<draw::Rectangle> out;
  if (selection.collapsed()) return out;
  const std::uint32_t start = selection.start();
  const std::uint32_t end = selection.end();
  const auto lines = shaped.lines();
  for (std::uint32_t l = 0; l < lines.size(); ++l) {
    const std::size_t first = out.size();
    for (const ClusterBox* box : selection_detail::line_boxes(shaped, l)) {
      if (box->text_end <= start || box->text_start >= end) continue;
      const draw::Rectangle r{box->x, lines[l].top, box->x + box->advance, lines[l].top + lines[l].height};
      if (out.size() > first && r.x0 <= out.back().x1 + selection_detail::kSameX) {
        out.back().x1 = std::max(out.back().x1, r.x1);
      } else {
        out.push_back(r);
      }
    }
  }
  return out;
}

draw::Rectangle caret_rectangle(const ShapedText& shaped, TextPosition position, float width) {
  const auto place = selection_detail::caret_place(shaped, position);
  const TextLine& line = shaped.lines()[place.line];
  return {place.x - width / 2, line.top, place.x + width / 2, line.top + line.height};
}

}  // namespace ui
