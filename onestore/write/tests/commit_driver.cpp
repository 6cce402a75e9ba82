#include "onestore/write/tests/commit_driver.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "onestore/read/references.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {
namespace {

[[noreturn]] void broken(const char* what) { end_on_broken("commit driver invariant", what); }

// Moves every view of `revision` that lies in [from, from + size) to the same place after `to`.
void rebase_views(LoadedRevision& revision, const std::uint8_t* from, std::size_t size, const std::uint8_t* to) {
  const auto begin = reinterpret_cast<std::uintptr_t>(from);
  const auto moved = [&](ByteView view) {
    const auto at = reinterpret_cast<std::uintptr_t>(view.data());
    if (view.empty() || at < begin || at - begin >= size) return view;
    return ByteView(to + (at - begin), view.size());
  };
  for (auto& [id, object] : revision.objects) {
    std::visit(overloaded{
                   [&](object_data::Plain& data) { data.bytes = moved(data.bytes); },
                   [&](object_data::Encrypted& data) { data.bytes = moved(data.bytes); },
                   [&](object_data::FileData& data) {
                     data.reference = moved(data.reference);
                     data.extension = moved(data.extension);
                   },
               },
               object.data);
  }
}

// One space's part of a commit, from its graph to its encoded revision.
struct PendingSpace {
  ExGuid space;
  ObjectGraph graph;
  ReferenceUpdate update;
  std::optional<ExGuid> dependency;
  std::map<ExGuid, std::vector<std::uint8_t>> buffers;  // the new data, until it lies in the image
  EncodedRevision encoded;
};

}  // namespace

