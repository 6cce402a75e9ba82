// Small helpers of the application state: the change notifier of the notebook library, the spelling
// switch, the plain labels of commands and the key map read from the settings.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/key_map.hpp"

namespace quillmere {

// A notifier that posts Refresh through the proxy, put in the notebook library's one notifier slot;
// a slot that holds one already keeps it. Called once, when the window is made.
void install_change_notifier(EventProxy proxy);

// The canvas gets its own handle on the spelling thread's channel, unless spelling is hidden (or no
// spelling service runs), when it gets none and marks nothing; then a redraw.
void apply_spelling_setting(AppState& state);

// What the user is told when the spelling library is missing: at start-up on standard error, and in a
// message when a spelling check is asked for.
inline constexpr std::string_view kSpellingUnavailable = "Spell checking is unavailable";
inline constexpr std::string_view kSpellingUnavailableText =
    "The enchant spelling library (libenchant-2.so.2 or libenchant.so.1) is not installed, so words are not "
    "checked.";

// The spelling service of the window: the "spelling" thread over the backend, waking the event loop when
// its findings are in, and the canvas's handle on it (`apply_spelling_setting`). Without a backend
// nothing starts and the answer is false. A service already running is kept.
bool start_spelling_service(AppState& state, std::unique_ptr<canvas::SpellingBackend> backend);

// The command's label in the table with every trailing "…" removed.
std::string plain_command_label(const Command& command);

// The key map of the settings' "keys" object: for each row in table order, the chord texts stored
// under the command's stored name; texts that are no chord are passed over, and a command without an
// entry keeps its defaults (it is not in the map).
KeyMap build_key_map(std::span<const CommandRow> table, const StoredKeys& keys);

}  // namespace quillmere
