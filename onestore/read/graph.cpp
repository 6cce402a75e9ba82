// Reachability and reference counts of a revision's objects, and the check of the references between
// object spaces.
//
// A revision is a graph: the roots its roles name and every object they reach through the object
// references (OID stream) of property sets. An object's stored cRef must equal the number of references
// to it from reachable objects, duplicates included, plus one for each role whose root it is; the
// references form no cycle. The writing side keeps these counts in an ObjectGraph and updates them per
// commit from what the commit changed instead of recounting the whole revision.
//
// Between object spaces the graph is one of (object space, revision) nodes: every revision that a space's
// roles name is loaded, and the object-space references of its reachable objects are edges to the active
// default revision of the space they name. That graph must be acyclic as well.
//
// Every failure of this module's own is reported at byte 0.
#include "onestore/read/graph.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"

namespace onestore {

namespace {

constexpr const char* kRootOfMultipleRoles = "Object is the root of multiple roles";
constexpr const char* kNoDeclaration = "Reachable object has no declaration";
constexpr const char* kCountOverflows = "Object reference count overflows";
constexpr const char* kObjectCycle = "Object references form a cycle";
constexpr const char* kCountDisagrees = "Stored object reference count disagrees with the reachable graph";
constexpr const char* kEditUnreachable = "Edited object is not reachable in the resulting revision";
constexpr const char* kOwnSpace = "Object references its own object space";
constexpr const char* kNoCurrentContext = "Context reference has no current revision";
constexpr const char* kSpaceCycle = "Object-space references form a cycle";

constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void broken_invariant(const char* what) { end_on_broken("object graph invariant", what); }

// Kahn's method: nodes are taken once every node pointing at them has been, starting from those whose
// in-degree is 0; `successors(node, take)` calls take for each node `node` points at. Returns how many
// nodes were taken, fewer than the graph holds when it has a cycle. `in_degree` is used up.
template <class Node, class Degree, class Successors>
std::size_t acyclic_order_length(std::map<Node, Degree>& in_degree, Successors&& successors) {
  std::vector<Node> ready;
  for (const auto& [node, degree] : in_degree) {
    if (degree == 0) ready.push_back(node);
  }
  std::size_t taken = 0;
  while (!ready.empty()) {
    const Node node = ready.back();
    ready.pop_back();
    ++taken;
    successors(node, [&](const Node& target) {
      if (--in_degree.find(target)->second == 0) ready.push_back(target);
    });
  }
  return taken;
}

const GlobalIdTable& table_of(const StoredObject& object) {
  static const GlobalIdTable empty;
  return object.global_ids ? *object.global_ids : empty;
}

bool indexed_read_only(const StoredObject& object) {
  return (object.jcid & kJcidIsReadOnly) != 0 && std::holds_alternative<object_data::Plain>(object.data);
}

std::vector<std::uint8_t> index_bytes(const StoredObject& object) {
  const ByteView bytes = std::get<object_data::Plain>(object.data).bytes;
  return {bytes.begin(), bytes.end()};
}

using ReadOnlyIndex = decltype(ObjectGraph::read_only_index);

void index_add(ReadOnlyIndex& index, const ExGuid& id, const StoredObject& object) {
  index[object.jcid][index_bytes(object)].insert(id);
}

// Drops empty sets and maps on the way out, so that the index equals one built afresh.
void index_remove(ReadOnlyIndex& index, const ExGuid& id, const StoredObject& object) {
  auto by_jcid = index.find(object.jcid);
  if (by_jcid == index.end()) return;
  auto by_bytes = by_jcid->second.find(index_bytes(object));
  if (by_bytes == by_jcid->second.end()) return;
  by_bytes->second.erase(id);
  if (by_bytes->second.empty()) by_jcid->second.erase(by_bytes);
  if (by_jcid->second.empty()) index.erase(by_jcid);
}

// A full walk from the roots: the counts, and the resolved references of every object visited (the
// visited objects are exactly the keys of `counts`).
struct RevisionWalk {
  std::map<ExGuid, std::uint32_t> counts;
  std::map<ExGuid, PropertyReferences> visited;
};

Result<RevisionWalk> walk_revision(const LoadedRevision& revision) {
  RevisionWalk walk;
  std::vector<ExGuid> stack;
  stack.reserve(revision.roots.size());
  for (const auto& [role, root] : revision.roots) {
    if (!walk.counts.emplace(root, 1).second) return fail(kRootOfMultipleRoles, 0);
    stack.push_back(root);
  }

  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (walk.visited.contains(id)) continue;
    auto object = revision.objects.find(id);
    if (object == revision.objects.end()) return fail(kNoDeclaration, 0);
    auto references = resolve_property_references(object->second);
    if (!references) return std::unexpected(references.error());
    for (const ExGuid& target : references->objects) {
      std::uint32_t& count = walk.counts[target];
      if (count == kMaxCount) return fail(kCountOverflows, 0);
      ++count;
      stack.push_back(target);
    }
    walk.visited.emplace(id, std::move(*references));
  }

