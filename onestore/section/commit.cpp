#include "onestore/section/commit.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <variant>

#include "onestore/document/decode.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/working.hpp"

namespace onestore {

namespace {

[[noreturn]] void broken_commit(const char* what) { end_on_broken("section commit invariant", what); }

// Lets go of the objects the roots no longer reach.
std::set<ExGuid> drop_unreached(ObjectGraph& graph) {
  std::set<ExGuid> dropped;
  for (auto object = graph.revision.objects.begin(); object != graph.revision.objects.end();) {
    if (graph.counts.contains(object->first)) {
      ++object;
    } else {
      dropped.insert(dropped.end(), object->first);
      object = graph.revision.objects.erase(object);
    }
  }
  return dropped;
}

// Two declarations store the same object: equal JCIDs, equal stored forms with byte-equal data, and for a
// property set the same GUID behind every table index its references use (absent from both counts as
// the same).
Result<bool> same_stored_object(const StoredObject& a, const StoredObject& b) {
  if (a.jcid != b.jcid || !(a.data == b.data)) return false;
  const auto* plain = std::get_if<object_data::Plain>(&a.data);
  if (!plain) return true;
  auto indices = referenced_table_indices(plain->bytes);
  if (!indices) return std::unexpected(indices.error());
  const GlobalIdTable& table_a = table_of(a.global_ids);
  const GlobalIdTable& table_b = table_of(b.global_ids);
  for (const std::uint32_t index : *indices) {
    const Guid* guid_a = table_a.find(index);
    const Guid* guid_b = table_b.find(index);
    if ((guid_a == nullptr) != (guid_b == nullptr)) return false;
    if (guid_a && *guid_a != *guid_b) return false;
  }
  return true;
}

// Whether a commit has anything of the space to prepare or write.
bool has_writes(const ObjectSpaceState& state) {
  const auto* working = std::get_if<WorkingRevision>(&state.revision);
  return (working && !working->changed.empty()) || state.forced || (state.history && !state.history->changes.empty()) ||
         !state.queued.empty() || !state.queued_pairs.empty();
}

// The same stored form and data, tables not looked into.
bool same_data(const StoredObject& a, const StoredObject& b) { return a.jcid == b.jcid && a.data == b.data; }

struct HistoryWrite {
  ObjectGraph graph;
  ReferenceUpdate update;
  EncodedRevision encoded;
  std::optional<ExGuid> dependency;
  std::uint32_t chain_length = 1;
};

// What the commit did for one space, kept for the state update after the check.
struct SpaceRecord {
  ExGuid space;
  ObjectSpaceState* state = nullptr;
  bool prepared = false;
  std::optional<PreparedSpace> prepared_space;
  std::optional<EncodedRevision> revision;
  std::unique_ptr<HistoryWrite> history;
  std::vector<ExGuid> queued;
};

RevisionPlan plan_of(const ExGuid& space, bool new_space, const ObjectGraph& objects, const ReferenceUpdate& update,
                     std::set<ExGuid> changed_data, std::set<ExGuid> new_objects) {
  RevisionPlan plan;
  plan.objects = &objects.revision;
  plan.changes = &update;
  plan.changed_data = std::move(changed_data);
  plan.new_objects = std::move(new_objects);
  plan.space = space;
  plan.new_space = new_space;
  return plan;
}

// The version-history context's new revision: its stored objects with the pending changes encoded into them.
Result<std::unique_ptr<HistoryWrite>> write_history(StoreWriter& writer, const OpenSection& section,
                                                    const ExGuid& space, const HistoryRevision& history,
                                                    bool new_space, std::span<const ImageRegion> regions,
                                                    const CommitCipher& cipher, std::vector<EncodedNode>& nodes) {
  auto write = std::make_unique<HistoryWrite>();
  auto graph = prepare_object_graph(history.objects, history.chain_length);
  if (!graph) return std::unexpected(graph.error());
  write->graph = std::move(*graph);
  (void)drop_unreached(write->graph);  // what the history's roots do not reach is not carried on
  auto settled = normalize_object_edits(write->graph, history.changes, !section.writer.toc);
  if (!settled) return std::unexpected(settled.error());
  std::set<ExGuid> changed_data;
  std::set<ExGuid> new_objects;
  for (const auto& [id, object] : *settled) {
    changed_data.insert(changed_data.end(), id);
    if (!write->graph.revision.objects.contains(id)) new_objects.insert(new_objects.end(), id);
  }
  auto declarations = stored_declarations(*section.arena, std::move(*settled));
  if (!declarations) return std::unexpected(declarations.error());
  auto update = count_object_references(write->graph, std::move(*declarations));
  if (!update) return std::unexpected(update.error());
  write->update = std::move(*update);
  if (write->update.compact_all) (void)drop_unreached(write->graph);

  RevisionPlan plan = plan_of(space, new_space, write->graph, write->update, std::move(changed_data), std::move(new_objects));
  plan.dependency = history.rid;
  plan.context = version_history_context();
  auto encoded = encode_revision(writer, plan, regions, cipher.revision, nodes);
  if (!encoded) return std::unexpected(encoded.error());
  write->encoded = std::move(*encoded);
  if (auto narrowed = narrow_after_count(write->graph, write->update); !narrowed) {
    return std::unexpected(narrowed.error());
  }
  if (!write->update.compact_all) write->dependency = history.rid;
  write->chain_length = write->update.compact_all ? 1 : std::min<std::uint32_t>(history.chain_length + 1, 512);
  return write;
}

// Writes the transaction's patches and header into the segments, so that they read as the current image.
// Segments follow one another without gaps, in offset order.
void patch_segments(OpenSection& section, const Transaction& transaction) {
  const auto overlay = [&](std::uint64_t offset, ByteView bytes) {
    auto segment = std::upper_bound(section.segments.begin(), section.segments.end(), offset,
                                    [](std::uint64_t at, const ImageSegment& s) { return at < s.offset; });
    if (segment != section.segments.begin()) --segment;
    for (; segment != section.segments.end() && segment->offset < offset + bytes.size(); ++segment) {
      const std::uint64_t end = segment->offset + segment->bytes.size();
      if (offset >= end) continue;
      if (segment->in_arena.empty()) broken_commit("patches relink list fragments, never a payload's bytes");
      const std::uint64_t from = std::max(offset, segment->offset);
      const std::uint64_t to = std::min<std::uint64_t>(offset + bytes.size(), end);
      std::memcpy(segment->in_arena.data() + (from - segment->offset), bytes.data() + (from - offset), to - from);
    }
  };
  for (const Patch& patch : transaction.patches) overlay(patch.offset, patch.bytes);
  overlay(0, transaction.header);
}

// The transaction's appended bytes placed at the end of the image. Each large payload becomes a segment
// over its stored bytes where the commit found them (the section's own file data, or ciphertext the
// section holds from then on); the bytes around them are copied into the arena, into the room after the
// last segment (which grows when it ends there) or into a new block when they do not fit.
void append_segments(OpenSection& section, const Transaction& transaction, std::span<const StoredPayload> payloads) {
  const ImageSegment& last = section.segments.back();
  if (last.offset + last.bytes.size() != transaction.length) broken_commit("a transaction appends at the image's end");
  const ByteView append = transaction.append;
  std::uint64_t copied = 0;  // bytes of `append` placed so far
  const auto copy_up_to = [&](std::uint64_t end) {
    const ByteView bytes = append.subspan(copied, end - copied);
    const std::uint64_t offset = transaction.length + copied;
    copied = end;
    if (bytes.empty()) return;
    std::span<std::uint8_t> placed;
    if (bytes.size() <= section.segment_room.size()) {
      placed = section.segment_room.first(bytes.size());
      section.segment_room = section.segment_room.subspan(bytes.size());
    } else {
      const std::span<std::uint8_t> block = section.arena->allocate(bytes.size() + kSegmentRoom);
      placed = block.first(bytes.size());
      section.segment_room = block.subspan(bytes.size());
    }
    std::memcpy(placed.data(), bytes.data(), bytes.size());
    ImageSegment& tail = section.segments.back();
    if (!tail.in_arena.empty() && tail.in_arena.data() + tail.in_arena.size() == placed.data()) {
      tail.in_arena = std::span<std::uint8_t>(tail.in_arena.data(), tail.in_arena.size() + placed.size());
      tail.bytes = tail.in_arena;
    } else {
      section.segments.push_back(ImageSegment{offset, placed, placed});
    }
  };
  for (const StoredPayload& payload : payloads) {
    if (payload.data.cb < kSharedPayloadSize) continue;
    if (payload.data.stp < transaction.length + copied || payload.data.stp - transaction.length > append.size() ||
        payload.data.cb > append.size() - (payload.data.stp - transaction.length) ||
        payload.bytes.size() != payload.data.cb) {
      broken_commit("stored payloads lie in the appended bytes, in order");
    }
    copy_up_to(payload.data.stp - transaction.length);
    if (payload.owner) section.held.push_back(payload.owner);
    section.segments.push_back(ImageSegment{payload.data.stp, payload.bytes, {}});
    copied += payload.data.cb;
  }
  copy_up_to(append.size());
}

}  // namespace

CommitCipher commit_cipher(const OpenSection& section) {
  if (!section.protection) return CommitCipher{};
  auto cipher = std::make_shared<const PayloadCipher>(section.protection);
  return CommitCipher{cipher, cipher.get(), cipher.get()};
}

Result<std::optional<PreparedSpace>> prepare_space_commit(const WriteState& state, ClearArena& arena,
                                                          const ObjectGraph& working, const std::set<ExGuid>& changed,
                                                          ObjectGraph& baseline, bool forced) {
  std::map<ExGuid, EditableObject> changes;
  for (const ExGuid& id : changed) {
    if (!working.counts.contains(id)) continue;  // dropped since
    auto object = working.revision.objects.find(id);
    if (object == working.revision.objects.end()) broken_commit("a counted working object has a declaration");
    if (auto stored = baseline.revision.objects.find(id); stored != baseline.revision.objects.end()) {
      auto same = same_stored_object(object->second, stored->second);
      if (!same) return std::unexpected(same.error());
      if (*same) continue;
    }
    auto record = editable_object_with_identity(id, object->second);
    if (!record) return std::unexpected(record.error());
    changes.emplace(id, std::move(*record));
  }
  auto settled = normalize_object_edits(baseline, std::move(changes), !state.toc);
  if (!settled) return std::unexpected(settled.error());
  if (settled->empty() && !forced) return std::optional<PreparedSpace>{};

  PreparedSpace prepared;
  for (const auto& [id, object] : *settled) {
    prepared.changed_data.insert(prepared.changed_data.end(), id);
    if (!baseline.revision.objects.contains(id)) prepared.new_objects.insert(prepared.new_objects.end(), id);
  }
  auto declarations = stored_declarations(arena, std::move(*settled), &working.revision);
  if (!declarations) return std::unexpected(declarations.error());
  auto update = count_object_references(baseline, std::move(*declarations));
  if (!update) return std::unexpected(update.error());
  prepared.update = std::move(*update);
  // A full revision declares every object the set holds: only reached ones are kept for it.
  if (prepared.update.compact_all) (void)drop_unreached(baseline);
  return std::optional<PreparedSpace>(std::move(prepared));
}

void relocate_objects(std::span<const ImageSegment> segments, std::uint64_t offset, LoadedRevision& objects,
                      std::span<const NewObjectData> written, PayloadCache* cache) {
  for (const NewObjectData& data : written) {
    auto segment = std::upper_bound(segments.begin(), segments.end(), data.chunk.stp,
                                    [](std::uint64_t at, const ImageSegment& s) { return at < s.offset; });
    if (data.chunk.stp < offset || segment == segments.begin() ||
        data.chunk.stp - (segment - 1)->offset > (segment - 1)->bytes.size() ||
        data.chunk.cb > (segment - 1)->bytes.size() - (data.chunk.stp - (segment - 1)->offset)) {
      broken_commit("written object data lies in one appended segment");
    }
    --segment;
    auto object = objects.objects.find(data.id);
    if (object == objects.objects.end()) broken_commit("a written object belongs to its revision");
    const ByteView stored = segment->bytes.subspan(data.chunk.stp - segment->offset, data.chunk.cb);
    const auto* clear = std::get_if<object_data::Plain>(&object->second.data);
    if (cache && clear) {
      remember_payload(*cache, clear->bytes, stored);
    } else {
      object->second.data = object_data::Plain{stored};
    }
  }
}

Result<void> rebase_working_revision(WorkingRevision& working, const std::set<ExGuid>& objects,
                                     const PayloadSource& payloads) {
  ObjectGraph& graph = working.objects;
  const ObjectGraph& baseline = working.baseline;
  std::vector<std::pair<ExGuid, StoredObject>> replacements;
  std::set<ExGuid> replaced;
  for (const ExGuid& id : objects) {
    auto stored = baseline.revision.objects.find(id);
    if (stored == baseline.revision.objects.end()) continue;
    auto held = graph.revision.objects.find(id);
    if (held != graph.revision.objects.end() && same_data(held->second, stored->second)) {
      held->second.global_ids = stored->second.global_ids;
      held->second.ref_count = stored->second.ref_count;
      continue;
    }
    if (!baseline.counts.contains(id)) continue;
    replacements.emplace_back(id, stored->second);
    replaced.insert(replaced.end(), id);
  }
  if (replacements.empty()) {
    graph.refcount_updates = baseline.refcount_updates;
    return {};
  }
  auto update = count_object_references(graph, std::move(replacements));
  if (!update) return std::unexpected(update.error());
  for (const ExGuid& id : update->touched) {
    auto held = graph.revision.objects.find(id);
    auto stored = baseline.revision.objects.find(id);
    if (held == graph.revision.objects.end() || stored == baseline.revision.objects.end()) continue;
    held->second.global_ids = stored->second.global_ids;
    held->second.ref_count = stored->second.ref_count;
  }
  if (auto viewed = update_active_view(working.view, graph, replaced, update->touched, payloads);
      !viewed) {
    return std::unexpected(viewed.error());
  }
  graph.refcount_updates = baseline.refcount_updates;
  return {};
}

Result<SectionCommit> commit_section_recorded(OpenSection& section) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  if (!section.arena) broken_commit("an open section has its arena");
  if (section.locked && (!section.pending_file_data.empty() ||
                         std::ranges::any_of(section.spaces, [](const auto& space) { return has_writes(space.second); }))) {
    return fail(kLockedSection, 0);
  }
  section.failed = true;
  const CommitCipher cipher = commit_cipher(section);
  const std::vector<ImageRegion> regions = image_regions(section);
  StoreWriter writer(section.writer);
  // Records and what the verifier reads through them stay where they are made.
  std::deque<SpaceRecord> records;
  std::vector<WrittenRevision> written;
  std::vector<WrittenLabel> labels;

