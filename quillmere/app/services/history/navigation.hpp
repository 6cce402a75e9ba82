// The pages the window has shown, as a browser keeps them: Back and Forward step through the places
// visited, and the few most recent form the recent list the settings file keeps. A two-finger swipe
// over the page steps back or forward too.
//
// The history holds places, not pages: a place names its notebook and section by path, so it outlives
// the notebook being closed (opening it again is the opener's concern) and a page deleted since is
// noticed only when a step would land on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/state/navigation_state.hpp"
#include "quillmere/start/settings.hpp"
#include "quillmere/window/window_event.hpp"

namespace quillmere {

struct AppState;

// The place made current and put first among the recent ones. Visiting the current place again leaves
// Back and Forward as they are; any other place empties Forward.
void visit_place(NavigationHistory& history, Place place);

// One step back (forward = false) or forward: the place to show, now current, or none when there is no
// step that way. With the open section given, places of it whose page it no longer lists are dropped
// on the way.
[[nodiscard]] std::optional<Place> step_place(NavigationHistory& history, bool forward,
                                              const std::optional<OpenSectionPages>& open);

// Recent places that point nowhere any more are forgotten: a section an open notebook no longer lists,
// or a page the index no longer holds for its section. Whether any was.
[[nodiscard]] bool prune_recent_places(NavigationHistory& history, const IndexedPages& indexed,
                                       std::span<const LibraryHandle> open_notebooks);

// The recent list a settings file gave, made what the history keeps: repeats dropped, at most
// kRecentPlaceCount.
[[nodiscard]] std::vector<Place> restored_recent_places(std::span<const Place> stored);

// The swipe that steps back or forward, fed by touchpad scrolls in logical pixels (their phases are
// the window's, window_event.hpp).
enum class SwipeStep : std::uint8_t { None, Back, Forward };

inline constexpr float kSwipeDistance = 120;
inline constexpr std::chrono::milliseconds kSwipePause{150};

// One scroll event. A swipe starts only where it may (the page cannot scroll sideways, the pointer is
// over it) and at least kSwipePause after the last gesture ended, so a fling's tail does not start
// another; it steps when it ends mostly sideways and further than kSwipeDistance: leftward is forward.
[[nodiscard]] SwipeStep track_swipe(SwipeTracker& tracker, ScrollPhase phase, float dx, float dy, bool may_start,
                                    std::chrono::steady_clock::time_point at);

// --- On the application state ---

// The open section's shown page visited; the settings are saved unless it was the first recent place
// already. Nothing with no section open.
void record_navigation(AppState& state);
// The page the window opens with, recorded as its first place without saving: a start and a quit
// that visit nothing else leave the settings file as it was.
void record_first_place(AppState& state);

// Back or Forward: the place the history steps to, opened. Nothing when there is none, or when it lies
// in a notebook that is not open any more (the step is taken all the same).
void step_navigation(AppState& state, bool forward);

// The frame's pruning of the recent list over the open notebook, saving the settings when it changed.
void prune_recent_navigation(AppState& state);

}  // namespace quillmere
