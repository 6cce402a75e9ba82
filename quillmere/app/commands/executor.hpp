// Runs the actions a frame queued, after the frame has been presented. The frame takes the whole queue
// and hands each action in order to `execute_command`; what an action queues meanwhile runs in the next
// frame, and the first action that fails drops the rest of the taken queue (`run_action_queue`).
//
// A `Run` item runs only when `command_state` enables it at that moment. Most work is the canvas's:
// formatting at the selection, content at the caret, the tools, the view's zoom, the clipboard and the
// page's history; each outcome is recorded like any other canvas outcome (record_outcome). Several
// commands do their work through a further action that they queue, so it runs in the next frame (New
// Notebook, Open Notebook, the new sections and pages, Page Versions, Paste). A command whose work the
// program does not have yet does nothing and says "<label> is not available yet" once on standard
// error.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/state/command_item.hpp"

namespace quillmere {

// One queued action. Failures are single lines for standard error ("No section is open"); a canvas
// failure is recorded, not returned.
[[nodiscard]] std::expected<void, std::string> execute_command(AppState& state, ActionRecord& action);
// A `Run` of the item or command, as though it had been queued.
[[nodiscard]] std::expected<void, std::string> execute_command(AppState& state, const CommandItem& item);
[[nodiscard]] std::expected<void, std::string> execute_command(AppState& state, const Command& command);

// The taken queue run in order. The first failure drops the actions after it and is written to
// standard error as one line; the frame goes on.
void run_action_queue(AppState& state, std::vector<ActionRecord>& taken);

// Appends the action when there is one (no redraw asked: the queue's owner runs it this frame).
void queue_action_if_any(std::vector<ActionRecord>& queue, std::optional<ActionRecord> action);
// Appends `Run` with the item.
void queue_item(AppState& state, CommandItem item);

// The open section's path as its notebook lists it, up to and not including its last "/"; empty when
// there is none or no section is open.
std::string parent_group_path(const AppState& state);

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
// A double tap's zoom factor from the current zoom: 100 % (within 1 %) goes to 200 %, any other back to 100 %.
float double_tap_factor(float zoom);

}  // namespace quillmere
