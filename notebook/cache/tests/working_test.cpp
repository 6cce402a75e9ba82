// The working section rebuilt from a real cache of a writer-made section: the base alone, the open
// batch's edits applied with the spaces they touch, sealed transactions replayed before it, the batch
// orders and rows refused, and the image of the whole queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/cache/working.hpp"
#include "onestore/page/open.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/wire.hpp"

namespace notebook {
namespace {
namespace working_test {

using testing::added;
using testing::attached_file;
using testing::Bytes;
using testing::edit_of;
namespace po = onestore::page_op;

// Two pages of one outline of one paragraph each.
const onestore::testing::SectionStore& two_pages() {
  static const onestore::testing::SectionStore store = [] {
    onestore::testing::SectionSpec spec;
    spec.seed = 11;
    for (const char* title : {"First", "Second"}) {
      onestore::testing::PageSpec& page = spec.pages.emplace_back();
      page.title = title;
      onestore::testing::ParagraphSpec paragraph;
      paragraph.runs.push_back({"Hello", {}, std::nullopt});
      page.outlines.emplace_back().paragraphs.push_back(paragraph);
    }
    return onestore::testing::build_section(spec);
  }();
  return store;
}

const onestore::ExGuid& space_of(std::size_t page) { return two_pages().pages[page].space; }

onestore::Op typed(std::size_t page, std::uint32_t at, std::string text) {
  const auto& ids = two_pages().pages[page];
  return onestore::op::Page{ids.space, po::Text{*ids.elements[0][0].text, {at, at}, std::move(text)}};
}

// The first paragraph's text of a page of the section.
std::string first_text(const onestore::OpenSection& section, std::size_t page) {
  auto model = onestore::open_page_model(section, space_of(page));
  if (!model) return "no page: " + onestore::to_string(model.error());
  for (const auto& object : model->objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      return std::get<onestore::TextObject>(outline->paragraphs.at(0).content).text.text;
    }
  }
  return "no outline";
}

class Working : public testing::QueueCache {
 protected:
  void SetUp() override { open(two_pages().image); }

