// The rebase of the working cache on real cache files and writer-made sections: a sealed and an open batch
// rebased onto a file another writer changed, through the section's owner; the refusals that change
// nothing; the edge cases of the merge loop and of the rewrite; a protected section; and a child process
// killed at every write of the rewrite, which leaves the old queue or the new one and nothing between.
#include "notebook/owner/rebase.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/cache/tests/vfs_shim.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "notebook/owner/tests/rebase_support.hpp"
#include "onestore/page/open.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook::testing {
namespace {
namespace rebase_test {

using onestore::ExGuid;
namespace po = onestore::page_op;
namespace so = onestore::section_op;

// Every row of the queue's and images' tables as text, table by table in row order.
std::string cache_dump(Connection& db) {
  std::string out;
  for (const char* table : {"base", "remote", "batches", "edits", "payloads", "receipts", "sqlite_sequence"}) {
    out += std::string(table) + ":\n";
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.handle());
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
        out += sqlite3_column_type(stmt, c) == SQLITE_NULL ? "NULL" : std::string(value, sqlite3_column_bytes(stmt, c));
        out += "|";
      }
      out += "\n";
    }
    sqlite3_finalize(stmt);
  }
  return out;
}

// A cache of the four-page section, opened with its owner and the default successor.
class RebaseTest : public OwnerTest {
 protected:
  RebaseTest() { image_ = &rebase_section().image; }

  std::string dump() {
    auto lock = lock_cache_connection(*cache_);
    if (!lock) return "lock: " + to_string(lock.error());
    return cache_dump(lock->db());
  }
  std::int64_t sql(const std::string& query) { return owner_int(*cache_, query); }
  std::string text(const std::string& query) {
    auto lock = lock_cache_connection(*cache_);
    if (!lock) return "lock: " + to_string(lock.error());
    return text_or_fail(lock->db(), query);
  }
  void run(const char* statement) { owner_exec(*cache_, statement); }
  Bytes image(ImageTable table) {
    auto lock = lock_cache_connection(*cache_);
    if (!lock) return {};
    auto stored = read_image(lock->db(), table);
    return stored && *stored ? **stored : Bytes{};
  }
  std::vector<QueuedEdit> queue() {
    auto edits = read_section_queue(*cache_);
    EXPECT_TRUE(edits) << to_string(edits.error());
    return edits ? *edits : std::vector<QueuedEdit>{};
  }
  // The paragraph texts of a page of the owner's working section.
  std::vector<std::string> texts(const ExGuid& page) {
    auto model = query_section_object(*cache_, page);
    EXPECT_TRUE(model) << to_string(model.error());
    return model ? paragraph_texts(*model) : std::vector<std::string>{};
  }
};

using Texts = std::vector<std::string>;

