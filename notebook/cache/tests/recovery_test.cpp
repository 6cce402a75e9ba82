// Recovery archives of real caches and the counts of a cache.
#include <gtest/gtest.h>

#include "notebook/cache/base.hpp"
#include "notebook/cache/recovery.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"

namespace notebook {
namespace {
namespace recovery_test {

using testing::Bytes;

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::create_or_fail(path_);
    auto db = open_cache_database(path_);
    ASSERT_TRUE(db) << to_string(db.error());
    db_ = std::move(*db);
    // Committed rows that live only in the write-ahead log until a checkpoint.
    ASSERT_TRUE(db_.exec("BEGIN IMMEDIATE; INSERT INTO batches(id, sealed, revisions, attempted) VALUES (1, 's', 'r', 1);"
                         "INSERT INTO batches(id) VALUES (2);"
                         "INSERT INTO edits(batch, author, edit) VALUES (1, 'a', '{}'), (1, 'a', '{}'), (2, 'b', '{}');"
                         "INSERT INTO receipts VALUES (9, 'rev');"
                         "INSERT INTO assets VALUES ('pic', x'0102030405', zeroblob(32));"));
    ASSERT_TRUE(commit_cache(db_));
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.file("section.cache");
  Connection db_;
};

TEST_F(Recovery, ArchiveHoldsTheCommittedRowsUnderItsOwnIdentity) {
  const auto target = folder_.file("saved.recovery");
  auto exported = export_recovery_copy(db_, target, false);
  ASSERT_TRUE(exported) << to_string(exported.error());
  {
    auto raw = testing::raw_connection(target);
    EXPECT_EQ(testing::int_or_fail(raw, "PRAGMA application_id"), 1330529618);
    EXPECT_EQ(testing::text_or_fail(raw, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(testing::int_or_fail(raw, "PRAGMA user_version"), 16);
    EXPECT_EQ(testing::int_or_fail(raw, "SELECT count(*) FROM edits"), 3);
    EXPECT_EQ(read_base_image(raw).value_or(Bytes{}), testing::small_section());
  }
  auto opened = open_cache_database(target);
  ASSERT_FALSE(opened);
  EXPECT_EQ(testing::io_of(opened.error()), "invalid data|Not a notebook cache");
  // No temporary file is left beside it, and the cache is still a cache.
  for (const auto& name : folder_.names()) EXPECT_EQ(name.find(".onestore-recovery-"), std::string::npos) << name;
  EXPECT_EQ(testing::int_or_fail(db_, "PRAGMA application_id"), 1330529615);
}

TEST_F(Recovery, TargetsWithoutANameAreRefused) {
  const auto before = folder_.names();
  for (const std::string& target : {std::string(""), std::string("/"), folder_.file("sub/..")}) {
    auto exported = export_recovery_copy(db_, target, false);
    ASSERT_FALSE(exported) << target;
    EXPECT_EQ(testing::io_of(exported.error()), "invalid input parameter|Provide a new recovery archive filename") << target;
  }
  EXPECT_EQ(folder_.names(), before);
  // A trailing slash after a name still names the file.
  auto trailing = export_recovery_copy(db_, folder_.file("named") + "/", false);
  ASSERT_TRUE(trailing) << to_string(trailing.error());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.file("named")));
}

TEST_F(Recovery, ExistingTargetIsKeptUnlessReplacingIsAllowed) {
  const auto target = folder_.file("saved.recovery");
  ASSERT_TRUE(export_recovery_copy(db_, target, false));
  const Bytes first = testing::read_file(target);
  ASSERT_TRUE(db_.exec("INSERT INTO receipts VALUES (10, 'later')"));
  auto again = export_recovery_copy(db_, target, false);
  ASSERT_FALSE(again);
  ASSERT_NE(again.error().io(), nullptr);
  EXPECT_EQ(again.error().io()->kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(testing::read_file(target), first);

  ASSERT_TRUE(export_recovery_copy(db_, target, true));
  auto raw = testing::raw_connection(target);
  EXPECT_EQ(testing::int_or_fail(raw, "SELECT count(*) FROM receipts"), 2);
  for (const auto& name : folder_.names()) EXPECT_EQ(name.find(".onestore-recovery-"), std::string::npos) << name;
}

TEST_F(Recovery, StatisticsCountWhatTheCacheHolds) {
  auto stats = cache_statistics(db_);
  ASSERT_TRUE(stats) << to_string(stats.error());
  const CacheStatistics expected{3, 2, 1, static_cast<std::int64_t>(testing::small_section().size()), 0, 1, 5};
  EXPECT_EQ(*stats, expected);

  ASSERT_TRUE(db_.exec("DELETE FROM assets; DELETE FROM base;"));
  ASSERT_TRUE(write_image_chunks(db_, ImageTable::Remote, Bytes(20000, 1)));
  stats = cache_statistics(db_);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->base_length, 0);
  EXPECT_EQ(stats->remote_length, 20000);
  EXPECT_EQ(stats->assets, 0);
  EXPECT_EQ(stats->asset_bytes, 0);
}

}  // namespace recovery_test
}  // namespace
}  // namespace notebook
