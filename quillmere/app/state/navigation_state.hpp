// Where the user has been and what the navigation menus are about: the places visited with Back,
// Forward and the recent list, the swipe over the page being tracked, the navigation item a context
// menu is open for, and a page's chosen row waiting for its page to be shown. Stepping through the places
// is in navigation.hpp, the context menu in navigation_menu.hpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/command_id.hpp"
#include "quillmere/start/settings.hpp"
#include "ui/ui.hpp"

namespace quillmere {

inline constexpr std::size_t kBackPlaces = 100;
inline constexpr std::size_t kRecentPlaceCount = 8;

struct NavigationHistory {
  std::vector<Place> back;     // oldest first; at most kBackPlaces
  std::vector<Place> forward;  // the next one last
  std::vector<Place> recent;   // most recent first; at most kRecentPlaceCount, no two equal
  std::optional<Place> current;
};

// The open section as a step checks it: where it is, and the pages it lists now.
struct OpenSectionPages {
  std::string_view notebook;
  std::string_view section;
  std::span<const onestore::PageListEntry> pages;
};

// The page lists of the search index by section key (notebook path, a line feed, section path).
using IndexedPages = std::map<std::string, std::vector<onestore::ExGuid>, std::less<>>;

struct SwipeTracker {
  bool tracking = false;
  float moved_x = 0, moved_y = 0;
  std::optional<std::chrono::steady_clock::time_point> last_ended;
};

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

}  // namespace quillmere
