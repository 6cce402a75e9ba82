// The actions the window body queues, run after the frame: sections opened, and reordered, renamed,
// added or deleted through the section-file job (undo/notebook_jobs.hpp); the banner's choices.
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

[[nodiscard]] std::expected<void, std::string> run_body_action(AppState& state, ActionRecord& record);

}  // namespace quillmere
