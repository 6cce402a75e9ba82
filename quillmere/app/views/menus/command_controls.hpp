// What every ribbon control that stands for a command shares: the command's state this frame, its
// icon, the label its face shows and its tooltip, and the square command button.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/state/command_item.hpp"
#include "quillmere/app/views/shell/controls.hpp"

namespace quillmere {

// The frame's command states, recorded once and looked up per control.
using CommandStateOf = std::function<CommandState(const Command&)>;

// The command's built-in icon; empty for commands that have none.
IconLayers command_icon(const Command& command);

// The tooltip of the control declared last: the command's face label and its first shortcut.
void command_tooltip(ui::UiContext& ctx, const Command& command);

// The command's square button, keyed by its place in the command table: lit while checked, greyed
// while disabled (never clicked). Its toggled state follows the checked flag only when there is one.
// Answers the command when it was clicked.
std::optional<CommandItem> command_button(ui::UiContext& ctx, const Command& command, CommandState state);

}  // namespace quillmere
