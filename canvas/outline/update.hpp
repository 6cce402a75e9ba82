// Outline layout updates: a partial layout of a run of top-level paragraphs spliced into an outline's
// layout with everything after it moved, the outline's extent after such a splice, and the operations
// the editor and the page objects use on laid-out outlines: a page-level attached file, the picture of
// an object's note tag, the parent that hides a paragraph and the cluster at a text position.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "canvas/outline/outline.hpp"

namespace canvas {

// Where a record after the replaced range now stands.
struct PositionEntry {
  float top = 0;
  double y_after = 0;
  std::uint32_t shown_precedes = 0;  // 2 ends the list
  float carried_space_after = 0;
};

struct PartialLayout {
  OutlineLayout layout;  // records [start, end) laid out anew, indices from 0
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::vector<PositionEntry> positions;  // for the records after the range, in order
  float width = 0;
  float height = 0;
};

// Precondition: the partial was made from the same outline's records.
void splice_outline_layout(OutlineLayout& layout, PartialLayout partial);

// The outline's content width or text right edge once records [start, end) are replaced by `records`:
// the records before and after the range are looked at only when the replaced ones defined the value
// and the new ones are narrower.
enum class ExtentMeasure : std::uint8_t { ContentWidth, TextRight };
float outline_extent_after_splice(const OutlineLayout& layout, std::uint64_t start, std::uint64_t end,
                                  std::span<const ElementRecord> records, ExtentMeasure measure);

// An attached file of the page itself, at x 0: its icon and caption, as a free file's cell holds them.
[[nodiscard]] std::expected<AttachmentParts, LayoutError> lay_out_page_attachment(
    const LayoutContext& context, const Definitions& definitions, const onestore::Attachment& attachment);

std::optional<TagIcon> object_tag_icon(const onestore::Tag& tag, const Definitions& definitions, float top,
                                       float bottom, float size);

std::optional<ExGuid> hidden_parent(const onestore::PageParagraph& paragraph, const std::set<ExGuid>& hidden,
                                    std::span<const onestore::PageParagraph> elements,
                                    std::span<const ElementRecord> records, std::uint64_t position);

// The first byte of the cluster at a displayed UTF-16 offset, with the affinity (0 at the text's start);
// past every cluster the text's end with affinity 1.
[[nodiscard]] std::expected<std::pair<std::uint64_t, std::uint8_t>, EditError> cluster_at_text_position(
    const onestore::DisplayText& text, const TextLayout& layout, std::uint32_t offset, std::uint8_t affinity);

}  // namespace canvas