  for (auto& [id, state] : section.spaces) {
    if (!has_writes(state)) continue;
    auto* working = std::get_if<WorkingRevision>(&state.revision);
    const bool prepare = (working && !working->changed.empty()) || state.forced;
    const bool history = state.history && !state.history->changes.empty();
    SpaceRecord& record = records.emplace_back();
    record.space = id;
    record.state = &state;
    const bool new_space = !state.current;
    std::vector<EncodedNode> nodes;

    for (QueuedRevision& queued : state.queued) {
      RevisionPlan plan = plan_of(id, new_space, queued.objects, queued.changes, queued.changed_data, queued.new_objects);
      plan.dependency = queued.dependency;
      plan.rid = queued.rid;
      plan.context = queued.context;
      plan.role = queued.role;
      auto encoded = encode_revision(writer, plan, regions, cipher.revision, nodes);
      if (!encoded) return std::unexpected(encoded.error());
      record.queued.push_back(encoded->rid);
      written.push_back(WrittenRevision{id, encoded->rid, queued.changes.compact_all ? std::nullopt : queued.dependency,
                                        queued.role, queued.context, &queued.objects, &queued.changes});
    }

    if (prepare) {
      if (!working) {
        auto made = working_revision(section, id);
        if (!made) return std::unexpected(made.error());
        working = *made;
      }
      record.prepared = true;
      auto prepared = prepare_space_commit(section.writer, *section.arena, working->objects, working->changed,
                                           working->baseline, state.forced.has_value());
      if (!prepared) return std::unexpected(prepared.error());
      if (*prepared) {
        PreparedSpace& p = record.prepared_space.emplace(std::move(**prepared));
        RevisionPlan plan = plan_of(id, new_space, working->baseline, p.update, p.changed_data, p.new_objects);
        plan.dependency = state.forced ? state.forced : state.current;
        auto encoded = encode_revision(writer, plan, regions, cipher.revision, nodes);
        if (!encoded) return std::unexpected(encoded.error());
        record.revision = std::move(*encoded);
        if (auto narrowed = narrow_after_count(working->baseline, p.update); !narrowed) {
          return std::unexpected(narrowed.error());
        }
        written.push_back(WrittenRevision{id, record.revision->rid, p.update.compact_all ? std::nullopt : plan.dependency,
                                          1, ExGuid{}, &working->baseline, &p.update});
      }
    }

    if (history) {
      auto made = write_history(writer, section, id, *state.history, new_space, regions, cipher, nodes);
      if (!made) return std::unexpected(made.error());
      record.history = std::move(*made);
      const HistoryWrite& h = *record.history;
      written.push_back(WrittenRevision{id, h.encoded.rid, h.dependency, 1, version_history_context(), &h.graph, &h.update});
    }

    for (const auto& [rid, context] : state.queued_pairs) {
      const auto payload = role_and_context_payload(rid, context);
      if (auto node = append_file_node(nodes, kRevisionRoleAndContextDeclaration, payload); !node) {
        return std::unexpected(node.error());
      }
      labels.push_back(WrittenLabel{id, rid, context});
    }
    if (!nodes.empty()) {
      if (auto placed = append_to_revision_list(writer, id, new_space, nodes); !placed) {
        return std::unexpected(placed.error());
      }
    }
  }

