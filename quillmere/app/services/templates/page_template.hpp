// A template chosen for the page turned into page operations: a page colour, or a named template with the
// page objects it brings (its pictures), of which one, "Informal Meeting Notes", also brings outlines of
// its own: agenda, action items, important dates and the meeting's details.
//
// Nothing here touches a section or the canvas: the caller saves the operations for the shown page.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/page_state.hpp"

namespace quillmere {

inline constexpr std::string_view kMeetingNotesTemplate = "Informal Meeting Notes";

// The operations that put `choice` on `page`: a design is a named template, a page colour one of the
// sixteen; every other choice does nothing (the given objects are dropped). The given objects are added
// before the page's first object that is no title; a named template takes the page's colour away, and the
// meeting notes add their outlines with what they need of definitions. Failures: a new identity that
// cannot be drawn, a clock outside the Time32 range, a change the lowering cannot express.
[[nodiscard]] std::expected<std::vector<onestore::PageOp>, onestore::Error> apply_page_template(
    const onestore::Page& page, const TemplateChoice& choice, std::vector<onestore::PageObject> objects);

// The meeting notes' outlines and the definitions they use added to `page`, every identity new; the
// `now` Time32 stamps the to-do tags. What apply_page_template lowers.
[[nodiscard]] std::expected<void, onestore::Error> add_meeting_notes(onestore::Page& page, std::uint32_t now);

}  // namespace quillmere
