// The page themes of a library's notebook as the window shows them: read from the notebook at most once
// in 30 seconds per library and kept there, with the changes the file does not hold yet laid over what
// was read. The answer is a shared handle the callers only read.
//
// A change is shown at once and saved on a thread of its own. Until its save lands it stays in the
// library's unsaved themes, so a later read of the file does not take it off the screen; a save that
// fails is told to the user ("Couldn't save the themes" and the reason) and the change stays unsaved,
// to be written again with the next change.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

inline constexpr std::chrono::seconds kThemesCacheLife{30};
inline constexpr std::string_view kThemesNotSaved = "Couldn't save the themes";

// Under the library's themes mutex (used also when poisoned), so one read of the notebook's themes runs
// at a time; `now` is the monotonic time of the call. A read that fails is the line
// "<library>: reading its themes failed: <error>" on standard error and counts as an empty file.
[[nodiscard]] std::shared_ptr<const notebook::ThemeSet> notebook_themes(
    const Library& library, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// What tells the user that a save failed, given the reason.
using ThemesFailureNotice = std::function<void(const std::string& reason)>;
// The message dialog with kThemesNotSaved and the reason.
void show_themes_failure(const std::string& reason);

// The themes stored in the library's notebook, read afresh for the store (the themes a section's
// owner works with are not touched). A failure is the line "<library>: keeping its themes failed: <error>"
// on standard error, then `tell` with the error's text. After a store what it stored leaves the unsaved
// themes and the cache is emptied, so the theme menus show the file at their next read.
void keep_themes(const Library& library, notebook::ThemeSet themes, const ThemesFailureNotice& tell = {});

// The changes merged at once into the library's cached themes (stamped `now`) and into its unsaved
// themes, then everything unsaved kept in the notebook by `keep_themes` on a thread of its own.
// Nothing for a library that is not a notebook folder.
void save_notebook_themes(std::shared_ptr<const Library> library, notebook::ThemeSet changes,
                          ThemesFailureNotice tell = show_themes_failure,
                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace quillmere
