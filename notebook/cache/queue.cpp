// The edit queue's rows written and read back: an edit's attached bytes moved into table payloads and
// back in the one walk order (queue.hpp), edit texts and payloads sealed for a protected section
// (seal.hpp), the revision map of a sealed batch and the edit id sequence.
//
// Writing and reading walk the same slots through one walker, so the payload list always lines up with
// the slots of the edit it belongs to; a list that does not (fewer or more entries than slots) is damage,
// as is a payload whose bytes no longer carry their name. Every write runs inside the caller's
// transaction: nothing here begins, commits or rolls back.
#include "notebook/cache/queue.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <initializer_list>

#include "notebook/cache/seal.hpp"
#include "notebook/json/cache_json.hpp"
#include "notebook/json/edit.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {

namespace {

using onestore::overloaded;
using Slot = std::optional<onestore::SharedBytes>;

constexpr const char* kInsertPayload =
    "INSERT INTO payloads(sha256, bytes) VALUES (unhex(?1), ?2) ON CONFLICT DO NOTHING";
constexpr const char* kSelectPayload = "SELECT bytes FROM payloads WHERE sha256=unhex(?1)";
constexpr const char* kInsertEdit = "INSERT INTO edits(id, batch, author, edit, payloads) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kRewriteEdit = "UPDATE edits SET edit=?1, payloads=?2 WHERE id=?3";
constexpr const char* kSelectQueuedEdits =
    "SELECT id, author, edit, payloads FROM edits WHERE ?1 IS NULL OR batch=?1 ORDER BY id";
constexpr const char* kCollectGarbage =
    "DELETE FROM payloads WHERE NOT EXISTS (SELECT 1 FROM edits, json_each(edits.payloads) AS name\n"
    "            WHERE edits.payloads IS NOT NULL AND name.value=lower(hex(payloads.sha256)))";
constexpr const char* kHighWaterMark =
    "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name='edits'), 0),\n"
    "                        coalesce((SELECT max(edit_id) FROM receipts), 0),\n"
    "                        coalesce((SELECT max(edit_id) FROM archived), 0))";
constexpr const char* kSetEditSequence = "INSERT INTO sqlite_sequence(name, seq) VALUES ('edits', ?1)";
constexpr const char* kSealAttempted = "UPDATE batches SET sealed=?1, revisions=?2, attempted=1 WHERE id=?3";

std::unexpected<NotebookError> damaged_payload() {
  return notebook_fail(IoErrorKind::InvalidData, "A queued payload is missing or damaged");
}

std::span<const std::uint8_t> queued_bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The first failure among a statement's bindings (made in order), or success.
NotebookResult<void> bound(std::initializer_list<DbResult<void>> bindings) {
  for (const auto& binding : bindings) {
    if (!binding) return notebook_fail(binding.error());
  }
  return {};
}

DbResult<void> bind_optional(Statement& statement, int index, const std::optional<std::string>& text) {
  return text ? statement.bind_text(index, *text) : statement.bind_null(index);
}

DbResult<void> bind_optional(Statement& statement, int index, std::optional<std::int64_t> value) {
  return value ? statement.bind(index, *value) : statement.bind_null(index);
}

// --- The payload slots of an edit, in walk order ---

template <class F>
void paragraph_slots(std::vector<onestore::PageParagraph>& paragraphs, F& slot);

template <class F>
void row_slots(std::vector<onestore::TableRow>& rows, F& slot) {
  for (auto& row : rows) {
    for (auto& cell : row.cells) paragraph_slots(cell.paragraphs, slot);
  }
}

template <class F>
void paragraph_slots(std::vector<onestore::PageParagraph>& paragraphs, F& slot) {
  for (auto& paragraph : paragraphs) {
    std::visit(overloaded{[](onestore::TextObject&) {},
                          [&](onestore::Table& table) { row_slots(table.rows, slot); },
                          [&](onestore::Image& image) { slot(image.bytes); },
                          [&](onestore::Attachment& attachment) {
                            slot(attachment.bytes);
                            slot(attachment.preview);
                          },
                          [](onestore::Ink&) {}, [](onestore::Unsupported&) {}},
               paragraph.content);
  }
}

template <class F>
void object_slots(onestore::PageObject& object, F& slot) {
  std::visit(overloaded{[&](onestore::Outline& outline) { paragraph_slots(outline.paragraphs, slot); },
                        [&](onestore::Title& title) {
                          for (auto& outline : title.outlines) paragraph_slots(outline.paragraphs, slot);
                        },
                        [&](onestore::Image& image) { slot(image.bytes); },
                        [&](onestore::Attachment& attachment) {
                          slot(attachment.bytes);
                          slot(attachment.preview);
                        },
                        [](onestore::Ink&) {}, [](onestore::Unsupported&) {}},
             object);
}

template <class F>
void table_edit_slots(onestore::TableEdit& edit, F& slot) {
  namespace te = onestore::table_edit;
  std::visit(overloaded{[&](te::Rows& rows) { row_slots(rows.rows, slot); },
                        [&](te::Column& column) {
                          for (auto& cell : column.cells) paragraph_slots(cell.paragraphs, slot);
                        },
                        [](te::DeleteRow&) {}, [](te::DeleteColumn&) {}, [](te::Columns&) {}, [](te::Borders&) {},
                        [](te::Cell&) {}},
             edit);
}

template <class F>
void page_op_slots(onestore::PageOp& op, F& slot) {
  namespace po = onestore::page_op;
  // Only these three operations carry page content; the other twenty-three carry no bytes.
  std::visit(overloaded{[&](po::Insert& insert) { paragraph_slots(insert.paragraphs, slot); },
                        [&](po::Add& add) { object_slots(add.object, slot); },
                        [&](po::Table& table) { table_edit_slots(table.edit, slot); }, [](auto&) {}},
             op);
}

template <class F>
void section_op_slots(onestore::SectionOp& op, F& slot) {
  namespace so = onestore::section_op;
  const auto page_objects = [&](onestore::Page& page) {
    for (auto& object : page.objects) object_slots(object, slot);
  };
  std::visit(overloaded{[](so::Create&) {}, [&](so::Import& import) { page_objects(import.page); },
                        [&](so::Conflict& conflict) { page_objects(conflict.page); }, [](so::Pages&) {},
                        [](so::Delete&) {}, [](so::Color&) {}, [](so::RestoreVersion&) {},
                        [](so::DeleteVersions&) {}},
             op);
}

// Calls slot(std::optional<SharedBytes>&) on every payload slot of the edit, in walk order; the one walk
// of both the encoder and the loader.
template <class F>
void for_each_payload_slot(onestore::Edit& edit, F&& slot) {
  for (auto& op : edit.ops) {
    std::visit(overloaded{[&](onestore::op::Page& page) { page_op_slots(page.op, slot); },
                          [&](onestore::op::Section& section) { section_op_slots(section.op, slot); }},
               op);
  }
}

// --- Storing and loading one slot ---

struct StoreContext {
  Connection& db;
  const std::optional<SectionKey>& key;
  PayloadNames entries;
  bool named = false;
  std::optional<NotebookError> failure;  // the first; the walk goes on emptying slots
};

NotebookResult<void> insert_payload(StoreContext& context, const PayloadName& name,
                                    std::span<const std::uint8_t> bytes) {
  std::optional<std::vector<std::uint8_t>> sealed;
  if (context.key) {
    auto row = seal_queue_row(*context.key->key, RowKind::Payload, bytes);
    if (!row) return std::unexpected(row.error());
    sealed = std::move(*row);
  }
  auto insert = context.db.cached(kInsertPayload);
  if (!insert) return notebook_fail(insert.error());
  auto& statement = **insert;
  if (auto b = bound({statement.bind_text(1, name), statement.bind(2, sealed ? std::span<const std::uint8_t>(*sealed) : bytes)}); !b) return b;
  if (auto ran = statement.run(); !ran) return notebook_fail(ran.error());
  return {};
}

// Takes the bytes out of the slot, stores them once under their name and lists the name (null for an
// empty slot).
void store_payload(StoreContext& context, Slot& slot) {
  if (!slot) {
    context.entries.emplace_back();
    return;
  }
  const onestore::SharedBytes bytes = std::move(*slot);
  slot.reset();
  PayloadName name = queue_payload_name(context.key, bytes.view());
  if (!context.failure) {
    if (auto stored = insert_payload(context, name, bytes.view()); !stored) context.failure = std::move(stored.error());
  }
  context.entries.emplace_back(std::move(name));
  context.named = true;
}

struct LoadContext {
  Connection& db;
  const std::optional<SectionKey>& key;
  const PayloadNames& entries;
  std::size_t next = 0;
  std::optional<NotebookError> failure;  // the first; later slots are passed over
};

NotebookResult<onestore::SharedBytes> fetch_payload(LoadContext& context, const PayloadName& name) {
  auto select = context.db.cached(kSelectPayload);
  if (!select) return notebook_fail(select.error());
  auto& statement = **select;
  if (auto b = statement.bind_text(1, name); !b) return notebook_fail(b.error());
  auto row = statement.step();
  if (!row) return notebook_fail(row.error());
  if (!*row) return damaged_payload();
  auto stored = statement.column_blob(0);
  if (!stored) return notebook_fail(stored.error());
  if (!*stored) return damaged_payload();
  std::vector<std::uint8_t> bytes;
  if (context.key) {
    auto opened = open_queue_row(*context.key->key, RowKind::Payload, **stored);
    if (!opened) return std::unexpected(opened.error());
    bytes = std::move(*opened);
  } else {
    bytes.assign((*stored)->begin(), (*stored)->end());
  }
  if (queue_payload_name(context.key, bytes) != name) return damaged_payload();
  return onestore::SharedBytes(std::move(bytes));
}

// Fills the slot from the next entry of the list.
void load_payload(LoadContext& context, Slot& slot) {
  if (context.failure) return;
  if (context.next == context.entries.size()) {
    context.failure = NotebookError(IoError(IoErrorKind::InvalidData, "A queued edit names fewer payloads than it holds"));
    return;
  }
  const auto& entry = context.entries[context.next++];
  if (!entry) return;
  auto bytes = fetch_payload(context, *entry);
  if (!bytes) {
    context.failure = std::move(bytes.error());
    return;
  }
  slot = std::move(*bytes);
}

NotebookResult<onestore::Edit> restore_payloads(Connection& db, const std::optional<SectionKey>& key,
                                                onestore::Edit edit, const std::string& list) {
  auto entries = payload_names_from_json_text(list);
  if (!entries) return std::unexpected(stored_json_failure(entries.error()));
  LoadContext context{db, key, *entries, 0, std::nullopt};
  for_each_payload_slot(edit, [&](Slot& slot) { load_payload(context, slot); });
  if (context.failure) return std::unexpected(std::move(*context.failure));
  if (context.next < entries->size()) {
    return notebook_fail(IoErrorKind::InvalidData, "A queued edit names more payloads than it holds");
  }
  return edit;
}

}  // namespace

