// The page's date and time block under its title: a small outline of one or two single-run text lines,
// each a text object whose date field says which line it is (absent: by position, the first the date
// and the second the time, or the other way round when the marks say so). The canvas checks and lays it
// out at the fixed width of 468 points and turns it back into the store's date operation; it neither
// formats nor parses dates.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/layout/errors.hpp"
#include "canvas/outline/outline.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

struct DateLayout {
  onestore::Outline outline;
  OutlineLayout layout;
  std::uint64_t created = 0;  // the page's creation time the block shows, as stored
};

// Edit(UnsupportedContent) for a title outline, no line or more than two, a line that is not one plain
// run of text, or two lines of one role; Edit(the document's failure) for a broken structure;
// Layout(the failure) when the layout fails. The outline is dropped on failure.
[[nodiscard]] std::expected<DateLayout, EditorError> lay_out_page_date(std::uint64_t created, onestore::Outline outline,
                                                                       const LayoutContext& context,
                                                                       const Definitions& definitions);

// One field per line: its text object's identity and a copy of its text. Every line must be text.
std::vector<onestore::DateText> date_fields(std::span<const onestore::PageParagraph> paragraphs);

// None without a block, else the one date operation.
std::vector<onestore::PageOp> page_date_ops(const std::optional<DateLayout>& block);

}  // namespace canvas
