// Small helpers of the application state: the change notifier of the notebook library, the spelling
// switch, the plain labels of commands and the key map read from the settings.
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/key_map.hpp"

namespace quillmere {

// A notifier that posts Refresh through the proxy, put in the notebook library's one notifier slot;
// a slot that holds one already keeps it. Called once, when the window is made.
void install_change_notifier(EventProxy proxy);

// The canvas gets its own handle on the spelling thread's channel, unless spelling is hidden (or no
// spelling service runs), when it gets none and marks nothing; then a redraw.
void apply_spelling_setting(AppState& state);

// The command's label in the table with every trailing "…" removed.
std::string plain_command_label(const Command& command);

// The key map of the settings' "keys" object: for each row in table order, the chord texts stored
// under the command's stored name; texts that are no chord are passed over, and a command without an
// entry keeps its defaults (it is not in the map).
KeyMap build_key_map(std::span<const CommandRow> table, const StoredKeys& keys);

}  // namespace quillmere
