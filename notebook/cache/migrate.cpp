// The schema-14 conversion: the old rows read, every old operation replayed on the cached base as
// today's operations (a page change lowered against the page as replayed so far, a conflicting page
// change kept as a conflict page), the replay checked against the cached working image page by page,
// then the old tables replaced by the queue tables of schema 16 holding the converted edits.
//
// The checks compare what the replay made with what the old program had cached: a page list that
// disagrees, or a changed page that does not come out as the working image holds it, means the replay
// would publish something other than what the user saw, so nothing is converted.
#include "notebook/cache/migrate.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/recovery.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/json/edit.hpp"
#include "notebook/merge/page_copies.hpp"
#include "onestore/document/decode.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/lower/lower.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/wire.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {

namespace {

using onestore::ExGuid;
using onestore::overloaded;
namespace so = onestore::section_op;

constexpr const char* kSelectReplica = "SELECT base, working FROM replica WHERE id=1";
constexpr const char* kSelectAttempt = "SELECT edit_id, revisions FROM attempt";
constexpr const char* kSelectConflicts = "SELECT edit_id FROM conflicts";
constexpr const char* kSelectEdits = "SELECT id, space, operation FROM edits ORDER BY id";
constexpr const char* kDropOldTables =
    "DROP TABLE replica; DROP TABLE attempt; DROP TABLE conflicts; DROP TABLE edits;";
constexpr const char* kNewBatch = "INSERT INTO batches DEFAULT VALUES";
constexpr const char* kForgetEditSequence = "DELETE FROM sqlite_sequence WHERE name='edits'";

constexpr std::size_t kLengthSize = 8;
constexpr std::size_t kPatchHeaderSize = 16;

std::unexpected<NotebookError> damaged_working_image() {
  return notebook_fail(IoErrorKind::InvalidData, "Damaged working image");
}

// A blob column; NULL is no bytes.
NotebookResult<std::vector<std::uint8_t>> blob_column(const Statement& statement, int column) {
  auto blob = statement.column_blob(column);
  if (!blob) return notebook_fail(blob.error());
  if (!*blob) return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>((*blob)->begin(), (*blob)->end());
}

NotebookResult<void> run(Connection& db, const char* sql) {
  if (auto ran = db.exec(sql); !ran) return notebook_fail(ran.error());
  return {};
}

// --- The old rows ---

struct OldReplica {
  std::vector<std::uint8_t> base;
  std::vector<std::uint8_t> working;
};

struct OldAttempt {
  std::int64_t edit_id = 0;
  std::string revisions;
};

struct OldEdit {
  std::int64_t id = 0;
  std::string space;
  std::string operation;
};

NotebookResult<OldReplica> read_replica(Connection& db) {
  auto select = db.prepare(kSelectReplica);
  if (!select) return notebook_fail(select.error());
  auto row = select->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) {
    return notebook_fail(
        DatabaseError{DatabaseError::Kind::NoRows, SQLITE_MISMATCH, SQLITE_MISMATCH, "Query returned no rows"});
  }
  auto base = blob_column(*select, 0);
  if (!base) return std::unexpected(base.error());
  auto working = blob_column(*select, 1);
  if (!working) return std::unexpected(working.error());
  return OldReplica{std::move(*base), std::move(*working)};
}

NotebookResult<std::optional<OldAttempt>> read_attempt(Connection& db) {
  auto select = db.prepare(kSelectAttempt);
  if (!select) return notebook_fail(select.error());
  auto row = select->step();
  if (!row) return notebook_fail(row.error());
  if (!*row) return std::optional<OldAttempt>{};
  auto id = select->column_int64(0);
  if (!id) return notebook_fail(id.error());
  auto revisions = required_text(*select, 1);
  if (!revisions) return std::unexpected(revisions.error());
  return std::optional<OldAttempt>(OldAttempt{*id, std::move(*revisions)});
}

NotebookResult<std::set<std::int64_t>> read_conflicts(Connection& db) {
  auto select = db.prepare(kSelectConflicts);
  if (!select) return notebook_fail(select.error());
  std::set<std::int64_t> ids;
  for (;;) {
    auto row = select->step();
    if (!row) return notebook_fail(row.error());
    if (!*row) return ids;
    auto id = select->column_int64(0);
    if (!id) return notebook_fail(id.error());
    ids.insert(*id);
  }
}

