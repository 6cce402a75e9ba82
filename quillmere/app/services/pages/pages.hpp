// A new page's place and its creation record: where it goes in the page list, and the record of a page
// made now by the user. Nothing here changes a section; the page actions and the undo steps queue what
// these give.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

inline constexpr const char* kNoSectionOpen = "No section is open";
inline constexpr const char* kPageNotListed = "That page is not listed";

// Where a new page goes in the page list: before `before` (none: at the end), at `level`.
struct NewPagePlace {
  std::optional<onestore::ExGuid> before;
  std::uint32_t level = 1;
  friend bool operator==(const NewPagePlace&, const NewPagePlace&) = default;
};
// A page without a parent: at the end, level 1. A subpage: one level below its parent (3 at most),
// after the parent's own subpages, before the first later page no deeper than the parent.
// kPageNotListed when the parent is not in `pages`.
[[nodiscard]] std::expected<NewPagePlace, std::string> new_page_place(std::span<const onestore::PageListEntry> pages,
                                                                      const std::optional<onestore::ExGuid>& parent);

// The creation record of a page made now by the user: fresh identities, an empty title showing the
// creation's local date and time, and the canvas's default font face and colour for the title. Changes
// nothing in the state; fails with the store's text (a clock outside the range a page can keep).
[[nodiscard]] std::expected<onestore::PageCreation, std::string> create_new_page(
    const AppState& state, const std::optional<onestore::ExGuid>& before);

}  // namespace quillmere
