// The queued actions other than `Run` (executor.hpp runs those): choosing a notebook to open, the
// server form, new notebooks, the desktop entry, sections and pages, templates, pages shown, conflict
// pages, page versions, the canvas's requests, the welcome view's rows, dialogs and passwords.
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// One action other than `Run`; a `Run` is handed on to execute_command. Failures are single lines for
// standard error ("No section is open").
[[nodiscard]] std::expected<void, std::string> run_queued_action(AppState& state, ActionRecord& action);

// A failure of the action as the window says it: a failure that names its own title ("Couldn't rename
// the section: reason", as the notebook's changes fail) under that title, else under the action's
// ("Couldn't add the page"); the reason beneath.
struct ToldFailure {
  std::string title;
  std::string text;
  friend bool operator==(const ToldFailure&, const ToldFailure&) = default;
};
[[nodiscard]] ToldFailure queued_failure(const ActionRecord& action, std::string error);

}  // namespace quillmere
