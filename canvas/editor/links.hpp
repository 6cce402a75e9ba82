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
// its label, neither at its first position nor at its end.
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
// typing and Enter land before the whole link: a split there would cut the field from its label, which
// the splitter refuses. A caret at the field's start stays. Nothing is journaled.
void settle_caret_at_link(PageEditor& editor);
// The link dialog's confirmation: the target becomes a link of that address, labelled `label` (the
// address when empty), and the caret stands after it.
[[nodiscard]] EditorStatus apply_link(PageEditor& editor, const LayoutContext& context, std::string_view label,
                                      std::string_view address);

// --- Links recognised in typed text, and the link under a point ---

// The link the caret stands in: the first whose end is the offset, or whose label starts at or before
// the offset and ends after it. A caret inside the hidden field is in no link.
std::optional<TextLink> caret_link(const PageEditor& editor, std::uint64_t element, std::uint32_t offset);

// The byte range of a web address inside a token (a text without white space). The address starts at
// the earliest of the prefixes "http://", "https://", "ftp://", "file://", "mailto:", "news:",
// "onenote:" and "www." (letters in either case; the shorter on a tie), else at two backslashes (a server
// path), and no letter or digit of any script may stand before it. Trailing sentence punctuation is left
// out, and so is a closing bracket the address does not open. None without a prefix, or when nothing
// follows it.
std::optional<std::pair<std::size_t, std::size_t>> recognize_link(std::string_view token);
// The byte ranges of the addresses recognised in the paragraph's plain runs (neither link, hidden nor
// math), each run split into tokens at white space by itself, in text order.
std::vector<std::pair<std::size_t, std::size_t>> detect_links(const FormattedText& text);

// After a space, a tab or Enter at `offset` of the element: the web address that ends there becomes a
// link whose field holds the recognised text as its address. The selection keeps its place in the text
// (shifted past the field). False when nothing was linked: no text element, no address, or an address
// already carrying link, hidden or math formatting.
[[nodiscard]] std::expected<bool, EditorError> link_after_typing(PageEditor& editor, const LayoutContext& context,
                                                                 std::uint64_t element, std::uint32_t offset);

// The address under a page point of the outline with that identity: the link's (empty for a link
// without a field), else a web address recognised in the paragraph's plain text; none off every line,
// right of a line's end, or at the end of the text.
std::optional<std::string> link_address_at_point(const PageEditor& editor, const ExGuid& outline, float x, float y);
// The link's address when the paragraph has a link at the UTF-16 offset, else the recognised address
// whose byte range holds the byte offset, else none.
std::optional<std::string> address_or_recognized(const FormattedText& text, std::uint32_t offset, std::size_t byte);

// What the canvas asks the application to open: the address as data, for the application's checked
// opener (it restricts schemes and asks before opening files and servers). The editor never opens
// anything itself, and an empty address asks for nothing.
struct FollowLinkRequest {
  std::string address;
  friend bool operator==(const FollowLinkRequest&, const FollowLinkRequest&) = default;
};
// A click on a link or on a recognised address.
std::optional<FollowLinkRequest> follow_link_at_point(const PageEditor& editor, const ExGuid& outline, float x,
                                                      float y);
// Enter with the caret strictly inside a link.
std::optional<FollowLinkRequest> follow_link_under_caret(const PageEditor& editor);

// The plain text of a UTF-16 range.
[[nodiscard]] EditResult<std::string> range_text(const FormattedText& text, std::uint32_t start, std::uint32_t end);
// The same without its hidden runs (a link's field): the text a reader sees.
[[nodiscard]] EditResult<std::string> visible_range_text(const FormattedText& text, std::uint32_t start,
                                                         std::uint32_t end);
// The paragraph at the element of the active outline takes `text`, with `selection` afterwards, as one
// journaled edit; Edit with InvalidRange when the element is not found.
[[nodiscard]] EditorStatus edit_link(PageEditor& editor, const LayoutContext& context, std::uint64_t element,
                                     FormattedText text, const OutlineSelection& selection);

}  // namespace canvas
