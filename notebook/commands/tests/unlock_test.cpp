// Unlocking a protected section: the password checked against the file, the section's stale caches folded
// into its own cache exactly once and removed, and what stays when a fold cannot be made.
#include "notebook/commands/unlock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/replicas.hpp"
#include "notebook/commands/tests/notebook_fixture.hpp"
#include "notebook/json/edit.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/section/reprotect.hpp"
#include "onestore/write/header_identity.hpp"

namespace onestore {
// Failures show an edit as its queued JSON.
inline void PrintTo(const Edit& edit, std::ostream* out) {
  auto text = notebook::edit_to_json(edit);
  *out << (text ? *text : std::string("(no JSON)"));
}
}  // namespace onestore

namespace notebook::testing {
namespace {

constexpr std::string_view kSection = "Plans.one";
const std::string kPassword = onestore::testing::DescriptorParts{}.password;

const SectionKey& section_key() {
  static const SectionKey key = onestore::testing::cheap_protection();
  return key;
}

// The text pages of the owner tests written protected under `key`; their identities stay.
Bytes protected_under(const SectionKey& key) {
  auto written = onestore::testing::rewritten_image(text_section().image, &key);
  if (!written) ADD_FAILURE() << written.error();
  return written ? std::move(*written) : Bytes{};
}

const Bytes& protected_section() {
  static const Bytes image = protected_under(section_key());
  return image;
}

// The same file as an earlier one of the section: a file identity of its own, same ancestor and name.
Bytes earlier_file(const Bytes& image) {
  Bytes earlier = image;
  if (auto renewed = onestore::renew_file_identity(earlier); !renewed) ADD_FAILURE() << renewed.error();
  return earlier;
}

// Replaces `range` of the first paragraph of the page.
onestore::Edit replacing(std::size_t page, onestore::Utf16Range range, std::string with) {
  const auto& ids = text_page(page);
  return onestore::Edit{132670944000000000ull,
                        {onestore::op::Page{ids.space, onestore::page_op::Text{*ids.elements[0][0].text, range,
                                                                                 std::move(with)}}}};
}

std::vector<onestore::Edit> edits_of(const std::vector<QueuedEdit>& queued) {
  std::vector<onestore::Edit> out;
  for (const QueuedEdit& edit : queued) out.push_back(edit.edit);
  return out;
}

// The cache at `path` opened under `key`, its edits queued, closed again.
void queue_in_cache(const std::string& path, const Bytes& base, const std::vector<onestore::Edit>& edits,
                    const SectionKey& key = section_key()) {
  auto cache = open_or_create_cache(path, base, key);
  ASSERT_TRUE(cache) << cache.error();
  for (const onestore::Edit& edit : edits) {
    auto queued = submit_section_edit(*cache, "Ann", edit);
    EXPECT_TRUE(queued) << queued.error();
  }
  stop_section_owner(*cache->shared);
}

// The edits queued in the cache at `path`, read under the section key.
std::vector<onestore::Edit> queued_in(const std::string& path) {
  auto cache = open_cache(path, section_key());
  if (!cache) {
    ADD_FAILURE() << path << ": " << cache.error();
    return {};
  }
  auto queue = read_section_queue(*cache);
  stop_section_owner(*cache->shared);
  if (!queue) ADD_FAILURE() << queue.error();
  return queue ? edits_of(*queue) : std::vector<onestore::Edit>{};
}

void sql_on(const std::string& path, const char* sql) {
  Connection db = raw_connection(path);
  exec_or_fail(db, sql);
}

QueuedEdit by_ann(onestore::Edit edit) { return QueuedEdit{0, "Ann", std::move(edit)}; }

// The owner job the fold rests on: edits submitted together are queued together or not at all, and a
// refusal leaves the working section as the queue has it.
TEST(SubmitTogetherTest, EditsAreQueuedTogetherOrNotAtAll) {
  TempFolder folder;
  const std::string path = folder.file("cache.sqlite");
  create_or_fail(path, text_section().image);
  auto cache = open_cache(path, std::nullopt);
  ASSERT_TRUE(cache) << cache.error();
  auto before = query_section_object(*cache, text_page(1).space);
  ASSERT_TRUE(before) << before.error();

  const onestore::Edit out_of_range = replacing(0, {0, 100}, "z");
  for (const std::vector<QueuedEdit>& refused : {std::vector{by_ann(out_of_range)},
                                                 std::vector{by_ann(typing(1, "kept")), by_ann(out_of_range)}}) {
    SCOPED_TRACE(refused.size());
    auto ids = submit_section_edits(*cache, refused);
    ASSERT_FALSE(ids);
    EXPECT_EQ(ids.error().kind(), NotebookErrorKind::Rejected) << ids.error();
    EXPECT_EQ(query_section_object(*cache, text_page(1).space), before);
    auto queue = read_section_queue(*cache);
    ASSERT_TRUE(queue) << queue.error();
    EXPECT_TRUE(queue->empty());
  }

  auto none = submit_section_edits(*cache, {});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  auto alone = submit_section_edit(*cache, "Bo", typing(0, "a"));
  ASSERT_TRUE(alone) << alone.error();
  auto together = submit_section_edits(*cache, {by_ann(typing(1, "b")), QueuedEdit{0, "Cy", typing(0, "c")}});
  ASSERT_TRUE(together) << together.error();
  ASSERT_EQ(together->size(), 2u);
  EXPECT_LT(*alone, (*together)[0]);
  EXPECT_LT((*together)[0], (*together)[1]);
  auto queue = read_section_queue(*cache);
  ASSERT_TRUE(queue) << queue.error();
  EXPECT_EQ(*queue, (std::vector{QueuedEdit{*alone, "Bo", typing(0, "a")},
                                 QueuedEdit{(*together)[0], "Ann", typing(1, "b")},
                                 QueuedEdit{(*together)[1], "Cy", typing(0, "c")}}));
  EXPECT_NE(query_section_object(*cache, text_page(1).space), before);
  stop_section_owner(*cache->shared);
}

class UnlockTest : public NotebookTest {
 protected:
  void SetUp() override {
    put(kSection, protected_section());
    put_toc("", {Ref{std::string(kSection), file_identity(protected_section()), 0}});
    notebook_ = open();
    auto section = find_section(notebook_, kSection);
    ASSERT_TRUE(section) << section.error();
    replica_ = section_replica_dir(notebook_, **section);
    std::filesystem::create_directories(replica_);
    auto own = section_cache_path(notebook_, kSection);
    ASSERT_TRUE(own) << own.error();
    own_ = *own;
  }