  // New file data, each identity once and only when no commit wrote it before. The section keeps every
  // payload's bytes alive (in its arena or held), which lets the image share them.
  std::vector<FilePayload> payloads;
  std::set<Guid> taken;
  for (const auto& [guid, bytes] : section.pending_file_data) {
    if (section.file_data_ids.contains(guid) || !taken.insert(guid).second) continue;
    payloads.push_back(FilePayload{guid, bytes});
  }
  auto stored = write_file_data_objects(writer, payloads, cipher.revision);
  if (!stored) return std::unexpected(stored.error());

  auto built = build_transaction(std::move(writer));
  if (!built) return std::unexpected(built.error());
  if (!*built) {
    section.pending_file_data.clear();
    section.failed = false;
    return SectionCommit{};
  }
  const Transaction& transaction = (*built)->transaction;
  if (auto verified = verify_transaction(section.writer, (*built)->state, transaction, regions, written, labels,
                                         payloads, cipher.verification);
      !verified) {
    return std::unexpected(verified.error());
  }

  // The section as the file stands once the transaction is applied.
  patch_segments(section, transaction);
  append_segments(section, transaction, *stored);
  section.patches.insert(section.patches.end(), transaction.patches.begin(), transaction.patches.end());
  section.writer = std::move((*built)->state);
  for (const FilePayload& payload : payloads) section.file_data_ids.insert(payload.guid);

