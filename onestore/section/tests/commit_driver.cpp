#include "onestore/section/tests/commit_driver.hpp"

#include <set>
#include <utility>
#include <variant>

#include "onestore/section/commit.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore::testing {

namespace {

[[noreturn]] void broken(const char* what) { end_on_broken("commit driver invariant", what); }

const ObjectSpaceState& state_of(const OpenSection& section, const ExGuid& space) {
  auto found = section.spaces.find(space);
  if (found == section.spaces.end()) broken("a revision is asked of a space the section holds");
  return found->second;
}

Result<void> apply_change(OpenSection& section, const SpaceChange& change) {
  if (!section.spaces.contains(change.space)) return add_object_space(section, change.space, *change.roots, change.objects);
  auto working = working_revision(section, change.space);
  if (!working) return std::unexpected(working.error());
  if (change.roots && *change.roots != (*working)->objects.revision.roots) {
    return fail("Commit driver: a stored space keeps its roots", 0);
  }
  auto edited = apply_object_edits((*working)->objects.revision, change.edits);
  if (!edited) return std::unexpected(edited.error());
  for (const auto& [id, object] : change.objects) {
    if (!edited->emplace(id, object).second) return fail("Duplicate object edit", 0);
  }
  auto applied = apply_object_changes(section, change.space, {}, std::move(*edited));
  if (!applied) return std::unexpected(applied.error());
  return {};
}

}  // namespace

Result<std::unique_ptr<CommitDriver>> CommitDriver::open(std::vector<std::uint8_t> image) {
  std::unique_ptr<CommitDriver> driver(new CommitDriver);
  auto section = open_section_image(std::make_shared<ClearArena>(), image);
  if (!section) return std::unexpected(section.error());
  driver->section_ = std::move(*section);
  driver->image_ = std::move(image);
  return driver;
}

std::vector<ExGuid> CommitDriver::spaces() const {
  std::vector<ExGuid> ids;
  ids.reserve(section_.spaces.size());
  for (const auto& [id, state] : section_.spaces) ids.push_back(id);
  return ids;
}

const LoadedRevision& CommitDriver::revision(const ExGuid& space) const {
  const ObjectSpaceState& state = state_of(section_, space);
  if (const auto* working = std::get_if<WorkingRevision>(&state.revision)) return working->baseline.revision;
  return std::get<StoredSpaceRevision>(state.revision).objects;
}

const ExGuid& CommitDriver::revision_id(const ExGuid& space) const {
  const ObjectSpaceState& state = state_of(section_, space);
  if (!state.current) broken("a revision id is asked of a stored space");
  return *state.current;
}

Result<CommitOutcome> CommitDriver::commit(std::span<const SpaceChange> changes, std::span<const FilePayload> payloads) {
  std::set<ExGuid> seen;
  for (const SpaceChange& change : changes) {
    if (!seen.insert(change.space).second) return fail("Commit driver: a space changes twice in one commit", 0);
    if (section_.spaces.contains(change.space)) continue;
    if (!change.roots) return fail("Commit driver: a new space needs its roots", 0);
    if (!change.edits.empty()) return fail("Commit driver: a new space has no stored objects to edit", 0);
  }

  std::uint64_t at = 0;
  if (auto pinned = edit_time_override()) {
    at = *pinned;
  } else {
    auto now = edit_time_now();
    if (!now) return std::unexpected(now.error());
    at = now->filetime;
  }
  auto edited = apply_edit(section_, at, [&](OpenSection& section) -> Result<void> {
    // The payloads first, so that the objects naming them decode; they join a space the section holds.
    if (!payloads.empty()) {
      const bool first_held = !changes.empty() && section.spaces.contains(changes.front().space);
      auto applied = apply_object_changes(section, first_held ? changes.front().space : section.root, payloads, {});
      if (!applied) return std::unexpected(applied.error());
    }
    for (const SpaceChange& change : changes) {
      if (auto applied = apply_change(section, change); !applied) return applied;
    }
    return {};
  });
  if (!edited) return std::unexpected(edited.error());

  auto committed = commit_section_recorded(section_);
  if (!committed) return std::unexpected(committed.error());
  CommitOutcome outcome;
  if (!committed->transaction) return outcome;
  const Transaction& transaction = *committed->transaction;
  if (auto applied = apply_transaction(transaction, image_); !applied) return std::unexpected(applied.error());
  outcome.committed = true;
  outcome.appended = transaction.append.size();
  outcome.patched = transaction.header.size();
  for (const Patch& patch : transaction.patches) outcome.patched += patch.bytes.size();
  for (const SpaceCommit& space : committed->spaces) {
    if (!space.revision) continue;
    outcome.revisions.emplace(space.space, *space.revision);
    if (space.full) ++outcome.full_revisions;
  }
  return outcome;
}

}  // namespace onestore::testing
