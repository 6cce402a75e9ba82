// The navigation context menu: a right-click (or a row's context-menu request) on a notebook, a section
// group, a section or a page opens one popup, "context-menu" at the root, with what can be done to that
// item. The item is kept in the application state while the popup is open; closing the popup in any way
// forgets it. A chosen row queues its work like every other menu: nothing changes while the interface is
// declared.
//
// The popup has three sub-menus keyed under its Id: "move" and "copy" (the sections a page can go to, or
// the groups a section or a group can move into) and "colors" (a section's colour, one of the notebook
// colours, stored as the section file keeps it: 0x00BBGGRR).
//
// A page of another section than the one shown is opened first; its chosen row waits as the pending page
// action until that page is shown, and is dropped when something else is shown instead.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/state/navigation_state.hpp"
#include "quillmere/app/views/sync/sync_panel.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr std::string_view kContextMenuKey = "context-menu";
ui::Id context_menu_id();

// The sub-menus a row can lead to.
enum class NavigationSubmenu : std::uint8_t { None, Move, Copy, Colours };

// One row of the menu: what it shows and what choosing it does (nothing for a row leading to a
// sub-menu).
struct NavigationEntry {
  std::string label;
  std::optional<NavigationAction> action;
  NavigationSubmenu submenu = NavigationSubmenu::None;
  bool enabled = true;
  bool separator_before = false;
};

// Opens the context menu for `target` at `anchor`, replacing the item an earlier one was for.
void open_context_menu(AppState& state, NavigationTarget target, ui::Point anchor);

// The rows of the menu for `target`, at least one.
[[nodiscard]] std::vector<NavigationEntry> navigation_menu(const AppState& state, const NavigationTarget& target);
// The rows of a section's "colors" sub-menu: the sixteen notebook colours, then "None"; a check mark on
// the row of `stored` (0x00BBGGRR), on "None" when there is no colour, on no row for a colour outside the
// table or an item the notebook does not list (`listed` false). Each colour's chip is in the theme's shade.
[[nodiscard]] std::vector<ui::MenuItem> section_colour_rows(bool listed, std::optional<std::uint32_t> stored,
                                                            const ui::UiTheme& theme);
// Where the "move" and "copy" rows lead, by path: for a page, every section of its notebook outside the
// recycle bin but its own; for a section or a group, the notebook's groups ("" the top level) outside the
// bin but the target itself, the groups inside it and the group that holds it now.
[[nodiscard]] std::vector<std::string> navigation_destinations(const AppState& state, const NavigationTarget& target);

// The notebook link of a notebook path: "onenote:///" and the path with each space written "%20".
[[nodiscard]] std::string notebook_link(std::string_view notebook);

// Where Theme… applies: the scope kind (0 page, 1 section, 2 notebook) and the identity of the page or
// section as 32 lower-case hexadecimal digits (empty for the notebook).
struct ThemeScopeRequest {
  std::uint8_t kind = 2;
  std::string key;
  std::string notebook;
  friend bool operator==(const ThemeScopeRequest&, const ThemeScopeRequest&) = default;
};
[[nodiscard]] std::optional<ThemeScopeRequest> theme_scope_of(const AppState& state, const NavigationTarget& target);

// The pending page action run once its page is shown; dropped when another page is shown or nothing is
// being opened any more. Called by the frame before the interface is declared.
void run_pending_page_action(AppState& state);

// The one-line sync status of the notebook at `notebook` for its menu, with the state's icon: "Offline"
// while working offline, else how its sections stand. Only the notebook whose section is open has a
// live state; any other has none.
[[nodiscard]] std::optional<SyncLook> notebook_sync_summary(const AppState& state, std::string_view notebook);
// Opens the "sync-status" popup for the notebook at `notebook`, at `anchor` (none: below the sync button).
void open_sync_status(AppState& state, const std::string& notebook, std::optional<ui::Point> anchor);

// Carries out a chosen row for `target`: most queue an action record.
[[nodiscard]] std::expected<void, std::string> run_navigation_action(AppState& state, const NavigationTarget& target,
                                                                     const NavigationAction& action);

// Declares the context menu while its popup is open, every frame; what a chosen row returned, if one was
// chosen.
std::optional<std::expected<void, std::string>> navigation_context_menu(AppState& state);

}  // namespace quillmere
