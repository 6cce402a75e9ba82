// Schema-15 cache files on disk upgraded when they are opened: ids and the high-water mark kept, edits
// proved to keep their batch, and every refusal leaving the file as it was.
#include <gtest/gtest.h>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"

namespace notebook {
namespace {
namespace upgrade_test {

using testing::Bytes;

// A cache as schema 15 left it: batches without the checks of schema 16, and the rows that `rows`
// inserts (foreign keys are off on this connection, as they were for the old writer's deletions).
std::string v15_cache(const testing::TempFolder& folder, const char* rows) {
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  auto raw = testing::raw_connection(path);
  testing::exec_or_fail(raw, R"(
      DROP TABLE edits;
      DROP TABLE batches;
      CREATE TABLE batches (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          sealed TEXT,
          revisions TEXT,
          attempted INTEGER NOT NULL DEFAULT 0
      ) STRICT;
      CREATE TABLE edits (
          id INTEGER PRIMARY KEY AUTOINCREMENT CHECK(id>0),
          batch INTEGER NOT NULL REFERENCES batches(id) ON DELETE CASCADE,
          author TEXT NOT NULL,
          edit TEXT NOT NULL,
          payloads TEXT
      ) STRICT;
      PRAGMA user_version=15;)");
  testing::exec_or_fail(raw, rows);
  return path;
}

std::int64_t next_batch_id(Connection& db) {
  EXPECT_TRUE(db.exec("INSERT INTO batches DEFAULT VALUES"));
  return testing::int_or_fail(db, "SELECT max(id) FROM batches");
}

TEST(UpgradeV15, KeepsIdsAndTheHighWaterMark) {
  struct Case {
    const char* name;
    const char* rows;
    std::int64_t batches_left;
    std::int64_t next_id;
  };
  const Case cases[] = {
      {"highest 7, only 5 left",
       "INSERT INTO batches(id) VALUES (1),(2),(3),(4),(5),(6),(7);"
       "INSERT INTO edits(batch, author, edit) VALUES (5, 'a', '{}'), (5, 'b', '{}');"
       "DELETE FROM batches WHERE id<>5;",
       1, 8},
      {"highest 7, none left", "INSERT INTO batches(id) VALUES (7); DELETE FROM batches;", 0, 8},
      {"never a batch", "SELECT 1;", 0, 1},
      {"sealed and attempted kept",
       "INSERT INTO batches(id, sealed, revisions, attempted) VALUES (3, 's', 'r', 1);", 1, 4},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    const auto path = v15_cache(folder, c.rows);
    auto db = open_cache_database(path);
    ASSERT_TRUE(db) << c.name << ": " << to_string(db.error());
    EXPECT_EQ(testing::int_or_fail(*db, "PRAGMA user_version"), 16) << c.name;
    EXPECT_EQ(testing::int_or_fail(*db, "PRAGMA foreign_keys"), 1) << c.name;
    EXPECT_EQ(testing::int_or_fail(*db, "SELECT count(*) FROM batches"), c.batches_left) << c.name;
    EXPECT_EQ(testing::text_or_fail(*db, "SELECT sql FROM sqlite_schema WHERE name='batches'"),
              "CREATE TABLE \"batches\" (\n"
              "                id INTEGER PRIMARY KEY AUTOINCREMENT CHECK(id>0),\n"
              "                sealed TEXT,\n"
              "                revisions TEXT,\n"
              "                attempted INTEGER NOT NULL DEFAULT 0 CHECK(attempted IN (0,1)),\n"
              "                CHECK((sealed IS NULL) = (revisions IS NULL)),\n"
              "                CHECK(attempted=0 OR sealed IS NOT NULL)\n"
              "            ) STRICT")
        << c.name;
    EXPECT_EQ(next_batch_id(*db), c.next_id) << c.name;
    // The new table has the schema-16 checks.
    EXPECT_FALSE(db->exec("INSERT INTO batches(attempted) VALUES (1)")) << c.name;
  }
}

TEST(UpgradeV15, QueuedEditsStayWithTheirBatch) {
  testing::TempFolder folder;
  const auto path = v15_cache(folder,
                              "INSERT INTO batches(id) VALUES (2);"
                              "INSERT INTO edits(batch, author, edit) VALUES (2, 'a', '{\"x\":1}');");
  auto db = open_cache_database(path);
  ASSERT_TRUE(db) << to_string(db.error());
  EXPECT_EQ(testing::text_or_fail(*db, "SELECT edit FROM edits WHERE batch=2"), "{\"x\":1}");
  // The cascade works on the rebuilt table.
  ASSERT_TRUE(db->exec("DELETE FROM batches WHERE id=2"));
  EXPECT_EQ(testing::int_or_fail(*db, "SELECT count(*) FROM edits"), 0);
}

TEST(UpgradeV15, RefusedUpgradesLeaveTheFileAtSchema15) {
  struct Case {
    const char* name;
    const char* rows;
    const char* failure;  // nullptr: a database failure of SQLite's own
  };
  const Case cases[] = {
      {"attempted while open", "INSERT INTO batches(id, attempted) VALUES (1, 1);", nullptr},
      {"edits without their batch",
       "INSERT INTO batches(id) VALUES (1); INSERT INTO edits(batch, author, edit) VALUES (9, 'a', '{}');",
       "invalid data|The schema-15 cache holds edits without their batch"},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    const auto path = v15_cache(folder, c.rows);
    std::string schema_before;
    {
      auto raw = testing::raw_connection(path);
      schema_before = testing::text_or_fail(raw, "SELECT group_concat(sql, ';') FROM sqlite_schema");
    }
    auto db = open_cache_database(path);
    ASSERT_FALSE(db) << c.name;
    if (c.failure) {
      EXPECT_EQ(testing::io_of(db.error()), c.failure) << c.name;
    } else {
      EXPECT_EQ(db.error().kind(), NotebookErrorKind::Database) << c.name;
    }
    auto raw = testing::raw_connection(path);
    EXPECT_EQ(testing::int_or_fail(raw, "PRAGMA user_version"), 15) << c.name;
    EXPECT_EQ(testing::text_or_fail(raw, "SELECT group_concat(sql, ';') FROM sqlite_schema"), schema_before) << c.name;
    EXPECT_EQ(testing::int_or_fail(raw, "SELECT count(*) FROM edits"), 1 - (c.failure == nullptr)) << c.name;
  }
}

TEST(UpgradeV15, RunsOnce) {
  testing::TempFolder folder;
  const auto path = v15_cache(folder, "INSERT INTO batches(id) VALUES (4);");
  {
    auto first = open_cache_database(path);
    ASSERT_TRUE(first) << to_string(first.error());
  }
  auto second = open_cache_database(path);
  ASSERT_TRUE(second) << to_string(second.error());
  EXPECT_EQ(testing::int_or_fail(*second, "PRAGMA user_version"), 16);
  EXPECT_EQ(testing::int_or_fail(*second, "SELECT count(*) FROM sqlite_schema WHERE name='upgraded'"), 0);
  EXPECT_EQ(next_batch_id(*second), 5);
}

}  // namespace upgrade_test
}  // namespace
}  // namespace notebook
