// The task pane: the column at the window's right edge that shows the results of the last search
// ("Search Results"), the tagged notes of the open notebooks ("Tags Summary") or the spelling check of
// the open page ("Spelling"), and the three commands that open it. Its width eases towards 260 points
// while it is open and towards 0 when it closes, so its content is revealed and hidden with the width.
//
// Failures of the search, of opening a result or a note and of the spelling check are one line on
// standard error each; the only message shown is the end of the spelling check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/pane_actions.hpp"

namespace quillmere {

inline constexpr float kTaskPaneWidth = 260;

[[nodiscard]] ui::Id task_pane_id();
// The pane's search field, under the pane's content.
[[nodiscard]] ui::Id pane_field_id();

// Declares the pane for this frame, as the window body's last child.
void build_task_pane(AppState& state);


// The title of a mode's header: "Search Results", "Tags Summary", "Spelling"; empty for Closed.
[[nodiscard]] std::string_view pane_title(PaneMode mode);
// The status line of the Search Results with no rows: "Searching…" while the index works, "No matches"
// for a query with anything but white space, else empty.
[[nodiscard]] std::string_view empty_results_status(bool busy, std::string_view query);

// The Search Results rows in the order and with the dates shown: those kept from an earlier frame while
// the search (terms, scope, index generation, section) and the sort are the same, else made anew.
[[nodiscard]] const PaneResultOrder& pane_result_order(PaneState& pane, const SearchState& search);

// What the Search Results list opens this frame, from the selection before and after the list ran, a
// click and Enter: the position to open and whether the focus then moves to the page.
struct ResultOpening {
  std::size_t row = 0;
  bool focus_page = false;
  friend bool operator==(const ResultOpening&, const ResultOpening&) = default;
};
[[nodiscard]] std::optional<ResultOpening> result_to_open(std::optional<std::size_t> before,
                                                          std::optional<std::size_t> after,
                                                          std::optional<std::size_t> clicked, bool enter);

}  // namespace quillmere
