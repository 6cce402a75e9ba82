// Hyperlinks in the text of the active outline: found, applied from the link dialog, selected and
// removed, and the caret kept out of a link's hidden address.
//
// A link is a field run followed by label runs. The field run is hidden, a hyperlink and a hyperlink
// label, and holds U+FDDF, "HYPERLINK", a space and the address between double quotation marks; the
// label runs are visible hyperlink labels. A link may also be label runs alone. A link's span reaches
// from the field's start (the label's start without a field) through the label's end, both included.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

struct TextLink {
  std::string address;
  std::uint64_t element = 0;
  std::uint32_t label_start = 0;  // UTF-16
  std::uint32_t label_end = 0;    // exclusive
  std::optional<std::pair<std::uint32_t, std::uint32_t>> field_range;  // the hidden field before the label
  friend bool operator==(const TextLink&, const TextLink&) = default;
};

// The paragraph's links in text order.
[[nodiscard]] EditResult<std::vector<TextLink>> paragraph_links(const FormattedText& text, std::uint64_t element);
// The link of the active outline whose span holds the offset.
std::optional<TextLink> link_at_position(const PageEditor& editor, std::uint64_t element, std::uint32_t offset);
// The link Enter opens: the one at the caret (the selection's focus) when the caret lies strictly inside
// its span, neither at its start nor at its end.
std::optional<TextLink> link_under_caret(const PageEditor& editor);

// What a link command applies to, in one paragraph.
struct LinkCommandTarget {
  std::uint64_t element = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;                    // the range's plain text
  std::optional<std::string> address;  // the link's address when the range is an existing link
  friend bool operator==(const LinkCommandTarget&, const LinkCommandTarget&) = default;
};
// At a caret the link there, else the word around it; a selection in one paragraph widened to every link
// it overlaps. None for a selection across paragraphs.
[[nodiscard]] EditResult<std::optional<LinkCommandTarget>> link_target(const PageEditor& editor);

enum class LinkSelected : std::uint8_t { NothingFound, Selected };
[[nodiscard]] EditResult<LinkSelected> select_link(PageEditor& editor);
[[nodiscard]] EditorStatus remove_link(PageEditor& editor, const LayoutContext& context);
// A caret at the end of a link's field (the label's first character) moves in front of the field, so that
// typing and Enter land before the whole link. Nothing is journaled.
void skip_link_address(PageEditor& editor);
// The link dialog's confirmation: the target becomes a link of that address, labelled `label` (the
// address when empty), and the caret stands after it.
[[nodiscard]] EditorStatus apply_link(PageEditor& editor, const LayoutContext& context, std::string_view label,
                                      std::string_view address);

// The plain text of a UTF-16 range.
[[nodiscard]] EditResult<std::string> range_text(const FormattedText& text, std::uint32_t start, std::uint32_t end);
// The paragraph at the element of the active outline takes `text`, with `selection` afterwards, as one
// journaled edit; Edit with InvalidRange when the element is not found.
[[nodiscard]] EditorStatus edit_link(PageEditor& editor, const LayoutContext& context, std::uint64_t element,
                                     FormattedText text, const OutlineSelection& selection);

}  // namespace canvas
