#include "quillmere/app/views/page_list/history_rows.hpp"

#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/commands/versions.hpp"

namespace quillmere {

void list_version_rows(const AppState& state, PageListView& view) {
  const PageVariants* variants = open_variants(state);
  if (variants == nullptr) return;
  if (const std::optional<ShownVersion> shown = shown_stored_version(state)) view.current = shown->version;
  if (!variants->showing_versions) return;
  const onestore::PageVersions* listed = listed_page_versions(state, *variants->showing_versions);
  if (listed == nullptr) return;
  view.versions_of = listed->page;
  view.versions.clear();
  for (const onestore::PageVersion& version : listed->versions)
    view.versions.push_back({version.version, version.author.value_or(std::string()), version.modified});
}

void list_conflict_rows(const AppState& state, PageListView& view) {
  const PageVariants* variants = open_variants(state);
  if (variants == nullptr) return;
  for (const onestore::PageConflicts& listed : variants->conflicts) view.with_history.insert(listed.page);
  for (const onestore::PageVersions& listed : variants->versions) view.with_history.insert(listed.page);
  if (!variants->showing_conflicts) return;
  const onestore::PageConflicts* owner = conflicts_owning(*variants, *variants->showing_conflicts);
  if (owner == nullptr) return;
  view.conflict_owner = owner->page;
  view.show_conflicts = true;
  view.conflicts.clear();
  for (const onestore::ConflictPage& copy : owner->conflicts) view.conflicts.push_back({copy.space, copy.title, copy.created});
}

}  // namespace quillmere
