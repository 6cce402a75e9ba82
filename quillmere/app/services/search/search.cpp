#include "quillmere/app/services/search/search.hpp"

#include <algorithm>
#include <utility>

#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/search/search_index.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/services/search/search_walks.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"

namespace quillmere {

namespace search_detail {

// What the query's scopes are centred on: the current section of its notebook, or nothing.
notebook::SearchPlace search_place(const AppState& state) {
  const std::string key = current_section_key(state);
  if (key.empty()) return {};
  const std::size_t split = key.find('\n');
  return notebook::SearchPlace{key.substr(0, split), key.substr(split + 1)};
}

std::vector<PageHit> page_search_hits(const AppState& state, std::span<const std::string> terms) {
  std::vector<PageHit> hits;
  if (!state.canvas || terms.empty()) return hits;
  for (const canvas::FoundRange& found : canvas::find_in_page(state.canvas->editor, terms).ranges) {
    canvas::OutlineSelection selection;
    selection.anchor_element = found.start_paragraph;
    selection.anchor_offset = found.start;
    selection.focus_element = found.end_paragraph;
    selection.focus_offset = found.end;
    hits.push_back(PageHit{found.outline, selection});
  }
  return hits;
}

std::optional<PageHit> paragraph_hit(const AppState& state, const onestore::ExGuid& paragraph) {
  if (!state.canvas) return std::nullopt;
  const std::optional<canvas::ParagraphSelection> found = canvas::paragraph_selection(state.canvas->editor, paragraph);
  if (!found) return std::nullopt;
  return PageHit{found->outline, found->selection};
}

// The open notebooks the window holds, by path.
std::vector<LibraryHandle> open_libraries(const AppState& state) {
  return state.open_libraries;
}

// The keys of the sections the open notebooks' engines found changed since they were last asked.
std::vector<std::string> changed_section_keys(const AppState& state) {
  std::vector<std::string> keys;
  for (const LibraryHandle& library : open_libraries(state)) {
    if (!library->background) continue;
    for (const std::string& path : notebook::take_changed_sections(*library->background))
      keys.push_back(compose_key(*library, path));
  }
  return keys;
}

std::optional<onestore::ExGuid> current_page(const AppState& state) {
  return state.section_view ? state.section_view->current_page : std::nullopt;
}

// Whether the index was last asked to cover these very notebooks (not only ones at the same paths).
bool same_libraries(const std::vector<std::weak_ptr<Library>>& seen, const std::vector<LibraryHandle>& now) {
  if (seen.size() != now.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (seen[i].owner_before(now[i]) || now[i].owner_before(seen[i])) return false;
  return true;
}

// The pages of `now` that `before` lacks and those it has that `now` lacks: a read of them brings the
// new ones in and drops the ones gone.
std::vector<onestore::ExGuid> changed_pages(std::span<const onestore::ExGuid> before,
                                            std::span<const onestore::PageListEntry> now) {
  std::vector<onestore::ExGuid> changed;
  for (const onestore::PageListEntry& entry : now)
    if (std::ranges::find(before, entry.page) == before.end()) changed.push_back(entry.page);
  for (const onestore::ExGuid& page : before)
    if (std::ranges::find(now, page, &onestore::PageListEntry::page) == now.end()) changed.push_back(page);
  return changed;
}

// Pages that came or went from the shown section's list since the last frame (a deletion for good, a
// page brought in) read into the index; a new section shown is the index's sources' business.
void follow_listed_pages(AppState& state) {
  SearchState& search = state.search;
  if (!state.section_view) {
    search.followed_pages.reset();
    return;
  }
  const std::vector<onestore::PageListEntry>& pages = state.section_view->pages;
  std::string key = current_section_key(state);
  if (search.followed_pages && search.followed_pages->first == key &&
      std::ranges::equal(search.followed_pages->second, pages, {}, {}, &onestore::PageListEntry::page))
    return;
  std::vector<onestore::ExGuid> listed;
  listed.reserve(pages.size());
  for (const onestore::PageListEntry& entry : pages) listed.push_back(entry.page);
  const bool same_section = search.followed_pages && search.followed_pages->first == key;
  std::vector<onestore::ExGuid> changed = same_section ? changed_pages(search.followed_pages->second, pages)
                                                       : std::vector<onestore::ExGuid>{};
  search.followed_pages.emplace(std::move(key), std::move(listed));
  if (!changed.empty()) request_search_index(state, std::move(changed));  // a reorder changes nothing
}

}  // namespace search_detail

std::string current_section_key(const AppState& state) {
  if (!state.section_view) return {};
  if (state.library)
    return state.library->path + "\n" + library_section_path(*state.library, state.section_view->path);
  return state.section_view->notebook + "\n" + state.section_view->path;
}

std::vector<SearchResult> run_search_query(const SearchIndex& index, std::span<const std::string> terms,
                                           const AppState& state, notebook::SearchScope scope) {
  if (terms.empty()) return {};
  return notebook::collect_search_results(index.entries, index.postings, terms, search_detail::search_place(state), scope,
                                          search_text_services(), kResultTextsAhead);
}

void give_result_texts(SearchState& search, SearchResult& row) {
  if (row.has_texts) return;
  row.has_texts = true;  // once, found or not
  if (!search.last_search) return;
  auto guard = search.index.index->lock();
  if (const notebook::SearchEntry* entry = notebook::search_row_entry(guard->entries, row))
    notebook::give_search_row_texts(row, *entry, search.last_search->terms, search_text_services());
}

std::expected<void, std::string> run_notebook_search(AppState& state) {
  SearchState& search = state.search;
  SearchKey key{canvas::search_terms(search.search_query), search.search_scope,
                search.index.generation->load(std::memory_order_acquire), current_section_key(state)};
  if (search.last_search == key) return {};

  const Instant start = Clock::now();
  std::vector<SearchResult> rows;
  {
    auto guard = search.index.index->lock();  // a poisoned index is used as it stands
    rows = run_search_query(*guard, key.terms, state, key.scope);
  }
  profile_log("search", start);

  if (!search.last_search || search.last_search->terms != key.terms) {
    search.result_row.reset();
    if (auto refreshed = refresh_page_hits(state, false); !refreshed) return refreshed;
  } else if (search.result_row && *search.result_row < search.search_results.size()) {
    // Rows ranked anew (another section current, a page indexed) keep the chosen page chosen.
    const SearchResult& chosen = search.search_results[*search.result_row];
    const auto same = std::ranges::find_if(
        rows, [&](const SearchResult& row) { return row.key == chosen.key && row.page == chosen.page; });
    search.result_row = same == rows.end() ? std::nullopt : std::optional<std::size_t>(same - rows.begin());
  }
  search.search_results = std::move(rows);
  search.last_search = std::move(key);
  return {};
}

std::expected<void, std::string> open_search_result(AppState& state, std::size_t index) {
  if (index >= state.search.search_results.size()) return {};
  const SearchResult& row = state.search.search_results[index];
  const std::string key = row.key;
  return open_result_target(state, key, row.page, std::nullopt);
}

std::expected<void, std::string> open_result_target(AppState& state, std::string_view key,
                                                    const onestore::ExGuid& page,
                                                    std::optional<onestore::ExGuid> paragraph) {
  const std::size_t split = key.find('\n');
  const std::string notebook_part(split == std::string_view::npos ? std::string_view{} : key.substr(0, split));
  const std::string section_part(split == std::string_view::npos ? std::string_view{} : key.substr(split + 1));

  state.search.pending_target = PendingTarget{page, paragraph ? TargetState::Paragraph : TargetState::Page,
                                              paragraph.value_or(onestore::ExGuid{})};
  if (state.section_view && current_section_key(state) == key) {
    if (search_detail::current_page(state) == page) return refresh_page_hits(state, true);
    state.outcomes.emplace_back(action::GoToPage{page});
    request_redraw(state);
    return {};
  }
  for (const LibraryHandle& library : search_detail::open_libraries(state)) {
    if (library->path != notebook_part) continue;
    state.outcomes.emplace_back(action::Library{library_action::OpenSection{library->path, section_part, page}});
    request_redraw(state);
    return {};
  }
  return std::unexpected(std::string("The notebook is no longer open"));
}

std::expected<void, std::string> refresh_page_hits(AppState& state, bool reveal) {
  SearchState& search = state.search;
  const canvas::SearchTerms terms = canvas::search_terms(search.search_query);
  search.page_hits = search_detail::page_search_hits(state, terms);
  if (state.canvas) {
    // The page draws the hits as highlighted ranges.
    state.canvas->search_hits.clear();
    for (const PageHit& hit : search.page_hits) state.canvas->search_hits.push_back({hit.outline, hit.selection});
    request_redraw(state);
  }
  if (!reveal) return {};

  if (search.find_mode) {
    if (!search.find_match || *search.find_match >= search.page_hits.size())
      search.find_match = search.page_hits.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (!search.find_match) return {};
    return reveal_search_match(state, search.page_hits[*search.find_match]);
  }
  PendingTarget& target = search.pending_target;
  if (target.state == TargetState::Used || !state.section_view || search_detail::current_page(state) != target.page)
    return {};
  const TargetState was = std::exchange(target.state, TargetState::Used);
  if (was == TargetState::Paragraph) return reveal_search_match(state, search_detail::paragraph_hit(state, target.paragraph));
  if (search.page_hits.empty()) return {};
  return reveal_search_match(state, search.page_hits.front());
}

std::expected<void, std::string> reveal_search_match(AppState& state, const std::optional<PageHit>& hit) {
  if (!hit || !state.canvas) return {};
  canvas::PageCanvas& canvas = *state.canvas;
  if (!canvas::focus_outline(canvas.editor, hit->outline))
    return std::unexpected(std::string("The page has no outline for that place"));
  if (!canvas::set_selection(canvas.editor, hit->selection))
    return std::unexpected(std::string("The place does not fit its outline"));
  const canvas::CanvasOutcome outcome = canvas::focus_text(canvas);
  if (const canvas::CanvasFailure* failure = outcome.failure())
    return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  state.caret_moved = true;
  return {};
}

void show_search_results(AppState& state) {
  state.search.find_mode = false;
  if (state.search.results_open) return;
  update_search_sources(state, true);
  ui::ui_open_popup(state.ui, search_results_popup_id());
  // The typing goes into the field at the popup's top.
  ui::ui_focus(state.ui, ui::ui_id_with(ui::ui_id_with(search_results_popup_id(), "box"), "search-field"));
  state.search.results_open = true;
  request_redraw(state);
}

void close_results_popup(AppState& state) {
  state.search.results_open = false;
  if (ui::ui_popup_is_open(state.ui, search_results_popup_id())) ui::ui_close_popups(state.ui, search_results_popup_id());
}

std::expected<void, std::string> close_search_results(AppState& state, bool keep_query) {
  SearchState& search = state.search;
  if (!keep_query) search.search_query.clear();
  close_results_popup(state);
  search.find_mode = true;
  search.focus_find = true;
  search.find_match.reset();
  request_redraw(state);
  return refresh_page_hits(state, false);
}

void request_search_index(AppState& state, std::vector<onestore::ExGuid> pages) {
  if (!state.section_view || !state.section_view->section || !state.search.index.sender) return;
  // A request the thread can no longer take is dropped: a later change sends another.
  (void)state.search.index.sender->send(
      index_request::Pages{current_section_key(state), state.section_view->section, std::move(pages)});
}

void request_keyed_section_index(AppState& state, std::string_view library, const LibrarySectionKey& section) {
  const LibraryHandle open = find_open_library(state, library);
  if (!open || !state.search.index.sender) return;
  for (const std::string& path : indexed_section_paths(*open)) {
    if (section_key_of(library, path) != section) continue;
    if (state.section_view && compose_key(*open, path) == current_section_key(state)) {
      request_search_index(state, {});
    } else {
      (void)state.search.index.sender->send(index_request::Section{open, path});
    }
    return;
  }
}

void follow_history_step(AppState& state, std::string_view library, const std::optional<LibrarySectionKey>& section,
                         const UndoOp& inverse) {
  if (section) request_keyed_section_index(state, library, *section);
  if (const auto* in = std::get_if<undo_op::PageMovedIn>(&inverse))
    request_keyed_section_index(state, library, in->other_section);
  if (const auto* out = std::get_if<undo_op::PageMovedOut>(&inverse))
    request_keyed_section_index(state, library, out->other_section);
}

void update_search_sources(AppState& state, bool force, std::vector<std::string> stale_keys) {
  if (!state.search.index.sender) return;
  const std::vector<LibraryHandle> libraries = search_detail::open_libraries(state);
  std::vector<std::string> paths;
  for (const LibraryHandle& library : libraries) paths.push_back(library->path);
  auto sources = std::pair{std::move(paths), current_section_key(state)};
  // A notebook read again after a section was renamed, deleted or added is another: the index drops
  // the sections it no longer lists and reads the new ones.
  if (!force && stale_keys.empty() && state.search.sources == sources &&
      search_detail::same_libraries(state.search.source_libraries, libraries))
    return;
  std::weak_ptr<notebook::Section> shown;
  if (state.section_view) shown = state.section_view->section;
  (void)state.search.index.sender->send(
      index_request::Sources{libraries, sources.second, shown, std::move(stale_keys)});
  state.search.sources = std::move(sources);
  state.search.source_libraries.assign(libraries.begin(), libraries.end());
}

std::expected<void, std::string> follow_search_sources(AppState& state) {
  SearchState& search = state.search;
  if (!search.index.sender) search.index = start_search_index(proxy_wake(state.proxy));
  // Sections another writer changed, as the notebooks' engines found them: a server section has no
  // stamp of its own for the index to compare, so only this brings its new text in.
  update_search_sources(state, false, search_detail::changed_section_keys(state));
  search_detail::follow_listed_pages(state);

  std::optional<std::pair<std::string, onestore::ExGuid>> shown;
  if (const std::optional<onestore::ExGuid> page = search_detail::current_page(state))
    shown.emplace(current_section_key(state), *page);
  if (shown == search.followed_page) return {};
  const std::optional<std::pair<std::string, onestore::ExGuid>> left = std::exchange(search.followed_page, shown);
  // The page left may have been edited on the way out; only its own section's handle can read it again.
  if (left && shown && left->first == shown->first) request_search_index(state, {left->second});
  return refresh_page_hits(state, true);
}

std::expected<void, std::string> follow_saved_page(AppState& state) {
  if (const std::optional<onestore::ExGuid> page = search_detail::current_page(state))
    request_search_index(state, {*page});
  return refresh_page_hits(state, false);
}

}  // namespace quillmere
