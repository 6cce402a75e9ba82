// The actions the window body queues, run after the frame: sections opened, and reordered, renamed,
// added or deleted through the section-file job (undo/notebook_jobs.hpp); the banner's choices.
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/app_state.hpp"

namespace quillmere {

[[nodiscard]] std::expected<void, std::string> run_body_action(AppState& state, ActionRecord& record);

// The section of the notebook (or the section file on its own) opened and shown now.
[[nodiscard]] std::expected<void, std::string> show_notebook_section(AppState& state,
                                                                   const library_action::OpenSection& open);

}  // namespace quillmere