  SectionCommit result;
  for (SpaceRecord& record : records) {
    ObjectSpaceState& state = *record.state;
    state.queued.clear();
    state.queued_pairs.clear();
    SpaceCommit& outcome = result.spaces.emplace_back();
    outcome.space = record.space;
    outcome.prepared = record.prepared;
    outcome.queued = record.queued;
    if (record.revision) {
      auto& working = std::get<WorkingRevision>(state.revision);
      state.current = record.revision->rid;
      state.committed = record.revision->rid;
      state.forced.reset();
      relocate_objects(section.segments, transaction.length, working.baseline.revision, record.revision->new_data,
                       section.protection.get());
      outcome.revision = record.revision->rid;
      outcome.full = record.prepared_space->update.compact_all;
    }
    if (record.history) {
      HistoryWrite& h = *record.history;
      relocate_objects(section.segments, transaction.length, h.graph.revision, h.encoded.new_data,
                       section.protection.get());
      state.history = HistoryRevision{h.encoded.rid, std::move(h.graph.revision), h.chain_length, {}};
      state.committed = h.encoded.rid;
      outcome.history = h.encoded.rid;
    }
  }

  for (SpaceRecord& record : records) {
    if (!record.prepared) continue;
    auto& working = std::get<WorkingRevision>(record.state->revision);
    std::set<ExGuid> objects = std::exchange(working.changed, {});
    const bool full = record.revision && record.prepared_space->update.compact_all;
    if (full) {
      for (const auto& [id, object] : working.baseline.revision.objects) objects.insert(id);
    } else if (record.revision) {
      objects.insert(record.prepared_space->update.touched.begin(), record.prepared_space->update.touched.end());
    }
    if (auto rebased = rebase_working_revision(working, objects, working_payloads(section, working)); !rebased) return std::unexpected(rebased.error());
    if (full) {
      for (const ExGuid& id : drop_unreached(working.objects)) drop_decoded(working.view, id);
    }
  }

