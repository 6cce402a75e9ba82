// The page list's rows of a page's history: the stored versions listed under a page, and the conflict
// copies listed under the page they conflict with.
#pragma once

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/page/page_rows.hpp"

namespace quillmere {

// The version rows under the page whose versions are listed (author and date each), and the shown
// version as the list's current row, so the page's own row opens the page again.
void list_version_rows(const AppState& state, PageListView& view);
// The marks of the pages that have versions or conflict copies, and the copies' rows under the page
// whose copies are listed (title and date each).
void list_conflict_rows(const AppState& state, PageListView& view);

}  // namespace quillmere
