// The successor through the owner: a changed section file becomes the base when nothing is queued, the
// image taken when the request carries none, and the refusals that leave the cache as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"

namespace notebook::testing {
namespace {
namespace successor_test {

// The text section as another program left it: a word typed into the first page, committed.
struct ChangedSection {
  Bytes image;
  onestore::Page page;  // the first page as it now reads
};

const ChangedSection& changed_section() {
  static const ChangedSection changed = [] {
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), text_section().image);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(onestore::apply_ops(*opened, "Bo", typing(0, "Remote ")));
    auto committed = onestore::commit_section(*opened);
    EXPECT_TRUE(committed && *committed);
    auto page = onestore::open_page_model(*opened, text_page(0).space);
    EXPECT_TRUE(page);
    return ChangedSection{onestore::current_image(*opened), *page};
  }();
  return changed;
}

Bytes owner_image(const SectionCache& cache, ImageTable table) {
  auto lock = lock_cache_connection(cache);
  if (!lock) return {};
  auto image = read_image(lock->db(), table);
  if (!image || !*image) return {};
  return std::move(**image);
}

using SuccessorTest = OwnerTest;

TEST_F(SuccessorTest, ChangedFileBecomesTheBaseWhenNothingIsQueued) {
  const SectionCache& cache = open();
  auto changed = post_to_section_thread(cache, changed_section().image);
  ASSERT_TRUE(changed) << to_string(changed.error());
  EXPECT_EQ(changed->changed, std::vector<onestore::ExGuid>{text_page(0).space});
  EXPECT_EQ(owner_image(cache, ImageTable::Base), changed_section().image);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM remote"), 0);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 0);
  // The successor serves the section as the file now holds it.
  auto page = query_section_object(cache, text_page(0).space);
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(*page, changed_section().page);
  EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(1)).has_value());
}

TEST_F(SuccessorTest, WithoutBytesTheRemoteImageOrElseTheBaseIsTaken) {
  const SectionCache& cache = open();
  auto same = post_to_section_thread(cache, std::nullopt);
  ASSERT_TRUE(same) << to_string(same.error());
  EXPECT_EQ(*same, RebaseReply{});
  EXPECT_EQ(owner_image(cache, ImageTable::Base), text_section().image);

  {
    auto lock = lock_cache_connection(cache);
    ASSERT_TRUE(lock);
    exec_or_fail(lock->db(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(write_image_chunks(lock->db(), ImageTable::Remote, changed_section().image));
    exec_or_fail(lock->db(), "COMMIT");
  }
  auto changed = post_to_section_thread(cache, std::nullopt);
  ASSERT_TRUE(changed) << to_string(changed.error());
  EXPECT_EQ(changed->changed, std::vector<onestore::ExGuid>{text_page(0).space});
  EXPECT_EQ(owner_image(cache, ImageTable::Base), changed_section().image);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM remote"), 0);
}

TEST_F(SuccessorTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    bool queue;          // an edit is queued
    bool seal;           // its batch is sealed and marked attempted
    bool other_section;  // the new image is another document
    const char* expected;
  };
  const Case cases[] = {
      {"uncertain attempt", true, true, false, "invalid input parameter|An uncertain attempt is never rebased"},
      {"another document", false, false, true, "invalid input parameter|Remote snapshot belongs to another document"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_cache("refusal-" + std::to_string(index++));
    const SectionCache& cache = open();
    if (c.queue) {
      ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(0)));
    }
    if (c.seal) {
      auto sealed = request_section_publication_state(cache);
      ASSERT_TRUE(sealed && *sealed);
      owner_exec(cache, "UPDATE batches SET attempted=1 WHERE id=1");
    }
    const std::int64_t batches = owner_int(cache, "SELECT count(*) FROM batches");
    auto before = query_section_object(cache, text_page(0).space);
    ASSERT_TRUE(before);

    const Bytes image = c.other_section ? small_section() : changed_section().image;
    auto refused = post_to_section_thread(cache, image);
    ASSERT_FALSE(refused);
    EXPECT_EQ(io_of(refused.error()), c.expected);
    EXPECT_EQ(owner_image(cache, ImageTable::Base), text_section().image);
    EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), batches);
    EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM edits"), c.queue ? 1 : 0);
    // The owner goes on with its own working section.
    auto after = query_section_object(cache, text_page(0).space);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before);
    EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(1)).has_value());
  }
}

TEST_F(SuccessorTest, RefusedWithoutABaseImage) {
  const SectionCache& cache = open();
  owner_exec(cache, "DELETE FROM base");
  EXPECT_EQ(io_of(post_to_section_thread(cache, changed_section().image).error()),
            "invalid data|The cache has no base image");
}

}  // namespace successor_test
}  // namespace
}  // namespace notebook::testing
