// The open section's page conflicts and stored versions as the window holds them, and what the version
// menu and the page list's version rows ask for. Reading the lists again and stepping through a conflict
// copy's changes are in conflicts.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

// A stored version of a page shown in the page's place, read-only.
struct ShownVersion {
  onestore::ExGuid page;
  onestore::ExGuid version;
  friend bool operator==(const ShownVersion&, const ShownVersion&) = default;
};

struct PageVariants {
  std::string section;  // the section file the lists are of
  std::vector<onestore::PageConflicts> conflicts;
  std::optional<onestore::ExGuid> showing_conflicts;  // the page whose conflict copies are listed
  std::vector<onestore::PageVersions> versions;
  std::optional<onestore::ExGuid> showing_versions;  // the page whose versions are listed
  std::optional<std::size_t> selected_change;          // into the conflicting changes of `changes_of`
  onestore::ExGuid changes_of;
  bool for_next_section = false;  // read by a section-opening job: the lists of the section shown next
  std::optional<ShownVersion> shown_version;  // cleared whenever another page is shown
};

// What the version menu and the page list's version rows ask for, run after the frame.
enum class VersionScope : std::uint8_t { Section, SectionGroup, Notebook };
namespace version_action {
struct Show {
  onestore::ExGuid page;
  onestore::ExGuid version;
};
struct Restore {
  onestore::ExGuid page;
  onestore::ExGuid version;
};
struct Delete {
  onestore::ExGuid page;
  onestore::ExGuid version;
};
struct DeleteAll {
  VersionScope scope = VersionScope::Section;
};
// A copy of the version made a page of its own at the end of the notebook's section at `target`.
struct Copy {
  onestore::ExGuid page;
  onestore::ExGuid version;
  std::string target;
};
}  // namespace version_action
using VersionAction = std::variant<version_action::Show, version_action::Restore, version_action::Delete,
                                   version_action::DeleteAll, version_action::Copy>;

}  // namespace quillmere
