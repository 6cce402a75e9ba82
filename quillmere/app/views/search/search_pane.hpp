// The search box of the window and what hangs off it: the search field with its scope button, the
// results popup the field opens (the field again at its top, the scope label and menu, the rows of
// `search_results_list`, the way to the results pane), and the find-on-page bar that stands in its
// place while the open page is searched.
//
// The box is Closed (the field and the scope button in the tab row), Open (the popup shown over it,
// `results_open` set, an empty "covered" node keeping its place) or Find (`find_mode`). Leaving Open or Find while the results pane is not shown forgets the query and goes
// back to the default scope, so a passing search leaves nothing behind.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

// The box under the current parent, its popup and the find bar, for this frame. A failure to open a
// result or to search the page is handed back (the pane has closed itself already).
[[nodiscard]] std::expected<void, std::string> build_search_pane(AppState& state, const FramePalette& palette);

// What the status row of the popup reads for the trimmed query: the state and the scope label.
struct SearchStatus {
  std::string state;
  std::string scope;
};
[[nodiscard]] SearchStatus search_status(std::string_view query, bool busy, std::size_t results,
                                         notebook::SearchScope scope);

// The find bar's count label: "Find on page", "Match 2 of 5" (the first match while none is current) or
// "No matches. Try …".
[[nodiscard]] std::string find_count_text(std::string_view query, std::optional<std::size_t> current, std::size_t matches);
// The match after a step forward (or back) from `current` among `count` matches, wrapping at the ends;
// from none forward is the first and back the last. None without matches.
[[nodiscard]] std::optional<std::size_t> step_find_match(std::optional<std::size_t> current, std::size_t count,
                                                        bool back);

// The list's height for the rows: 42 each and the headings, at most what the window leaves under the
// popup's top (at least one row).
[[nodiscard]] float results_list_height(std::size_t rows, std::size_t headings, std::optional<float> window_height,
                                        float popup_top);

// The index is still reading pages. (The index thread's own busy flag stands behind this.)
[[nodiscard]] bool search_index_busy(const SearchState& search);

}  // namespace quillmere