  // Kahn's method over the visited objects: with each root's role share taken away, an acyclic graph
  // lets every object be taken once all objects referring to it have been.
  if (!walk.counts.empty()) {
    std::map<ExGuid, std::uint32_t> remaining = walk.counts;
    for (const auto& [role, root] : revision.roots) --remaining.find(root)->second;
    const std::size_t taken = acyclic_order_length(remaining, [&](const ExGuid& id, auto&& take) {
      for (const ExGuid& target : walk.visited.find(id)->second.objects) take(target);
    });
    if (taken != walk.visited.size()) return fail(kObjectCycle, 0);
  }

  for (const auto& [id, count] : walk.counts) {
    if (revision.objects.find(id)->second.ref_count != count) return fail(kCountDisagrees, 0);
  }
  return walk;
}

// The parts of two lists between their longest common leading and trailing runs.
std::pair<std::span<const std::uint32_t>, std::span<const std::uint32_t>> differing_compact_ids(
    std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  std::size_t lead = 0;
  while (lead < a.size() && lead < b.size() && a[lead] == b[lead]) ++lead;
  std::size_t trail = 0;
  while (trail < a.size() - lead && trail < b.size() - lead && a[a.size() - 1 - trail] == b[b.size() - 1 - trail]) {
    ++trail;
  }
  return {a.subspan(lead, a.size() - lead - trail), b.subspan(lead, b.size() - lead - trail)};
}

// The object references a replacement drops (to `down`) and adds (to `up`). When the new table holds
// every entry of the old one, equal CompactIDs name equal objects, so only the differing middle of the
// stored CompactID lists needs resolving; otherwise both sides are compared as identities.
Result<void> list_changed_references(const StoredObject& before, const StoredObject& after,
                                     std::vector<ExGuid>& down, std::vector<ExGuid>& up) {
  const GlobalIdTable& old_table = table_of(before);
  const GlobalIdTable& new_table = table_of(after);
  const bool compatible = (before.global_ids && before.global_ids == after.global_ids) ||
                          std::ranges::includes(new_table.entries(), old_table.entries());
  if (compatible) {
    auto old_ids = object_references(before);
    if (!old_ids) return std::unexpected(old_ids.error());
    auto new_ids = object_references(after);
    if (!new_ids) return std::unexpected(new_ids.error());
    const auto [dropped, added] = differing_compact_ids(*old_ids, *new_ids);
    for (std::uint32_t compact_id : dropped) {
      auto id = resolve_compact_id(compact_id, old_table, 0);
      if (!id) return std::unexpected(id.error());
      down.push_back(*id);
    }
    for (std::uint32_t compact_id : added) {
      auto id = resolve_compact_id(compact_id, new_table, 0);
      if (!id) return std::unexpected(id.error());
      up.push_back(*id);
    }
    return {};
  }
  auto old_refs = resolve_property_references(before);
  if (!old_refs) return std::unexpected(old_refs.error());
  auto new_refs = resolve_property_references(after);
  if (!new_refs) return std::unexpected(new_refs.error());
  const auto [dropped, added] = changed_identity_span(old_refs->objects, new_refs->objects);
  down.insert(down.end(), dropped.begin(), dropped.end());
  up.insert(up.end(), added.begin(), added.end());
  return {};
}

const ExGuid& special_context() {
  static const ExGuid context{guid_constant("{7111497F-1B6B-4209-9491-C98B04CF4C5A}"), 1};
  return context;
}

using SpaceNode = std::pair<ExGuid, ExGuid>;  // (object space, revision)

Result<void> check_object_spaces(const Revisions& revisions, const RevisionTransform* transform) {
  std::map<SpaceNode, std::set<SpaceNode>> edges;
  std::map<SpaceNode, std::size_t> in_degree;

  for (const auto& [space_id, space] : revisions.object_spaces) {
    std::set<ExGuid> named;
    for (const auto& [key, rid] : space.roles) named.insert(rid);

    for (const ExGuid& rid : named) {
      auto loaded = load_revision(revisions, space_id, rid);
      if (!loaded) return std::unexpected(loaded.error());
      if (transform) {
        loaded = (*transform)(std::move(*loaded));
        if (!loaded) return std::unexpected(loaded.error());
      }
      // The walk of the reachable objects resolves every reference once; its visited map is in
      // ascending identity order, the order the checks go in.
      auto walk = walk_revision(*loaded);
      if (!walk) return std::unexpected(walk.error());

      std::set<SpaceNode> referenced;
      for (const auto& [id, references] : walk->visited) {
        for (const ExGuid& target : references.object_spaces) {
          if (target == space_id) return fail(kOwnSpace, 0);
          auto target_revision = active_default_revision(revisions, target);
          if (!target_revision) return std::unexpected(target_revision.error());
          referenced.emplace(target, *target_revision);
        }
        for (const ExGuid& context : references.contexts) {
          if (context != special_context() && !space.roles.contains({context, 1})) {
            return fail(kNoCurrentContext, 0);
          }
        }
      }

      for (const SpaceNode& node : referenced) ++in_degree[node];
      const SpaceNode self{space_id, rid};
      in_degree.try_emplace(self, 0);
      edges[self] = std::move(referenced);
    }
  }

  const std::size_t taken = acyclic_order_length(in_degree, [&](const SpaceNode& node, auto&& take) {
    auto out = edges.find(node);
    if (out == edges.end()) return;
    for (const SpaceNode& target : out->second) take(target);
  });
  if (taken != edges.size()) return fail(kSpaceCycle, 0);
  return {};
}

}  // namespace

