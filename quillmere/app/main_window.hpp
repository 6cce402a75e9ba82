// Building the application state the first time the event loop lets the program make its window: the
// window, its GPU surface and renderer, the canvas fonts, the content the start request asks for, the
// toolkit's context with its theme, the page canvas and the clipboard. Nothing is drawn yet.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

struct LaunchBundle {
  Settings settings;
  std::filesystem::path cache_dir;
  std::vector<std::filesystem::path> substitute_fonts;
  bool draws_own_frame = false;  // the window draws its own Adwaita-style frame (GNOME on Wayland)
};

// The title the window opens with for the start request.
std::string start_title(const StartState& start);

// `open_at_once` are paths to open (`open_path_in_background`) as soon as the window is made, so that
// their location jobs read and lay out beside the GPU's set-up.
[[nodiscard]] std::expected<std::unique_ptr<AppState>, std::string> create_main_window(
    StartState start, LaunchBundle launch, std::optional<std::filesystem::path> settings_path, bool snapshot_mode,
    EventLoop& loop, EventProxy proxy, const std::vector<std::string>& open_at_once = {});

// The rest of the start, once the first frame is drawn (or was not, for a hidden window): the font
// families' listing job and the spelling service. Only the first call does anything.
void finish_start(AppState& state);

// A page of one outline holding the paragraphs, `width` points wide at the margin origin, moved right by
// `offset` points; not stored anywhere.
[[nodiscard]] std::expected<onestore::Page, std::string> temporary_page(std::vector<onestore::PageParagraph> paragraphs,
                                                                        float width, float offset);

}  // namespace quillmere