NotebookResult<std::vector<OldEdit>> read_old_edits(Connection& db) {
  auto select = db.prepare(kSelectEdits);
  if (!select) return notebook_fail(select.error());
  std::vector<OldEdit> edits;
  for (;;) {
    auto row = select->step();
    if (!row) return notebook_fail(row.error());
    if (!*row) return edits;
    auto id = select->column_int64(0);
    if (!id) return notebook_fail(id.error());
    auto space = required_text(*select, 1);
    if (!space) return std::unexpected(space.error());
    auto operation = required_text(*select, 2);
    if (!operation) return std::unexpected(operation.error());
    edits.push_back(OldEdit{*id, std::move(*space), std::move(*operation)});
  }
}

// --- Images decoded for their pages ---

// A section image parsed and decoded in place: the store views the image and the revisions the store,
// so none of it may move once filled.
struct DecodedImage {
  explicit DecodedImage(std::vector<std::uint8_t> bytes) : image(std::move(bytes)) {}
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  std::vector<std::uint8_t> image;
  std::optional<onestore::RevisionStore> store;
  std::optional<onestore::Revisions> revisions;
  std::optional<onestore::Document> document;
  std::set<ExGuid> pages;  // the spaces of the section's pages
};

NotebookResult<std::unique_ptr<DecodedImage>> decode_image(std::vector<std::uint8_t> bytes) {
  auto decoded = std::make_unique<DecodedImage>(std::move(bytes));
  auto store = onestore::parse_store(decoded->image);
  if (!store) return notebook_fail(store.error());
  decoded->store.emplace(std::move(*store));
  auto revisions = onestore::read_revisions(*decoded->store);
  if (!revisions) return notebook_fail(revisions.error());
  decoded->revisions.emplace(std::move(*revisions));
  auto document = onestore::decode_document(*decoded->revisions);
  if (!document) return notebook_fail(document.error());
  decoded->document.emplace(std::move(*document));
  auto pages = onestore::section_pages(*decoded->document);
  if (!pages) return notebook_fail(pages.error());
  for (const onestore::SectionPage& page : *pages) decoded->pages.insert(page.space);
  return decoded;
}

// --- The replay ---

// One old edit as it will be queued.
struct ConvertedEdit {
  std::int64_t id = 0;
  std::optional<std::string> attempt_revisions;  // with the attempt: the old evidence, unchanged
  onestore::Edit edit;
  std::string author;
};

struct Replay {
  onestore::OpenSection section;
  std::uint64_t at = 0;
  std::set<ExGuid> created;
  std::set<ExGuid> deleted;
  std::map<ExGuid, std::int64_t> last_page_edit;  // page space -> the last non-conflict Page edit of it
  std::vector<ConvertedEdit> edits;
  std::optional<std::string> attempt_transaction;  // the JSON of the transaction publishing the attempt
};

struct Operations {
  std::vector<onestore::Op> ops;
  std::string author;
};

NotebookResult<Operations> page_operations(Replay& replay, const OldEdit& old, const ExGuid& space,
                                           const onestore::PageIntent& intent, bool conflict) {
  auto replayed = onestore::open_page_model(replay.section, space);
  if (!replayed) return notebook_fail(replayed.error());
  Operations out{{}, intent.author};
  if (conflict) {
    // The conflicting objects: those of the other version's page objects the page still holds.
    std::set<ExGuid> present;
    for (const onestore::PageObject& object : replayed->objects) present.insert(onestore::page_object_id(object));
    auto op = conflict_page_op(space, intent.after, intent.author, present);
    if (!op) return notebook_fail(op.error());
    out.ops.push_back(onestore::op::Section{std::move(*op)});
    return out;
  }
  auto lowered = onestore::lower_page_change(*replayed, intent.after);
  if (!lowered) return notebook_fail(lowered.error());
  for (onestore::PageOp& op : *lowered) out.ops.push_back(onestore::op::Page{space, std::move(op)});
  replay.last_page_edit.insert_or_assign(space, old.id);
  return out;
}

NotebookResult<Operations> operations_of(Replay& replay, const OldEdit& old, const std::set<std::int64_t>& conflicts) {
  auto space = onestore::parse_ex_guid(old.space);
  if (!space) return notebook_fail(space.error());
  auto operation = version14_operation_from_json_text(old.operation);
  if (!operation) {
    return notebook_fail(IoErrorKind::InvalidData, "Queued edit " + std::to_string(old.id) + " is unreadable: " +
                                                       onestore::json::to_string(operation.error()));
  }
  const auto section_op = [](onestore::SectionOp op) {
    return Operations{{onestore::op::Section{std::move(op)}}, std::string()};
  };
  return std::visit(
      overloaded{[&](const version14::Page& page) {
                   return page_operations(replay, old, *space, page.intent, conflicts.contains(old.id));
                 },
                 [&](const version14::CreatePage& create) -> NotebookResult<Operations> {
                   replay.created.insert(ExGuid{create.creation.guid, 1});
                   return section_op(so::Create{create.creation});
                 },
                 [&](const version14::Pages& pages) -> NotebookResult<Operations> {
                   return section_op(so::Pages{pages.edits.edits});
                 },
                 [&](const version14::DeletePages& deleted) -> NotebookResult<Operations> {
                   replay.deleted.insert(deleted.pages.begin(), deleted.pages.end());
                   return section_op(so::Delete{deleted.pages});
                 }},
      *operation);
}