NotebookResult<std::string> required_text(const Statement& statement, int column) {
  auto text = statement.column_text(column);
  if (!text) return notebook_fail(text.error());
  if (!*text) {
    return notebook_fail(DatabaseError{DatabaseError::Kind::ColumnType, SQLITE_MISMATCH, SQLITE_MISMATCH,
                                       "A cache column does not hold text"});
  }
  return std::move(**text);
}

NotebookError stored_json_failure(const onestore::json::JsonError& error) {
  return NotebookError(IoError(IoErrorKind::InvalidData, onestore::json::to_string(error)));
}

PayloadName queue_payload_name(const std::optional<SectionKey>& key, std::span<const std::uint8_t> bytes) {
  if (key) return payload_name(*key->key, bytes);
  return sha256_hex(bytes);
}

std::vector<onestore::ExGuid> spaces_of_edit(const onestore::Edit& edit, const onestore::ExGuid& root) {
  namespace so = onestore::section_op;
  std::vector<onestore::ExGuid> spaces;
  const auto created = [&](const onestore::PageCreation& creation) {
    spaces.push_back(onestore::ExGuid{creation.guid, 1});
  };
  for (const auto& op : edit.ops) {
    std::visit(
        overloaded{
            [&](const onestore::op::Page& page) { spaces.push_back(page.space); },
            [&](const onestore::op::Section& section) {
              spaces.push_back(root);
              std::visit(overloaded{[&](const so::Create& create) { created(create.creation); },
                                    [&](const so::Import& import) { created(import.creation); },
                                    [&](const so::Conflict& conflict) {
                                      spaces.push_back(conflict.of);
                                      created(conflict.creation);
                                    },
                                    [&](const so::Pages& pages) {
                                      for (const auto& entry : pages.edits) spaces.push_back(entry.space);
                                    },
                                    [&](const so::Delete& deleted) {
                                      spaces.insert(spaces.end(), deleted.pages.begin(), deleted.pages.end());
                                    },
                                    [](const so::Color&) {},
                                    [&](const so::RestoreVersion& restore) { spaces.push_back(restore.page); },
                                    [&](const so::DeleteVersions& versions) { spaces.push_back(versions.page); }},
                         section.op);
            }},
        op);
  }
  std::sort(spaces.begin(), spaces.end());
  spaces.erase(std::unique(spaces.begin(), spaces.end()), spaces.end());
  return spaces;
}

