// When a command or a ribbon choice is enabled and whether it shows a tick. The frame fills one list of
// every row's state (`command_state` with a list) that the ribbon and menus look up per control
// (`cached_command_state`); the executor asks again just before it runs an item, and a disabled item does
// nothing.
//
// The rules read the application state and the canvas: whether a section is open or a page stands on its
// own, whether the page is editable (a section in the recycle bin is not), where the focus is (the page's
// text, an object of the page, or a text field of the interface), the selection and its formatting, the
// canvas's tool and journals, the recorder, and whether one of the window's modal dialogs is open.
// Subjects the program does not have yet (the navigation history, unread tracking, the undo history's
// structural steps, theme targets) count as absent: nothing can be navigated, no page is unread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/state/command_item.hpp"

namespace quillmere {

struct AppState;

// 0 not ticked, 1 ticked, 2 not a toggle at all.
enum class Tick : std::uint8_t { Clear = 0, Ticked = 1, None = 2 };

struct CommandState {
  bool enabled = false;
  Tick tick = Tick::None;
  // The checked flag controls light and give the accessibility tree; none for a command that is no toggle.
  std::optional<bool> checked() const {
    if (tick == Tick::None) return std::nullopt;
    return tick == Tick::Ticked;
  }
  friend bool operator==(const CommandState&, const CommandState&) = default;
};

struct CommandStateEntry {
  Command command;
  CommandState state;
};
// One frame's states: the table's rows in order, then the user's note tags.
using CommandStates = std::vector<CommandStateEntry>;

// The paragraph style identifiers of Style(0) to Style(10), and the page's style each names.
inline constexpr std::string_view kStyleIdentifiers[] = {"h1", "h2",   "h3",         "h4",   "h5", "h6",
                                                         "PageTitle", "cite", "blockquote", "code", "p"};

CommandState command_state(const AppState& app, const Command& command, const canvas::SelectionFormat& format);
CommandState command_state(const AppState& app, const CommandItem& item, const canvas::SelectionFormat& format);
// Each command paired with its state, in order, from one reading of the application state: the rows
// of a ribbon group, or the note tag commands of a range of tags.
[[nodiscard]] CommandStates command_states(const AppState& app, std::span<const Command> commands,
                                           const canvas::SelectionFormat& format);
// Fills the list with the state of every row of the command table and of every note tag.
void command_state(const AppState& app, CommandStates& list, const canvas::SelectionFormat& format);
// The state recorded for the command this frame; disabled and without a tick when it was not recorded.
CommandState cached_command_state(const CommandStates& list, const Command& command);

// The open notebook: the open section's library, else the one shown without a section. `folder` is false
// for a section file opened on its own; `local` is false for one on a server.
struct OpenNotebook {
  std::string path;
  bool folder = false;
  bool local = true;
};
std::optional<OpenNotebook> open_notebook(const AppState& app);

// Page Versions: enabled when the open page has stored versions; none (disabled) when no section is open
// or a dialog is.
CommandState page_versions_state(const AppState* app);

// Whether undo (or redo) has a step: the canvas's journal in that direction is not empty.
bool history_has_steps(const AppState& app, bool redo);

// The formatting at the canvas's selection, or the empty formatting when there is none to read.
canvas::SelectionFormat current_selection_format(const AppState& app);

}  // namespace quillmere