NotebookResult<void> replay_edit(Replay& replay, const OldEdit& old, const std::set<std::int64_t>& conflicts,
                                 const std::optional<OldAttempt>& attempt) {
  auto operations = operations_of(replay, old, conflicts);
  if (!operations) return std::unexpected(operations.error());
  onestore::Edit edit{replay.at, std::move(operations->ops)};
  if (auto applied = onestore::apply_ops(replay.section, operations->author, edit); !applied) {
    return notebook_fail(applied.error());
  }
  ConvertedEdit converted{old.id, std::nullopt, std::move(edit), std::move(operations->author)};
  if (attempt && attempt->edit_id == old.id) {
    if (!replay.edits.empty()) {
      return notebook_fail(IoErrorKind::InvalidData, "Only the oldest queued edit can hold an attempt");
    }
    // What was being published is this edit alone: its batch holds the transaction made now, against the
    // base, which is what the attempt sent.
    auto committed = onestore::commit_section(replay.section);
    if (!committed) return notebook_fail(committed.error());
    replay.attempt_transaction = onestore::transaction_json(*committed);
    converted.attempt_revisions = attempt->revisions;
  }
  replay.edits.push_back(std::move(converted));
  return {};
}

// --- The checks against the cached working image ---

NotebookResult<void> check_page_lists(Replay& replay, const DecodedImage& working, const DecodedImage& base) {
  auto listed = onestore::list_pages(replay.section);
  if (!listed) return notebook_fail(listed.error());
  std::set<ExGuid> replayed;
  for (const onestore::PageListEntry& entry : *listed) replayed.insert(entry.page);
  if (any_dropped_page(working.pages, replayed, base.pages, replay.created) ||
      any_unexpected_page(replayed, working.pages, base.pages, replay.deleted)) {
    return notebook_fail(IoErrorKind::InvalidData, "The converted page list differs from the cached one");
  }
  return {};
}

NotebookResult<void> check_changed_pages(const Replay& replay, const DecodedImage& working) {
  for (const auto& [space, id] : replay.last_page_edit) {
    auto replayed = onestore::open_page_model(replay.section, space);
    auto cached = onestore::page_model_of_space(*working.document, space, &*working.revisions);
    // A page that a later edit deleted is absent from both.
    const bool same = replayed && cached ? *replayed == *cached : !replayed && !cached;
    if (!same) {
      return notebook_fail(IoErrorKind::InvalidData, "Queued edit " + std::to_string(id) +
                                                         " converts to a page that differs from the cached page");
    }
  }
  return {};
}

// --- The new tables ---

NotebookResult<std::int64_t> new_batch(Connection& db) {
  if (auto inserted = run(db, kNewBatch); !inserted) return std::unexpected(inserted.error());
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db.handle()));
}

NotebookResult<void> write_queue(Connection& db, const Replay& replay, std::span<const std::uint8_t> base,
                                 std::int64_t high_water) {
  if (auto dropped = run(db, kDropOldTables); !dropped) return dropped;
  if (auto created = create_queue_tables(db); !created) return created;
  if (auto stored = write_image_chunks(db, ImageTable::Base, base); !stored) return stored;
  std::optional<std::int64_t> open_batch;
  for (const ConvertedEdit& converted : replay.edits) {
    std::int64_t batch = 0;
    if (converted.attempt_revisions) {
      auto sealed = new_batch(db);
      if (!sealed) return std::unexpected(sealed.error());
      batch = *sealed;
      if (auto done = seal_batch_attempted(db, *replay.attempt_transaction, *converted.attempt_revisions, batch);
          !done) {
        return done;
      }
    } else {
      if (!open_batch) {
        auto opened = new_batch(db);
        if (!opened) return std::unexpected(opened.error());
        open_batch = *opened;
      }
      batch = *open_batch;
    }
    if (converted.id < 0) return notebook_fail(IoErrorKind::InvalidData);
    auto inserted = insert_queued_edit(db, std::nullopt, converted.id, batch, converted.author, converted.edit);
    if (!inserted) return std::unexpected(inserted.error());
  }
  // Inserting explicit ids left the sequence at the highest of them; the old mark may lie above it.
  if (auto forgotten = run(db, kForgetEditSequence); !forgotten) return forgotten;
  if (auto kept = set_edit_sequence(db, high_water); !kept) return kept;
  const std::string version = "PRAGMA user_version=" + std::to_string(kCacheSchemaVersion);
  return run(db, version.c_str());
}

