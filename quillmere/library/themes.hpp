// The page themes a library's theme menus offer, read from the notebook at most once in 30 seconds per
// library. The answer is a shared handle the callers only read; a read that fails is reported on
// standard error and answers an empty set.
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

}  // namespace quillmere