TEST_F(RebaseTest, ASealedAndAnOpenBatchBecomeOneOpenBatchOnTheChangedFile) {
  const SectionCache& cache = open();
  queue_sealed_and_open(cache);
  ASSERT_EQ(sql("SELECT count(*) FROM batches WHERE sealed IS NOT NULL"), 1);
  const std::string unchanged_row = text("SELECT edit FROM edits WHERE id=2");

  auto reply = post_to_section_thread(cache, remote_change());
  ASSERT_TRUE(reply) << to_string(reply.error());
  // The section space (its page list changed), the two pages Bob edited and the page he deleted.
  std::vector<ExGuid> changed{rebase_section().space, rebase_page(0), rebase_page(1), rebase_page(2)};
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(*reply, (RebaseReply{changed, std::nullopt}));

  EXPECT_EQ(image(ImageTable::Base), remote_change());
  EXPECT_EQ(sql("SELECT count(*) FROM remote"), 0);
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 1);
  EXPECT_EQ(sql("SELECT count(*) FROM batches WHERE id=3 AND sealed IS NULL AND revisions IS NULL AND attempted=0"), 1);
  EXPECT_EQ(sql("SELECT count(*) FROM edits WHERE batch<>3"), 0);
  EXPECT_EQ(text("SELECT edit FROM edits WHERE id=2"), unchanged_row) << "an edit the merge left alone keeps its text";

  // Both batches' edits in id order, rewritten where the merge changed them, then the conflict copies in
  // the order of their pages' identities.
  const std::vector<QueuedEdit> edits = queue();
  ASSERT_EQ(edits.size(), 6u);
  std::vector<std::string> kinds;
  for (const QueuedEdit& edit : edits) {
    EXPECT_EQ(edit.author, "Ann");
    kinds.push_back(op_kinds(edit.edit));
  }
  const bool p1_first = rebase_page(0) < rebase_page(2);
  EXPECT_EQ(kinds, (std::vector<std::string>{"", "Text", "Text", "", p1_first ? "Conflict" : "Import,Pages",
                                             p1_first ? "Import,Pages" : "Conflict"}));
  EXPECT_EQ(edits[2].edit, (onestore::Edit{kQueuedAt, {text_op(1, 13, 13, "new ")}})) << "moved past Bob's words";
  const QueuedEdit& conflict_copy = edits[p1_first ? 4 : 5];
  const QueuedEdit& restored = edits[p1_first ? 5 : 4];
  EXPECT_EQ(std::get<so::Conflict>(std::get<onestore::op::Section>(conflict_copy.edit.ops[0]).op).of, rebase_page(0));
  const auto& placement = std::get<so::Pages>(std::get<onestore::op::Section>(restored.edit.ops[1]).op);
  ASSERT_EQ(placement.edits.size(), 1u);
  EXPECT_EQ(placement.edits[0].level, 2u);
  const ExGuid made = placement.edits[0].space;

  // The successor took the role over and serves the rebased section: both sides' changes.
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"al--a beta", "second"}));
  EXPECT_EQ(texts(rebase_page(1)), (Texts{"Remote alpha new beta", "second"}));
  EXPECT_EQ(texts(rebase_page(3)), (Texts{"new alpha beta", "second"}));
  EXPECT_EQ(texts(made), (Texts{"local beta", "second"}));
  auto pages = query_section_state(cache);
  ASSERT_TRUE(pages) << to_string(pages.error());
  EXPECT_EQ(*pages, (std::vector<onestore::PageListEntry>{
                        {"P1", rebase_page(0), 1}, {"P2", rebase_page(1), 1}, {"P2a", made, 2}, {"P3", rebase_page(3), 1}}));
  auto conflicts = query_section_metadata(cache);
  ASSERT_TRUE(conflicts) << to_string(conflicts.error());
  ASSERT_EQ(conflicts->size(), 1u);
  EXPECT_EQ((*conflicts)[0].page, rebase_page(0));
  ASSERT_EQ((*conflicts)[0].conflicts.size(), 1u);
  EXPECT_EQ((*conflicts)[0].conflicts[0].author, "Ann");
  EXPECT_EQ(texts((*conflicts)[0].conflicts[0].space), (Texts{"omega beta", "second"}));

  // The owner goes on queueing into the new open batch.
  auto next = submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {text_op(3, 0, 0, "more ")}});
  ASSERT_TRUE(next) << to_string(next.error());
  EXPECT_EQ(*next, 7);
  EXPECT_EQ(sql("SELECT batch FROM edits WHERE id=7"), 3);
}

TEST_F(RebaseTest, AnUncertainAttemptIsNeverRebased) {
  const SectionCache& cache = open();
  queue_sealed_and_open(cache);
  run("UPDATE batches SET attempted=1 WHERE id=1");
  const std::string before = dump();

  auto refused = post_to_section_thread(cache, remote_change());
  ASSERT_FALSE(refused);
  EXPECT_EQ(io_of(refused.error()), "invalid input parameter|An uncertain attempt is never rebased");
  EXPECT_EQ(dump(), before);
  // The owner goes on with its own working section.
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"omega beta", "second"}));
}

TEST_F(RebaseTest, AFailedRewriteIsRolledBackAndTheOwnerGoesOn) {
  const SectionCache& cache = open();
  queue_sealed_and_open(cache);
  // A trigger of the owner's connection alone refuses the rewrite's move of the edits.
  run("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF batch ON edits BEGIN SELECT RAISE(ABORT, 'refused here'); END");
  const std::string before = dump();

  auto refused = post_to_section_thread(cache, remote_change());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Database);
  EXPECT_NE(to_string(refused.error()).find("refused here"), std::string::npos) << to_string(refused.error());
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"omega beta", "second"}));
  ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {text_op(3, 0, 0, "more ")}}));

  run("DROP TRIGGER refuse");
  auto rebased = post_to_section_thread(cache, remote_change());
  ASSERT_TRUE(rebased) << to_string(rebased.error());
  EXPECT_EQ(queue().size(), 7u);
}

