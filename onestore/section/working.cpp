#include "onestore/section/working.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/read/references.hpp"
#include "onestore/section/active.hpp"

namespace onestore {

Result<std::vector<std::pair<ExGuid, StoredObject>>> stored_declarations(ClearArena& arena,
                                                                          std::map<ExGuid, EditableObject> objects,
                                                                          const LoadedRevision* reuse) {
  std::vector<std::pair<ExGuid, StoredObject>> declarations;
  declarations.reserve(objects.size());
  for (auto& [id, object] : objects) {
    std::optional<ByteView> bytes;
    if (reuse) {
      auto held = reuse->objects.find(id);
      if (held != reuse->objects.end()) {
        const auto* plain = std::get_if<object_data::Plain>(&held->second.data);
        if (plain && std::ranges::equal(plain->bytes, object.bytes)) bytes = plain->bytes;
      }
    }
    if (!bytes) bytes = arena.copy(object.bytes);
    auto stored = stored_object_payload(object.jcid, *bytes, std::move(object.global_ids));
    if (!stored) return std::unexpected(stored.error());
    declarations.emplace_back(id, std::move(*stored));
  }
  return declarations;
}

Result<void> narrow_after_count(ObjectGraph& graph, const ReferenceUpdate& update) {
  if (!update.compact_all) return narrow_global_id_tables(graph.revision.objects, update.changed);
  std::vector<ExGuid> all;
  all.reserve(graph.revision.objects.size());
  for (const auto& [id, object] : graph.revision.objects) all.push_back(id);
  return narrow_global_id_tables(graph.revision.objects, std::span<const ExGuid>(all));
}

Result<WorkingRevision> working_revision_of(const OpenSection& section, const ExGuid& space,
                                            const ResolvedObjects& stored, std::uint32_t chain_length) {
  // The counter of count updates starts at the chain length, so a space whose chain is long writes a full
  // revision at its first commit.
  auto graph = prepare_object_graph(stored, chain_length);
  if (!graph) return std::unexpected(graph.error());
  // Objects nothing reaches are dropped: a working revision holds the page as it stands.
  for (auto object = graph->revision.objects.begin(); object != graph->revision.objects.end();) {
    object = graph->counts.contains(object->first) ? std::next(object) : graph->revision.objects.erase(object);
  }
  WorkingRevision working;
  working.file_data = section.file_data;
  working.baseline = *graph;
  working.objects = std::move(*graph);
  auto view = decode_document_definitions(space, working.objects, false, working_payloads(section, working));
  if (!view) return std::unexpected(view.error());
  working.view = std::move(*view);
  return working;
}

Result<WorkingRevision*> working_revision(OpenSection& section, const ExGuid& space) {
  auto found = section.spaces.find(space);
  if (found == section.spaces.end()) return fail("Object space has no active default revision", 0);
  ObjectSpaceState& state = found->second;
  if (auto* working = std::get_if<WorkingRevision>(&state.revision)) return working;

  const auto& stored = std::get<StoredSpaceRevision>(state.revision);
  auto working = working_revision_of(section, space, stored.objects, stored.chain_length);
  if (!working) return std::unexpected(working.error());
  state.revision = std::move(*working);
  return &std::get<WorkingRevision>(state.revision);
}

void record_in_snapshot(OpenSection& section, const ExGuid& space) {
  if (!section.snapshot || section.snapshot->spaces.contains(space)) return;
  auto held = section.spaces.find(space);
  section.snapshot->spaces.emplace(space, held == section.spaces.end() ? std::nullopt
                                                                       : std::optional<ObjectSpaceState>(held->second));
}

Result<bool> apply_object_changes(OpenSection& section, const ExGuid& space, std::span<const FilePayload> new_file_data,
                                  std::map<ExGuid, EditableObject> changes) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  if (!section.arena) end_on_broken("open section invariant", "an open section has its arena");
  record_in_snapshot(section, space);
  section.failed = true;
  auto found = working_revision(section, space);
  if (!found) return std::unexpected(found.error());
  WorkingRevision& working = **found;
  const std::size_t file_data_before = working.new_file_data.size();

  auto settled = normalize_object_edits(working.objects, std::move(changes), true);
  if (!settled) return std::unexpected(settled.error());
  for (const FilePayload& payload : new_file_data) {
    if (!payload.owner) {
      working.new_file_data.emplace_back(payload.guid, section.arena->copy(payload.bytes));
      continue;
    }
    section.held.push_back(payload.owner);
    working.new_file_data.emplace_back(payload.guid, payload.bytes);
  }

  if (!settled->empty()) {
    std::set<ExGuid> replaced;
    for (const auto& [id, object] : *settled) replaced.insert(replaced.end(), id);
    auto declarations = stored_declarations(*section.arena, std::move(*settled));
    if (!declarations) return std::unexpected(declarations.error());
    auto update = count_object_references(working.objects, std::move(*declarations));
    if (!update) return std::unexpected(update.error());
    if (auto narrowed = narrow_after_count(working.objects, *update); !narrowed) {
      return std::unexpected(narrowed.error());
    }
    if (auto viewed = update_active_view(working.view, working.objects, replaced, update->touched,
                                         working_payloads(section, working));
        !viewed) {
      return std::unexpected(viewed.error());
    }
    working.changed.insert(update->changed.begin(), update->changed.end());
  } else if (new_file_data.empty()) {
    section.failed = false;
    return false;
  }
  section.pending_file_data.insert(section.pending_file_data.end(),
                                   working.new_file_data.begin() + static_cast<std::ptrdiff_t>(file_data_before),
                                   working.new_file_data.end());
  section.failed = false;
  return true;
}

Result<EditableObject> set_flag_property(const StoredObject& object, std::uint32_t id, bool set) {
  auto editable = editable_properties(object);
  if (!editable) return std::unexpected(editable.error());
  if (set) {
    const PropertyUpdateView update(id, {});
    if (auto patched = patch_properties(editable->bytes, std::span(&update, 1)); !patched) {
      return std::unexpected(patched.error());
    }
  } else if (auto removed = replace_properties(editable->bytes, std::span(&id, 1)); !removed) {
    return std::unexpected(removed.error());
  }
  return editable;
}

}  // namespace onestore
