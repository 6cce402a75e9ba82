// The constructors and checks of the two page records that section operations carry
// (document/placement.hpp): a PageEdit says where a page goes in the page list and at which indentation
// level (list_edits.hpp applies them); a PageCreation describes a page to create (new_page.hpp builds it).
//
// All failures here are store errors at byte 0. Constructors draw fresh GUIDs from
// the system random source and take the time from the calling thread's edit-time override when it is set,
// so a creation made while a recorded edit is applied carries that edit's time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "onestore/document/placement.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

inline constexpr const char* kChoosePageSpaceAndLevel = "Choose an existing page space and indentation level 1 through 3";
inline constexpr const char* kChooseDifferentAnchor = "Choose a different page as the movement anchor";

// The checks every page edit passes, whoever made it: the level and the nonzero identities
// (kChoosePageSpaceAndLevel), then the anchor (kChooseDifferentAnchor: zero GUID, or the page itself in
// GUID and number; the page's GUID with another number is a different page).
Result<void> check_page_edit(const PageEdit& edit);

// Before `anchor` (absent: at the end), with a fresh edit identity. Failures: the random source's, then
// those of check_page_edit.
Result<PageEdit> page_placement_near(const ExGuid& page, const std::optional<ExGuid>& anchor, std::uint32_t level);
// Keeping the page's place, with a fresh edit identity.
Result<PageEdit> page_placement_in_space(const ExGuid& page, std::uint32_t level);
// The edit's identity and page, a new anchor and level; draws nothing.
Result<PageEdit> page_placement_with_anchor(const PageEdit& edit, const std::optional<ExGuid>& anchor,
                                            std::uint32_t level);

// A fresh page and series identity and the current edit time (Time32). Failures: the random source's;
// "An edit time precedes the Unix epoch", "System time precedes the Unix epoch", "System time exceeds the
// Time32 range"; then validate_page_creation's.
Result<PageCreation> new_page_creation(const std::optional<ExGuid>& before, std::optional<std::string> title,
                                       std::string author);
// "Only a titled page shows its date" for an untitled creation; then validate_page_creation's.
Result<PageCreation> set_page_date(PageCreation creation, std::string date, std::string time);
// Reconciles the creation with an earlier page: its management identity and creation time, from which
// `created` follows. "Keep an existing page identity" (zero GUID), "The kept creation time is outside the
// format's range" (before 1980-01-01 or 2^32 seconds or more after it). Not validated again.
Result<PageCreation> keep_page_identity(PageCreation creation, const Guid& guid, std::uint64_t filetime);
// A copy with another anchor, validated.
Result<PageCreation> page_creation_with_anchor(const PageCreation& creation, const std::optional<ExGuid>& before);
// The page identity `guid` and the series identity derived from it (every byte XOR 0x5A), validated.
Result<PageCreation> page_creation_with_guid(PageCreation creation, const Guid& guid);
// The title's font and colour, validated.
Result<PageCreation> set_page_title_format(PageCreation creation, std::string font,
                                           std::optional<std::uint32_t> color);

inline constexpr const char* kInvalidPageCreation =
    "Use a new page identity, an existing page anchor, and ordinary single-line title text";

// kInvalidPageCreation unless: nonzero page and series identities that differ, an author without NUL,
// an anchor with a nonzero GUID, single-line title, date and time texts, and a title font that is
// absent or nonempty without NUL.
Result<void> validate_page_creation(const PageCreation& creation);

}  // namespace onestore
