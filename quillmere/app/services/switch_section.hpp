// Taking up a notebook a worker job read: the window puts it in place of its older handle of the same
// notebook, shows it anew when it is the notebook shown, and opens it at its first section when nothing
// else is shown.
//
// The window holds a list of open notebooks (`AppState::open_libraries`, the sidebar's order) and one
// current notebook among them (`open_library`): the notebook of the open section, or the one shown while
// no section is open (`sectionless` names its path then).
//
// What stays true:
// - Two libraries are the same notebook when their paths are equal as texts.
// - The shown page's pending edits are queued before its section is closed; a failure to queue them
//   stops the take-up with nothing changed but the replaced handle.
// - A handle that leaves the window has its kept sections closed: their caches would stay busy until its
//   last holder let go.
// - The editor of a page whose section is closed here is kept with its undo journals, as a page switch
//   keeps it, so the page shown again can still be undone.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

// The notebook shown with no section open, or none.
[[nodiscard]] LibraryHandle idle_library(const AppState& state);

// The open notebook at `path`, or none.
[[nodiscard]] LibraryHandle find_open_library(const AppState& state, std::string_view path);
// The listing of the notebook at `path`: the shown one, else one of the open notebook made in `other`,
// sharing what is unlocked in it; none when it is neither.
[[nodiscard]] ShownLibrary* notebook_listing(AppState& state, std::string_view path, std::optional<ShownLibrary>& other);
// `library` among the open notebooks: in place of the entry of its path, else at the end.
void remember_open_library(AppState& state, const LibraryHandle& library);
// `library` made the current notebook, and remembered among the open ones.
void make_current_library(AppState& state, LibraryHandle library);
// The open notebook at `path` moved one place up or down the list; false when it has no neighbour there.
bool move_open_library(AppState& state, std::string_view path, bool up);
// The saved notebooks not open yet opened on a worker, each remembered in its saved place when it comes
// (a notebook that cannot be listed is listed too, dim, with its reason); `at_once` opens them before it
// returns (the automatic snapshots, which never depend on when a worker ends).
void restore_open_libraries(AppState& state, bool at_once = false);

// `library` in place of the open notebook of the same path, and the tab row's listing follows it when it
// is the current one (its unlocked sections, current and pending section kept by path); nothing when no
// open notebook has its path.
void replace_open_library(AppState& state, const LibraryHandle& library);
// The notebook built again over its server in the place of the offline one of its path; with
// `reopen_shown` its shown section is opened again through it (its worker signed in without the login
// the user has just given).
void take_up_online_library(AppState& state, const LibraryHandle& online, bool reopen_shown);
// Signing in to the server of a notebook shown offline: the notebook is built over the server with the
// credentials on a thread of its own and takes the offline one's place; a failure is told in the window.
void sign_in_offline_library(AppState& state, const LibraryHandle& offline, const ServerCredentials& credentials);

// While no section is open and no other notebook is shown: `library` becomes the shown notebook and its
// first section is queued for opening, when it lists one. Nothing while a section is open.
void show_library(AppState& state, const LibraryHandle& library);

// Takes the notebook into the window; see the header. Fails with the save's or the section's close's
// text.
[[nodiscard]] std::expected<void, std::string> switch_to_section(AppState& state, LibraryHandle library);

// `library` shown with no section open (the open one given up, its page saved first), for a notebook
// without sections; a notebook new to the window joins the open ones. Fails with the save's text.
[[nodiscard]] std::expected<void, std::string> show_without_section(AppState& state, const LibraryHandle& library);

// The notebook closed: taken out of the open list, its undo entries dropped, its engine stopped, and,
// when it was the one shown, its page saved (a failure only told) and its section closed; the first
// section of the first remaining notebook that lists one is shown next, else the first remaining
// notebook without a section, else none. The settings are saved in every case.
void close_library(AppState& state, const LibraryHandle& library);

// The Close action for the open notebook at `path`; "No notebook is open" when the window holds none
// there.
[[nodiscard]] std::expected<void, std::string> close_library_at(AppState& state, const std::string& path);

// Any opening under way given up: the job counter moves on, so a running job's result is no longer the
// newest and is dropped when it comes; a laid-out page waiting to be shown goes, and so do the pending
// marks (the time and the tab of the section asked for).
void cancel_pending_open(AppState& state);

// The frame's take-up of the library the drain left waiting (its section path is not read: the jobs
// post none); nothing when none waits.
[[nodiscard]] std::expected<void, std::string> take_up_pending_library(AppState& state);

// The section of the notebook (or the section file on its own) opened and shown now.
[[nodiscard]] std::expected<void, std::string> show_notebook_section(AppState& state,
                                                                   const library_action::OpenSection& open);

// Keeps the open notebook in step with the shown section: read again when another notebook is shown,
// a loose section's library of one, the current index on the shown section.
void follow_shown_section(AppState& state);

}  // namespace quillmere