TEST_F(RebaseTest, WithoutBytesOrRemoteEveryBatchIsFoldedOntoTheBaseItself) {
  const SectionCache& cache = open();
  queue_sealed_and_open(cache);
  const std::string rows = text("SELECT group_concat(id || ':' || edit, '\n') FROM (SELECT * FROM edits ORDER BY id)");

  auto reply = post_to_section_thread(cache, std::nullopt);
  ASSERT_TRUE(reply) << to_string(reply.error());
  EXPECT_EQ(*reply, RebaseReply{});
  EXPECT_EQ(image(ImageTable::Base), rebase_section().image);
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 1);
  EXPECT_EQ(sql("SELECT count(*) FROM batches WHERE sealed IS NULL"), 1);
  EXPECT_EQ(text("SELECT group_concat(id || ':' || edit, '\n') FROM (SELECT * FROM edits ORDER BY id)"), rows);
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"omega beta", "second"}));
  EXPECT_EQ(texts(rebase_page(2)), (Texts{"local beta", "second"}));
}

TEST_F(RebaseTest, AConflictingPageTheRemoteHoldsAsTheLocalSideDoesIsLeftOut) {
  const SectionCache& cache = open();
  ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {text_op(0, 0, 5, "omega")}}));
  ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {text_op(1, 0, 0, "x")}}));
  const Bytes same = changed_by_remote(rebase_section().image, {text_op(0, 0, 5, "omega")});

  auto reply = post_to_section_thread(cache, same);
  ASSERT_TRUE(reply) << to_string(reply.error());
  std::vector<ExGuid> changed{rebase_page(0)};
  EXPECT_EQ(*reply, (RebaseReply{changed, std::nullopt}));
  const std::vector<QueuedEdit> edits = queue();
  ASSERT_EQ(edits.size(), 2u) << "no conflict copy";
  EXPECT_EQ(op_kinds(edits[0].edit), "") << "its operation is dropped";
  EXPECT_EQ(op_kinds(edits[1].edit), "Text");
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"omega beta", "second"}));
  EXPECT_EQ(texts(rebase_page(1)), (Texts{"xalpha beta", "second"}));
  auto conflicts = query_section_metadata(cache);
  ASSERT_TRUE(conflicts);
  EXPECT_TRUE(conflicts->empty());
}

TEST_F(RebaseTest, AConflictingPageDeletedLocallyGetsNoCopy) {
  const SectionCache& cache = open();
  ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {text_op(0, 0, 5, "omega")}}));
  ASSERT_TRUE(submit_section_edit(cache, "Ann",
                                  onestore::Edit{kQueuedAt, {section_op(so::Delete{{rebase_page(0)}})}}));
  const Bytes theirs = changed_by_remote(rebase_section().image, {text_op(0, 2, 4, "--")});

  auto reply = post_to_section_thread(cache, theirs);
  ASSERT_TRUE(reply) << to_string(reply.error());
  const std::vector<QueuedEdit> edits = queue();
  ASSERT_EQ(edits.size(), 2u);
  for (const QueuedEdit& edit : edits) {
    EXPECT_EQ(op_kinds(edit.edit).find("Conflict"), std::string::npos);
    EXPECT_EQ(op_kinds(edit.edit).find("Import"), std::string::npos);
  }
  auto conflicts = query_section_metadata(cache);
  ASSERT_TRUE(conflicts);
  EXPECT_TRUE(conflicts->empty());
}

TEST_F(RebaseTest, ABatchWithoutEditsLeavesNoBatch) {
  const SectionCache& cache = open();
  run("INSERT INTO batches DEFAULT VALUES");
  auto reply = post_to_section_thread(cache, remote_change());
  ASSERT_TRUE(reply) << to_string(reply.error());
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 0);
  EXPECT_EQ(image(ImageTable::Base), remote_change());
  EXPECT_EQ(texts(rebase_page(1)), (Texts{"Remote alpha beta", "second"}));
}

