// Cache files on disk: their identity and tables, atomic creation, the checks of opening, the
// connection settings and the process-wide clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "notebook/cache/base.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"

namespace notebook {
namespace {
namespace schema_test {

using testing::Bytes;
using testing::TempFolder;

TEST(CacheCreate, NewCacheCarriesItsIdentityTablesAndBaseImage) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  // Only the cache itself is left: no temporary file, no log.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"section.cache"});

  auto raw = testing::raw_connection(path);
  EXPECT_EQ(testing::int_or_fail(raw, "PRAGMA application_id"), 1330529615);
  EXPECT_EQ(testing::int_or_fail(raw, "PRAGMA user_version"), 16);
  EXPECT_EQ(testing::text_or_fail(raw, "SELECT sql FROM sqlite_schema WHERE name='base'"),
            "CREATE TABLE base (chunk INTEGER PRIMARY KEY CHECK(chunk>=0), bytes BLOB NOT NULL) STRICT");
  EXPECT_EQ(testing::text_or_fail(raw, "SELECT sql FROM sqlite_schema WHERE name='remote'"),
            "CREATE TABLE remote (chunk INTEGER PRIMARY KEY CHECK(chunk>=0), bytes BLOB NOT NULL) STRICT");
  EXPECT_EQ(testing::text_or_fail(raw, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema "
                                       "WHERE type='table' AND name<>'sqlite_sequence' ORDER BY name)"),
            "archived,assets,base,batches,edits,payloads,receipts,remote");
  EXPECT_EQ(testing::int_or_fail(raw, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND sql LIKE '%) STRICT'"), 8);
  auto image = read_base_image(raw);
  ASSERT_TRUE(image) << to_string(image.error());
  EXPECT_EQ(*image, testing::small_section());
}

TEST(CacheCreate, TablesKeepTheirConstraints) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  auto db = open_cache_database(path);
  ASSERT_TRUE(db) << to_string(db.error());
  struct Case {
    const char* sql;
    bool accepted;
  };
  const Case cases[] = {
      {"INSERT INTO batches(id) VALUES (1)", true},
      {"INSERT INTO batches(id) VALUES (0)", false},
      {"INSERT INTO batches(sealed) VALUES ('x')", false},                      // sealed without revisions
      {"INSERT INTO batches(attempted) VALUES (1)", false},                     // attempted while open
      {"INSERT INTO batches(sealed, revisions, attempted) VALUES ('x', 'y', 1)", true},
      {"INSERT INTO batches(sealed, revisions, attempted) VALUES ('x', 'y', 2)", false},
      {"INSERT INTO edits(batch, author, edit) VALUES (99, 'a', '{}')", false},  // no such batch
      {"INSERT INTO edits(batch, author, edit) VALUES (1, 'a', '{}')", true},
      {"INSERT INTO payloads VALUES (unhex('00'), x'01')", false},
      {"INSERT INTO receipts VALUES (0, 'r')", false},
      {"INSERT INTO assets VALUES ('n', x'00', x'00')", false},
      {"INSERT INTO base VALUES (-1, x'00')", false},
      {"INSERT INTO base VALUES (5, 'text')", false},  // STRICT: a text is not a blob
  };
  for (const auto& c : cases) EXPECT_EQ(db->exec(c.sql).has_value(), c.accepted) << c.sql;
  // Deleting a batch deletes its edits.
  ASSERT_TRUE(db->exec("DELETE FROM batches WHERE id=1"));
  EXPECT_EQ(testing::int_or_fail(*db, "SELECT count(*) FROM edits"), 0);
}

TEST(CacheCreate, RefusedImagesAndTakenPathsLeaveNoFile) {
  TempFolder folder;
  const auto path = folder.file("section.cache");

  auto empty = create_cache(path, Bytes{}, std::nullopt);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), NotebookErrorKind::Document);
  Bytes truncated(testing::small_section().begin(), testing::small_section().begin() + 2000);
  auto damaged = create_cache(path, truncated, std::nullopt);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), NotebookErrorKind::Document);
  EXPECT_TRUE(folder.names().empty());

  testing::create_or_fail(path);
  const Bytes before = testing::read_file(path);
  auto again = create_cache(path, testing::small_section(), std::nullopt);
  ASSERT_FALSE(again);
  ASSERT_NE(again.error().io(), nullptr);
  EXPECT_EQ(again.error().io()->kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(testing::read_file(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"section.cache"});
}

TEST(CacheCreate, MissingFolderCreatesNothing) {
  TempFolder folder;
  auto created = create_cache(folder.file("gone/section.cache"), testing::small_section(), std::nullopt);
  ASSERT_FALSE(created);
  ASSERT_NE(created.error().io(), nullptr);
  EXPECT_EQ(created.error().io()->kind, IoErrorKind::NotFound);
  EXPECT_TRUE(folder.names().empty());
}

