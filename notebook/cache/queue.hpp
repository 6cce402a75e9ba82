// The edit queue: the tables batches, edits and payloads, and the operations that write and read them.
//
// Only the section's owner thread writes the queue (owner/owner.hpp); every access to the connection, by
// any thread, holds the cache-owner mutex. An edit row holds the compact JSON of its `Edit` with every payload
// slot emptied (for a protected section, that JSON sealed as an "edit" row and written as base64,
// seal.hpp), and the payload list: NULL, or a compact JSON array with one entry per payload slot in walk
// order, the slot's payload name as a string or null for a slot without bytes. The column is NULL when the
// edit has no slot or every slot is empty. Attached bytes go to table payloads once per distinct content,
// keyed by the 32 bytes of their name (SHA-256 of the bytes; the keyed name of seal.hpp for a protected
// section, whose stored bytes are then their sealed "payload" row).
//
// Walk order of an edit's payload slots (the same when writing and reading):
//   ops in order: Page/Insert: its paragraphs; Page/Add: its page object; Page/Table/Rows: each row, each
//   cell, the cell's paragraphs; Page/Table/Column: each cell's paragraphs; Section/Import and
//   Section/Conflict: the objects of the page; nothing else.
//   page object: Outline: paragraphs; Title: each outline's paragraphs; Image: bytes; Attachment: bytes,
//   then preview; Ink, Unsupported: none.
//   paragraph content: Table: each row, each cell, its paragraphs (to any depth); Image: bytes;
//   Attachment: bytes, then preview; Text, Ink, Unsupported: none.
//
// Batch states: open (sealed and revisions NULL, attempted 0); sealed (sealed holds the transaction's
// JSON or "null", revisions the RevisionMap, attempted 1 when a transaction was stored). Batch and edit ids
// come from AUTOINCREMENT and are never handed out twice, not even after their rows are gone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/merge/queued_edit.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/json_value.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

// 64 lowercase hexadecimal digits of a payload's 32-byte digest.
using PayloadName = std::string;

// Object space -> the revision the batch's transaction gives it, in ExGuid order.
using RevisionMap = std::map<onestore::ExGuid, onestore::ExGuid>;

// A batch closed for publication: its id and the transaction that publishes it (none when sealing found
// nothing to write, stored as "null").
struct SealedBatch {
  std::int64_t id = 0;
  std::optional<onestore::Transaction> transaction;
  friend bool operator==(const SealedBatch&, const SealedBatch&) = default;
};

// The two column texts of an encoded edit.
struct EncodedEdit {
  std::string edit;
  std::optional<std::string> payloads;
};

// SHA-256 of the bytes, or the keyed name under the section's key.
PayloadName queue_payload_name(const std::optional<SectionKey>& key, std::span<const std::uint8_t> bytes);

// The object spaces an edit touches, sorted, without duplicates.
std::vector<onestore::ExGuid> spaces_of_edit(const onestore::Edit& edit, const onestore::ExGuid& root);

// Stores the edit's payloads (in the caller's transaction) and gives the two column texts; the caller's
// edit is not changed.
NotebookResult<EncodedEdit> encode_queued_edit(Connection& db, const std::optional<SectionKey>& key,
                                               const onestore::Edit& edit);
// One edits row (payload rows first). A negative explicit id is a bare InvalidInput failure.
NotebookResult<std::int64_t> insert_queued_edit(Connection& db, const std::optional<SectionKey>& key,
                                                std::optional<std::int64_t> id, std::int64_t batch,
                                                std::string_view author, const onestore::Edit& edit);
NotebookResult<void> rewrite_queued_edit(Connection& db, const std::optional<SectionKey>& key, std::int64_t id,
                                         const onestore::Edit& edit);
// The edits row leaves the queue and `archive` becomes the edit's archived outcome: where it went.
NotebookResult<void> archive_queued_edit(Connection& db, std::int64_t id, std::string_view archive);
// The edits of one batch, or of every batch, in id order, payloads restored.
NotebookResult<std::vector<QueuedEdit>> read_queued_edits(Connection& db, const std::optional<SectionKey>& key,
                                                          std::optional<std::int64_t> batch);
// An edit text as stored (its payload slots empty).
NotebookResult<onestore::Edit> decode_queued_edit(const std::optional<SectionKey>& key, std::string_view text);
// Deletes the payload rows no edit names; the number deleted.
NotebookResult<std::int64_t> collect_payload_garbage(Connection& db);

// The compact JSON object of a revision map, and back. A malformed text is InvalidData with the reader's
// message; an all-zero GUID as a key or value is InvalidData "Cached publication evidence is incomplete".
std::string revision_map_json(const RevisionMap& map);
NotebookResult<RevisionMap> parse_revisions(std::string_view text);

// A text column the schema declares NOT NULL; a NULL there is a ColumnType failure.
NotebookResult<std::string> required_text(const Statement& statement, int column);

// A stored JSON text of the queue that does not read: InvalidData carrying the reader's message with its
// line and column.
NotebookError stored_json_failure(const onestore::json::JsonError& error);

// For the conversion of older caches.
NotebookResult<std::int64_t> edit_id_high_water_mark(Connection& db);
NotebookResult<void> set_edit_sequence(Connection& db, std::int64_t value);
NotebookResult<void> seal_batch_attempted(Connection& db, std::string_view sealed, std::string_view revisions,
                                          std::int64_t batch);

}  // namespace notebook