  NotebookResult<WorkingSection> build() { return build_working_section(db_, std::nullopt); }
  void seal(std::int64_t batch, const std::string& sealed) {
    auto done = seal_batch_attempted(db_, sealed, "{}", batch);
    ASSERT_TRUE(done) << to_string(done.error());
  }
  std::string failure() {
    auto working = build();
    if (working) return "built";
    return testing::io_of(working.error());
  }
};

TEST_F(Working, AnEmptyQueueIsTheBase) {
  auto working = build();
  ASSERT_TRUE(working) << to_string(working.error());
  EXPECT_FALSE(working->open_batch);
  EXPECT_TRUE(working->touched_spaces.empty());
  EXPECT_EQ(onestore::current_image(working->section), two_pages().image);
  EXPECT_EQ(working->section.root, two_pages().space);
  auto image = working_section_image(db_, std::nullopt);
  ASSERT_TRUE(image) << to_string(image.error());
  EXPECT_EQ(*image, two_pages().image);
}

TEST_F(Working, TheOpenBatchIsAppliedAndItsSpacesCollected) {
  const Bytes bytes{'f', 'i', 'l', 'e'};
  const auto batch = new_batch();
  insert(batch, edit_of({typed(0, 0, "New ")}));
  insert(batch, edit_of({added(space_of(1), attached_file(1, bytes))}), std::nullopt, "Bea");
  auto working = build();
  ASSERT_TRUE(working) << to_string(working.error());
  EXPECT_EQ(working->open_batch, batch);
  EXPECT_EQ(working->touched_spaces, (std::set<onestore::ExGuid>{space_of(0), space_of(1)}));
  EXPECT_EQ(first_text(working->section, 0), "New Hello");

  auto image = working_section_image(db_, std::nullopt);
  ASSERT_TRUE(image) << to_string(image.error());
  auto reopened = open_cached_image(*image, std::nullopt);
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  EXPECT_EQ(first_text(*reopened, 0), "New Hello");
  auto second = onestore::open_page_model(*reopened, space_of(1));
  ASSERT_TRUE(second) << to_string(second.error());
  const onestore::Attachment* file = nullptr;
  for (const auto& object : second->objects) {
    if (const auto* found = std::get_if<onestore::Attachment>(&object)) file = found;
  }
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->bytes);
  EXPECT_EQ(Bytes(file->bytes->view().begin(), file->bytes->view().end()), bytes);
  // The image is made; the cache is left as it was.
  EXPECT_EQ(read_base_image(db_).value_or(Bytes{}), two_pages().image);
}

TEST_F(Working, SealedTransactionsAreReplayedBeforeTheOpenBatch) {
  const auto nothing = new_batch();
  seal(nothing, "null");
  const auto first = new_batch();
  insert(first, edit_of({typed(0, 0, "New ")}));
  {
    auto working = build();
    ASSERT_TRUE(working) << to_string(working.error());
    auto transaction = onestore::commit_section(working->section);
    ASSERT_TRUE(transaction && *transaction);
    seal(first, onestore::transaction_json(*transaction));
  }
  const auto second = new_batch();
  insert(second, edit_of({typed(0, 3, "X")}));  // applies where the replayed text put its position
  auto working = build();
  ASSERT_TRUE(working) << to_string(working.error());
  EXPECT_EQ(working->open_batch, second);
  EXPECT_EQ(working->touched_spaces, (std::set<onestore::ExGuid>{space_of(0)}));
  EXPECT_EQ(first_text(working->section, 0), "NewX Hello");
  EXPECT_EQ(first_text(working->section, 1), "Hello");

  auto image = working_section_image(db_, std::nullopt);
  ASSERT_TRUE(image) << to_string(image.error());
  auto reopened = open_cached_image(*image, std::nullopt);
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  EXPECT_EQ(first_text(*reopened, 0), "NewX Hello");
}

TEST_F(Working, OnlySealedBatchesComeBeforeTheOpenOne) {
  struct Case {
    const char* name;
    std::vector<const char*> batches;  // the sealed text of each, null for an open batch
  };
  const std::vector<Case> cases{
      {"a sealed batch after the open one", {nullptr, "null"}},
      {"two open batches", {nullptr, nullptr}},
      {"an open batch after the open one", {"null", nullptr, "null", nullptr}},
  };
  for (const Case& c : cases) {
    run("DELETE FROM batches");
    for (const char* sealed : c.batches) {
      const auto batch = new_batch();
      if (sealed) seal(batch, sealed);
    }
    EXPECT_EQ(failure(), "invalid data|A cached batch follows the open batch") << c.name;
  }
}

TEST_F(Working, AnEditThatNoLongerAppliesFailsTheBuild) {
  const auto batch = new_batch();
  insert(batch, edit_of({typed(0, 0, "A")}));
  const onestore::ExGuid missing = testing::queue_identity(77);
  const auto refused = insert(batch, edit_of({onestore::op::Page{space_of(0), po::Text{missing, {0, 0}, "B"}}}));
  EXPECT_EQ(failure(), "invalid data|Queued edit " + std::to_string(refused) + " no longer applies: " +
                           onestore::ex_guid_text(missing) + " is not on the page");
}

TEST_F(Working, DamagedRowsAndImagesFail) {
  struct Case {
    const char* name;
    std::string sql;
    std::string failure;
  };
  Bytes wrong_base(1024, 0);
  onestore::Transaction elsewhere{wrong_base, two_pages().image.size(), {1}, {}, wrong_base};
  const std::vector<Case> cases{
      {"a sealed text that is no JSON", "UPDATE batches SET sealed='{\"base\":[', revisions='{}'",
       "invalid data|EOF while parsing a list at line 1 column 10"},
      {"a short transaction header",
       "UPDATE batches SET sealed='{\"base\":[1],\"length\":0,\"append\":[],\"patches\":[],\"header\":[]}', revisions='{}'",
       "invalid data|A transaction header is 1024 bytes at line 1 column 61"},
      {"a transaction on another base", "UPDATE batches SET sealed='" + onestore::transaction_json(elsewhere) + "', revisions='{}'",
       "The image is not this transaction's base at byte 0"},
      {"no base image", "DELETE FROM base", "invalid data|The cache has no base image"},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    testing::create_or_fail(folder.file("c.cache"), two_pages().image);
    auto db = open_cache_database(folder.file("c.cache"));
    ASSERT_TRUE(db) << to_string(db.error());
    testing::exec_or_fail(*db, "INSERT INTO batches DEFAULT VALUES");
    testing::exec_or_fail(*db, c.sql.c_str());
    auto working = build_working_section(*db, std::nullopt);
    ASSERT_FALSE(working) << c.name;
    EXPECT_EQ(testing::io_of(working.error()), c.failure) << c.name;
  }
}

TEST(CachedImages, OpenWithTheirKeyOrInTheClear) {
  const auto& fixture = onestore::testing::protected_section_fixture();
  ASSERT_FALSE(fixture.image.empty());
  auto clear = open_cached_image(two_pages().image, std::nullopt);
  ASSERT_TRUE(clear) << to_string(clear.error());
  auto keyed = open_cached_image(fixture.image, fixture.protection);
  ASSERT_TRUE(keyed) << to_string(keyed.error());
  EXPECT_TRUE(keyed->protection);

  auto garbage = open_cached_image(Bytes(2048, 0), std::nullopt);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().kind(), NotebookErrorKind::Document);
  auto not_protected = open_cached_image(two_pages().image, fixture.protection);
  ASSERT_FALSE(not_protected);
  EXPECT_EQ(not_protected.error().kind(), NotebookErrorKind::Protected);
}

