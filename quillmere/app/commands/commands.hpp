// The key handler's side of the key map: the command a key press runs in the main window, before the
// toolkit or the canvas sees the key. The commands, their table and the key map are in commands/.
#pragma once

#include <cstdint>
#include <optional>

#include "draw/model/ui_key.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/state/command_item.hpp"

namespace quillmere {

// The command bound to the key with the held modifiers (the toolkit's modifier bits), or none. Ctrl
// counts as the chord's primary modifier; the logo key is ignored.
std::optional<Command> command_for_key(const draw::UiKey& key, std::uint32_t modifiers);

}  // namespace quillmere