Result<std::map<ExGuid, std::uint32_t>> recount_object_references(const LoadedRevision& revision) {
  auto walk = walk_revision(revision);
  if (!walk) return std::unexpected(walk.error());
  return std::move(walk->counts);
}

Result<std::vector<ExGuid>> reachable_object_ids(const LoadedRevision& revision) {
  auto counts = recount_object_references(revision);
  if (!counts) return std::unexpected(counts.error());
  std::vector<ExGuid> ids;
  ids.reserve(counts->size());
  for (const auto& [id, count] : *counts) ids.push_back(id);  // map order: ascending, distinct
  return ids;
}

Result<ObjectGraph> prepare_object_graph(LoadedRevision revision, std::uint64_t refcount_updates) {
  ObjectGraph graph;
  graph.refcount_updates = refcount_updates;
  if (refcount_updates != 0) {
    auto counts = recount_object_references(revision);
    if (!counts) return std::unexpected(counts.error());
    graph.counts = std::move(*counts);
    for (const auto& [id, count] : graph.counts) {
      const StoredObject& object = revision.objects.find(id)->second;
      if (indexed_read_only(object)) index_add(graph.read_only_index, id, object);
    }
    for (const auto& [role, root] : revision.roots) graph.counted_roots.insert(root);
  }
  graph.revision = std::move(revision);
  return graph;
}

