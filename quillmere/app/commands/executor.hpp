// Runs the commands and the ribbon's choices after the frame that queued them. An item runs only when
// `command_state` enables it at that moment. Most work is the canvas's: formatting at the selection,
// content at the caret, the tools, the view's zoom, the clipboard and the page's history; each outcome is
// recorded like any other canvas outcome (record_outcome). A command of a subsystem the program does not
// have yet does nothing and says so once on standard error.
#pragma once

#include <expected>
#include <string>

#include "canvas/canvas.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/ribbon_action.hpp"

namespace quillmere {

struct AppState;

// Failures are single lines for standard error; a canvas failure is recorded, not returned.
[[nodiscard]] std::expected<void, std::string> execute_command(AppState& state, const Command& command);
[[nodiscard]] std::expected<void, std::string> execute_ribbon_action(AppState& state, const RibbonAction& action);

// The settings written to their file; nothing in snapshot mode, where there is none.
[[nodiscard]] std::expected<void, std::string> save_settings(const AppState& state);

// The formatting command run on the canvas's selection, after the toolbar remembers its choice.
void apply_format_command(AppState& state, canvas::FormatCommand command);

// The eight rule-line presets: four ruled ("Narrow Ruled" to "Wide Ruled"), four grids ("Small Grid" to
// "Very Large Grid"); none past the eighth.
std::optional<onestore::RuleLines> rule_lines_preset(std::uint8_t preset);

// The fifteen pens of the drawing tools for the open section, from the accent the frame is drawn in:
// the section's colour, else RGB (138, 168, 228).
std::array<canvas::PenPreset, 15> current_pens(const AppState& state);

// The zoom as a fraction of 100 %: the canvas's pixels per point over the scale's 96/72 pixels.
float current_zoom(const canvas::PageCanvas& canvas);

}  // namespace quillmere