// A protected section's queue, sealed rows and all, rebuilt and written as its protected image.
TEST(ProtectedWorking, SealedRowsAreAppliedUnderTheKey) {
  const auto& fixture = onestore::testing::protected_section_fixture();
  ASSERT_FALSE(fixture.image.empty());
  const std::optional<SectionKey> key = fixture.protection;
  testing::TempFolder folder;
  const auto path = folder.file("p.cache");
  ASSERT_TRUE(create_cache(path, fixture.image, key));
  auto db = open_cache_database(path);
  ASSERT_TRUE(db) << to_string(db.error());
  testing::exec_or_fail(*db, "INSERT INTO batches DEFAULT VALUES");
  const auto& page = fixture.section.pages.front();
  const Bytes bytes{'k', 'e', 'p', 't'};
  auto id = insert_queued_edit(*db, key, std::nullopt, 1, "Ann",
                               edit_of({added(page.space, attached_file(1, bytes))}));
  ASSERT_TRUE(id) << to_string(id.error());

  auto working = build_working_section(*db, key);
  ASSERT_TRUE(working) << to_string(working.error());
  EXPECT_EQ(working->touched_spaces, (std::set<onestore::ExGuid>{page.space}));
  auto image = working_section_image(*db, key);
  ASSERT_TRUE(image) << to_string(image.error());
  auto reopened = open_cached_image(*image, key);
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  auto model = onestore::open_page_model(*reopened, page.space);
  ASSERT_TRUE(model) << to_string(model.error());
  bool found = false;
  for (const auto& object : model->objects) {
    if (const auto* file = std::get_if<onestore::Attachment>(&object); file && file->id == testing::queue_identity(1)) {
      found = file->bytes && *file->bytes == onestore::SharedBytes(bytes);
    }
  }
  EXPECT_TRUE(found);
  // Without the key the sealed rows do not read.
  auto locked = build_working_section(*db, std::nullopt);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().io()->kind, IoErrorKind::InvalidData);
}

}  // namespace working_test
}  // namespace
}  // namespace notebook