NotebookResult<EncodedEdit> encode_queued_edit(Connection& db, const std::optional<SectionKey>& key,
                                               const onestore::Edit& edit) {
  onestore::Edit copy = edit;
  StoreContext context{db, key, {}, false, std::nullopt};
  for_each_payload_slot(copy, [&](Slot& slot) { store_payload(context, slot); });
  if (context.failure) return std::unexpected(std::move(*context.failure));

  EncodedEdit out;
  if (context.named) {
    auto list = payload_names_to_json(context.entries);
    if (!list) return notebook_fail(IoErrorKind::InvalidInput, onestore::json::to_string(list.error()));
    out.payloads = std::move(*list);
  }
  auto text = edit_to_json(copy);
  if (!text) return notebook_fail(IoErrorKind::InvalidInput, onestore::json::to_string(text.error()));
  if (!key) {
    out.edit = std::move(*text);
    return out;
  }
  auto sealed = seal_edit_text(*key->key, *text);
  OPENSSL_cleanse(text->data(), text->size());
  if (!sealed) return std::unexpected(sealed.error());
  out.edit = std::move(*sealed);
  return out;
}

NotebookResult<std::int64_t> insert_queued_edit(Connection& db, const std::optional<SectionKey>& key,
                                                std::optional<std::int64_t> id, std::int64_t batch,
                                                std::string_view author, const onestore::Edit& edit) {
  if (id && *id < 0) return notebook_fail(IoErrorKind::InvalidInput);
  auto encoded = encode_queued_edit(db, key, edit);
  if (!encoded) return std::unexpected(encoded.error());
  auto insert = db.cached(kInsertEdit);
  if (!insert) return notebook_fail(insert.error());
  auto& statement = **insert;
  if (auto b = bound({bind_optional(statement, 1, id), statement.bind(2, batch), statement.bind_text(3, author),
                      statement.bind_text(4, encoded->edit), bind_optional(statement, 5, encoded->payloads)});
      !b) {
    return std::unexpected(b.error());
  }
  if (auto ran = statement.run(); !ran) return notebook_fail(ran.error());
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db.handle()));
}