  // A cache an earlier file of the section (`file` with another file identity) left, holding `edits`,
  // under a name of its own.
  std::string put_stale(std::uint8_t name, const std::vector<onestore::Edit>& edits,
                        const Bytes& file = protected_section(), const SectionKey& key = section_key()) {
    onestore::Guid identity{};
    identity.bytes.fill(name);
    const std::string path = cache_file_path(replica_, identity);
    queue_in_cache(path, earlier_file(file), edits, key);
    return path;
  }

  NotebookResult<SectionKey> unlock(std::string_view password = kPassword) {
    return unlock_section_caches(notebook_, kSection, password);
  }

  // The key answered is the section's: the same descriptor.
  void expect_key(const NotebookResult<SectionKey>& key) const {
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key->descriptor, *section_key().descriptor);
  }

  Notebook notebook_;
  std::string replica_;
  std::string own_;
};

TEST_F(UnlockTest, FoldsEveryStaleCacheOnceAndRemovesIt) {
  const std::string first = put_stale(0xA1, {typing(0, "a"), typing(1, "b")});
  const std::string second = put_stale(0xB2, {typing(0, "c")});
  ASSERT_EQ(find_stale_caches(notebook_).size(), 2u);

  expect_key(unlock());
  std::vector<onestore::Edit> folded = queued_in(own_);
  ASSERT_EQ(folded.size(), 3u);
  // Each cache's edits arrive together and in their order; the caches in the order they were listed.
  const std::vector<onestore::Edit> first_then_second{typing(0, "a"), typing(1, "b"), typing(0, "c")};
  const std::vector<onestore::Edit> second_then_first{typing(0, "c"), typing(0, "a"), typing(1, "b")};
  EXPECT_TRUE(folded == first_then_second || folded == second_then_first);
  for (const std::string& path : {first, second}) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_FALSE(std::filesystem::exists(path + suffix)) << path << suffix;
    }
  }
  EXPECT_TRUE(find_stale_caches(notebook_).empty());

  // Unlocking again finds nothing more to fold.
  expect_key(unlock());
  EXPECT_EQ(queued_in(own_), folded);
}

