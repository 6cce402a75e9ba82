#include "quillmere/app/services/history/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/switch_section.hpp"

namespace quillmere {

namespace navigation_detail {

bool lists_page(std::span<const onestore::PageListEntry> pages, const onestore::ExGuid& page) {
  return std::any_of(pages.begin(), pages.end(), [&](const onestore::PageListEntry& entry) { return entry.page == page; });
}

// A place of the open section whose page is gone from it; places elsewhere are not checked here.
bool lost_in(const Place& place, const std::optional<OpenSectionPages>& open) {
  return open && place.notebook == open->notebook && place.section == open->section &&
         !lists_page(open->pages, place.page);
}

bool still_there(const Place& place, const IndexedPages& indexed, std::span<const LibraryHandle> open_notebooks) {
  for (const LibraryHandle& library : open_notebooks) {
    if (!library || library->path != place.notebook) continue;
    if (std::holds_alternative<library_content::Unavailable>(library->content)) break;
    if (!library_has_section(*library, place.section)) return false;
    break;
  }
  const auto pages = indexed.find(place.notebook + "\n" + place.section);
  return pages == indexed.end() ||
         std::find(pages->second.begin(), pages->second.end(), place.page) != pages->second.end();
}

// The open section's shown page as a place: the notebook's path and the section's as the notebook lists
// it (a section file on its own is both).
std::optional<Place> shown_place(const AppState& state) {
  if (!state.section_view || !state.section_view->current_page) return std::nullopt;
  const SectionView& view = *state.section_view;
  if (view.notebook.empty()) return Place{view.path, view.path, *view.current_page};
  ShownLibrary notebook;
  notebook.path = view.notebook;
  return Place{view.notebook, library_section_path(notebook, view.path), *view.current_page};
}

}  // namespace navigation_detail

void visit_place(NavigationHistory& history, Place place) {
  std::erase(history.recent, place);
  history.recent.insert(history.recent.begin(), place);
  if (history.recent.size() > kRecentPlaceCount) history.recent.resize(kRecentPlaceCount);
  if (history.current == place) return;
  if (history.current) {
    history.back.push_back(std::move(*history.current));
    if (history.back.size() > kBackPlaces) history.back.erase(history.back.begin());
  }
  history.current = std::move(place);
  history.forward.clear();
}

std::optional<Place> step_place(NavigationHistory& history, bool forward, const std::optional<OpenSectionPages>& open) {
  std::vector<Place>& from = forward ? history.forward : history.back;
  std::vector<Place>& to = forward ? history.back : history.forward;
  while (!from.empty()) {
    Place taken = std::move(from.back());
    from.pop_back();
    if (navigation_detail::lost_in(taken, open)) continue;
    if (history.current) to.push_back(std::move(*history.current));
    history.current = taken;
    return taken;
  }
  return std::nullopt;
}

bool prune_recent_places(NavigationHistory& history, const IndexedPages& indexed,
                         std::span<const LibraryHandle> open_notebooks) {
  const std::size_t before = history.recent.size();
  std::erase_if(history.recent, [&](const Place& place) {
    return !navigation_detail::still_there(place, indexed, open_notebooks);
  });
  return history.recent.size() != before;
}

std::vector<Place> restored_recent_places(std::span<const Place> stored) {
  std::vector<Place> kept;
  for (const Place& place : stored) {
    if (kept.size() == kRecentPlaceCount) break;
    if (std::find(kept.begin(), kept.end(), place) == kept.end()) kept.push_back(place);
  }
  return kept;
}

SwipeStep track_swipe(SwipeTracker& tracker, ScrollPhase phase, float dx, float dy, bool may_start,
                      std::chrono::steady_clock::time_point at) {
  switch (phase) {
    case ScrollPhase::Started: {
      // A clock that went backwards counts as no time passed.
      const bool rested = !tracker.last_ended || (at > *tracker.last_ended && at - *tracker.last_ended >= kSwipePause);
      tracker.tracking = may_start && rested;
      tracker.moved_x = 0;
      tracker.moved_y = 0;
      return SwipeStep::None;
    }
    case ScrollPhase::Moved:
      if (tracker.tracking) {
        tracker.moved_x += dx;
        tracker.moved_y += dy;
      }
      return SwipeStep::None;
    case ScrollPhase::Ended:
    case ScrollPhase::Cancelled: {
      const bool counted = tracker.tracking && phase == ScrollPhase::Ended;
      tracker.last_ended = at;
      tracker.tracking = false;
      const float across = std::fabs(tracker.moved_x);
      if (!counted || across <= kSwipeDistance || across <= 2 * std::fabs(tracker.moved_y)) return SwipeStep::None;
      return tracker.moved_x < 0 ? SwipeStep::Forward : SwipeStep::Back;
    }
  }
  return SwipeStep::None;
}

namespace navigation_detail {

// Whether the shown page was visited and was not the first recent place already.
bool visit_shown_place(AppState& state) {
  std::optional<Place> place = shown_place(state);
  if (!place) return false;
  const std::vector<Place>& recent = state.navigation.recent;
  const bool already_first = !recent.empty() && recent.front() == *place;
  visit_place(state.navigation, std::move(*place));
  return !already_first;
}

}  // namespace navigation_detail

void record_navigation(AppState& state) {
  if (navigation_detail::visit_shown_place(state)) keep_settings(state);
}

void record_first_place(AppState& state) { (void)navigation_detail::visit_shown_place(state); }

void step_navigation(AppState& state, bool forward) {
  std::optional<Place> current = navigation_detail::shown_place(state);
  std::optional<OpenSectionPages> open;
  if (current) open = OpenSectionPages{current->notebook, current->section, state.section_view->pages};
  std::optional<Place> place = step_place(state.navigation, forward, open);
  // A place of a notebook closed since: the step is taken and nothing opens (the opener would open the
  // notebook again behind the user's back).
  if (!place) return;
  if (!find_open_library(state, place->notebook) && !(state.library && state.library->path == place->notebook)) return;
  go_to_notebook_place(state, place->notebook, place->section, place->page);
}

void prune_recent_navigation(AppState& state) {
  bool pruned = false;
  {
    // The index thread holds this lock only while it merges what it read.
    auto index = state.search.index.index->lock();
    pruned = prune_recent_places(state.navigation, index->sections, state.open_libraries);
  }
  if (pruned) keep_settings(state);
}

}  // namespace quillmere
