// Publication on the cache side: the in-flight attempt, receipts recorded with their batch's deletion,
// the outcome of one edit, the evidence that a changed file carries an attempt, and the check of a file's
// object spaces under the section's key.
#include "notebook/sync/publication.hpp"

#include <algorithm>
#include <exception>
#include <limits>

#include "notebook/cache/working.hpp"
#include "onestore/page/open.hpp"
#include "onestore/protected/cache.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/section/wire.hpp"
#include "onestore/support/json.hpp"

namespace notebook {

namespace {

constexpr auto kLargestId = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::unexpected<NotebookError> no_rows() {
  DatabaseError none;
  none.kind = DatabaseError::Kind::NoRows;
  none.message = "Query returned no rows";
  return notebook_fail(none);
}

std::unexpected<NotebookError> column_not_text() {
  DatabaseError wrong;
  wrong.kind = DatabaseError::Kind::ColumnType;
  wrong.message = "A cache column does not hold text";
  return notebook_fail(wrong);
}

// The query, with `id` bound as ?1 when given, stepped onto its first row; none when it gives no row.
// The row is read through the returned statement.
NotebookResult<std::optional<CachedStatement>> first_row(Connection& db, const char* sql,
                                                         std::optional<std::int64_t> id = std::nullopt) {
  auto query = db.cached(sql);
  if (!query) return notebook_fail(query.error());
  if (id) {
    if (auto bound = (*query)->bind(1, *id); !bound) return notebook_fail(bound.error());
  }
  auto row = (*query)->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) return std::optional<CachedStatement>{};
  return std::optional<CachedStatement>(std::move(*query));
}

// The text of the one column of the query's row for the edit, none without a row; NULL is a column-type
// failure.
NotebookResult<std::optional<std::string>> text_for_edit(Connection& db, const char* sql, std::int64_t edit) {
  auto row = first_row(db, sql, edit);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  auto text = (**row)->column_text(0);
  if (!text) return notebook_fail(text.error());
  if (!*text) return column_not_text();
  return std::optional<std::string>(std::move(**text));
}

NotebookResult<void> run_with_id(Connection& db, const char* sql, std::int64_t id) {
  auto statement = db.cached(sql);
  if (!statement) return notebook_fail(statement.error());
  if (auto bound = (*statement)->bind(1, id); !bound) return notebook_fail(bound.error());
  if (auto ran = (*statement)->run(); !ran) return notebook_fail(ran.error());
  return {};
}

// The revisions column of the batch; NULL reads as an empty map.
NotebookResult<RevisionMap> batch_revisions(Connection& db, std::int64_t batch) {
  auto row = first_row(db, "SELECT revisions FROM batches WHERE id=?1", batch);
  if (!row) return std::unexpected(row.error());
  if (!*row) return no_rows();
  auto text = (**row)->column_text(0);
  if (!text) return notebook_fail(text.error());
  return parse_revisions(text->value_or("{}"));
}

NotebookResult<void> publish_in_transaction(Connection& db, const std::optional<SectionKey>& key, std::int64_t batch,
                                            const std::optional<onestore::Transaction>& transaction,
                                            const std::optional<RevisionMap>& map) {
  if (transaction) {
    if (auto advanced = apply_publication_to_base(db, *transaction); !advanced) return advanced;
  }
  RevisionMap revisions;
  if (map) {
    revisions = *map;
  } else {
    auto stored = batch_revisions(db, batch);
    if (!stored) return std::unexpected(stored.error());
    revisions = std::move(*stored);
  }
  auto edits = read_queued_edits(db, key, batch);
  if (!edits) return std::unexpected(edits.error());
  auto insert = db.cached("INSERT INTO receipts(edit_id, revision) VALUES (?1, ?2)");
  if (!insert) return notebook_fail(insert.error());
  for (const QueuedEdit& edit : *edits) {
    auto revision = edit_revision(edit.edit.ops, revisions);
    if (!revision) return std::unexpected(revision.error());
    (*insert)->reset();
    if (auto bound = (*insert)->bind(1, edit.id); !bound) return notebook_fail(bound.error());
    if (auto bound = (*insert)->bind_text(2, onestore::ex_guid_text(*revision)); !bound) return notebook_fail(bound.error());
    if (auto ran = (*insert)->run(); !ran) return notebook_fail(ran.error());
  }
  if (auto deleted = run_with_id(db, "DELETE FROM batches WHERE id=?1", batch); !deleted) return deleted;
  if (auto collected = collect_payload_garbage(db); !collected) return std::unexpected(collected.error());
  return {};
}

}  // namespace

