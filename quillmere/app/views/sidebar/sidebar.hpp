// The sidebar: the column at the window body's left (right, with the navigation bar there) that lists the
// open notebooks, each with its tree of section groups and sections, under a header with the sidebar
// toggle and the title "Notebooks", above the footer rows "New Notebook", "Open Existing" and "Options".
//
// It is declared every frame. `notebook_list` declares the rows, records where the section and group rows
// lay and leaves at most one `SidebarAction`; `build_sidebar` then runs the drag of a row and the action,
// which either changes the sidebar's own state (a row folded) or queues work for after the frame.
//
// What stays true:
// - A folded row's key is in the fold set; its tree closes to nothing and is then not declared at all.
// - A section or group row pressed and moved more than 4 points is lifted: it leaves its place, an image
//   of it follows the pointer and a gap opens where it would land. A release queues the notebook change
//   (a reorder within its group, or a move to another one) and never opens the section. A press released
//   sooner is a click.
// - Dropping the row back where it was queues nothing; a group never lands inside itself.
// - The rows are one tree for the keyboard: Up, Down, Home and End move among the rows shown, Right
//   opens a folded row or goes to its first row, Left folds an open row or goes to the row it lies in,
//   and Enter or Space on a row (or a screen reader's "click") does what a click does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/page/page_rows.hpp"
#include "quillmere/app/services/read_state.hpp"
#include "quillmere/app/state/sidebar_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr float kSidebarRowsWidth = 220;
inline constexpr float kSidebarRowHeight = 24;
inline constexpr float kSectionLiftDistance = 4;
inline constexpr float kDropGapHeight = 24;

// What a row asked for this frame; a later row's request replaces an earlier one.
namespace sidebar_action {
// The context menus of a section, a group and a notebook row, opened at `at`.
struct SectionMenu {
  NavigationTarget target;
  ui::Point at;
  friend bool operator==(const SectionMenu&, const SectionMenu&) = default;
};
struct GroupMenu {
  NavigationTarget target;
  ui::Point at;
  friend bool operator==(const GroupMenu&, const GroupMenu&) = default;
};
struct NotebookMenu {
  NavigationTarget target;
  ui::Point at;
  friend bool operator==(const NotebookMenu&, const NotebookMenu&) = default;
};
struct SectionClick {
  std::string path;
  std::size_t notebook = 0;
  friend bool operator==(const SectionClick&, const SectionClick&) = default;
};
struct ToggleFold {
  std::string key;
  friend bool operator==(const ToggleFold&, const ToggleFold&) = default;
};
struct FooterNew {
  friend bool operator==(const FooterNew&, const FooterNew&) = default;
};
struct FooterOpen {
  friend bool operator==(const FooterOpen&, const FooterOpen&) = default;
};
struct FooterOptions {
  friend bool operator==(const FooterOptions&, const FooterOptions&) = default;
};
struct ReconnectServer {
  std::string location;
  friend bool operator==(const ReconnectServer&, const ReconnectServer&) = default;
};
struct FinishRename {
  std::uint8_t outcome = kRenameCancelled;  // kRenameCommitted or kRenameCancelled
  friend bool operator==(const FinishRename&, const FinishRename&) = default;
};
struct ShowNotice {
  std::string title;
  std::string text;
  friend bool operator==(const ShowNotice&, const ShowNotice&) = default;
};
}  // namespace sidebar_action
using SidebarAction =
    std::variant<sidebar_action::SectionMenu, sidebar_action::GroupMenu, sidebar_action::NotebookMenu,
                 sidebar_action::SectionClick, sidebar_action::ToggleFold, sidebar_action::FooterNew,
                 sidebar_action::FooterOpen, sidebar_action::FooterOptions, sidebar_action::ReconnectServer,
                 sidebar_action::FinishRename, sidebar_action::ShowNotice>;

// Keys of the rows drawn bold for their unread pages (see `sidebar_key`).
using UnreadMarkers = std::unordered_set<std::string>;

// The rows marked for the sections with unread pages of the notebooks the read state does not hide.
[[nodiscard]] UnreadMarkers unread_markers(const ReadState& reads, std::span<const LibraryHandle> notebooks);
[[nodiscard]] UnreadMarkers unread_markers(const AppState& state);

// --- The folded rail's items ---

