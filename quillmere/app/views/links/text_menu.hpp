// The page's context menu ("text-menu"): spelling suggestions for a flagged word, the attachment's
// actions for an attached file, the clipboard and link actions for text, and the form switch inside an
// equation. The page area's secondary click opens it (`open_text_menu`); every frame while it is open
// declares it at its anchor, and a chosen item is acted on by its text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/link_state.hpp"

namespace quillmere {

struct AppState;

struct TextMenuItem {
  std::string label;
  bool enabled = true;
  bool separator_before = false;  // the first item of a group after other items
  friend bool operator==(const TextMenuItem&, const TextMenuItem&) = default;
};

// A finding as the canvas takes it back to replace its word.
canvas::FindingTarget finding_target(const canvas::FindingContext& finding);

// The menu's items for its target, in order.
std::vector<TextMenuItem> text_menu_items(const TextMenuState& menu);

// Fills the menu's state for the target the canvas's context click found (asking the spelling
// checker, when the application holds one, for the finding's suggestions) and opens the menu.
void open_text_menu(AppState& state, canvas::ContextTarget target, ui::Point anchor);

// The item acted on; the menu's state is dropped first. Failures are lines for standard error.
[[nodiscard]] std::expected<void, std::string> run_text_menu_item(AppState& state, const TextMenuState& menu,
                                                                  std::string_view item);

// One frame of the menu: declared while it is open, its state dropped when the toolkit closed it; the
// chosen item is run.
[[nodiscard]] std::expected<void, std::string> build_text_menu(AppState& state);

}  // namespace quillmere