// A write that fails in the middle of a fold takes the whole fold back: both caches are as they were, and
// the next unlock queues every edit once.
TEST_F(UnlockTest, AFoldThatFailsToWriteQueuesNothingAndTheNextUnlockFoldsOnce) {
  const std::string stale = put_stale(0xA1, {typing(0, "a"), typing(1, "b"), typing(0, "c")});
  queue_in_cache(own_, protected_section(), {});
  sql_on(own_,
         "CREATE TRIGGER second_edit_fails BEFORE INSERT ON edits WHEN (SELECT count(*) FROM edits) >= 1 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

  auto failed = unlock();
  ASSERT_FALSE(failed);
  EXPECT_NE(to_string(failed.error()).find("disk full"), std::string::npos) << failed.error();
  EXPECT_TRUE(queued_in(own_).empty());
  EXPECT_EQ(queued_in(stale), (std::vector{typing(0, "a"), typing(1, "b"), typing(0, "c")}));

  sql_on(own_, "DROP TRIGGER second_edit_fails;");
  expect_key(unlock());
  EXPECT_EQ(queued_in(own_), (std::vector{typing(0, "a"), typing(1, "b"), typing(0, "c")}));
  EXPECT_FALSE(std::filesystem::exists(stale));
  expect_key(unlock());
  EXPECT_EQ(queued_in(own_).size(), 3u);
}

// The section's cache already took "alpha beta" away, so a stale edit of "beta" is refused there: that
// stale cache stays whole, nothing of it is queued, the other stale cache is folded, the key is answered;
// and so again on every later unlock.
TEST_F(UnlockTest, AStaleCacheWhoseEditsAreRefusedStaysWholeAndNothingOfItIsQueued) {
  const onestore::Edit emptied = replacing(0, {0, 10}, "");
  queue_in_cache(own_, protected_section(), {emptied});
  const std::vector<onestore::Edit> refused_later{typing(1, "kept"), replacing(0, {6, 10}, "z")};
  const std::string refused = put_stale(0xA1, refused_later);
  const std::string folded = put_stale(0xB2, {typing(1, "b")});

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expect_key(unlock());
    EXPECT_EQ(queued_in(own_), (std::vector{emptied, typing(1, "b")}));
    EXPECT_EQ(queued_in(refused), refused_later);
    EXPECT_FALSE(std::filesystem::exists(folded));
  }
}

// A stale cache sealed under another key does not open with this one: it stays untouched.
TEST_F(UnlockTest, AStaleCacheThatDoesNotOpenStays) {
  onestore::testing::DescriptorParts other;
  other.key = onestore::testing::counting_block(0x70);
  const SectionKey other_key = onestore::testing::cheap_protection(other);
  const std::string foreign = put_stale(0xA1, {typing(0, "a")}, protected_under(other_key), other_key);
  const Bytes before = read_file(foreign);
  ASSERT_EQ(find_stale_caches(notebook_).size(), 1u);

  expect_key(unlock());
  EXPECT_EQ(read_file(foreign), before);
  EXPECT_TRUE(queued_in(own_).empty());
}