// After the rebase kept Ann's "omega beta" of P1 as a conflict copy, her next edit of P1 goes on into
// that copy, or into the page as typed.
struct RunKeystroke {
  const char* name;
  std::string author;
  std::uint64_t after;  // FILETIME ticks after the edit that conflicted
  std::size_t paragraph;
  onestore::Utf16Range range;
  Texts page;  // P1's paragraphs afterwards
  Texts copy;  // its one conflict copy's
  bool deleted = false;  // the copy deleted before the keystroke: none is left
};

class ConflictRunTest : public RebaseTest, public ::testing::WithParamInterface<RunKeystroke> {};

TEST_P(ConflictRunTest, AKeystrokeRightAfterAConflictGoesIntoTheWritersOneCopy) {
  const RunKeystroke& c = GetParam();
  const SectionCache& cache = open();
  queue_sealed_and_open(cache);
  ASSERT_TRUE(post_to_section_thread(cache, remote_change()));
  const onestore::Op op =
      page_op(rebase_page(0), po::Text{*rebase_section().pages.at(0).elements.at(0).at(c.paragraph).text, c.range, "x"});
  auto made = query_section_metadata(cache);
  ASSERT_TRUE(made) << to_string(made.error());
  ASSERT_EQ(made->size(), 1u);
  ASSERT_EQ((*made)[0].conflicts.size(), 1u);
  if (c.deleted) {
    const onestore::Op removal = onestore::op::Section{so::Delete{{(*made)[0].conflicts[0].space}}};
    ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt + c.after - 1, {removal}}));
  }
  ASSERT_TRUE(submit_section_edit(cache, c.author, onestore::Edit{kQueuedAt + c.after, {op}}));
  EXPECT_EQ(texts(rebase_page(0)), c.page);
  auto conflicts = query_section_metadata(cache);
  ASSERT_TRUE(conflicts) << to_string(conflicts.error());
  if (c.deleted) {
    EXPECT_TRUE(conflicts->empty());
    return;
  }
  ASSERT_EQ(conflicts->size(), 1u);
  ASSERT_EQ((*conflicts)[0].conflicts.size(), 1u) << "one copy of the run";
  EXPECT_EQ((*conflicts)[0].conflicts[0].author, "Ann");
  EXPECT_EQ((*conflicts)[0].conflicts[0].space, (*made)[0].conflicts[0].space) << "the copy takes it in place";
  EXPECT_EQ(texts((*conflicts)[0].conflicts[0].space), c.copy);
}

constexpr std::uint64_t kSecond = 10'000'000;
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, ConflictRunTest,
    ::testing::Values(
        // The page's "al--" stands where the copy has "omeg": a caret behind it is carried behind "omeg".
        RunKeystroke{"at the end at once", "Ann", kSecond, 0, {10, 10}, {"al--a beta", "second"},
                     {"omega betax", "second"}},
        RunKeystroke{"inside the change", "Ann", kSecond, 0, {2, 2}, {"al--a beta", "second"}, {"omegxa beta", "second"}},
        RunKeystroke{"before the change", "Ann", kSecond, 0, {0, 0}, {"al--a beta", "second"}, {"xomega beta", "second"}},
        RunKeystroke{"after a pause", "Ann", 3 * kSecond, 0, {10, 10}, {"al--a betax", "second"}, {"omega beta", "second"}},
        RunKeystroke{"over a selection", "Ann", kSecond, 0, {0, 2}, {"x--a beta", "second"}, {"omega beta", "second"}},
        RunKeystroke{"by another writer", "Bob", kSecond, 0, {10, 10}, {"al--a betax", "second"}, {"omega beta", "second"}},
        RunKeystroke{"in a paragraph without conflict", "Ann", kSecond, 1, {6, 6}, {"al--a beta", "secondx"},
                     {"omega beta", "second"}},
        RunKeystroke{"after the copy was deleted", "Ann", kSecond, 0, {10, 10}, {"al--a betax", "second"}, {}, true}),
    [](const ::testing::TestParamInfo<RunKeystroke>& keystroke) {
      std::string name = keystroke.param.name;
      std::ranges::replace(name, ' ', '_');
      return name;
    });

