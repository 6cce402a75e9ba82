#include "canvas/search/find.hpp"

#include <algorithm>
#include <compare>
#include <limits>
#include <numeric>

#include "canvas/document/walk.hpp"
#include "canvas/outline/queries.hpp"
#include "canvas/search/matching.hpp"

namespace canvas {
namespace search_find_detail {

// Editor indexes of the outlines, top to bottom and then left to right.
std::vector<std::size_t> reading_order(std::span<const EditableOutline> outlines) {
  std::vector<std::size_t> order(outlines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    const EditableOutline& p = outlines[a];
    const EditableOutline& q = outlines[b];
    const std::strong_ordering by_y = std::strong_order(p.y.value_or(0.0f), q.y.value_or(0.0f));
    if (by_y != 0) return by_y < 0;
    return std::strong_order(p.x.value_or(0.0f), q.x.value_or(0.0f)) < 0;
  });
  return order;
}

// The matches of one paragraph's search text, carried back to UTF-16 offsets of its text.
void find_in_paragraph(const ExGuid& outline, std::uint64_t element, const FormattedText& text, std::string_view search,
                       std::span<const std::uint64_t> offsets, std::span<const std::string> terms,
                       std::vector<FoundRange>& found) {
  for (const MatchRange& match : find_text_matches(terms, search)) {
    // Search bytes are paragraph bytes one for one within a visible run, and a match ends on a
    // character boundary of both, so the byte after its last lies just past a whole character.
    const std::uint64_t start = offsets[match.start];
    const std::uint64_t end = offsets[match.end - 1] + 1;
    const auto start16 = onestore::utf16_offset(text.text, start);
    const auto end16 = onestore::utf16_offset(text.text, end);
    if (!start16 || !end16) continue;
    found.push_back({outline, element, *start16, element, *end16, 0});
  }
}

void find_in_outline(const EditableOutline& outline, std::span<const std::string> terms, PageFindings& out) {
  std::string search;
  std::vector<std::uint64_t> offsets;
  // A paragraph without layout (hidden under a collapsed one) is passed over; its index still counts.
  for (const LaidOutParagraph& laid : laid_out_paragraphs_in_range(outline.document, outline.layout, 0,
                                                                   std::numeric_limits<std::uint64_t>::max())) {
    const onestore::TextObject& leaf = *text_object(*laid.paragraph);
    // The range names the paragraph by this index: it must be the one the editor finds there.
    const std::optional<ElementRef> named = find_element(outline.document, laid.element);
    if (!named || named->paragraph != laid.paragraph) {
      out.skipped.push_back({laid.paragraph->id, SearchTextError::NotAParagraph});
      continue;
    }
    search.clear();
    offsets.clear();
    if (auto read = paragraph_search_text(leaf.text, search, &offsets); !read) {
      out.skipped.push_back({laid.paragraph->id, read.error()});
      continue;
    }
    find_in_paragraph(outline.identity, laid.element, leaf.text, search, offsets, terms, out.ranges);
  }
}

}  // namespace search_find_detail

namespace find_detail = search_find_detail;

PageFindings find_in_page(const PageEditor& editor, std::span<const std::string> terms) {
  PageFindings out;
  if (terms.empty()) return out;
  for (const std::size_t index : find_detail::reading_order(editor.outlines)) {
    find_detail::find_in_outline(editor.outlines[index], terms, out);
  }
  return out;
}

std::optional<ParagraphSelection> paragraph_selection(const PageEditor& editor, const ExGuid& paragraph) {
  for (const EditableOutline& outline : editor.outlines) {
    const std::optional<ElementOfIdentity> found = element_of_identity(outline.document, paragraph);
    if (!found) continue;
    const onestore::TextObject* text = text_object(*found->element.paragraph);
    if (text == nullptr) continue;
    const std::uint64_t length = onestore::utf16_length(text->text.text);
    if (length > 0xFFFFFFFFu) return std::nullopt;
    OutlineSelection selection;
    selection.anchor_element = found->leaves_before;
    selection.focus_element = found->leaves_before;
    selection.focus_offset = static_cast<std::uint32_t>(length);
    return ParagraphSelection{outline.identity, selection};
  }
  return std::nullopt;
}

}  // namespace canvas