NotebookResult<void> rewrite_queued_edit(Connection& db, const std::optional<SectionKey>& key, std::int64_t id,
                                         const onestore::Edit& edit) {
  if (id < 0) return notebook_fail(IoErrorKind::InvalidInput);
  auto encoded = encode_queued_edit(db, key, edit);
  if (!encoded) return std::unexpected(encoded.error());
  auto update = db.cached(kRewriteEdit);
  if (!update) return notebook_fail(update.error());
  auto& statement = **update;
  if (auto b = bound({statement.bind_text(1, encoded->edit), bind_optional(statement, 2, encoded->payloads),
                      statement.bind(3, id)});
      !b) {
    return b;
  }
  if (auto ran = statement.run(); !ran) return notebook_fail(ran.error());
  return {};
}

NotebookResult<void> archive_queued_edit(Connection& db, std::int64_t id, std::string_view archive) {
  auto removal = db.cached("DELETE FROM edits WHERE id=?1");
  if (!removal) return notebook_fail(removal.error());
  if (auto b = (*removal)->bind(1, id); !b) return notebook_fail(b.error());
  if (auto ran = (*removal)->run(); !ran) return notebook_fail(ran.error());
  auto insert = db.cached("INSERT INTO archived(edit_id, archive) VALUES (?1, ?2)");
  if (!insert) return notebook_fail(insert.error());
  auto& statement = **insert;
  if (auto b = bound({statement.bind(1, id), statement.bind_text(2, archive)}); !b) return b;
  if (auto ran = statement.run(); !ran) return notebook_fail(ran.error());
  return {};
}

