// What the queue and working-section tests share: a cache on disk made from a writer-made section and
// opened for its owner, batches added by plain SQL, and the page objects that carry payloads.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/merge/tests/page_support.hpp"
#include "onestore/page/op/edit.hpp"

namespace notebook::testing {

inline onestore::Image picture(std::uint32_t n, std::optional<Bytes> bytes) {
  onestore::Image image;
  image.id = queue_identity(n);
  if (bytes) image.bytes = onestore::SharedBytes(std::move(*bytes));
  return image;
}

inline onestore::Attachment attached_file(std::uint32_t n, std::optional<Bytes> bytes,
                                          std::optional<Bytes> preview = std::nullopt) {
  onestore::Attachment file;
  file.id = queue_identity(n);
  file.filename = "notes.txt";
  file.layout.x = 36;
  file.layout.y = 72;
  if (bytes) file.bytes = onestore::SharedBytes(std::move(*bytes));
  if (preview) file.preview = onestore::SharedBytes(std::move(*preview));
  return file;
}

inline onestore::Op added(const onestore::ExGuid& space, onestore::PageObject object) {
  return onestore::op::Page{space, onestore::page_op::Add{std::move(object), std::nullopt}};
}

inline onestore::Edit edit_of(std::vector<onestore::Op> ops, std::uint64_t at = 132000000000000000ull) {
  return onestore::Edit{at, std::move(ops)};
}

// A cache created from `image` (with the key when given) and opened for its owner.
class QueueCache : public ::testing::Test {
 protected:
  void open(const Bytes& image, const std::optional<SectionKey>& key = std::nullopt) {
    auto created = create_cache(path_, image, key);
    ASSERT_TRUE(created) << to_string(created.error());
    auto db = open_cache_database(path_);
    ASSERT_TRUE(db) << to_string(db.error());
    db_ = std::move(*db);
  }

  // A new open batch.
  std::int64_t new_batch() {
    exec_or_fail(db_, "INSERT INTO batches DEFAULT VALUES");
    return sqlite3_last_insert_rowid(db_.handle());
  }

  std::int64_t insert(std::int64_t batch, const onestore::Edit& edit, const std::optional<SectionKey>& key = std::nullopt,
                      const std::string& author = "Ann") {
    auto id = insert_queued_edit(db_, key, std::nullopt, batch, author, edit);
    if (!id) {
      ADD_FAILURE() << "insert_queued_edit: " << to_string(id.error());
      return -1;
    }
    return *id;
  }

  std::int64_t count(const std::string& table) { return int_or_fail(db_, "SELECT count(*) FROM " + table); }
  void run(const std::string& sql) { exec_or_fail(db_, sql.c_str()); }

  // The payloads column of an edit row.
  std::optional<std::string> payload_list(std::int64_t id) {
    auto stmt = db_.prepare("SELECT payloads FROM edits WHERE id=?1");
    EXPECT_TRUE(stmt && stmt->bind(1, id) && stmt->step().value_or(false));
    if (!stmt) return std::nullopt;
    return stmt->column_text(0).value_or(std::nullopt);
  }

  NotebookResult<std::vector<QueuedEdit>> read(std::optional<std::int64_t> batch = std::nullopt,
                                               const std::optional<SectionKey>& key = std::nullopt) {
    return read_queued_edits(db_, key, batch);
  }

  TempFolder folder_;
  std::string path_ = folder_.file("section.cache");
  Connection db_;
};

}  // namespace notebook::testing