TEST(CacheCreate, ConcurrentCreatorsLeaveOneCache) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  constexpr int kCreators = 4;
  std::vector<std::optional<NotebookError>> failures(kCreators);
  std::vector<std::thread> creators;
  for (int i = 0; i < kCreators; ++i) {
    creators.emplace_back([&, i] {
      auto created = create_cache(path, testing::small_section(), std::nullopt);
      if (!created) failures[static_cast<std::size_t>(i)] = created.error();
    });
  }
  for (auto& t : creators) t.join();
  int succeeded = 0;
  for (const auto& failure : failures) {
    if (!failure) {
      ++succeeded;
      continue;
    }
    ASSERT_NE(failure->io(), nullptr) << to_string(*failure);
    EXPECT_EQ(failure->io()->kind, IoErrorKind::AlreadyExists);
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"section.cache"});
  auto opened = open_cache_database(path);
  ASSERT_TRUE(opened) << to_string(opened.error());
  EXPECT_EQ(read_base_image(*opened).value_or(Bytes{}), testing::small_section());
}

TEST(CacheCreate, OpenOrCreateMakesTheCacheOnceAndKeepsIt) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  {
    auto first = open_or_create_cache_database(path, testing::small_section(), std::nullopt);
    ASSERT_TRUE(first) << to_string(first.error());
    ASSERT_TRUE(first->exec("INSERT INTO batches(id) VALUES (3)"));
  }
  // An existing cache is opened as it is, whatever image is offered.
  auto second = open_or_create_cache_database(path, Bytes{}, std::nullopt);
  ASSERT_TRUE(second) << to_string(second.error());
  EXPECT_EQ(testing::int_or_fail(*second, "SELECT max(id) FROM batches"), 3);
  auto refused = open_or_create_cache_database(folder.file("other.cache"), Bytes{}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Document);
}

TEST(CacheCreate, ProtectedImageNeedsItsKey) {
  TempFolder folder;
  const auto& fixture = onestore::testing::protected_section_fixture();
  ASSERT_FALSE(fixture.image.empty());
  auto with = create_cache(folder.file("b.cache"), fixture.image, fixture.protection);
  ASSERT_TRUE(with) << to_string(with.error());
  auto wrong = create_cache(folder.file("c.cache"), testing::small_section(), fixture.protection);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), NotebookErrorKind::Protected);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"b.cache"});
  auto opened = open_cache_database(folder.file("b.cache"));
  ASSERT_TRUE(opened) << to_string(opened.error());
  EXPECT_EQ(read_base_image(*opened).value_or(Bytes{}), fixture.image);
}

// A cache file whose identity or version pragma is set to the given values after creation.
std::string cache_with(const TempFolder& folder, const char* pragmas) {
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  auto raw = testing::raw_connection(path);
  testing::exec_or_fail(raw, pragmas);
  return path;
}

TEST(CacheOpen, RefusesForeignFilesAndOtherVersionsUnchanged) {
  struct Case {
    const char* pragmas;
    const char* failure;
    bool archived = false;  // the failure ends with the path of the recovery copy
  };
  const Case cases[] = {
      {"PRAGMA application_id=1330529618", "invalid data|Not a notebook cache"},
      {"PRAGMA application_id=0", "invalid data|Not a notebook cache"},
      {"PRAGMA user_version=13", "invalid data|Cache schema version 13 is not the supported version 16"},
      {"PRAGMA user_version=17", "invalid data|Cache schema version 17 is not the supported version 16"},
      // A current file marked 14 has none of the old tables to convert (migrate_test.cpp converts real ones).
      {"PRAGMA user_version=14",
       "invalid data|The schema-14 cache could not be converted (no such table: replica); it is unchanged and "
       "archived at ",
       true},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const auto path = cache_with(folder, c.pragmas);
    const Bytes before = testing::read_file(path);
    auto opened = open_cache_database(path);
    ASSERT_FALSE(opened) << c.pragmas;
    EXPECT_EQ(testing::io_of(opened.error()), c.failure + (c.archived ? path + ".v14-recovery" : std::string()));
    EXPECT_EQ(testing::read_file(path), before) << c.pragmas;
    // The plain connection refuses the same files with the bare kind.
    auto connected = connect_cache(path);
    ASSERT_FALSE(connected);
    EXPECT_EQ(testing::io_of(connected.error()), "invalid data|invalid data");
  }
}

TEST(CacheOpen, DamagedFileFailsItsIntegrityCheck) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path, Bytes(testing::small_section()));
  // Overwrite the middle of the second page: a table page whose cells no longer parse.
  Bytes file = testing::read_file(path);
  ASSERT_GT(file.size(), 8192u);
  const std::size_t page = 4096;
  for (std::size_t i = page + 8; i < 2 * page; ++i) file[i] = 0xFF;
  testing::write_file(path, file);
  auto opened = open_cache_database(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), NotebookErrorKind::Io);
}