TEST(SamePageModel, ComparesEveryFieldButThePageIdentity) {
  const onestore::OpenSection section = opened(rebase_section().image);
  auto first = onestore::open_page_model(section, rebase_page(0));
  auto second = onestore::open_page_model(section, rebase_page(1));
  ASSERT_TRUE(first && second);
  onestore::Page renamed = *first;
  renamed.identity = second->identity;
  onestore::Page retitled = *first;
  retitled.title = "Other";
  onestore::Page recolored = *first;
  recolored.color = 0x00FF00u;
  const onestore::ExGuid missing = onestore::testing::test_ex_guid(0x7E, 1);
  struct Case {
    const char* name;
    ExGuid page;
    const onestore::Page& model;
    bool expected;
  };
  const Case cases[] = {
      {"its own model", rebase_page(0), *first, true},
      {"another identity", rebase_page(0), renamed, true},
      {"another title", rebase_page(0), retitled, false},
      {"another colour", rebase_page(0), recolored, false},
      {"another page's model", rebase_page(1), *first, false},
      {"a page the section lacks", missing, *first, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_page_model(section, c.page, c.model), c.expected) << c.name;
  }
}

// A protected section's rows are sealed under its key before and after the rewrite, and every image is
// opened with it.
TEST(ProtectedRebase, RewritesSealedRowsUnderTheSectionKey) {
  const onestore::SectionProtection protection = onestore::testing::cheap_protection();
  const ProtectedChange change =
      protected_change(rebase_section().image, protection, {text_op(0, 2, 4, "--"), text_op(1, 0, 0, "Remote ")});
  const Bytes& remote = change.changed;

  TempFolder folder;
  const std::string path = folder.file("section.cache");
  ASSERT_TRUE(create_cache(path, change.image, protection));
  auto cache = open_cache(path, protection);
  ASSERT_TRUE(cache) << to_string(cache.error());
  ASSERT_TRUE(submit_section_edit(*cache, "Ann", onestore::Edit{kQueuedAt, {text_op(0, 0, 5, "omega")}}));
  ASSERT_TRUE(submit_section_edit(*cache, "Ann", onestore::Edit{kQueuedAt, {text_op(1, 6, 6, "new ")}}));

  auto reply = post_to_section_thread(*cache, remote);
  ASSERT_TRUE(reply) << to_string(reply.error());
  auto edits = read_section_queue(*cache);
  ASSERT_TRUE(edits) << to_string(edits.error());
  ASSERT_EQ(edits->size(), 3u);
  EXPECT_EQ((*edits)[1].edit, (onestore::Edit{kQueuedAt, {text_op(1, 13, 13, "new ")}}));
  EXPECT_EQ(op_kinds((*edits)[2].edit), "Conflict");
  {
    auto lock = lock_cache_connection(*cache);
    ASSERT_TRUE(lock);
    EXPECT_EQ(int_or_fail(lock->db(), "SELECT count(*) FROM edits WHERE edit LIKE '{%'"), 0) << "no row in the clear";
  }
  auto page = query_section_object(*cache, rebase_page(1));
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(paragraph_texts(*page), (Texts{"Remote alpha new beta", "second"}));
  stop_section_owner(*cache->shared);
}

// The rewrite killed in a child process at each of its writes and synchronizations of the cache's files.
//
// A file system shim in front of SQLite's own counts every write, truncation and synchronization from the
// rewrite's "BEGIN IMMEDIATE" on, and the child kills itself at the one numbered `kill_at`, before it is
// made. Whatever the point, the cache opens afterwards with the queue as it was or as the rebase leaves
// it.
namespace killed {

bool armed = false;
long steps = 0;
long kill_at = -1;
int report_fd = -1;  // where the child writes how many steps it made

void step() {
  if (!armed) return;
  if (steps++ == kill_at) ::raise(SIGKILL);
}

int arm_at_rewrite(unsigned, void*, void*, void* sql) {
  if (std::strcmp(static_cast<const char*>(sql), "BEGIN IMMEDIATE") == 0) armed = true;
  return 0;
}

// In the child: the rebase on a connection of its own, through the shim; never returns.
[[noreturn]] void rebase_in_child(const std::string& path, long at) {
  if (!install_vfs_shim({.before_change = step})) ::_exit(3);
  kill_at = at;
  auto db = open_cache_database(path);
  if (!db) ::_exit(2);
  sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, arm_at_rewrite, nullptr);
  SectionShared shared(std::move(*db), std::nullopt, rebase_working_cache);
  const bool rebased = rebase_working_cache(shared, remote_change()).has_value();
  (void)!::write(report_fd, &steps, sizeof steps);  // the parent sees a short read as a failure
  ::_exit(rebased ? 0 : 1);
}

}  // namespace killed

