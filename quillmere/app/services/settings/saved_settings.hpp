// The settings as the running application holds them. The record in the application state mirrors
// the file; the values the window keeps elsewhere (the window's flags, the pen and grid choices, the
// update checks, the recent places, the open notebook) are gathered into it when it is saved, and put
// back where they live when the window is made, so a save never writes a value the window lost.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quillmere/library/library.hpp"
#include "quillmere/start/settings.hpp"

namespace quillmere {

struct AppState;

// The record `save_settings` writes: the settings mirror with every remembered value taken from where
// the application keeps it.
[[nodiscard]] Settings gathered_settings(const AppState& state);

// The paths of the open notebooks to open again, in their order: every one but a section file opened on
// its own, also one that could not be reached.
[[nodiscard]] std::vector<std::string> saved_notebook_paths(std::span<const std::shared_ptr<Library>> open);

// The values of the settings that live outside the mirror, put where the window keeps them (at start).
void apply_saved_settings(AppState& state);

// The settings written to their file; nothing in snapshot mode, where there is none.
[[nodiscard]] std::expected<void, std::string> save_settings(const AppState& state);
// `save_settings` for a remembered value that changed: a failure is told in the window, once, since a
// file that cannot be written fails again at every change; the window goes on with the values it holds.
void keep_settings(AppState& state);

}  // namespace quillmere