TEST(CacheOpen, RollbackJournalCacheIsAcceptedAndSwitchedToWal) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  {
    // A cache left in rollback-journal mode, as older writers left theirs.
    auto raw = testing::raw_connection(path);
    EXPECT_EQ(testing::text_or_fail(raw, "PRAGMA journal_mode=DELETE"), "delete");
  }
  {
    auto plain = connect_cache(path);
    ASSERT_TRUE(plain) << to_string(plain.error());
    EXPECT_EQ(testing::text_or_fail(*plain, "PRAGMA journal_mode"), "delete");
  }
  auto opened = open_cache_database(path);
  ASSERT_TRUE(opened) << to_string(opened.error());
  EXPECT_EQ(testing::text_or_fail(*opened, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(testing::int_or_fail(*opened, "PRAGMA synchronous"), 2);
  EXPECT_EQ(testing::int_or_fail(*opened, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(testing::text_or_fail(*opened, "PRAGMA locking_mode"), "exclusive");
}

TEST(CacheOpen, SecondConnectionToAHeldCacheFailsAtOnce) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  auto owner = open_cache_database(path);
  ASSERT_TRUE(owner) << to_string(owner.error());
  // The exclusive lock is taken by the first read.
  ASSERT_TRUE(read_base_header(*owner));
  const auto started = std::chrono::steady_clock::now();
  auto second = open_cache_connection(path);
  if (second) {
    auto read = read_base_header(*second);
    ASSERT_FALSE(read);
    ASSERT_EQ(read.error().kind(), NotebookErrorKind::Database);
    EXPECT_EQ(std::get<notebook_error::Database>(read.error().value).error.code, SQLITE_BUSY);
  } else {
    ASSERT_EQ(second.error().kind(), NotebookErrorKind::Database);
    EXPECT_EQ(std::get<notebook_error::Database>(second.error().value).error.code, SQLITE_BUSY);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(CacheOpen, MissingFileIsNotCreated) {
  TempFolder folder;
  auto opened = open_cache_connection(folder.file("none.cache"));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), NotebookErrorKind::Database);
  EXPECT_TRUE(folder.names().empty());
}

TEST(CacheCommit, FailedCommitRollsBack) {
  TempFolder folder;
  const auto path = folder.file("section.cache");
  testing::create_or_fail(path);
  auto db = open_cache_database(path);
  ASSERT_TRUE(db);
  // A deferred foreign key breaks only at COMMIT.
  ASSERT_TRUE(db->exec("PRAGMA defer_foreign_keys=ON; BEGIN IMMEDIATE; "
                       "INSERT INTO edits(batch, author, edit) VALUES (42, 'a', '{}');"));
  auto committed = commit_cache(*db);
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error().kind(), NotebookErrorKind::Database);
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(testing::int_or_fail(*db, "SELECT count(*) FROM edits"), 0);
}

TEST(Unhex, MatchesSqliteSemantics) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  struct Case {
    const char* input;
    const char* hex_of_result;  // nullptr: NULL
  };
  const Case cases[] = {
      {"'00ff'", "00FF"}, {"'AbCd'", "ABCD"}, {"''", ""},     {"'abc'", nullptr},
      {"'zz'", nullptr},  {"'0 1'", nullptr}, {"NULL", nullptr}, {"'+1'", nullptr},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT hex(unhex(") + c.input + ")), unhex(" + c.input + ") IS NULL";
    auto stmt = db->prepare(sql);
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->step().value_or(false));
    auto is_null = stmt->column_int64(1);
    ASSERT_TRUE(is_null);
    if (!c.hex_of_result) {
      EXPECT_EQ(*is_null, 1) << c.input;
    } else {
      EXPECT_EQ(*is_null, 0) << c.input;
      EXPECT_EQ(stmt->column_text(0).value().value_or("?"), c.hex_of_result) << c.input;
    }
  }
  // Deterministic: usable where SQLite demands it.
  EXPECT_TRUE(db->exec("CREATE TABLE t (h TEXT, b BLOB GENERATED ALWAYS AS (unhex(h)))"));
}

TEST(NextFiletime, StrictlyIncreasingAcrossThreads) {
  const std::uint64_t first = next_filetime();
  EXPECT_GT(first, 116444736000000000ull);
  std::vector<std::vector<std::uint64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& values : seen) {
    threads.emplace_back([&values] {
      for (int i = 0; i < 2000; ++i) values.push_back(next_filetime());
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::uint64_t> all;
  for (const auto& values : seen) {
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]);
    all.insert(all.end(), values.begin(), values.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // no value handed out twice
  EXPECT_GT(all.front(), first);
}

}  // namespace schema_test
}  // namespace
}  // namespace notebook
