#include "onestore/section/spaces.hpp"

#include <span>
#include <utility>
#include <vector>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/references.hpp"
#include "onestore/section/active.hpp"
#include "onestore/section/working.hpp"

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
  // What the next commit starts from: the roots, nothing stored yet.
  ObjectGraph baseline = *graph;
  auto settled = normalize_object_edits(*graph, std::move(objects), true);
  if (!settled) return std::unexpected(settled.error());
  auto added = stored_declarations(*section.arena, std::move(*settled));
  if (!added) return std::unexpected(added.error());

  // A rollback of the edit being applied removes the space again.
  if (section.snapshot) section.snapshot->spaces.try_emplace(identity, std::nullopt);

  section.failed = true;
  auto update = count_object_references(*graph, std::move(*added));
  if (!update) return std::unexpected(update.error());
  if (auto narrowed = narrow_after_count(*graph, *update); !narrowed) return std::unexpected(narrowed.error());

  WorkingRevision working;
  working.file_data = section.file_data;
  working.objects = std::move(*graph);
  working.baseline = std::move(baseline);
  working.changed = std::move(update->changed);
  auto view = decode_document_definitions(identity, working.objects, false, working_payloads(section, working));
  if (!view) return std::unexpected(view.error());
  working.view = std::move(*view);
  ObjectSpaceState state;
  state.revision = std::move(working);
  section.spaces.emplace(identity, std::move(state));
  section.failed = false;
  return {};
}

}  // namespace onestore
