// The owner's queue jobs: edits applied and then written a burst at a time, flushes and seals.
#include "notebook/owner/submit.hpp"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>

#include "notebook/owner/shown.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/owner/typing.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/wire.hpp"

namespace notebook {
namespace {

std::unexpected<NotebookError> queue_not_written() { return notebook_fail(IoErrorKind::Other, kQueueNotWritten); }

// The batch and the edits of one flush, in the caller's held connection; the new ids in pending order.
// `Edits` is a list of submitted or queued edits: each has its author and its edit.
template <class Edits>
NotebookResult<std::vector<std::int64_t>> write_pending(Connection& db, const std::optional<SectionKey>& key,
                                                        std::optional<std::int64_t>& batch, const Edits& pending) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return notebook_fail(begun.error());
  if (!batch) {
    auto made = db.exec("INSERT INTO batches DEFAULT VALUES");
    if (!made) return notebook_fail(made.error());
    batch = sqlite3_last_insert_rowid(db.handle());
  }
  std::vector<std::int64_t> ids;
  ids.reserve(pending.size());
  for (const auto& job : pending) {
    auto id = insert_queued_edit(db, key, std::nullopt, *batch, job.author, job.edit);
    if (!id) return std::unexpected(id.error());
    ids.push_back(*id);
  }
  if (auto committed = commit_cache(db); !committed) return std::unexpected(committed.error());
  return ids;
}

// The edits written after the open batch's (or into a new batch) in one transaction, rolled back on
// failure; the open batch is remembered only once the transaction committed.
template <class Edits>
NotebookResult<std::vector<std::int64_t>> write_edits(SectionShared& shared, OwnerState& state, const Edits& edits) {
  std::optional<std::int64_t> batch = state.working.open_batch;
  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  auto ids = write_pending(lock->db(), shared.key, batch, edits);
  if (!ids) {
    rollback_if_open(lock->db());
    return ids;
  }
  state.working.open_batch = batch;
  return ids;
}

NotebookResult<bool> sealed_batch_exists(SectionShared& shared) {
  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  auto exists = query_int64(lock->db(), "SELECT EXISTS(SELECT 1 FROM batches WHERE sealed IS NOT NULL)");
  if (!exists) return notebook_fail(exists.error());
  return *exists != 0;
}

NotebookResult<void> store_seal(SectionShared& shared, std::int64_t batch, const std::string& sealed,
                                const std::string& revisions, bool attempted) {
  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  auto update = lock->db().cached("UPDATE batches SET sealed=?1, revisions=?2, attempted=?3 WHERE id=?4");
  if (!update) return notebook_fail(update.error());
  for (auto bound : {(*update)->bind_text(1, sealed), (*update)->bind_text(2, revisions),
                     (*update)->bind(3, std::int64_t{attempted ? 1 : 0}), (*update)->bind(4, batch)}) {
    if (!bound) return notebook_fail(bound.error());
  }
  if (auto ran = (*update)->run(); !ran) return notebook_fail(ran.error());
  return {};
}

}  // namespace

RevisionMap touched_revisions(const onestore::OpenSection& section, const std::set<onestore::ExGuid>& touched) {
  RevisionMap map;
  const std::set<onestore::ExGuid> root{section.root};
  for (const onestore::ExGuid& space : touched.empty() ? root : touched) {
    const auto found = section.spaces.find(space);
    if (found == section.spaces.end()) continue;
    const auto& revision = found->second.committed ? found->second.committed : found->second.current;
    if (revision) map.emplace(space, *revision);
  }
  return map;
}

JobOutcome submit_edit(SectionShared& shared, OwnerState& state, section_job::SubmitEdit job) {
  // The pages read before the edit is applied, each decoded once for the carry and the typing note.
  WorkingPages read(state.working.section);
  job.edit = carry_from_shown_page(shared.typing, read, job.author, std::exchange(job.shown, std::nullopt),
                                   std::move(job.edit));
  job.edit = carry_into_conflict_runs(shared.conflict_runs, state.working.section, job.author, std::move(job.edit));
  job.started_carets = note_typing(shared.typing, read, job.author, job.edit);
  auto applied = onestore::apply_ops(state.working.section, job.author, job.edit);
  note_window_edit(shared.typing, state.working.section, job.author, job.edit, applied.has_value());
  state.read.push_back(std::move(read));
  if (applied) {
    for (const onestore::ExGuid& space : spaces_of_edit(job.edit, state.working.section.root)) {
      state.working.touched_spaces.insert(space);
    }
    state.pending.push_back(std::move(job));
    return JobOutcome::Served;
  }
  // A wrapped store failure may have left the section half-changed: what was applied before is written,
  // then the working section is rebuilt from the cache.
  const bool unusable = std::holds_alternative<onestore::page_edit_error::Store>(applied.error());
  if (unusable) (void)flush_submissions(shared, state);  // its submitters are answered by the flush itself
  job.reply(std::unexpected(NotebookError(std::move(applied.error()))));
  return unusable ? JobOutcome::Failed : JobOutcome::Served;
}