// Removing a stale cache's files after its fold can fail part-way; the edits are then queued once and
// the unlock that follows does not fold them again.
TEST_F(UnlockTest, AStaleCacheWhoseFilesCannotGoFailsTheUnlockAndIsNotFoldedAgain) {
  const std::string stale = put_stale(0xA1, {typing(0, "a")});
  std::filesystem::create_directories(stale + "-shm/held");

  auto failed = unlock();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), NotebookErrorKind::Io) << failed.error();
  EXPECT_EQ(queued_in(own_), std::vector{typing(0, "a")});

  std::filesystem::remove_all(stale + "-shm");
  expect_key(unlock());
  EXPECT_EQ(queued_in(own_), std::vector{typing(0, "a")});
}

// Without stale caches the key is answered and no cache is opened or made.
TEST_F(UnlockTest, ASectionWithoutStaleCachesOpensNoCache) {
  expect_key(unlock());
  EXPECT_FALSE(std::filesystem::exists(own_));
}

// Refusals change nothing: no cache is made, the stale cache keeps its edits.
TEST_F(UnlockTest, RefusalsChangeNothing) {
  put("Clear.one", section_file(std::nullopt, "Clear.one"));
  ASSERT_TRUE(refresh_notebook(notebook_));
  const std::string stale = put_stale(0xA1, {typing(0, "a")});

  struct Case {
    const char* name;
    std::string_view path;
    std::string password;
    bool storage_fails;
    NotebookErrorKind kind;
    std::optional<IoErrorKind> io;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases{
      {"wrong password", kSection, "Quillmere ete", false, NotebookErrorKind::Protected, std::nullopt,
       to_string(NotebookError(onestore::ProtectionError::wrong_password()))},
      {"section without protection", "Clear.one", kPassword, false, NotebookErrorKind::Protected, std::nullopt,
       to_string(NotebookError(onestore::ProtectionError::unsupported_format()))},
      {"no such section", "Other.one", kPassword, false, NotebookErrorKind::Io, IoErrorKind::NotFound, std::nullopt},
      {"file that cannot be read", kSection, kPassword, true, NotebookErrorKind::Io, IoErrorKind::PermissionDenied,
       "denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks_->fail = [&](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
      if (!c.storage_fails || operation != "read_section") return std::nullopt;
      return NotebookError(IoError(IoErrorKind::PermissionDenied, "denied"));
    };
    auto key = unlock_section_caches(notebook_, c.path, c.password);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().kind(), c.kind) << key.error();
    if (c.io) {
      ASSERT_NE(key.error().io(), nullptr);
      EXPECT_EQ(key.error().io()->kind, *c.io);
    }
    if (c.text) {
      EXPECT_EQ(to_string(key.error()), *c.text);
    }
    EXPECT_FALSE(std::filesystem::exists(own_));
    EXPECT_TRUE(std::filesystem::exists(stale));
  }
  hooks_->fail = nullptr;
  EXPECT_EQ(queued_in(stale), std::vector{typing(0, "a")});
}

// Once its key is known, a protected section is read as a clear one is listed: the colour its
// metadata kept through the rewrite that set its password.
TEST_F(UnlockTest, AProtectedSectionIsReadUnderItsKeyWithTheColourItHadInTheClear) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> colour;
  };
  const Case cases[] = {{"coloured", 0x9795EE}, {"without a colour", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto locked = onestore::rewrite_protected_section(section_file(c.colour, "Diary.one"), std::nullopt, section_key());
    ASSERT_TRUE(locked);
    put("Diary.one", *locked);
    ASSERT_TRUE(refresh_notebook(notebook_));
    auto read = read_unlocked_section(notebook_, "Diary.one", section_key());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->color, c.colour);
  }

  onestore::testing::DescriptorParts other;
  other.key = onestore::testing::counting_block(0x50);
  auto wrong = read_unlocked_section(notebook_, "Diary.one", onestore::testing::cheap_protection(other));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), NotebookErrorKind::Protected) << wrong.error();
  auto missing = read_unlocked_section(notebook_, "Other.one", section_key());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), NotebookErrorKind::Io) << missing.error();
}

}  // namespace
}  // namespace notebook::testing