// A section as its tab lists it: its label, its colour (0xRRGGBB) and whether its row is marked for
// unread pages.
struct RailSectionItem {
  std::string label;
  std::uint32_t rgb = 0;
  bool marked = false;
  friend bool operator==(const RailSectionItem&, const RailSectionItem&) = default;
};
// A rename under way: the name typed for a section of a notebook.
struct PendingSectionName {
  std::string_view notebook;
  std::string_view section;
  std::string_view name;
};
// The current notebook's sections in order, as their tabs show them: the typed name in place of the
// label of the section being renamed, the tab colour (the default for one without its own), marked
// when `markers` holds its row's key.
[[nodiscard]] std::vector<RailSectionItem> rail_section_items(std::span<const ShownSection> sections,
                                                              std::string_view notebook,
                                                              std::optional<PendingSectionName> rename,
                                                              const UnreadMarkers& markers);

// --- One row ---

enum class FoldState : std::uint8_t { Folded, Unfolded };

// A row of the tree: its swatch (a linear colour, drawn in the theme's shade of it) or built-in icon, its
// label, the colour it is highlighted with, its depth (0 for notebooks and footer rows, 1 for a notebook's
// top level), and a fold arrow when it folds. `rename` is the field's record while the row is renamed.
// The row is 24 points tall, indented 6 + 16 points a level, and reports itself as a tree item. It takes
// clicks from the pointer, from Enter and Space once the keyboard has reached it, and from assistive
// technology's "click"; Right and Left pressed on it come back as a step into or out of it.
struct TreeRowSpec {
  std::variant<ui::Rgba, std::string_view> icon = std::string_view{};
  std::string_view label;
  std::optional<ui::Rgba> highlight;
  std::uint32_t depth = 0;
  bool dim = false;
  RenameTarget* rename = nullptr;
  bool bold = false;
  std::optional<FoldState> fold;
  bool tinted = false;  // a held row would drop into this group
};
// Right on a row opens it or goes to its first row; Left folds it or goes to the row it lies in.
enum class TreeStep : std::uint8_t { None, In, Out };
struct TreeRowResponse {
  ui::UiResponse response;
  bool fold_clicked = false;
  TreeStep step = TreeStep::None;
  std::uint8_t rename = kRenameEditing;  // the rename field's outcome this frame
};
// Declares the row `id` under the current parent.
TreeRowResponse tree_row(ui::UiContext& ui, ui::Id id, const TreeRowSpec& spec);

// What a click on an entry that could not be opened tells: why, under its `name`.
[[nodiscard]] sidebar_action::ShowNotice unavailable_notice(const GroupEntry& entry, std::string_view name);

// --- The drag's rules ---

// The section rows (groups with `groups`) directly in `parent`, in row order, without `dragged`.
[[nodiscard]] std::vector<std::string> sibling_paths(std::span<const SidebarRow> rows, std::string_view parent,
                                                     std::string_view dragged, bool groups = false);

// Where a row dragged to the pointer height `y` lands. Rows of the dragged item and inside it are passed
// over; the row holding `y` is taken (the last when `y` is below every row). The middle half of a group
// row is a drop into that group; otherwise the upper half goes before the row and the lower half before
// the next row of the same group (none: the group's end). No rows: no target.
[[nodiscard]] std::optional<DropTarget> drop_target_at(std::span<const SidebarRow> rows, std::string_view dragged,
                                                       float y);

// What the pointer did to the held row this frame.
struct SectionDragInput {
  ui::Point pointer;
  bool button_down = false;
};
// The held row followed: lifted past 4 points, marked dropped when the button is up. True when it was
// lifted in this step.
bool step_section_drag(SectionDrag& drag, const SectionDragInput& input);

// The notebook change a drop asks for; none when the row went back between its old neighbours.
[[nodiscard]] std::optional<LibraryAction> section_drop_action(const SectionDrag& drag, std::span<const SidebarRow> rows,
                                                               const std::string& notebook);

// --- The sidebar ---

// Runs what a row asked for: the fold set changed, a dialog shown, or work queued for after the frame. A
// section chosen while a held row has moved is not opened.
void run_sidebar_action(AppState& state, const SidebarAction& action);

// Declares the sidebar `width` points wide (its animated width) and carries out what it was asked: the
// header alone while the width is 0.5 points or less, nothing at all at 0.
void build_sidebar(AppState& state, float width);

// The header row: on a window that draws its own frame it is a title area, as the strip and the tab row
// are, so it takes presses there and the window moves or maximizes from it.
ui::Id sidebar_header_id();

}  // namespace quillmere