// --- The synchronization owner lock ---

SyncOwnerGuard::SyncOwnerGuard(SyncOwnerLock& owner, std::unique_lock<std::mutex> lock)
    : owner_(&owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}

SyncOwnerGuard::SyncOwnerGuard(SyncOwnerGuard&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}

SyncOwnerGuard::~SyncOwnerGuard() {
  // A pass ended by an exception may have left the cache and the file half way between two steps.
  if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_) owner_->poisoned = true;
}

NotebookResult<SyncOwnerGuard> lock_cache_owner(const SectionCache& cache) {
  SyncOwnerLock& owner = cache.shared->sync_owner;
  std::unique_lock<std::mutex> lock(owner.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return notebook_fail(IoErrorKind::WouldBlock);
  if (owner.poisoned) return notebook_fail(IoErrorKind::Other, "Synchronization owner panicked; reopen the cache");
  return SyncOwnerGuard(owner, std::move(lock));
}

// --- Reading the queue's state ---

// Every read of the state in one statement: it sees one version of the cache, and the database is
// locked and checked for changes once (most of an idle check's cost when each read was a statement of
// its own). Columns 0-1 are the base's header, 2-3 the remote's, then whether any batch is queued and
// the first attempted batch's id and revisions. The remote's length is looked up only after its header,
// and the attempt only with a batch queued: an idle check does without both.
NotebookResult<CacheSyncState> pending_attempt(Connection& db) {
  static const std::string sql = [] {
    const ImageHeaderSql& base = image_header_sql(ImageTable::Base);
    const ImageHeaderSql& remote = image_header_sql(ImageTable::Remote);
    return "SELECT " + base.header + ", " + base.length + ", remote_header, CASE WHEN remote_header IS NOT NULL THEN " +
           remote.length +
           " END, queued,"
           " CASE WHEN queued THEN (SELECT id FROM batches WHERE attempted=1 ORDER BY id LIMIT 1) END,"
           " CASE WHEN queued THEN (SELECT revisions FROM batches WHERE attempted=1 ORDER BY id LIMIT 1) END"
           " FROM (SELECT " +
           remote.header + " AS remote_header, EXISTS(SELECT 1 FROM batches) AS queued)";
  }();
  auto query = db.cached(sql);
  if (!query) return notebook_fail(query.error());
  auto row = (*query)->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) return no_rows();
  const Statement& read = **query;
  auto base = image_header_from(read, 0);
  if (!base) return std::unexpected(base.error());
  if (!*base) return notebook_fail(IoErrorKind::InvalidData, "The cache has no base image");
  CacheSyncState state;
  state.base = std::move(**base);
  if (read.column_type(5) != SQLITE_NULL) {
    auto id = read.column_int64(5);
    if (!id) return notebook_fail(id.error());
    auto text = read.column_text(6);
    if (!text) return notebook_fail(text.error());
    InFlightAttempt attempt{*id, std::nullopt};
    if (*text) {
      auto parsed = parse_revisions(**text);
      if (!parsed) return std::unexpected(parsed.error());
      attempt.revisions = std::move(*parsed);
    }
    state.attempt = std::move(attempt);
  }
  auto remote = image_header_from(read, 2);
  if (!remote) return std::unexpected(remote.error());
  state.remote = std::move(*remote);
  auto any = read.column_int64(4);
  if (!any) return notebook_fail(any.error());
  state.batches_exist = *any != 0;
  return state;
}

NotebookResult<std::uint64_t> last_edit_of_batch(Connection& db, std::int64_t batch) {
  auto row = first_row(db, "SELECT max(id) FROM edits WHERE batch=?1", batch);
  if (!row) return std::unexpected(row.error());
  if (!*row) return no_rows();
  auto id = (**row)->column_int64(0);
  if (!id) return notebook_fail(id.error());
  if (*id < 0) return notebook_fail(IoErrorKind::InvalidData);
  return static_cast<std::uint64_t>(*id);
}