  section.pending_file_data.clear();
  section.failed = false;
  result.transaction = std::move((*built)->transaction);  // nothing reads it here any more
  return result;
}

Result<std::optional<Transaction>> commit_section(OpenSection& section) {
  auto committed = commit_section_recorded(section);
  if (!committed) return std::unexpected(committed.error());
  return std::move(committed->transaction);
}

Result<void> replay_transaction(OpenSection& section, const Transaction& transaction) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  bool unsealed = !section.pending_file_data.empty();
  for (const auto& [id, state] : section.spaces) {
    const auto* working = std::get_if<WorkingRevision>(&state.revision);
    if (working && !working->changed.empty()) unsealed = true;
  }
  if (unsealed) return fail("Seal applied changes before replaying a transaction", 0);
  std::vector<std::uint8_t> image = current_image(section);
  if (auto applied = apply_transaction(transaction, image); !applied) return std::unexpected(applied.error());
  std::optional<SectionProtection> protection;
  if (section.protection) protection = section.protection->protection();
  std::vector<std::vector<std::uint8_t>> images;
  images.push_back(std::move(image));
  auto reopened = open_section_images(section.arena, std::move(images), protection);
  if (!reopened) return std::unexpected(to_store_error(reopened.error()));
  reopened->held = std::move(section.held);  // views of what it held may still be about
  section = std::move(*reopened);
  return {};
}

}  // namespace onestore
