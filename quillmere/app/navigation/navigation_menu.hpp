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
#include "quillmere/app/sync/sync_panel.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

enum class TargetKind : std::uint8_t { Notebook, Group, Section, Page, RecentPlace, SavedServer };

// A navigation item: a notebook, a section group or a section by its path in the notebook, a page of a
// section, a recent place (its notebook) or a saved server. The palette opens these; the context menu is
// for one.
struct NavigationTarget {
  TargetKind kind = TargetKind::Section;
  // The folder; the file itself for a section shown on its own; a recent place's notebook; a saved
  // server's location.
  std::string notebook;
  std::string path;      // the group or section, relative to the folder; a page's section
  std::optional<onestore::ExGuid> page;
  std::string name;  // the notebook's, group's or section's name, the page's title as listed
  friend bool operator==(const NavigationTarget&, const NavigationTarget&) = default;
};

// The item a context menu is open for and the point (window points) where its row asked for the menu.
struct ContextMenuTarget {
  NavigationTarget target;
  ui::Point anchor;
};

inline constexpr std::string_view kContextMenuKey = "context-menu";
ui::Id context_menu_id();

// What a row of the menu does, run after the frame.
namespace navigation_action {
struct Open {};
struct Rename {};
struct Delete {};  // a page or a section into the recycle bin
struct NewPage {};
struct NewSubpage {};
struct NewSection {};
struct NewSectionGroup {};
struct MoveTo {
  std::string destination;  // a section's path in the notebook
  friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct CopyTo {
  std::string destination;
  friend bool operator==(const CopyTo&, const CopyTo&) = default;
};
// The section's colour as section files keep it (0x00BBGGRR); none takes the colour away.
struct SetColour {
  std::optional<std::uint32_t> colour;
  friend bool operator==(const SetColour&, const SetColour&) = default;
};
struct SyncStatus {
  std::string summary;
  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};
struct Properties {};
struct OpenFolder {};  // the notebook's folder opened, a section shown in the file manager
struct Close {};
struct SaveAs {};
struct RecycleBin {};
struct EmptyRecycleBin {};
struct MarkNotebookRead {};
struct CopyLink {};
struct MakeSubpage {};
struct PromoteSubpage {};
struct PageVersions {
  bool show = true;
  friend bool operator==(const PageVersions&, const PageVersions&) = default;
};
struct Theme {};
struct SyncNow {};
struct NewNotebook {};
// The dialog of a new notebook in iCloud Drive, which only says how to turn it on.
struct NewCloudNotebook {};
// The notebook changes places with its neighbour in the open list.
struct MoveNotebook {
  bool up = true;
  friend bool operator==(const MoveNotebook&, const MoveNotebook&) = default;
};
struct PasswordProtect {};
// A command of the window run as its other places run it (Print…, Export as PDF…).
struct RunCommand {
  Command command;
  friend bool operator==(const RunCommand&, const RunCommand&) = default;
};
}  // namespace navigation_action
using NavigationAction =
    std::variant<navigation_action::Open, navigation_action::Rename, navigation_action::Delete,
                 navigation_action::NewPage, navigation_action::NewSubpage, navigation_action::NewSection,
                 navigation_action::NewSectionGroup, navigation_action::MoveTo, navigation_action::CopyTo,
                 navigation_action::SetColour, navigation_action::SyncStatus, navigation_action::Properties,
                 navigation_action::OpenFolder, navigation_action::Close, navigation_action::SaveAs,
                 navigation_action::RecycleBin, navigation_action::EmptyRecycleBin,
                 navigation_action::MarkNotebookRead, navigation_action::CopyLink, navigation_action::MakeSubpage,
                 navigation_action::PromoteSubpage, navigation_action::PageVersions, navigation_action::Theme,
                 navigation_action::SyncNow, navigation_action::NewNotebook, navigation_action::MoveNotebook,
                 navigation_action::PasswordProtect, navigation_action::RunCommand,
                 navigation_action::NewCloudNotebook>;

// A row chosen for a page of another section, held until that page is shown.
struct PendingPageAction {
  NavigationTarget target;
  NavigationAction action;
};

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
