// The "link" dialog: a text to display and an address, typed or taken from a page of the open section
// picked from a list filtered by title. It follows the dialog pattern of body/dialog_rows.hpp.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/ids.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// The page list's row for a page: keyed by the page's identity, so it survives reordering.
ui::Id link_page_row_id(const onestore::ExGuid& page);

// The list shows at most this many pages.
inline constexpr std::size_t kLinkPageMatches = 8;
// The pages the list shows: the first eight in page-list order whose title holds the search, both in
// their full Unicode lower case. An empty search holds in every title.
std::vector<const onestore::PageListEntry*> link_page_matches(std::span<const onestore::PageListEntry> pages,
                                                              std::string_view search);

// One frame of the dialog; nothing while its record is absent. A failure (a picked page that cannot be
// linked) is one line for standard error and leaves the fields as they were.
[[nodiscard]] std::expected<void, std::string> build_link_dialog(AppState& state);

}  // namespace quillmere