NotebookResult<onestore::Edit> decode_queued_edit(const std::optional<SectionKey>& key, std::string_view text) {
  if (!key) {
    auto edit = edit_from_json_text(text);
    if (!edit) return std::unexpected(stored_json_failure(edit.error()));
    return std::move(*edit);
  }
  auto opened = open_edit_text(*key->key, text);
  if (!opened) return std::unexpected(opened.error());
  auto edit = edit_from_json_bytes(queued_bytes_of(*opened));
  OPENSSL_cleanse(opened->data(), opened->size());
  if (!edit) return std::unexpected(stored_json_failure(edit.error()));
  return std::move(*edit);
}

NotebookResult<std::vector<QueuedEdit>> read_queued_edits(Connection& db, const std::optional<SectionKey>& key,
                                                          std::optional<std::int64_t> batch) {
  auto select = db.cached(kSelectQueuedEdits);
  if (!select) return notebook_fail(select.error());
  auto& statement = **select;
  if (auto b = bind_optional(statement, 1, batch); !b) return notebook_fail(b.error());
  std::vector<QueuedEdit> out;
  // Row by row, so that the first damaged row in id order is the failure reported.
  for (;;) {
    auto row = statement.step();
    if (!row) return notebook_fail(row.error());
    if (!*row) break;
    auto id = statement.column_int64(0);
    if (!id) return notebook_fail(id.error());
    if (*id < 0) return notebook_fail(IoErrorKind::InvalidData);
    auto author = required_text(statement, 1);
    if (!author) return std::unexpected(author.error());
    auto text = required_text(statement, 2);
    if (!text) return std::unexpected(text.error());
    auto list = statement.column_text(3);
    if (!list) return notebook_fail(list.error());
    auto edit = decode_queued_edit(key, *text);
    if (!edit) return std::unexpected(edit.error());
    if (*list) {
      edit = restore_payloads(db, key, std::move(*edit), **list);
      if (!edit) return std::unexpected(edit.error());
    }
    out.push_back(QueuedEdit{*id, std::move(*author), std::move(*edit)});
  }
  return out;
}

NotebookResult<std::int64_t> collect_payload_garbage(Connection& db) {
  auto collect = db.cached(kCollectGarbage);
  if (!collect) return notebook_fail(collect.error());
  if (auto ran = (*collect)->run(); !ran) return notebook_fail(ran.error());
  return db.changes();
}

std::string revision_map_json(const RevisionMap& map) {
  auto text = revision_map_to_json(map);
  // Identity texts and the object around them are always written.
  if (!text) onestore::end_on_broken("revision map JSON", "a map of identities is always written");
  return std::move(*text);
}

NotebookResult<RevisionMap> parse_revisions(std::string_view text) {
  auto map = revision_map_from_json_text(text);
  if (!map) return std::unexpected(stored_json_failure(map.error()));
  for (const auto& [space, revision] : *map) {
    if (space.guid.is_zero() || revision.guid.is_zero()) {
      return notebook_fail(IoErrorKind::InvalidData, "Cached publication evidence is incomplete");
    }
  }
  return std::move(*map);
}

NotebookResult<std::int64_t> edit_id_high_water_mark(Connection& db) {
  auto mark = query_int64(db, kHighWaterMark);
  if (!mark) return notebook_fail(mark.error());
  return *mark;
}

NotebookResult<void> set_edit_sequence(Connection& db, std::int64_t value) {
  auto insert = db.cached(kSetEditSequence);
  if (!insert) return notebook_fail(insert.error());
  if (auto b = (*insert)->bind(1, value); !b) return notebook_fail(b.error());
  if (auto ran = (*insert)->run(); !ran) return notebook_fail(ran.error());
  return {};
}

NotebookResult<void> seal_batch_attempted(Connection& db, std::string_view sealed, std::string_view revisions,
                                          std::int64_t batch) {
  auto update = db.cached(kSealAttempted);
  if (!update) return notebook_fail(update.error());
  auto& statement = **update;
  if (auto b = bound({statement.bind_text(1, sealed), statement.bind_text(2, revisions), statement.bind(3, batch)});
      !b) {
    return b;
  }
  if (auto ran = statement.run(); !ran) return notebook_fail(ran.error());
  return {};
}

}  // namespace notebook
