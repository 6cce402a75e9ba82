// The whole interface of one frame: the window body, then every dialog and context menu, then the
// toolkit's frame end, then what needs the laid-out rectangles (the page viewport follows the page
// node).
#pragma once

#include <expected>
#include <string>

#include "quillmere/app/app_state.hpp"

namespace quillmere {

// Declares this frame's interface at the scale and logical size, routing the page area's input to
// the canvas.
[[nodiscard]] std::expected<void, std::string> build_frame_ui(AppState& state, float scale, ui::WindowSize size);

// Keeps the open notebook in step with the shown section: read again when another notebook is shown,
// a loose section's library of one, the current index on the shown section.
void follow_shown_section(AppState& state);

// What a press at (x, y) in a title area does: the window moves with the pointer, or a second press
// within 400 ms maximizes or restores it.
HitArea title_area_hit(AppState& state, float x, float y, Instant now);

}  // namespace quillmere
