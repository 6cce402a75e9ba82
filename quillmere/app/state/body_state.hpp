// What the window body keeps across frames in the application state: the held section tab, the tab
// being renamed, the locked
// section that waits for its password, the password dialog's record its notice opens, the standing of
// the open page among its versions and conflict pages, and the notebook held while none of its sections
// is shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draw/model/geometry.hpp"
#include "quillmere/app/state/password_state.hpp"
#include "quillmere/app/state/rename_state.hpp"

namespace quillmere {

// A section tab held under the pressed button, from the press to the moment it has glided into place.
struct TabDragState {
  std::size_t index = 0;  // the tab pressed
  draw::Rectangle rect;   // the tab at the press
  draw::Point press;      // the pointer at the press
  draw::Point grab;       // the pointer less the tab's top-left corner at the press
  bool moving = false;    // the pointer has been more than 4 points from the press; never cleared
  bool cancelled = false; // Escape while moving: the release moves nothing
  bool finished = false;  // released
  friend bool operator==(const TabDragState&, const TabDragState&) = default;
};

// A section tab renamed in place: the section and the name typed so far (the field's target names no
// page), and why the library refused the name given last, shown until the next one is given.
struct SectionRename {
  std::string section;  // relative to the notebook
  RenameTarget field;
  std::optional<std::string> problem;
};

// A protected section that waits for its password.
struct LockedSection {
  std::string path;      // relative to the notebook
  std::string notebook;  // the folder
  friend bool operator==(const LockedSection&, const LockedSection&) = default;
};

// A notebook open while none of its sections is shown: it has none, or they are still arriving.
struct SectionlessNotebook {
  std::string path;
  bool fetching = false;  // its sections are still being fetched from a remote drive
};

// A page as versions and conflict pages name it: its 16-byte identity and its number.
struct PageKey {
  std::array<std::uint8_t, 16> guid{};
  std::uint32_t n = 0;
  friend bool operator==(const PageKey&, const PageKey&) = default;
};

// The open page against the current page's earlier versions and its conflict pages.
struct PageStanding {
  PageKey open;
  std::vector<PageKey> versions;
  std::vector<PageKey> conflicts;
  std::vector<std::uint32_t> conflicting_changes;  // of the open conflict page
  std::optional<std::size_t> selected_change;
};

// What the banner's menus ask for, run after the frame.
namespace conflict_action {
struct ShowConflicts {
  bool shown = true;  // false hides them
};
struct DeleteConflictPage {};
struct CopyConflictPage {
  std::string section;  // relative to the notebook
};
struct SelectChange {
  bool next = true;
};
struct CollapseConflicts {};
}  // namespace conflict_action
using ConflictAction = std::variant<conflict_action::ShowConflicts, conflict_action::DeleteConflictPage,
                                    conflict_action::CopyConflictPage, conflict_action::SelectChange,
                                    conflict_action::CollapseConflicts>;

// What the welcome view's rows ask for, run after the frame.
enum class WelcomeAction : std::uint8_t { NewNotebook, OpenExisting, OpenServer, InstallDesktopEntry };

}  // namespace quillmere
