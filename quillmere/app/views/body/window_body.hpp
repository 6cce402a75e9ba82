// The window body: everything of the main window that is not a dialog, declared once per frame from
// the application state. The toolbar strip with the ribbon, then either the welcome view (no notebook
// open) or the notebook body: the section tab row, the page frame with its banner, notice or page, and
// the sidebar toggle. The frame's colours are animated, so a theme or section change glides.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"

namespace quillmere {

struct WindowBodyResult {
  std::array<ui::Rgba, 5> palette{};  // top, bottom, tab, edge, accent as drawn this frame
  ui::Id current_tab = 0;             // the current section's tab; names no node in full page view
  std::optional<ui::Id> panel;        // what the side panels report (none yet)
  std::optional<ui::Id> panel_tab;
};

// Declares the body for this frame. Called once per frame, before the dialogs.
[[nodiscard]] std::expected<WindowBodyResult, std::string> build_window_body(AppState& state);

// The frame palette of this frame, every colour eased towards the one the theme and accent give.
FramePalette animated_frame_palette(AppState& state);

// Whether the welcome view is shown in place of the notebook body.
bool shows_welcome(const AppState& state);
// The window system draws the window's frame and title bar.
bool system_decorated(const AppState& state);

// The least window width for a strip whose content needs `natural` points: at least 600, and 600
// when the toolkit cannot tell.
float min_window_width(std::optional<float> natural);

// The button that shows and hides the sidebar, `width` wide.
void sidebar_toggle(AppState& state, const FramePalette& palette, float width);

// The icons' colour of the palette, else `fallback`.
ui::Rgba palette_icon_colour(const FramePalette& palette, ui::Rgba fallback);

// The shared icon button with one icon layer in the palette's icon colour.
ui::UiResponse body_icon_button(ui::UiContext& ui, std::string_view key, const std::string_view& icon, bool lit,
                                const FramePalette& palette);

// The identities window input treats as title areas (a press moves the window, a double press
// maximizes it).
ui::Id strip_id();
ui::Id tab_row_id();
ui::Id body_id();

}  // namespace quillmere
