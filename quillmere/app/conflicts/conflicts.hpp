// The open section's page conflicts and page versions as the section last reported them, read again
// when they may have changed, and the conflicting changes of a conflict copy that the banner's "next"
// and "previous" step through.
//
// A conflict copy holds changes synchronization could not merge into its page; the section names the
// copy's objects that carry them. The lists belong to one section file: a record of another section is
// treated as empty, so a switch never shows the last section's copies under this one's pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/jobs/section_view.hpp"

namespace quillmere {

struct AppState;
struct SectionView;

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

// The stored version shown in place of the open page, if one is (read-only while it is).
[[nodiscard]] std::optional<ShownVersion> shown_stored_version(const AppState& state);
[[nodiscard]] bool stored_version_shown(const AppState& state);

// The record made the open section's: emptied, with its marks, when it was another section's.
PageVariants& variants_of(PageVariants& variants, const SectionView& view);

// The lists read again from the section's owner thread (this waits for it). On a failure nothing
// changes. A page whose copies or versions are shown and that has none any more is shown no longer.
[[nodiscard]] std::expected<void, notebook::NotebookError> refresh_page_conflicts(const SectionView& view,
                                                                                 PageVariants& variants);
[[nodiscard]] std::expected<void, notebook::NotebookError> refresh_page_versions(const SectionView& view,
                                                                                PageVariants& variants);

// The lists a section-opening job read beside the section, kept for that section when it is shown.
void keep_loaded_variants(AppState& state, LoadedSection& loaded);
// A section shown: it takes the lists a job read for it, or has them read when the record is another
// section's. Both lists read again for the open section; failures are one line on standard error each.
void take_up_page_variants(AppState& state);
void refresh_shown_variants(AppState& state);

// A paragraph that holds a conflicting change: its outline, its text's element in the outline and the
// text's length in UTF-16 units (the whole paragraph is the change).
struct ConflictChange {
  onestore::ExGuid outline;
  std::uint64_t element = 0;
  std::uint32_t length = 0;
  friend bool operator==(const ConflictChange&, const ConflictChange&) = default;
};

// The entry of the page `page` is, or is a conflict copy of; none when it has no conflict copies.
[[nodiscard]] const onestore::PageConflicts* conflicts_owning(const PageVariants& variants,
                                                              const onestore::ExGuid& page);

// The paragraphs of the open conflict copy that hold its conflicting changes tinted red; nothing on
// another page.
void tint_conflicting_changes(AppState& state);

// The conflicting changes of the open page in the canvas's order; none when it is no conflict copy.
[[nodiscard]] std::vector<ConflictChange> conflict_change_ranges(const AppState& state);

// The next (or previous) conflicting change selected and revealed. Backward from the first change and
// forward past the last nothing happens.
void select_conflict_change(AppState& state, bool next);

}  // namespace quillmere
