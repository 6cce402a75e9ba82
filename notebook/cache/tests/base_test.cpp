// Cached images as chunk rows of a real cache file: sizes at the chunk boundary, rewrites that touch
// only what changed, damaged tables, and the base advanced by published transactions.
#include <gtest/gtest.h>

#include "notebook/cache/base.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {
namespace {
namespace base_test {

using testing::Bytes;

// A cache on disk opened for its owner, with its base and remote tables at hand.
class ImageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::create_or_fail(path_);
    auto db = open_cache_database(path_);
    ASSERT_TRUE(db) << to_string(db.error());
    db_ = std::move(*db);
  }

  Bytes pattern(std::size_t n, std::uint8_t seed = 1) const {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 16384);
    return bytes;
  }
  void write(ImageTable table, const Bytes& image) {
    auto wrote = write_image_chunks(db_, table, image);
    ASSERT_TRUE(wrote) << to_string(wrote.error());
  }
  std::string chunk_lengths(ImageTable table) {
    return testing::text_or_fail(db_, std::string("SELECT coalesce(group_concat(chunk || ':' || length(bytes), ','), '') FROM (SELECT * FROM ") +
                                          table_name(table) + " ORDER BY chunk)");
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.file("section.cache");
  Connection db_;
};

TEST_F(ImageTables, ImagesAroundTheChunkSizeReadBackWhole) {
  struct Case {
    std::size_t length;
    const char* chunks;
  };
  const Case cases[] = {
      {1024, "0:1024"},
      {16384, "0:16384"},
      {16385, "0:16384,1:1"},
      {3 * 16384 + 100, "0:16384,1:16384,2:16384,3:100"},
  };
  for (const auto& c : cases) {
    const Bytes image = pattern(c.length);
    write(ImageTable::Remote, image);
    EXPECT_EQ(chunk_lengths(ImageTable::Remote), c.chunks);
    auto read = read_image(db_, ImageTable::Remote);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, image);
    auto header = read_image_header(db_, ImageTable::Remote);
    ASSERT_TRUE(header && *header) << c.length;
    EXPECT_EQ((*header)->length, c.length);
    EXPECT_EQ((*header)->header, Bytes(image.begin(), image.begin() + 1024));
  }
}

TEST_F(ImageTables, EmptyImageIsNoImage) {
  write(ImageTable::Base, Bytes{});
  EXPECT_EQ(chunk_lengths(ImageTable::Base), "");
  auto read = read_image(db_, ImageTable::Base);
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  auto header = read_image_header(db_, ImageTable::Base);
  ASSERT_TRUE(header);
  EXPECT_FALSE(*header);
  auto image = read_base_image(db_);
  ASSERT_FALSE(image);
  EXPECT_EQ(testing::io_of(image.error()), "invalid data|The cache has no base image");
  auto base = read_base_header(db_);
  ASSERT_FALSE(base);
  EXPECT_EQ(testing::io_of(base.error()), "invalid data|The cache has no base image");
  auto summary = read_cache_summary(db_);
  ASSERT_FALSE(summary);
  EXPECT_EQ(testing::io_of(summary.error()), "invalid data|The cache has no base image");
}

TEST_F(ImageTables, RewritesTouchOnlyChangedChunksAndDropTheTail) {
  Bytes image = pattern(3 * 16384 + 5);
  write(ImageTable::Base, image);
  const auto before = sqlite3_total_changes64(db_.handle());
  write(ImageTable::Base, image);
  EXPECT_EQ(sqlite3_total_changes64(db_.handle()) - before, 0);  // same image: no row written

  image[16384 + 3] ^= 0xFF;  // chunk 1 only
  const auto one = sqlite3_total_changes64(db_.handle());
  write(ImageTable::Base, image);
  EXPECT_EQ(sqlite3_total_changes64(db_.handle()) - one, 1);

  const Bytes shorter(image.begin(), image.begin() + 16384 + 10);
  write(ImageTable::Base, shorter);
  EXPECT_EQ(chunk_lengths(ImageTable::Base), "0:16384,1:10");
  auto read = read_base_image(db_);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, shorter);

  auto cleared = clear_image_table(db_, ImageTable::Base);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, 2);
}

