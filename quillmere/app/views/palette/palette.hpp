// The search and command palette: one centred filter list over everything the window can go to or run.
// Plain text searches the places (recently visited ones, the open notebook, its section groups and
// sections, the shown section's pages); text after ">" searches the commands and the note tags. A
// chosen item runs after the popup closes; the secondary action on an item (a right click, or Ctrl+K
// in the query) opens the item's small menu "Search actions" over the palette.
//
// The typed text and the highlighted row are the toolkit's; the application keeps only the item whose
// menu is open and the places shown in this run, most recent first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/palette_state.hpp"
#include "quillmere/library/library.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// The places (shown for plain text) and the commands with the note tags (shown after ">").
struct PaletteLists {
  std::vector<PaletteItem> targets;
  std::vector<PaletteItem> actions;
};

inline constexpr std::string_view kPalettePlaceholder = "Search pages, sections and notebooks (type > for commands)";
inline constexpr std::size_t kRecentPlaces = 8;

ui::Id palette_actions_id();

// Control+K while the palette is open opens the highlighted item's actions: the key goes to the palette
// rather than to the key map's Link command.
bool palette_takes_key(const AppState& state, const ui::UiKey& key, std::uint32_t modifiers);

// The shown section or page put first among the recent places (a place shown again moves up).
void remember_shown_place(AppState& state);

// The collectors: the commands of the table with their shortcuts and states, then one item per note
// tag; the places under their headings "Recent", "Notebooks", "Sections" and "Pages".
std::vector<PaletteItem> command_items(const AppState& state, const CommandStates& states);
std::vector<PaletteItem> target_items(const AppState& state);
// Appends one row per open notebook whose content is a notebook (a section file on its own and a
// notebook that could not be opened give none): its display name, the notebook as the place to go to,
// marked when its path is `shown`.
void notebook_palette_rows(std::vector<PaletteItem>& rows, std::span<const std::shared_ptr<const Library>> notebooks,
                           std::string_view shown);
// A page of the notebook search's index as a place: its title, its section's name as where it lies (the
// notebook's name when that is empty), and the page to go to. None when the page's notebook (the part
// of its section key before the line feed) is not among `libraries`.
std::optional<PaletteItem> palette_page_row(const notebook::SearchEntry& page,
                                            std::span<const std::shared_ptr<const Library>> libraries);

PaletteLists collect_palette_items(AppState& state);

// The filter list's rows of the items; they point into the items' strings.
std::vector<ui::MenuItem> palette_rows(std::span<const PaletteItem> items);

// The entries of an item's "Search actions" menu: "Run" with the command's shortcut and state, or "Open".
std::vector<PaletteItem> palette_item_actions(const PaletteItem& item);

// Runs a chosen item after the frame: a command is queued, a place is opened (a page of another
// section once that section is shown). The record handed on is traced as "palette".
void run_palette_item(AppState& state, const PaletteItem& item);

// Declares the palette and its actions menu while they are open; every frame, so the recent places
// follow what is shown.
void build_palette(AppState& state);

}  // namespace quillmere
