// What a dialog queued for after the frame: a notebook's new properties, a custom tag picture chosen,
// the shown page restyled.
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// Runs what a dialog queued for after the frame.
[[nodiscard]] std::expected<void, std::string> run_dialog_action(AppState& state, const DialogAction& action);

}  // namespace quillmere