JobOutcome submit_edits(SectionShared& shared, OwnerState& state, section_job::SubmitEdits job) {
  // What came before is written first: a failure below then takes back these edits alone.
  if (!flush_submissions(shared, state)) {
    job.reply(queue_not_written());
    return JobOutcome::Failed;
  }
  if (job.edits.empty()) {
    job.reply(std::vector<std::int64_t>{});
    return JobOutcome::Served;
  }
  for (std::size_t i = 0; i < job.edits.size(); ++i) {
    auto applied = onestore::apply_ops(state.working.section, job.edits[i].author, job.edits[i].edit);
    note_window_edit(shared.typing, state.working.section, job.edits[i].author, job.edits[i].edit, false);
    if (applied) continue;
    // The edits applied before this one live in the working section only, as may a wrapped store
    // failure's half change: either way it is rebuilt from the cache.
    const bool unusable = i > 0 || std::holds_alternative<onestore::page_edit_error::Store>(applied.error());
    job.reply(std::unexpected(NotebookError(std::move(applied.error()))));
    return unusable ? JobOutcome::Failed : JobOutcome::Served;
  }
  auto written = write_edits(shared, state, job.edits);
  if (!written) {
    job.reply(std::unexpected(written.error()));
    return JobOutcome::Failed;
  }
  for (const QueuedEdit& edit : job.edits) {
    for (const onestore::ExGuid& space : spaces_of_edit(edit.edit, state.working.section.root)) {
      state.working.touched_spaces.insert(space);
    }
  }
  job.reply(std::move(*written));
  notify_sync_worker(shared);
  return JobOutcome::Served;
}

bool flush_submissions(SectionShared& shared, OwnerState& state) {
  if (state.pending.empty()) {
    state.read.clear();  // a refused edit's reads: it was answered already
    return true;
  }
  std::vector<section_job::SubmitEdit> pending = std::move(state.pending);
  state.pending.clear();

  auto written = write_edits(shared, state, pending);
  if (!written) {
    const std::string text = to_string(written.error());
    for (section_job::SubmitEdit& job : pending) job.reply(notebook_fail(IoErrorKind::Other, text));
    state.read.clear();
    return false;
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    remember_started(shared.typing, (*written)[i], std::move(pending[i].started_carets));
    pending[i].reply((*written)[i]);
  }
  notify_sync_worker(shared);
  state.read.clear();
  return true;
}

JobOutcome flush_job(SectionShared& shared, OwnerState& state, section_job::Flush job) {
  if (!flush_submissions(shared, state)) {
    job.reply(queue_not_written());
    return JobOutcome::Failed;
  }
  job.reply({});
  return JobOutcome::Served;
}

JobOutcome seal_job(SectionShared& shared, OwnerState& state, section_job::Seal job) {
  if (!flush_submissions(shared, state)) {
    job.reply(queue_not_written());
    return JobOutcome::Failed;
  }
  if (!state.working.open_batch) {
    job.reply(std::optional<SealedBatch>());
    return JobOutcome::Served;
  }
  const std::int64_t batch = *state.working.open_batch;
  auto exists = sealed_batch_exists(shared);
  if (!exists) {
    job.reply(std::unexpected(exists.error()));
    return JobOutcome::Failed;
  }
  if (*exists) {
    job.reply(std::optional<SealedBatch>());
    return JobOutcome::Served;
  }
  // The commit runs in memory without the mutex; only this thread seals, so nothing seals in between.
  auto committed = onestore::commit_section(state.working.section);
  if (!committed) {
    job.reply(notebook_fail(committed.error()));
    return JobOutcome::Failed;
  }
  const std::string sealed = onestore::transaction_json(*committed);
  const std::string revisions =
      revision_map_json(touched_revisions(state.working.section, state.working.touched_spaces));
  if (auto stored = store_seal(shared, batch, sealed, revisions, committed->has_value()); !stored) {
    job.reply(std::unexpected(stored.error()));
    return JobOutcome::Failed;
  }
  state.working.open_batch.reset();
  state.working.touched_spaces.clear();
  job.reply(std::optional<SealedBatch>(SealedBatch{batch, std::move(*committed)}));
  return JobOutcome::Served;
}

}  // namespace notebook
