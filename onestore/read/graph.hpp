// Reachability and reference counts of a loaded revision's objects, and the check of the references
// between object spaces.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"

namespace onestore {

// --- Reachability and reference counts ---

struct ObjectGraph {
  LoadedRevision revision;
  std::map<ExGuid, std::uint32_t> counts;  // reachable objects only, never 0
  // JCID -> data bytes -> identities of reachable Plain read-only objects with those bytes.
  std::map<std::uint32_t, std::map<std::vector<std::uint8_t>, std::set<ExGuid>>> read_only_index;
  std::uint64_t refcount_updates = 0;  // 0: counts and index not computed
  // The roots whose one-per-role share `counts` holds. An update compares them with the roots of
  // `revision` to add the share of a new root and drop that of a former one; a graph built by hand
  // with counts must fill it too.
  std::set<ExGuid> counted_roots;
};

struct ReferenceUpdate {
  std::set<ExGuid> changed;
  std::set<ExGuid> touched;
  bool compact_all = false;
};

Result<std::map<ExGuid, std::uint32_t>> recount_object_references(const LoadedRevision& revision);
Result<std::vector<ExGuid>> reachable_object_ids(const LoadedRevision& revision);
Result<ObjectGraph> prepare_object_graph(LoadedRevision revision, std::uint64_t refcount_updates);
Result<ReferenceUpdate> count_object_references(ObjectGraph& graph,
                                                std::vector<std::pair<ExGuid, StoredObject>> changes);

// --- References between object spaces ---

// Turns a loaded revision into the form whose references are checked. The protected-section layer
// passes its decryption here; the plain check uses the revision as loaded, and so does an empty
// transform.
using RevisionTransform = std::function<Result<LoadedRevision>(LoadedRevision)>;

Result<void> resolve_object_spaces(const Revisions& revisions);
Result<void> resolve_object_spaces(const Revisions& revisions, const RevisionTransform& transform);

}  // namespace onestore