Result<std::unique_ptr<CommitDriver>> CommitDriver::open(std::vector<std::uint8_t> image, bool verify) {
  std::unique_ptr<CommitDriver> driver(new CommitDriver);
  driver->image_ = std::move(image);
  driver->verify_ = verify;
  auto store = parse_store(driver->image_);
  if (!store) return std::unexpected(store.error());
  if (!store->crc_mismatches.empty()) {
    return fail("Commit driver: the transaction log has a checksum mismatch", store->crc_mismatches.front());
  }
  if (store->header.is_toc) return fail("Commit driver: a table of contents is not a section", 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  auto state = prepare_append(*store);
  if (!state) return std::unexpected(state.error());
  driver->state_ = std::move(*state);
  for (const auto& [id, space] : revisions->object_spaces) {
    auto rid = active_default_revision(*revisions, id);
    if (!rid) return std::unexpected(rid.error());
    auto loaded = load_revision(*revisions, id, *rid);
    if (!loaded) return std::unexpected(loaded.error());
    driver->spaces_.emplace(id, Space{std::move(*loaded), *rid, 0, {}});
  }
  return driver;
}

std::vector<ExGuid> CommitDriver::spaces() const {
  std::vector<ExGuid> ids;
  ids.reserve(spaces_.size());
  for (const auto& [id, space] : spaces_) ids.push_back(id);
  return ids;
}

const LoadedRevision& CommitDriver::revision(const ExGuid& space) const {
  auto found = spaces_.find(space);
  if (found == spaces_.end()) broken("a working revision is asked of a space the driver knows");
  return found->second.revision;
}

const ExGuid& CommitDriver::revision_id(const ExGuid& space) const {
  auto found = spaces_.find(space);
  if (found == spaces_.end()) broken("a revision id is asked of a space the driver knows");
  return found->second.rid;
}

Result<CommitOutcome> CommitDriver::commit(std::span<const SpaceChange> changes,
                                           std::span<const FilePayload> payloads) {
  StoreWriter writer(state_);
  const std::vector<ImageRegion> regions{{0, image_}};
  // Reserved: the written revisions point at the graphs and updates, which must not move.
  std::vector<PendingSpace> pending;
  pending.reserve(changes.size());
  std::set<ExGuid> seen;

  for (const SpaceChange& change : changes) {
    if (!seen.insert(change.space).second) return fail("Commit driver: a space changes twice in one commit", 0);
    const auto known = spaces_.find(change.space);
    const bool new_space = known == spaces_.end();
    LoadedRevision working;
    if (new_space) {
      if (!change.roots) return fail("Commit driver: a new space needs its roots", 0);
      if (!change.edits.empty()) return fail("Commit driver: a new space has no stored objects to edit", 0);
    } else {
      working = known->second.revision;
    }
    auto graph = prepare_object_graph(std::move(working), new_space ? 0 : known->second.refcount_updates);
    if (!graph) return std::unexpected(graph.error());
    // New roots are counted by the update, against the roots the graph was counted with.
    const bool roots_change = change.roots && *change.roots != graph->revision.roots;
    if (change.roots) graph->revision.roots = *change.roots;

    auto edited = apply_object_edits(graph->revision, change.edits);
    if (!edited) return std::unexpected(edited.error());
    for (const auto& [id, object] : change.objects) {
      if (!edited->emplace(id, object).second) return fail("Duplicate object edit", 0);
    }
    auto normalized = normalize_object_edits(*graph, std::move(*edited), true);
    if (!normalized) return std::unexpected(normalized.error());
    if (normalized->empty() && !roots_change && !new_space) continue;

    PendingSpace& p = pending.emplace_back();
    p.space = change.space;
    p.graph = std::move(*graph);
    std::set<ExGuid> changed_data;
    std::set<ExGuid> new_objects;
    std::vector<std::pair<ExGuid, StoredObject>> replacements;
    replacements.reserve(normalized->size());
    for (auto& [id, editable] : *normalized) {
      changed_data.insert(id);
      if (!p.graph.revision.objects.contains(id)) new_objects.insert(id);
      const std::vector<std::uint8_t>& bytes = p.buffers[id] = std::move(editable.bytes);
      auto stored = stored_object_payload(editable.jcid, bytes, std::move(editable.global_ids));
      if (!stored) return std::unexpected(stored.error());
      replacements.emplace_back(id, std::move(*stored));
    }
    auto update = count_object_references(p.graph, std::move(replacements));
    if (!update) return std::unexpected(update.error());
    p.update = std::move(*update);
    if (!p.update.compact_all) {
      if (new_space) broken("a new space's first revision is a full one");
      p.dependency = known->second.rid;
    }

    RevisionPlan plan;
    plan.dependency = p.dependency;
    plan.objects = &p.graph.revision;
    plan.changes = &p.update;
    plan.changed_data = std::move(changed_data);
    plan.new_objects = std::move(new_objects);
    plan.space = change.space;
    plan.new_space = new_space;
    std::vector<EncodedNode> nodes;
    auto encoded = encode_revision(writer, plan, regions, nullptr, nodes);
    if (!encoded) return std::unexpected(encoded.error());
    p.encoded = std::move(*encoded);
    if (auto placed = append_to_revision_list(writer, change.space, new_space, nodes); !placed) {
      return std::unexpected(placed.error());
    }
    Result<void> narrowed;
    if (p.update.compact_all) {
      std::vector<ExGuid> all;
      all.reserve(p.graph.revision.objects.size());
      for (const auto& [id, object] : p.graph.revision.objects) all.push_back(id);
      narrowed = narrow_global_id_tables(p.graph.revision.objects, std::span<const ExGuid>(all));
    } else {
      narrowed = narrow_global_id_tables(p.graph.revision.objects, p.update.changed);
    }
    if (!narrowed) return std::unexpected(narrowed.error());
  }

  if (auto written = write_file_data_objects(writer, payloads, nullptr); !written) {
    return std::unexpected(written.error());
  }
  auto built = build_transaction(std::move(writer));
  if (!built) return std::unexpected(built.error());
  CommitOutcome outcome;
  if (!*built) return outcome;
  const Transaction& transaction = (*built)->transaction;

  if (verify_) {
    std::vector<WrittenRevision> written;
    written.reserve(pending.size());
    for (const PendingSpace& p : pending) {
      written.push_back(WrittenRevision{p.space, p.encoded.rid, p.dependency, 1, ExGuid{}, &p.graph, &p.update});
    }
    if (auto verified = verify_transaction(state_, (*built)->state, transaction, regions, written, {}, payloads, nullptr);
        !verified) {
      return std::unexpected(verified.error());
    }
  }

  // Grow the image so that the append does not move it underneath the views, moving them first when it
  // has to move.
  const std::size_t needed = image_.size() + transaction.append.size();
  if (needed > image_.capacity()) {
    std::vector<std::uint8_t> grown;
    grown.reserve(std::max(needed, image_.capacity() * 2));
    grown.assign(image_.begin(), image_.end());
    for (auto& [id, space] : spaces_) rebase_views(space.revision, image_.data(), image_.size(), grown.data());
    for (PendingSpace& p : pending) rebase_views(p.graph.revision, image_.data(), image_.size(), grown.data());
    image_.swap(grown);
  }
  if (auto applied = apply_transaction(transaction, image_); !applied) return std::unexpected(applied.error());

  for (PendingSpace& p : pending) {
    Space& space = spaces_[p.space];
    // Data written anew is viewed where the transaction put it. What no chunk holds (the texts of a new
    // file-data declaration) stays owned by the space, in place of what an earlier edit of the object left.
    for (const NewObjectData& data : p.encoded.new_data) {
      auto object = p.graph.revision.objects.find(data.id);
      auto* plain = object == p.graph.revision.objects.end() ? nullptr : std::get_if<object_data::Plain>(&object->second.data);
      if (!plain) broken("new object data belongs to a property-set object of the revision");
      if (data.chunk.stp + data.chunk.cb > image_.size() || data.chunk.cb != plain->bytes.size()) {
        broken("new object data lies in the image after the commit");
      }
      plain->bytes = ByteView(image_.data() + data.chunk.stp, data.chunk.cb);
      p.buffers.erase(data.id);
      space.owned.erase(data.id);
    }
    for (auto& [id, bytes] : p.buffers) space.owned[id] = std::move(bytes);
    space.revision = std::move(p.graph.revision);
    space.rid = p.encoded.rid;
    space.refcount_updates = p.graph.refcount_updates;
    outcome.revisions.emplace(p.space, p.encoded.rid);
    if (p.update.compact_all) ++outcome.full_revisions;
  }
  state_ = std::move((*built)->state);
  outcome.committed = true;
  outcome.appended = transaction.append.size();
  outcome.patched = transaction.header.size();
  for (const Patch& patch : transaction.patches) outcome.patched += patch.bytes.size();
  return outcome;
}

}  // namespace onestore::testing
