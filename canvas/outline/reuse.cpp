#include "canvas/outline/reuse.hpp"

#include <cmath>

namespace canvas {
namespace reuse_detail {

// The number the previous layout's paragraph would get now, when it is numbered.
std::optional<std::uint32_t> number_now(const ListCounter& kept, const ListCounter* counter) {
  if (kept.origin == CounterOrigin::None) return std::nullopt;
  if (kept.origin == CounterOrigin::Restart) return kept.number;
  return next_list_number(counter, kept.format ? std::string_view(*kept.format) : std::string_view());
}

}  // namespace reuse_detail

void move_paragraph_layout(ParagraphLayout& layout, float x) {
  const float dx = x - layout.x;
  layout.x = x;
  layout.y = 0;
  for (ListMarker& marker : layout.markers) marker.x += dx;
  for (TagIcon& tag : layout.tags) tag.x += dx;
}

std::expected<ParagraphLayout, LayoutError> reuse_paragraph_layout(const PreviousLayouts& previous,
                                                                   const onestore::PageParagraph& paragraph,
                                                                   const ListCounter* counter,
                                                                   std::span<const float> indents, float width) {
  auto indent = level_indent(indents, paragraph.level);
  if (!indent) return std::unexpected(indent.error());
  if (!(width > *indent)) return std::unexpected(LayoutError::InvalidIndentation);
  const auto found = previous.find(paragraph.id);
  if (found == previous.end()) return std::unexpected(LayoutError::UnsupportedContent);
  const auto& [element, layout] = found->second;
  if (!(*element == paragraph)) return std::unexpected(LayoutError::UnsupportedContent);
  if (const auto now = reuse_detail::number_now(layout->list_state, counter);
      now && *now != layout->list_state.number) {
    return std::unexpected(LayoutError::UnsupportedContent);
  }
  if (layout->laid_out_for != static_cast<float>(static_cast<double>(width) - *indent)) {
    return std::unexpected(LayoutError::UnsupportedContent);
  }
  for (const ListMarker& marker : layout->markers) {
    if (marker.laid_out_for != width) return std::unexpected(LayoutError::UnsupportedContent);
  }
  ParagraphLayout out = *layout;
  move_paragraph_layout(out, *indent);
  return out;
}

std::expected<ParagraphLayout, LayoutError> lay_out_paragraph_reusing(
    const PreviousLayouts& previous, const LayoutContext& context, const onestore::PageParagraph& paragraph,
    const ListCounter* counter, std::span<const float> indents, const Definitions& definitions, float width) {
  auto reused = reuse_paragraph_layout(previous, paragraph, counter, indents, width);
  if (reused) return reused;
  return lay_out_paragraph(context, paragraph, counter, indents, definitions, width);
}

}  // namespace canvas