// What the queue holds: every table but the edits whole, and the edits row by row, the conflict copies'
// texts (fresh identities every run) by their operations only.
struct QueueState {
  std::string images;
  std::vector<std::string> edits;
  friend bool operator==(const QueueState&, const QueueState&) = default;
};

QueueState queue_state(Connection& db, std::int64_t last_queued) {
  QueueState state;
  const std::string whole = cache_dump(db);
  const auto edits_at = whole.find("edits:\n");
  const auto payloads_at = whole.find("payloads:\n");
  state.images = whole.substr(0, edits_at) + whole.substr(payloads_at);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT id, batch, author, edit, payloads FROM edits ORDER BY id", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    const std::int64_t id = sqlite3_column_int64(stmt, 0);
    std::string row = std::to_string(id) + "|" + std::to_string(sqlite3_column_int64(stmt, 1)) + "|" +
                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)) + "|";
    const std::string edit = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    if (id <= last_queued) {
      row += edit;
    } else {
      auto decoded = decode_queued_edit(std::nullopt, edit);
      row += decoded ? op_kinds(*decoded) : "undecodable";
    }
    state.edits.push_back(row);
  }
  sqlite3_finalize(stmt);
  return state;
}

class RebaseCrash : public ::testing::Test {
 protected:
  // The cache with the sealed and the open batch, closed.
  void SetUp() override {
    ASSERT_FALSE(remote_change().empty());  // made here, before any child needs it
    create_or_fail(pristine_, rebase_section().image);
    auto cache = open_cache(pristine_, std::nullopt);
    ASSERT_TRUE(cache) << to_string(cache.error());
    queue_sealed_and_open(*cache);
    stop_section_owner(*cache->shared);
  }

  // A copy of the pristine cache for run `n`.
  std::string copy(int n) {
    const std::string path = folder_.file("run-" + std::to_string(n) + ".cache");
    std::filesystem::copy_file(pristine_, path);
    EXPECT_FALSE(std::filesystem::exists(pristine_ + "-wal")) << "the closed cache left its log";
    return path;
  }

  // Runs the rebase on a copy in a child killed at step `at`: the steps it made when it finished, none
  // when it was killed.
  std::optional<long> run_child(const std::string& path, long at) {
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      killed::report_fd = pipe_fds[1];
      killed::rebase_in_child(path, at);
    }
    ::close(pipe_fds[1]);
    long steps = -1;
    const bool reported = ::read(pipe_fds[0], &steps, sizeof steps) == sizeof steps;
    ::close(pipe_fds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      EXPECT_FALSE(reported);
      return std::nullopt;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rebase in the child failed";
    EXPECT_TRUE(reported);
    return steps;
  }

  QueueState state_of(const std::string& path) {
    auto db = open_cache_database(path);
    EXPECT_TRUE(db) << to_string(db.error());
    if (!db) return {};
    // Whatever the state, it must make a working section.
    auto working = build_working_section(*db, std::nullopt);
    EXPECT_TRUE(working) << to_string(working.error());
    return queue_state(*db, 4);
  }

  TempFolder folder_;
  std::string pristine_ = folder_.file("pristine.cache");
};

TEST_F(RebaseCrash, AKilledRewriteLeavesTheOldQueueOrTheNew) {
  const QueueState old_state = state_of(copy(0));
  const std::string finished = copy(1);
  const std::optional<long> total = run_child(finished, -1);
  ASSERT_TRUE(total);
  ASSERT_GT(*total, 2);
  const QueueState new_state = state_of(finished);
  ASSERT_NE(new_state, old_state);
  ASSERT_EQ(new_state.edits.size(), 6u);

  int old_seen = 0;
  int new_seen = 0;
  for (long at = 0; at < *total; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(*total));
    const std::string path = copy(static_cast<int>(at) + 2);
    EXPECT_EQ(run_child(path, at), std::nullopt);
    const QueueState state = state_of(path);
    if (state == old_state) {
      ++old_seen;
    } else {
      EXPECT_EQ(state, new_state) << "neither the old queue nor the new";
      ++new_seen;
    }
    std::filesystem::remove(path);
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace rebase_test
}  // namespace
}  // namespace notebook::testing
