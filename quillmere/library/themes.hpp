// The page themes a library's theme menus offer, read from the notebook at most once in 30 seconds per
// library, and kept there. The answer is a shared handle the callers only read; a read that fails is
// reported on standard error and answers an empty set.
#pragma once

#include <chrono>
#include <memory>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

inline constexpr std::chrono::seconds kThemesCacheLife{30};

// Under the library's themes mutex (used also when poisoned), so one read of the notebook's themes runs
// at a time; `now` is the monotonic time of the call.
[[nodiscard]] std::shared_ptr<const notebook::ThemeSet> notebook_themes(
    const Library& library, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The themes stored in the library's notebook, read afresh for the store (the themes a section's
// owner works with are not touched). A failure is the line "<library>: keeping its themes failed: <error>"
// on standard error. After a store the cache is emptied, so the theme menus show the change at their
// next read instead of up to 30 seconds later.
void keep_themes(const Library& library, notebook::ThemeSet themes);

}  // namespace quillmere
