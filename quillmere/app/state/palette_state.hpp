// The palette's records: a row of its filter list and what choosing it runs, and what the palette keeps
// between frames (the item whose actions menu is open, the places shown in this run). And its opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/app/state/command_id.hpp"
#include "quillmere/app/state/navigation_state.hpp"

namespace quillmere {

struct AppState;

using PalettePayload = std::variant<NavigationTarget, Command>;

// One row of the palette: what the filter list shows, and what choosing it runs (nothing for a heading).
struct PaletteItem {
  std::string label;
  std::string detail;  // at the row's right end: a command's shortcut, a place's whereabouts
  bool enabled = true;
  bool marked = false;  // the current notebook, section or page
  bool heading = false;
  std::optional<PalettePayload> payload;
  friend bool operator==(const PaletteItem&, const PaletteItem&) = default;
};

// What the palette keeps between frames.
struct PaletteState {
  std::optional<PaletteItem> pending;     // the item whose "Search actions" menu is open
  std::vector<NavigationTarget> recent;  // sections and pages shown in this run, most recent first
};

// What the query starts with to search the commands and the note tags.
inline constexpr std::string_view kCommandPrefix = ">";

// Opens the palette with `query` typed: empty for places, ">" for commands.
void open_palette(AppState& state, std::string_view query);

}  // namespace quillmere
