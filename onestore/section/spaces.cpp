#include "onestore/section/spaces.hpp"

#include <span>
#include <utility>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/references.hpp"
#include "onestore/document/editable.hpp"

namespace onestore {

Result<void> add_object_space(OpenSection& section, const ExGuid& identity, std::map<std::uint32_t, ExGuid> roles,
                              std::map<ExGuid, EditableObject> objects) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  if (identity.guid.is_zero() || section.spaces.contains(identity)) {
    return fail("Choose a new object-space identity in a section file", 0);
  }
  if (roles.empty() || objects.empty()) return fail("New object space needs roots and objects", 0);
  if (!section.arena) end_on_broken("open section invariant", "an open section has its arena");

  // No stored objects and no counts: every object is new, nothing is dropped as unchanged.
  auto graph = prepare_object_graph(LoadedRevision{std::move(roles), {}}, 0);
  if (!graph) return std::unexpected(graph.error());
  auto settled = normalize_object_edits(*graph, std::move(objects), true);
  if (!settled) return std::unexpected(settled.error());

  std::vector<std::pair<ExGuid, StoredObject>> added;
  added.reserve(settled->size());
  for (auto& [id, object] : *settled) {
    const ByteView bytes = section.arena->copy(object.bytes);
    auto stored = stored_object_payload(object.jcid, bytes, std::move(object.global_ids));
    if (!stored) return std::unexpected(stored.error());
    added.emplace_back(id, std::move(*stored));
  }

  // A rollback of the edit being applied removes the space again.
  if (section.snapshot) section.snapshot->spaces.try_emplace(identity, std::nullopt);

  section.failed = true;
  auto update = count_object_references(*graph, std::move(added));
  if (!update) return std::unexpected(update.error());
  std::vector<ExGuid> all;
  all.reserve(graph->revision.objects.size());
  for (const auto& [id, object] : graph->revision.objects) all.push_back(id);
  if (auto narrowed = narrow_global_id_tables(graph->revision.objects, std::span<const ExGuid>(all)); !narrowed) {
    return std::unexpected(narrowed.error());
  }
  auto view = decode_document_definitions(identity, graph->revision, 0, file_data_context(section.file_data));
  if (!view) return std::unexpected(view.error());

  WorkingRevision working{std::move(*view), {}, section.file_data, std::move(*graph), {}, std::move(update->changed)};
  ObjectSpaceState state;
  state.revision = std::move(working);
  section.spaces.emplace(identity, std::move(state));
  section.failed = false;
  return {};
}

}  // namespace onestore
