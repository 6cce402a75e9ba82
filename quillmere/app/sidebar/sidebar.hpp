// The sidebar: the column at the window body's left (right, with the navigation bar there) that lists the
// open notebooks with their section groups and sections, under a header with the sidebar toggle and the
// title "Notebooks", above the footer rows "New Notebook", "Open Existing" and "Options".
//
// It is declared every frame. The row builder declares the rows, records where they lie and answers at
// most one `SidebarAction`; `build_sidebar` then runs the drag of a section row and the action, which
// either changes the sidebar's own state (a row folded) or queues work for after the frame.
//
// What stays true:
// - A folded row (its path in `collapsed_paths`) declares no children; nothing of it is stored.
// - A section row pressed and moved more than 4 points is lifted and follows the pointer; a release then
//   queues the notebook change (a reorder within its group, or a move to another one) and never opens the
//   section. A press released sooner is a click.
// - Dropping the row back where it was queues nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "quillmere/app/jobs/section_view.hpp"
#include "quillmere/app/library/library.hpp"
#include "quillmere/app/navigation/navigation_menu.hpp"
#include "quillmere/app/read_state.hpp"
#include "quillmere/app/sidebar/sidebar_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr float kSidebarRowsWidth = 220;
inline constexpr float kSidebarRowHeight = 26;
inline constexpr float kSectionLiftDistance = 4;
inline constexpr float kSectionDropProbe = 12;

// What a row asked for this frame.
namespace sidebar_action {
struct SelectSection {
  std::string section;
  std::size_t notebook = 0;
  friend bool operator==(const SelectSection&, const SelectSection&) = default;
};
struct ToggleCollapsed {
  std::string path;
  friend bool operator==(const ToggleCollapsed&, const ToggleCollapsed&) = default;
};
struct StartNewNotebook {
  friend bool operator==(const StartNewNotebook&, const StartNewNotebook&) = default;
};
struct OpenExisting {
  friend bool operator==(const OpenExisting&, const OpenExisting&) = default;
};
struct ConnectServer {
  std::string location;
  friend bool operator==(const ConnectServer&, const ConnectServer&) = default;
};
struct ShowOptions {
  friend bool operator==(const ShowOptions&, const ShowOptions&) = default;
};
struct ContextMenu {
  NavigationTarget target;
  ui::Point at;
  friend bool operator==(const ContextMenu&, const ContextMenu&) = default;
};
struct CommitRename {
  bool commit = false;
  friend bool operator==(const CommitRename&, const CommitRename&) = default;
};
struct ShowMessage {
  std::string title;
  std::string text;
  friend bool operator==(const ShowMessage&, const ShowMessage&) = default;
};
}  // namespace sidebar_action
using SidebarAction =
    std::variant<sidebar_action::SelectSection, sidebar_action::ToggleCollapsed, sidebar_action::StartNewNotebook,
                 sidebar_action::OpenExisting, sidebar_action::ConnectServer, sidebar_action::ShowOptions,
                 sidebar_action::ContextMenu, sidebar_action::CommitRename, sidebar_action::ShowMessage>;

// Keys of the rows that show the unread marker: the notebook path, a line feed, and the section's path,
// an enclosing group's path, or nothing for the notebook itself.
using UnreadMarkers = std::unordered_set<std::string>;

// The rows marked for the sections with unread pages of the notebooks the read state does not hide.
[[nodiscard]] UnreadMarkers unread_markers(const ReadState& reads, std::span<const LibraryHandle> notebooks);
[[nodiscard]] UnreadMarkers unread_markers(const AppState& state);

// The section rows directly in `group` (none: the top level), in row order, without the held section.
[[nodiscard]] std::vector<std::string> sibling_section_paths(std::span<const SidebarRow> rows,
                                                            const std::optional<std::string>& group,
                                                            std::string_view dragged);
// The rows with the lifted row's gap closed: while a row is lifted, every row from its place down moves
// up by its height.
[[nodiscard]] std::vector<SidebarRow> rows_without_lifted(std::span<const SidebarRow> rows, const SectionDrag& drag);

// Where a row dropped with its top at `y` lands: the group (none: the top level) and the section it goes
// before (none: the group's end). The middle half of a group row is that group's end.
struct SidebarDropTarget {
  std::optional<std::string> group;
  std::optional<std::string> anchor;
  bool into_group_row = false;  // the probe lies on the middle half of the group row `group`
  friend bool operator==(const SidebarDropTarget&, const SidebarDropTarget&) = default;
};
[[nodiscard]] std::optional<SidebarDropTarget> sidebar_drop_target(std::span<const SidebarRow> rows, float y);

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

// Runs what a row asked for: the folded set changed, or work queued for after the frame. A section chosen
// while a held row has moved is not opened.
void run_sidebar_action(AppState& state, const SidebarAction& action);

// Declares the sidebar `width` points wide (its animated width) and carries out what it was asked.
void build_sidebar(AppState& state, float width);

}  // namespace quillmere
