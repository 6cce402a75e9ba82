// The stored versions of the open section's pages: listed under a page in the page list, one shown
// read-only in the page's place, and the version menu over it (restore, delete one, delete them all in
// the section, its group or the notebook, hide the list).
//
// A version is shown through the page-version job; while it is shown the section view still names the
// page itself and `PageVariants::shown_version` says which version is on screen. Any other page shown
// clears the mark (take_up_page_variants).
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// The open page's stored versions as the section last listed them; none without any.
[[nodiscard]] const onestore::PageVersions* listed_page_versions(const AppState& state, const onestore::ExGuid& page);
// Whether the page list shows the page's versions under it.
[[nodiscard]] bool page_versions_listed(const AppState& state, const onestore::ExGuid& page);

// A version row clicked: its version shown, unless it is shown already or is no version of the page.
void open_version_row(AppState& state, const onestore::ExGuid& page, const onestore::ExGuid& version);
// A sub-row clicked: a conflict copy's opens the copy, a version's its version.
void open_sub_row(AppState& state, const onestore::ExGuid& page, const onestore::ExGuid& sub);

// Page Versions' action: the list under the page shown or hidden; hiding it while one of its versions is
// shown shows the page itself again.
[[nodiscard]] std::expected<void, std::string> show_page_versions(AppState& state, const action::ShowPageVersions& request);
[[nodiscard]] std::expected<void, std::string> run_version_action(AppState& state, const VersionAction& request);

// For each page with stored versions, in order, the page and its versions' identities: what deleting
// them all names.
[[nodiscard]] std::vector<notebook::PageVersionList> version_page_lists(std::span<const onestore::PageVersions> stored);
// Every stored version of every page of the section deleted in one edit; nothing sent when it has none.
[[nodiscard]] notebook::NotebookResult<void> delete_all_page_versions(const notebook::Section& section);

// The sections a wider version deletion covers: every section below the group at `group` (its path in
// the notebook, empty for the notebook itself), the recycle bin's included, in the tree's breadth-first
// order; none for a group the tree does not hold. A single section is itself, whatever the group.
[[nodiscard]] std::vector<std::string> sections_in_scope(const Library& library, std::string_view group);
[[nodiscard]] std::vector<std::string> sections_below(const LibraryGroup& root, std::string_view group);

// The body of a thread of its own: the sections of the scope that `shown` (the path in the notebook of
// the section the window clears itself) lies in, listed here, each other one opened, cleared and closed
// in turn. A failure is the line "Deleting the versions in P failed: E" on standard error, and the next
// section goes on.
void run_delete_versions_job(const LibraryHandle& library, VersionScope scope, std::string shown);

// The question asked before every version of a scope goes: "Do you want to delete all page versions in
// the section "Name"?".
[[nodiscard]] std::string delete_versions_question(VersionScope scope, std::string_view name);
inline constexpr std::string_view kDeleteVersionsDetail = "You can't restore these versions afterward.";

// Where "Copy Page To…" can put a copy of the shown version: the notebook's other sections as the tab row
// lists them (the recycle bin's only while one of them is shown), by path in the notebook and name.
struct CopyTarget {
  std::string path;
  std::string name;
  friend bool operator==(const CopyTarget&, const CopyTarget&) = default;
};
[[nodiscard]] std::vector<CopyTarget> version_copy_targets(const AppState& state);

// The version menu's rows, in order, with whether each may be chosen.
struct VersionMenuRow {
  std::string_view label;
  bool enabled = true;
};
[[nodiscard]] std::vector<VersionMenuRow> version_menu_rows(const AppState& state);

}  // namespace quillmere
