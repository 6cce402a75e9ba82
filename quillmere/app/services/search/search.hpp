// The notebook search as the window runs it: result rows for the search field's text whenever the query,
// the scope, the index or the current section changed; a row opened at its page (and a tag row at its
// paragraph), in this section or another of an open notebook; the query's hits on the open page found
// and, when a page has just become current or find-on-page walks them, one selected and scrolled into
// view. Everything here runs on the UI thread inside the frame and never waits for the index thread.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"

namespace quillmere {

// The current section's key (library path, line feed, section path); empty with no section open.
std::string current_section_key(const AppState& state);

// The rows for the terms over the index: title hits first, then the newest, then index order; the first
// kResultTextsAhead with their texts. The caller holds the index's lock.
std::vector<SearchResult> run_search_query(const SearchIndex& index, std::span<const std::string> terms,
                                           const AppState& state, notebook::SearchScope scope);

// A row without its title ranges and snippet given them from its entry, under the index's lock, with the
// terms of the last search. A row whose page has left the index keeps its title alone until the next
// search replaces it.
void give_result_texts(SearchState& search, SearchResult& row);

// Runs the query when the terms, scope, index generation or current section changed since the last run;
// a change of terms clears the chosen row and brings the page's hits in line. A failure there keeps the
// old rows, so the next call runs again.
[[nodiscard]] std::expected<void, std::string> run_notebook_search(AppState& state);

// Row `index` opened at its page; an index past the end does nothing.
[[nodiscard]] std::expected<void, std::string> open_search_result(AppState& state, std::size_t index);
// The section and page that a row names opened; a tag row names the paragraph to select as well. Fails
// with "The notebook is no longer open"; the target stays pending either way.
[[nodiscard]] std::expected<void, std::string> open_result_target(AppState& state, std::string_view key,
                                                                  const onestore::ExGuid& page,
                                                                  std::optional<onestore::ExGuid> paragraph);

// The query's hits on the open page found again; with `reveal`, the find match (in find-on-page) or the
// pending target (once its page is open) selected and scrolled into view.
[[nodiscard]] std::expected<void, std::string> refresh_page_hits(AppState& state, bool reveal);
// The hit's place made the selection and scrolled into view; none does nothing.
[[nodiscard]] std::expected<void, std::string> reveal_search_match(AppState& state, const std::optional<PageHit>& hit);

// Find-on-page left and the "results" popup opened, the index asked to cover what is open now.
void show_search_results(AppState& state);
// The "results" popup closed (when open) and marked so.
void close_results_popup(AppState& state);
// Find on the page instead of the notebooks: the results popup closed, the find bar shown with the
// focus in its field; the query kept only with `keep_query`. The page's hits are found again.
[[nodiscard]] std::expected<void, std::string> close_search_results(AppState& state, bool keep_query);

// The pages of the current section read into the index again (none: the whole section); nothing with no
// section open. Never waits.
void request_search_index(AppState& state, std::vector<onestore::ExGuid> pages);
// The section of the notebook at `library` that the undo history knows by `section` read into the index
// again, whole: the current one through its handle, another through the open notebook. Nothing when
// that notebook is not open or lists no such section.
void request_keyed_section_index(AppState& state, std::string_view library, const LibrarySectionKey& section);
// A structural step of the undo history carried out in that section: the section read again, and for a
// page moved between sections (`inverse` names the other one) the other section too.
void follow_history_step(AppState& state, std::string_view library, const std::optional<LibrarySectionKey>& section,
                         const UndoOp& inverse);
// The index asked to cover the open notebooks and the shown section when they changed, or when `force`
// or `stale_keys` (sections on a server whose engine saw them change) say so. Never waits.
void update_search_sources(AppState& state, bool force, std::vector<std::string> stale_keys = {});

// The frame's steps. After the job results were taken in: the index thread started once, its sources
// kept up, and when a new page became current the page left read again and the hits refreshed with
// reveal. After the frame's edits were saved: the page read again and its hits refreshed without.
[[nodiscard]] std::expected<void, std::string> follow_search_sources(AppState& state);
[[nodiscard]] std::expected<void, std::string> follow_saved_page(AppState& state);

}  // namespace quillmere
