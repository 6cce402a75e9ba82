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
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/state/conflicts_state.hpp"

namespace quillmere {

struct AppState;
struct SectionView;

// The version and conflict lists, when they are the open section's; none else.
[[nodiscard]] const PageVariants* open_variants(const AppState& state);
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