NotebookResult<std::optional<EditWithBatch>> read_edit_with_batch(Connection& db, std::uint64_t edit) {
  if (edit > kLargestId) return notebook_fail(IoErrorKind::InvalidInput);
  auto row = first_row(db,
                       "SELECT batches.attempted, batches.revisions, edits.edit\n"
                       "             FROM edits JOIN batches ON batches.id=edits.batch WHERE edits.id=?1",
                       static_cast<std::int64_t>(edit));
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<EditWithBatch>{};
  auto attempted = (**row)->column_int64(0);
  if (!attempted) return notebook_fail(attempted.error());
  auto revisions = (**row)->column_text(1);
  if (!revisions) return notebook_fail(revisions.error());
  auto text = (**row)->column_text(2);
  if (!text) return notebook_fail(text.error());
  if (!*text) return column_not_text();
  return std::optional<EditWithBatch>(EditWithBatch{*attempted != 0, std::move(*revisions), std::move(**text)});
}

NotebookResult<onestore::ExGuid> edit_revision(std::span<const onestore::Op> ops, const RevisionMap& map) {
  for (const onestore::Op& op : ops) {
    const auto* page = std::get_if<onestore::op::Page>(&op);
    if (!page) continue;
    if (auto found = map.find(page->space); found != map.end()) return found->second;
  }
  if (map.empty()) return notebook_fail(IoErrorKind::InvalidData, kEvidenceIncomplete);
  return map.begin()->second;
}

NotebookResult<std::optional<EditOutcome>> edit_outcome(Connection& db, std::uint64_t edit,
                                                        const std::optional<SectionKey>& key) {
  if (edit > kLargestId) return notebook_fail(IoErrorKind::InvalidInput);
  const auto id = static_cast<std::int64_t>(edit);
  auto receipt = text_for_edit(db, "SELECT revision FROM receipts WHERE edit_id=?1", id);
  if (!receipt) return std::unexpected(receipt.error());
  if (*receipt) {
    auto revision = onestore::parse_ex_guid(**receipt);
    if (!revision) return notebook_fail(revision.error());
    return std::optional<EditOutcome>(edit_outcome_kind::Published{*revision});
  }
  auto archived = text_for_edit(db, "SELECT archive FROM archived WHERE edit_id=?1", id);
  if (!archived) return std::unexpected(archived.error());
  if (*archived) return std::optional<EditOutcome>(edit_outcome_kind::Archived{std::move(**archived)});
  auto queued = read_edit_with_batch(db, edit);
  if (!queued) return std::unexpected(queued.error());
  if (!*queued) return std::optional<EditOutcome>{};
  if (!(*queued)->attempted) return std::optional<EditOutcome>(edit_outcome_kind::Queued{});
  auto map = parse_revisions((*queued)->revisions.value_or("{}"));
  if (!map) return std::unexpected(map.error());
  auto decoded = decode_queued_edit(key, (*queued)->edit);
  if (!decoded) return std::unexpected(decoded.error());
  auto revision = edit_revision(decoded->ops, *map);
  if (!revision) return std::unexpected(revision.error());
  return std::optional<EditOutcome>(edit_outcome_kind::InFlight{*revision});
}

NotebookResult<std::optional<SealedBatch>> first_sealed_batch(Connection& db) {
  auto row = first_row(db, "SELECT id, sealed FROM batches WHERE sealed IS NOT NULL ORDER BY id LIMIT 1");
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<SealedBatch>{};
  auto id = (**row)->column_int64(0);
  if (!id) return notebook_fail(id.error());
  auto sealed = (**row)->column_text(1);
  if (!sealed) return notebook_fail(sealed.error());
  if (!*sealed) return column_not_text();
  auto transaction = onestore::read_transaction_json(**sealed);
  if (!transaction) return notebook_fail(IoErrorKind::InvalidData, onestore::json::to_string(transaction.error()));
  return std::optional<SealedBatch>(SealedBatch{*id, std::move(*transaction)});
}

// --- Recording a publication ---

NotebookResult<void> record_publication(Connection& db, const std::optional<SectionKey>& key, std::int64_t batch,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const std::optional<RevisionMap>& map) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return notebook_fail(begun.error());
  if (auto published = publish_in_transaction(db, key, batch, transaction, map); !published) {
    rollback_if_open(db);
    return published;
  }
  return commit_cache(db);
}