// Steps inside the exclusive transaction, up to the COMMIT.
NotebookResult<void> convert_in_transaction(Connection& db) {
  auto replica = read_replica(db);
  if (!replica) return std::unexpected(replica.error());
  auto working_image = rebuild_working_image(replica->base, replica->working);
  if (!working_image) return std::unexpected(working_image.error());
  auto attempt = read_attempt(db);
  if (!attempt) return std::unexpected(attempt.error());
  auto conflicts = read_conflicts(db);
  if (!conflicts) return std::unexpected(conflicts.error());
  auto old_edits = read_old_edits(db);
  if (!old_edits) return std::unexpected(old_edits.error());
  auto high_water = edit_id_high_water_mark(db);
  if (!high_water) return std::unexpected(high_water.error());

  auto section = open_cached_image(replica->base, std::nullopt);
  if (!section) return std::unexpected(section.error());
  Replay replay{std::move(*section), next_filetime(), {}, {}, {}, {}, std::nullopt};
  for (const OldEdit& old : *old_edits) {
    if (auto replayed = replay_edit(replay, old, *conflicts, *attempt); !replayed) return replayed;
  }

  auto working = decode_image(std::move(*working_image));
  if (!working) return std::unexpected(working.error());
  auto base = decode_image(replica->base);
  if (!base) return std::unexpected(base.error());
  if (auto listed = check_page_lists(replay, **working, **base); !listed) return listed;
  if (auto pages = check_changed_pages(replay, **working); !pages) return pages;

  return write_queue(db, replay, replica->base, *high_water);
}

}  // namespace

NotebookResult<std::vector<std::uint8_t>> rebuild_working_image(std::span<const std::uint8_t> base,
                                                                std::span<const std::uint8_t> difference) {
  if (difference.empty()) return std::vector<std::uint8_t>(base.begin(), base.end());
  if (difference.size() < kLengthSize) return damaged_working_image();
  const std::uint64_t length = onestore::load_u64(difference.data());
  if (length > static_cast<std::uint64_t>(base.size()) + difference.size()) return damaged_working_image();
  const auto kept = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(length, base.size()));
  std::vector<std::uint8_t> image(base.begin(), base.begin() + kept);
  image.resize(length, 0);
  std::span<const std::uint8_t> rest = difference.subspan(kLengthSize);
  while (!rest.empty()) {
    if (rest.size() < kPatchHeaderSize) return damaged_working_image();
    const std::uint64_t offset = onestore::load_u64(rest.data());
    const std::uint64_t count = onestore::load_u64(rest.data() + 8);
    rest = rest.subspan(kPatchHeaderSize);
    if (count > rest.size() || offset > length || count > length - offset) return damaged_working_image();
    std::copy_n(rest.begin(), count, image.begin() + static_cast<std::ptrdiff_t>(offset));
    rest = rest.subspan(count);
  }
  return image;
}

bool any_dropped_page(const std::set<ExGuid>& cached, const std::set<ExGuid>& replayed, const std::set<ExGuid>& base,
                      const std::set<ExGuid>& created) {
  return std::ranges::any_of(cached, [&](const ExGuid& page) {
    return !replayed.contains(page) && (base.contains(page) || created.contains(page));
  });
}

bool any_unexpected_page(const std::set<ExGuid>& replayed, const std::set<ExGuid>& cached, const std::set<ExGuid>& base,
                         const std::set<ExGuid>& deleted) {
  return std::ranges::any_of(replayed, [&](const ExGuid& page) {
    return !cached.contains(page) && (!base.contains(page) || deleted.contains(page));
  });
}

NotebookResult<void> convert_v14_cache(Connection& db, const std::string& path) {
  const std::string recovery = path + kV14RecoverySuffix;
  if (auto copied = export_recovery_copy(db, recovery, true); !copied) return copied;
  if (auto begun = db.exec("BEGIN EXCLUSIVE"); !begun) return notebook_fail(begun.error());
  if (auto converted = convert_in_transaction(db); !converted) {
    NotebookError wrapped(IoError(IoErrorKind::InvalidData, "The schema-14 cache could not be converted (" +
                                                               to_string(converted.error()) +
                                                               "); it is unchanged and archived at " + recovery));
    rollback_if_open(db);
    return std::unexpected(std::move(wrapped));
  }
  return commit_cache(db);
}

}  // namespace notebook
