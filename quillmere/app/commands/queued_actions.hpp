// The queued actions other than `Run` (executor.hpp runs those): choosing a notebook to open, the
// server form, new notebooks, the desktop entry, sections and pages, templates, pages shown, conflict
// pages, page versions, the canvas's requests, the welcome view's rows, dialogs and passwords.
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/app_state.hpp"

namespace quillmere {

// One action other than `Run`; a `Run` is handed on to execute_command. Failures are single lines for
// standard error ("No section is open").
[[nodiscard]] std::expected<void, std::string> run_queued_action(AppState& state, ActionRecord& action);

}  // namespace quillmere
