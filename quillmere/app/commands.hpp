// The commands a key chord runs in the main window, before the toolkit or the canvas sees the key: the
// clipboard, the page's history and selecting everything. The key map is the default one.
#pragma once

#include <cstdint>
#include <optional>

#include "draw/model/ui_key.hpp"

namespace quillmere {

enum class Command : std::uint8_t { Copy, Cut, Paste, Undo, Redo, SelectAll };

// The command bound to the key with the held modifiers (the toolkit's modifier bits), or none. A
// character key is matched without regard to case.
std::optional<Command> command_for_key(const draw::UiKey& key, std::uint32_t modifiers);

}  // namespace quillmere
