// The page's date and time under its title, set anew as one undo step. The caller formats both fields;
// the editor writes them into the title block's lines, each in the format of its line's first run, and
// records the store's date operation.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "canvas/editor/records.hpp"

namespace canvas {

// The date text first, the time text second.
using PageDateTexts = std::pair<std::string, std::string>;

// A line marked as the date takes the date text, one marked as the time the time text; unmarked lines
// take them by position (the first the date unless the marks make the block time-first). Each text goes
// to one line only. Without a title block InvalidRange; the same creation time changes nothing. A
// failure leaves the editor, its journals and its pending page changes as they were.
[[nodiscard]] EditorStatus set_page_date_time(PageEditor& editor, const LayoutContext& context,
                                              std::uint64_t created, PageDateTexts texts);

}  // namespace canvas