Result<ReferenceUpdate> count_object_references(ObjectGraph& graph,
                                                std::vector<std::pair<ExGuid, StoredObject>> changes) {
  auto& objects = graph.revision.objects;
  auto& counts = graph.counts;
  ReferenceUpdate update;
  std::vector<ExGuid> up;
  std::vector<ExGuid> down;
  std::map<ExGuid, bool> touched;  // identity -> reachable before the update

  for (auto& [id, replacement] : changes) {
    update.changed.insert(id);
    const bool reachable = counts.contains(id);
    touched.emplace(id, reachable);
    auto slot = objects.find(id);
    if (reachable) {
      if (slot == objects.end()) broken_invariant("a counted object has a declaration");
      StoredObject& old = slot->second;
      auto listed = list_changed_references(old, replacement, down, up);
      if (!listed) return std::unexpected(listed.error());
      // Keep the index true to the data it is keyed by, should a read-only object be replaced.
      const bool was_indexed = indexed_read_only(old);
      const bool is_indexed = indexed_read_only(replacement);
      const bool same_key = was_indexed && is_indexed && old.jcid == replacement.jcid &&
                            std::ranges::equal(std::get<object_data::Plain>(old.data).bytes,
                                               std::get<object_data::Plain>(replacement.data).bytes);
      if (!same_key) {
        if (was_indexed) index_remove(graph.read_only_index, id, old);
        if (is_indexed) index_add(graph.read_only_index, id, replacement);
      }
    }
    if (slot == objects.end()) {
      objects.emplace(id, std::move(replacement));
    } else {
      slot->second = std::move(replacement);
    }
  }

  // Each role root holds one share of its count. The roots whose share `counts` holds may differ from the
  // roots now: a new root gains its share, a former root gives its share up.
  std::set<ExGuid> roots;
  for (const auto& [role, root] : graph.revision.roots) roots.insert(root);
  if (roots.size() < graph.revision.roots.size()) return fail(kRootOfMultipleRoles, 0);
  for (const ExGuid& root : roots) {
    if (!graph.counted_roots.contains(root)) up.push_back(root);
  }
  for (const ExGuid& former : graph.counted_roots) {
    if (!roots.contains(former)) down.push_back(former);
  }

  // Everything is counted up before anything is counted down, so that a reference moving from one
  // object to another never takes its target through 0.
  while (!up.empty()) {
    const ExGuid id = up.back();
    up.pop_back();
    auto object = objects.find(id);
    if (object == objects.end()) return fail(kNoDeclaration, 0);
    auto slot = counts.try_emplace(id, 0).first;
    const std::uint32_t before = slot->second;
    touched.try_emplace(id, before != 0);
    if (before == kMaxCount) return fail(kCountOverflows, 0);
    slot->second = before + 1;
    if (before == 0) {
      auto references = resolve_property_references(object->second);
      if (!references) return std::unexpected(references.error());
      up.insert(up.end(), references->objects.begin(), references->objects.end());
      if (indexed_read_only(object->second)) index_add(graph.read_only_index, id, object->second);
    }
  }

  while (!down.empty()) {
    const ExGuid id = down.back();
    down.pop_back();
    touched.try_emplace(id, true);
    auto slot = counts.find(id);
    if (slot == counts.end()) broken_invariant("an object counted down has a count");
    if (--slot->second != 0) continue;
    counts.erase(slot);
    auto object = objects.find(id);
    if (object == objects.end()) broken_invariant("an object counted down has a declaration");
    auto references = resolve_property_references(object->second);
    if (!references) return std::unexpected(references.error());
    down.insert(down.end(), references->objects.begin(), references->objects.end());
    if (indexed_read_only(object->second)) index_remove(graph.read_only_index, id, object->second);
  }

  for (const auto& [id, was_reachable] : touched) {
    auto count = counts.find(id);
    const std::uint32_t now = count == counts.end() ? 0 : count->second;
    // `changed` holds only the edited identities up to here, besides those below `id` added by this loop.
    if (now == 0 && update.changed.contains(id)) return fail(kEditUnreachable, 0);
    if (!was_reachable && now == 0) continue;
    auto object = objects.find(id);
    if (object == objects.end()) broken_invariant("a touched object has a declaration");
    if (object->second.ref_count != now) {
      object->second.ref_count = now;
      update.changed.insert(id);
    }
  }

  const std::uint64_t updates = graph.refcount_updates;
  graph.refcount_updates = updates > 511 ? 1 : updates + 1;
  update.compact_all = updates == 0 || updates >= 512;
  graph.counted_roots = std::move(roots);
  for (const auto& [id, was_reachable] : touched) update.touched.insert(update.touched.end(), id);
  return update;
}

Result<void> resolve_object_spaces(const Revisions& revisions) { return check_object_spaces(revisions, nullptr); }

Result<void> resolve_object_spaces(const Revisions& revisions, const RevisionTransform& transform) {
  return check_object_spaces(revisions, transform ? &transform : nullptr);
}

}  // namespace onestore
