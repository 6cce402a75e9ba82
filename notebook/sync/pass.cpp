// The synchronization pass: its steps in their fixed order, each cache step under the cache-owner mutex.
#include "notebook/sync/pass.hpp"

#include <memory>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/section_services.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/store.hpp"

namespace notebook {

namespace {

using onestore::ExGuid;

std::unexpected<NotebookError> remote_io(IoError error) {
  return std::unexpected(NotebookError(notebook_error::RemoteIo{std::move(error)}));
}

std::unexpected<NotebookError> remote(const WriteFailure& failure) {
  return std::unexpected(NotebookError(notebook_error::Remote{failure.state, failure.error}));
}

// A section file that carries an encryption key container is password protected.
bool is_encrypted_section(const onestore::RevisionStore& store) {
  auto container = onestore::find_key_container(store);
  return container && container->has_value();
}

NotebookResult<std::uint64_t> last_edit(const SectionCache& cache, std::int64_t batch) {
  return with_cache_connection(cache, [batch](Connection& db) { return last_edit_of_batch(db, batch); });
}

NotebookResult<void> set_attempted(const SectionCache& cache, std::int64_t batch, bool attempted) {
  return with_cache_connection(cache, [&](Connection& db) -> NotebookResult<void> {
    auto update = db.cached(attempted ? "UPDATE batches SET attempted=1 WHERE id=?1"
                                      : "UPDATE batches SET attempted=0 WHERE id=?1");
    if (!update) return notebook_fail(update.error());
    if (auto bound = (*update)->bind(1, batch); !bound) return notebook_fail(bound.error());
    if (auto ran = (*update)->run(); !ran) return notebook_fail(ran.error());
    return {};
  });
}

// The state of edit `edit` after the pass; an edit the cache no longer knows is reported as queued.
NotebookResult<SyncOutcome> report(const SectionCache& cache, std::uint64_t edit) {
  auto outcome = with_cache_connection(cache, [&](Connection& db) { return edit_outcome(db, edit, cache.shared->key); });
  if (!outcome) return std::unexpected(outcome.error());
  return SyncOutcome{{}, edit, outcome->value_or(EditOutcome(edit_outcome_kind::Queued{})), std::nullopt};
}

NotebookResult<SyncOutcome> report_batch(const SectionCache& cache, std::int64_t batch) {
  auto edit = last_edit(cache, batch);
  if (!edit) return std::unexpected(edit.error());
  return report(cache, *edit);
}

NotebookResult<SyncOutcome> published(const SectionCache& cache, std::vector<ExGuid> changed, std::uint64_t edit) {
  auto revision = confirm_receipts(cache, edit);
  if (!revision) return std::unexpected(revision.error());
  return SyncOutcome{std::move(changed), edit, EditOutcome(edit_outcome_kind::Published{*revision}), std::nullopt};
}

// What a write of the batch means for it: on success and Committed the publication is recorded (and
// confirmed by the last edit's receipt); on NotCommitted the attempt is cleared when nothing of the batch
// can be in the file; on Unknown it stays marked, for a later pass to settle from the file.
NotebookResult<SyncOutcome> after_write(const SectionCache& cache, const SealedBatch& batch, std::uint64_t edit,
                                        const WriteResult& written, std::vector<ExGuid> changed,
                                        bool clear_when_not_committed) {
  if (written) {
    if (auto recorded = record_publication(cache, batch.id, batch.transaction, std::nullopt); !recorded) {
      return std::unexpected(recorded.error());
    }
    return published(cache, std::move(changed), edit);
  }
  switch (written.error().state) {
    case CommitState::NotCommitted:
      if (clear_when_not_committed && batch.transaction) {
        if (auto reset = set_attempted(cache, batch.id, false); !reset) return std::unexpected(reset.error());
      }
      break;
    case CommitState::Committed:
      if (auto recorded = record_publication(cache, batch.id, batch.transaction, std::nullopt); !recorded) {
        return std::unexpected(recorded.error());
      }
      break;
    case CommitState::Unknown:
      break;
  }
  return remote(written.error());
}

// The batch written to a file that still is the base: its transaction committed, or for a batch
// without one the file version renewed against the base.
NotebookResult<SyncOutcome> publish(const SectionCache& cache, SectionStorage& storage, const SealedBatch& batch,
                                    std::vector<ExGuid> changed) {
  // The batch's edit rows go with it when the publication is recorded: its last edit is read first.
  auto edit = last_edit(cache, batch.id);
  if (!edit) return std::unexpected(edit.error());
  WriteResult written;
  if (batch.transaction) {
    written = storage.commit(*batch.transaction);
  } else {
    auto base = with_cache_connection(cache, [](Connection& db) { return read_base_header(db); });
    if (!base) return std::unexpected(base.error());
    written = storage.renew_version(*base);
  }
  return after_write(cache, batch, *edit, written, std::move(changed), true);
}

// The oldest sealed batch (or one the owner thread seals on request, which marks it attempted itself),
// marked attempted before anything is written, then published.
NotebookResult<SyncOutcome> publication(const SectionCache& cache, SectionStorage& storage, std::vector<ExGuid> changed) {
  auto sealed = with_cache_connection(cache, [](Connection& db) { return first_sealed_batch(db); });
  if (!sealed) return std::unexpected(sealed.error());
  if (*sealed) {
    if ((*sealed)->transaction) {
      if (auto marked = set_attempted(cache, (*sealed)->id, true); !marked) return std::unexpected(marked.error());
    }
    return publish(cache, storage, **sealed, std::move(changed));
  }
  auto requested = request_section_publication_state(cache);
  if (!requested) return std::unexpected(requested.error());
  if (!*requested) return SyncOutcome{std::move(changed), 0, std::nullopt, std::nullopt};
  return publish(cache, storage, **requested, std::move(changed));
}

// A file another program changed, with no attempt in flight: handed to the owner, which rebases the
// queue onto it, then the oldest batch published onto it.
NotebookResult<SyncOutcome> rebase_and_publish(const SectionCache& cache, SectionStorage& storage,
                                               std::vector<std::uint8_t> image) {
  auto rebased = post_to_section_thread(cache, std::move(image));
  if (!rebased) return std::unexpected(rebased.error());
  auto published = publication(cache, storage, std::move(rebased->changed));
  if (published) published->set_aside = std::move(rebased->set_aside);
  return published;
}

// An attempt in flight whose file is still the base: nothing of it is visible in the file, so its
// transaction is committed again.
NotebookResult<SyncOutcome> retry_attempt(const SectionCache& cache, SectionStorage& storage, std::int64_t batch) {
  auto sealed = with_cache_connection(cache, [](Connection& db) { return first_sealed_batch(db); });
  if (!sealed) return std::unexpected(sealed.error());
  auto attempt = take_matching_sealed_batch(std::move(*sealed), batch);
  if (!attempt) return report_batch(cache, batch);
  return publish(cache, storage, *attempt, {});
}

// The revision the file holds for each object space of the attempt; spaces it lacks are left out.
RevisionMap revisions_in_file(const onestore::Revisions& revisions, const RevisionMap& attempt) {
  RevisionMap held;
  for (const auto& [space, revision] : attempt) {
    if (!revisions.object_spaces.contains(space)) continue;
    if (auto current = onestore::active_default_revision(revisions, space)) held.emplace(space, *current);
  }
  return held;
}

// The file changed while an attempt is in flight: either the attempt is in it (by its revisions, or by
// its pages under other revisions) and its publication is recorded, or another program changed the file
// and the attempt is released and the queue rebased onto the file.
NotebookResult<SyncOutcome> settle(const SectionCache& cache, SectionStorage& storage, const InFlightAttempt& attempt,
                                   std::vector<std::uint8_t> image) {
  auto edit = last_edit(cache, attempt.batch);
  if (!edit) return std::unexpected(edit.error());
  const RevisionMap map = attempt.revisions.value_or(RevisionMap{});

  auto store = onestore::parse_store(image);
  if (!store) return notebook_fail(store.error());
  if (!store->crc_mismatches.empty()) {
    return notebook_fail(IoErrorKind::InvalidData, "Notebook transaction checksum damage");
  }
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  if (auto resolved = resolve_section_spaces(*store, *revisions, cache.shared->key); !resolved) {
    return std::unexpected(resolved.error());
  }
  if (revisions->root != cache.root) {
    return notebook_fail(IoErrorKind::InvalidInput, "Remote snapshot belongs to another document");
  }
  bool missing = false;
  for (const auto& [space, revision] : map) {
    const auto found = revisions->object_spaces.find(space);
    if (found == revisions->object_spaces.end() || !found->second.revisions.contains(revision)) missing = true;
  }

  auto sealed = with_cache_connection(cache, [](Connection& db) { return first_sealed_batch(db); });
  if (!sealed) return std::unexpected(sealed.error());
  std::optional<onestore::Transaction> transaction;
  if (auto matching = take_matching_sealed_batch(std::move(*sealed), attempt.batch)) {
    transaction = std::move(matching->transaction);
  }

  std::optional<RevisionMap> override_map;
  if (missing && transaction) {
    // A write of the attempt cut off before its count: finished from where it stopped. The attempt
    // stays marked whatever the outcome, since part of it is in the file.
    auto base = with_cache_connection(cache, [](Connection& db) { return read_base_image(db); });
    if (!base) return std::unexpected(base.error());
    if (auto finish = finishing_transaction(*base, image, *transaction)) {
      const WriteResult written = storage.commit(*finish);
      return after_write(cache, SealedBatch{attempt.batch, std::move(transaction)}, *edit, written, {}, false);
    }
  }
  if (missing) {
    auto holds = file_holds_attempt(cache, image, transaction, map);
    if (!holds) return std::unexpected(holds.error());
    if (!*holds) {
      // Another program's file, holding nothing of the attempt: the attempt did not happen. Its batch
      // goes back to sealed and the queue is rebased onto the file, so that it is published once. A
      // crash in between leaves a sealed batch and a changed file, which the next pass rebases alike.
      if (auto released = set_attempted(cache, attempt.batch, false); !released) return std::unexpected(released.error());
      return rebase_and_publish(cache, storage, std::move(image));
    }
    override_map = revisions_in_file(*revisions, map);
  }

  // The file holds the attempt: its version is renewed against its own snapshot, so that every reader
  // sees it changed, and the publication is recorded.
  if (image.size() < onestore::kHeaderSize) return notebook_fail(onestore::Error{0, "Truncated revision-store header"});
  const EditSnapshot own{std::vector<std::uint8_t>(image.begin(), image.begin() + onestore::kHeaderSize), image.size()};
  WriteResult renewed = storage.renew_version(own);
  if (!renewed && renewed.error().state != CommitState::Committed) return remote(renewed.error());
  if (auto recorded = record_publication(cache, attempt.batch, transaction, override_map); !recorded) {
    return std::unexpected(recorded.error());
  }
  if (!renewed) return remote(renewed.error());
  auto revision = confirm_receipts(cache, *edit);
  if (!revision) return std::unexpected(revision.error());
  auto rebased = post_to_section_thread(cache, std::move(image));
  if (!rebased) return std::unexpected(rebased.error());
  return SyncOutcome{std::move(rebased->changed), *edit, EditOutcome(edit_outcome_kind::Published{*revision}),
                     std::move(rebased->set_aside)};
}

NotebookResult<SyncOutcome> pass_under_lock(const SectionCache& cache, SectionStorage& storage) {
  auto state = with_cache_connection(cache, [](Connection& db) { return pending_attempt(db); });
  if (!state) return std::unexpected(state.error());
  // A pass that may write waits for its turn before it looks at the file, so that what it reads stays
  // the file it writes into: teammates then wait for one another instead of refusing and retrying.
  std::shared_ptr<void> turn;
  if (state->attempt || state->batches_exist) {
    auto taken = storage.wait_turn();
    if (!taken) return remote_io(taken.error());
    turn = std::move(*taken);
  }
  auto snapshot = storage.take_snapshot();
  if (!snapshot) return remote_io(snapshot.error());

  if (state->attempt && *snapshot == state->base) {
    if (state->remote) {
      // Left by an earlier pass that kept another program's file beside an attempt: explains nothing.
      auto cleared = with_cache_connection(cache, [](Connection& db) { return clear_image_table(db, ImageTable::Remote); });
      if (!cleared) return std::unexpected(cleared.error());
    }
    return retry_attempt(cache, storage, state->attempt->batch);
  }

  std::optional<std::vector<std::uint8_t>> changed_image;
  if (*snapshot != state->base) {
    auto bytes = storage.read_whole_file();
    if (!bytes) return remote_io(bytes.error());
    if (!cache.shared->key) {
      auto store = onestore::parse_store(*bytes);
      if (!store) return notebook_fail(store.error());
      if (is_encrypted_section(*store)) return remote_io(IoError(IoErrorKind::Unsupported, "Password protected"));
    }
    auto base = with_cache_connection(cache, [](Connection& db) { return read_base_image(db); });
    if (!base) return std::unexpected(base.error());
    if (*bytes != *base) changed_image = std::move(*bytes);
  }

  if (changed_image) {
    if (state->attempt) return settle(cache, storage, *state->attempt, std::move(*changed_image));
    return rebase_and_publish(cache, storage, std::move(*changed_image));
  }
  if (state->attempt) {
    // The file is back at the base: the remote image explains nothing any more.
    auto cleared = with_cache_connection(cache, [](Connection& db) { return clear_image_table(db, ImageTable::Remote); });
    if (!cleared) return std::unexpected(cleared.error());
    return report_batch(cache, state->attempt->batch);
  }
  if (!state->batches_exist) return SyncOutcome{};
  return publication(cache, storage, {});
}

}  // namespace

std::optional<SealedBatch> take_matching_sealed_batch(std::optional<SealedBatch> batch, std::int64_t id) {
  if (batch && batch->id == id) return batch;
  return std::nullopt;
}

NotebookResult<SyncOutcome> run_sync_batches(const SectionCache& cache, SectionStorage& storage) {
  auto guard = lock_cache_owner(cache);
  if (!guard) return std::unexpected(guard.error());
  return pass_under_lock(cache, storage);
}

NotebookResult<bool> sync_is_idle(const SectionCache& cache, SectionStorage& storage) {
  auto state = with_cache_connection(cache, [](Connection& db) { return pending_attempt(db); });
  if (!state) return std::unexpected(state.error());
  // An attempt in flight is always settled by the next pass: committed again, recorded from the file,
  // or released onto another program's file.
  if (state->attempt || state->batches_exist) return false;
  auto snapshot = storage.take_snapshot();
  if (!snapshot) return remote_io(snapshot.error());
  return *snapshot == state->base;
}

}  // namespace notebook