TEST_F(ImageTables, DamagedTablesReadAsDamaged) {
  struct Case {
    const char* name;
    const char* rows;     // inserted into remote
    bool header_damaged;  // only the header read is refused
  };
  const Case cases[] = {
      {"chunks 0 and 2", "(0, zeroblob(16384)), (2, zeroblob(16384))", false},
      {"short middle chunk", "(0, zeroblob(16384)), (1, zeroblob(100)), (2, zeroblob(5))", false},
      {"long chunk", "(0, zeroblob(16385))", false},
      {"short header chunk", "(0, zeroblob(1023))", true},
      {"empty chunk", "(0, zeroblob(16384)), (1, x'')", false},
      {"no chunk 0", "(1, zeroblob(16384))", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(clear_image_table(db_, ImageTable::Remote));
    ASSERT_TRUE(db_.exec((std::string("INSERT INTO remote(chunk, bytes) VALUES ") + c.rows).c_str())) << c.name;
    auto read = read_image(db_, ImageTable::Remote);
    if (!c.header_damaged) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(testing::io_of(read.error()), "invalid data|Damaged cached image") << c.name;
    }
    auto header = read_image_header(db_, ImageTable::Remote);
    if (c.header_damaged) {
      ASSERT_FALSE(header) << c.name;
      EXPECT_EQ(testing::io_of(header.error()), "invalid data|Damaged cached image");
    }
  }
}

TEST_F(ImageTables, FirstChunkUnderAHeaderReadsWholeButNotAsHeader) {
  const Bytes image = pattern(1000);
  write(ImageTable::Remote, image);
  auto read = read_image(db_, ImageTable::Remote);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, image);
  auto header = read_image_header(db_, ImageTable::Remote);
  ASSERT_FALSE(header);
  EXPECT_EQ(testing::io_of(header.error()), "invalid data|Damaged cached image");
}

TEST_F(ImageTables, SummaryCountsQueuedEdits) {
  ASSERT_TRUE(db_.exec("INSERT INTO batches(id) VALUES (1); INSERT INTO edits(batch, author, edit) VALUES (1, 'a', '{}'), (1, 'b', '{}');"));
  auto summary = read_cache_summary(db_);
  ASSERT_TRUE(summary) << to_string(summary.error());
  EXPECT_EQ(summary->edits, 2);
  EXPECT_EQ(summary->base.length, testing::small_section().size());
}

// A transaction against `image` as a commit would make one: appended bytes, patches, a new header.
onestore::Transaction transaction_on(const Bytes& image, Bytes append, std::vector<onestore::Patch> patches) {
  onestore::Transaction t;
  t.base.assign(image.begin(), image.begin() + 1024);
  t.length = image.size();
  t.append = std::move(append);
  t.patches = std::move(patches);
  t.header = t.base;
  t.header[96] ^= 0x01;
  t.header[300] ^= 0x5A;
  return t;
}

TEST_F(ImageTables, PublicationAdvancesTheBaseChunkByChunk) {
  struct Case {
    const char* name;
    std::size_t image_length;
    std::size_t append_length;
    std::vector<onestore::Patch> patches;
    const char* chunks_after;
  };
  const std::vector<Case> cases = {
      {"append at a chunk boundary", 16384, 10, {{2000, {1, 2, 3}}}, "0:16384,1:10"},
      {"append across a boundary", 16000, 1000, {}, "0:16384,1:616"},
      {"append over two boundaries", 1024 + 16384, 40000, {{17000, {9}}}, "0:16384,1:16384,2:16384,3:8256"},
      {"patch across a boundary", 20000, 0, {{16380, {1, 2, 3, 4, 5, 6, 7, 8}}}, "0:16384,1:3616"},
  };
  for (const auto& c : cases) {
    const Bytes image = pattern(c.image_length, static_cast<std::uint8_t>(c.image_length));
    write(ImageTable::Base, image);
    const auto t = transaction_on(image, pattern(c.append_length, 99), c.patches);
    auto applied = apply_publication_to_base(db_, t);
    ASSERT_TRUE(applied) << c.name << ": " << to_string(applied.error());
    Bytes expected = image;
    ASSERT_TRUE(onestore::apply_transaction(t, expected)) << c.name;
    auto read = read_base_image(db_);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(*read, expected) << c.name;
    EXPECT_EQ(chunk_lengths(ImageTable::Base), c.chunks_after) << c.name;
  }
}

TEST_F(ImageTables, PublicationOnAnotherBaseChangesNothing) {
  const Bytes image = pattern(5000);
  write(ImageTable::Base, image);
  auto other_header = transaction_on(image, {1}, {});
  other_header.base[10] ^= 1;
  auto other_length = transaction_on(image, {1}, {});
  other_length.length += 1;
  for (const auto& t : {other_header, other_length}) {
    auto applied = apply_publication_to_base(db_, t);
    ASSERT_FALSE(applied);
    EXPECT_EQ(testing::io_of(applied.error()), "invalid data|The published transaction is not on the cached base image");
    EXPECT_EQ(read_base_image(db_).value_or(Bytes{}), image);
  }
  ASSERT_TRUE(clear_image_table(db_, ImageTable::Base));
  auto none = apply_publication_to_base(db_, transaction_on(image, {1}, {}));
  ASSERT_FALSE(none);
  EXPECT_EQ(testing::io_of(none.error()), "invalid data|The published transaction is not on the cached base image");
}

}  // namespace base_test
}  // namespace
}  // namespace notebook