NotebookResult<void> record_publication(const SectionCache& cache, std::int64_t batch,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const std::optional<RevisionMap>& map) {
  return with_cache_connection(cache, [&](Connection& db) {
    return record_publication(db, cache.shared->key, batch, transaction, map);
  });
}

NotebookResult<onestore::ExGuid> confirm_receipts(const SectionCache& cache, std::uint64_t last_edit) {
  auto outcome = with_cache_connection(cache, [&](Connection& db) { return edit_outcome(db, last_edit, cache.shared->key); });
  if (!outcome) return std::unexpected(outcome.error());
  if (*outcome) {
    if (const auto* published = std::get_if<edit_outcome_kind::Published>(&**outcome)) return published->revision;
  }
  return notebook_fail(IoErrorKind::Other, "A published edit has no receipt");
}

// --- Evidence of an attempt in a changed file ---

NotebookResult<bool> image_holds_attempt(std::vector<std::uint8_t> base, std::vector<std::uint8_t> file,
                                         const std::optional<SectionKey>& key,
                                         const std::optional<onestore::Transaction>& transaction,
                                         const RevisionMap& map) {
  auto expected = open_cached_image(std::move(base), key);
  if (!expected) return std::unexpected(expected.error());
  if (transaction) {
    if (auto replayed = onestore::replay_transaction(*expected, *transaction); !replayed) {
      return notebook_fail(replayed.error());
    }
  }
  auto found = open_cached_image(std::move(file), key);
  if (!found) return std::unexpected(found.error());
  for (const auto& [space, revision] : map) {
    auto want = onestore::open_page_model(*expected, space);
    auto have = onestore::open_page_model(*found, space);
    if (!want || !have || *want != *have) return false;
  }
  auto versions_of = [&map](onestore::OpenSection& section) -> NotebookResult<std::vector<onestore::PageVersions>> {
    auto all = onestore::section_page_versions(section);
    if (!all) return notebook_fail(all.error());
    std::erase_if(*all, [&map](const onestore::PageVersions& page) { return !map.contains(page.page); });
    return std::move(*all);
  };
  auto want = versions_of(*expected);
  if (!want) return std::unexpected(want.error());
  auto have = versions_of(*found);
  if (!have) return std::unexpected(have.error());
  return *want == *have;
}

NotebookResult<bool> file_holds_attempt(const SectionCache& cache, std::span<const std::uint8_t> file,
                                        const std::optional<onestore::Transaction>& transaction,
                                        const RevisionMap& map) {
  auto base = with_cache_connection(cache, [](Connection& db) { return read_base_image(db); });
  if (!base) return std::unexpected(base.error());
  return image_holds_attempt(std::move(*base), std::vector<std::uint8_t>(file.begin(), file.end()),
                             cache.shared->key, transaction, map);
}

std::optional<onestore::Transaction> finishing_transaction(std::span<const std::uint8_t> base,
                                                           std::span<const std::uint8_t> file,
                                                           const onestore::Transaction& transaction) {
  constexpr std::size_t kHeader = onestore::kHeaderSize;
  constexpr std::size_t kCount = onestore::header_offset::cTransactionsInLog;
  if (base.size() < kHeader || file.size() < base.size()) return std::nullopt;
  auto result = onestore::image_after(base, &transaction);
  if (!result || file.size() > result->size()) return std::nullopt;
  // A changed count makes the transaction visible: the file is then no cut-off write.
  if (!std::equal(file.begin() + kCount, file.begin() + kCount + 4, base.begin() + kCount)) return std::nullopt;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] != (*result)[i] && (i >= base.size() || file[i] != base[i])) return std::nullopt;
  }
  onestore::Transaction finish;
  finish.base.assign(file.begin(), file.begin() + kHeader);
  finish.length = file.size();
  finish.append.assign(result->begin() + static_cast<std::ptrdiff_t>(file.size()), result->end());
  for (std::size_t i = kHeader; i < file.size();) {
    if (file[i] == (*result)[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < file.size() && file[end] != (*result)[end]) ++end;
    finish.patches.push_back({i, std::vector<std::uint8_t>(result->begin() + static_cast<std::ptrdiff_t>(i),
                                                           result->begin() + static_cast<std::ptrdiff_t>(end))});
    i = end;
  }
  finish.header = transaction.header;
  return finish;
}

}  // namespace notebook
