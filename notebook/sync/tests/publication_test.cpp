// Publication on the cache side, on real cache files with queue rows written by the queue's own
// functions: the in-flight state, edit outcomes, sealed batches, the all-or-nothing publication record,
// the evidence of an attempt in a changed file, and the finishing of a write that was cut off.
#include "notebook/sync/publication.hpp"

#include <gtest/gtest.h>
#include <limits>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "onestore/section/wire.hpp"
#include "onestore/support/json.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {
namespace {
namespace sync_test {

using onestore::ExGuid;
using testing::Bytes;
using testing::two_pages;

ExGuid revision_id(std::uint32_t n) { return {onestore::testing::seeded_guid(0xBEEF), n}; }
ExGuid space_of(std::size_t page) { return two_pages().pages.at(page).space; }

TEST(EditRevision, TheFirstPageOperationInTheMapElseTheSmallestKey) {
  const ExGuid root = two_pages().space;
  const RevisionMap both{{space_of(0), revision_id(1)}, {space_of(1), revision_id(2)}};
  // Keys in ExGuid order: the section's own space need not come first.
  const RevisionMap three{{root, revision_id(7)}, {space_of(0), revision_id(1)}, {space_of(1), revision_id(2)}};
  struct Case {
    const char* name;
    std::vector<onestore::Op> ops;
    RevisionMap map;
    std::string expected;  // the revision's text, or the failure
  };
  const std::vector<Case> cases = {
      {"its page's revision", {testing::paragraph_op(1, 10, "x")}, both, ex_guid_text(revision_id(2))},
      {"the first page operation decides",
       {testing::paragraph_op(1, 10, "x"), testing::paragraph_op(0, 12, "y")}, both, ex_guid_text(revision_id(2))},
      {"a page outside the map is passed over",
       {testing::paragraph_op(0, 10, "x"), testing::paragraph_op(1, 12, "y")},
       RevisionMap{{space_of(1), revision_id(2)}}, ex_guid_text(revision_id(2))},
      {"section operations only: the smallest key", {testing::subpage_op()}, three, ex_guid_text(three.begin()->second)},
      {"no page of the edit in the map: the smallest key", {testing::paragraph_op(0, 10, "x")},
       RevisionMap{{space_of(1), revision_id(2)}}, ex_guid_text(revision_id(2))},
      {"an empty map", {testing::paragraph_op(0, 10, "x")}, {}, "invalid data|Cached publication evidence is incomplete"},
  };
  for (const Case& c : cases) {
    auto revision = edit_revision(c.ops, c.map);
    EXPECT_EQ(revision ? ex_guid_text(*revision) : testing::io_of(revision.error()), c.expected) << c.name;
  }
}

// A cache of the two-page section on disk and a plain connection to it, with the queue's rows made by
// the queue's functions.
class Publication : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::create_or_fail(path_, two_pages().image);
    auto db = connect_cache(path_);
    ASSERT_TRUE(db) << to_string(db.error());
    db_ = std::move(*db);
  }

  std::int64_t new_batch() {
    testing::exec_or_fail(db_, "INSERT INTO batches DEFAULT VALUES");
    return sqlite3_last_insert_rowid(db_.handle());
  }
  std::int64_t queue(std::int64_t batch, const onestore::Edit& edit) {
    auto id = insert_queued_edit(db_, std::nullopt, std::nullopt, batch, "Ann", edit);
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    return id ? *id : -1;
  }
  void seal(std::int64_t batch, const std::string& sealed, const std::string& revisions, bool attempted) {
    auto statement = db_.prepare("UPDATE batches SET sealed=?1, revisions=?2, attempted=?3 WHERE id=?4");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->bind_text(1, sealed));
    ASSERT_TRUE(statement->bind_text(2, revisions));
    ASSERT_TRUE(statement->bind(3, std::int64_t{attempted ? 1 : 0}));
    ASSERT_TRUE(statement->bind(4, batch));
    ASSERT_TRUE(statement->run());
  }
  void seal(std::int64_t batch, const std::optional<onestore::Transaction>& transaction, const RevisionMap& map,
            bool attempted) {
    seal(batch, onestore::transaction_json(transaction), revision_map_json(map), attempted);
  }
  std::int64_t count(const char* table) { return testing::int_or_fail(db_, std::string("SELECT count(*) FROM ") + table); }
  std::string receipt(std::int64_t edit) {
    return testing::text_or_fail(db_, "SELECT revision FROM receipts WHERE edit_id=" + std::to_string(edit));
  }
  Bytes base() {
    auto image = read_base_image(db_);
    EXPECT_TRUE(image);
    return image ? *image : Bytes{};
  }
  std::string outcome_text(std::uint64_t edit) {
    auto outcome = edit_outcome(db_, edit, std::nullopt);
    if (!outcome) return testing::io_of(outcome.error());
    if (!*outcome) return "none";
    return std::visit(onestore::overloaded{
                          [](const edit_outcome_kind::Queued&) -> std::string { return "queued"; },
                          [](const edit_outcome_kind::InFlight& o) { return "in flight " + ex_guid_text(o.revision); },
                          [](const edit_outcome_kind::Published& o) { return "published " + ex_guid_text(o.revision); },
                          [](const edit_outcome_kind::Archived& o) { return "archived " + o.text; },
                      },
                      **outcome);
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.file("Section.sqlite");
  Connection db_;
};

TEST_F(Publication, PendingAttemptReadsTheQueueInOneGo) {
  auto fresh = pending_attempt(db_);
  ASSERT_TRUE(fresh) << to_string(fresh.error());
  const Bytes& image = two_pages().image;
  EXPECT_EQ(fresh->base, (EditSnapshot{Bytes(image.begin(), image.begin() + 1024), image.size()}));
  EXPECT_FALSE(fresh->remote);
  EXPECT_FALSE(fresh->attempt);
  EXPECT_FALSE(fresh->batches_exist);

  const std::int64_t open = new_batch();
  queue(open, testing::edit_of({testing::paragraph_op(0, 10, "open")}));
  auto with_open = pending_attempt(db_);
  ASSERT_TRUE(with_open);
  EXPECT_TRUE(with_open->batches_exist);
  EXPECT_FALSE(with_open->attempt);

  const RevisionMap map{{space_of(0), revision_id(5)}};
  seal(open, std::nullopt, map, true);
  const Bytes remote(20000, 0x42);
  ASSERT_TRUE(write_image_chunks(db_, ImageTable::Remote, remote));
  auto in_flight = pending_attempt(db_);
  ASSERT_TRUE(in_flight);
  EXPECT_EQ(in_flight->attempt, (InFlightAttempt{open, map}));
  EXPECT_EQ(in_flight->remote, (EditSnapshot{Bytes(1024, 0x42), 20000}));
  EXPECT_FALSE(db_.in_transaction()) << "the read transaction of its own has ended";
}

TEST_F(Publication, PendingAttemptRefusesWhatItCannotTrust) {
  const std::string zero = "{00000000-0000-0000-0000-000000000000}";
  const std::string good = ex_guid_text(revision_id(1));
  const std::string zero_key = "{\"" + zero + ",0\":\"" + good + "\"}";
  const std::string zero_value = "{\"" + ex_guid_text(space_of(0)) + "\":\"" + zero + ",0\"}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "invalid data|The cache has no base image"},
      {zero_key, "invalid data|Cached publication evidence is incomplete"},
      {zero_value, "invalid data|Cached publication evidence is incomplete"},
  };
  for (const auto& [revisions, failure] : cases) {
    SCOPED_TRACE(revisions.empty() ? "no base" : revisions);
    ASSERT_TRUE(db_.exec("SAVEPOINT probe"));
    if (revisions.empty()) {
      testing::exec_or_fail(db_, "DELETE FROM base");
    } else {
      seal(new_batch(), "null", revisions, true);
    }
    auto state = pending_attempt(db_);
    ASSERT_FALSE(state);
    EXPECT_EQ(testing::io_of(state.error()), failure);
    EXPECT_TRUE(db_.in_transaction()) << "the caller's transaction is left to the caller";
    ASSERT_TRUE(db_.exec("ROLLBACK TO probe; RELEASE probe"));
  }
  // Without a transaction of the caller's, a refusal leaves none open.
  testing::exec_or_fail(db_, "DELETE FROM base");
  ASSERT_FALSE(pending_attempt(db_));
  EXPECT_FALSE(db_.in_transaction());
}

TEST_F(Publication, PendingAttemptRefusesADamagedImage) {
  // A remote image whose first chunk is shorter than a header: the state is not read at all.
  ASSERT_TRUE(write_image_chunks(db_, ImageTable::Remote, Bytes(1000, 0x42)));
  auto state = pending_attempt(db_);
  ASSERT_FALSE(state);
  EXPECT_EQ(testing::io_of(state.error()), "invalid data|Damaged cached image");
  testing::exec_or_fail(db_, "DELETE FROM remote");
  ASSERT_TRUE(write_image_chunks(db_, ImageTable::Base, Bytes(500, 0x42)));
  state = pending_attempt(db_);
  ASSERT_FALSE(state);
  EXPECT_EQ(testing::io_of(state.error()), "invalid data|Damaged cached image");
  EXPECT_FALSE(db_.in_transaction());
}

TEST_F(Publication, LastEditOfBatch) {
  const std::int64_t batch = new_batch();
  queue(batch, testing::edit_of({testing::paragraph_op(0, 10, "a")}));
  const std::int64_t last = queue(batch, testing::edit_of({testing::paragraph_op(0, 12, "b")}));
  auto found = last_edit_of_batch(db_, batch);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, static_cast<std::uint64_t>(last));

  auto empty = last_edit_of_batch(db_, new_batch());
  ASSERT_FALSE(empty);
  ASSERT_EQ(empty.error().kind(), NotebookErrorKind::Database);
  EXPECT_EQ(std::get<notebook_error::Database>(empty.error().value).error.kind, DatabaseError::Kind::ColumnType);
}

TEST_F(Publication, EditOutcomeOfEveryState) {
  const std::int64_t open = new_batch();
  const std::int64_t queued = queue(open, testing::edit_of({testing::paragraph_op(0, 10, "open")}));
  const std::int64_t sealed = new_batch();
  const std::int64_t waiting = queue(sealed, testing::edit_of({testing::paragraph_op(1, 10, "sealed")}));
  seal(sealed, std::nullopt, RevisionMap{{space_of(1), revision_id(4)}}, false);
  const std::int64_t flight = new_batch();
  const std::int64_t flying = queue(flight, testing::edit_of({testing::paragraph_op(1, 12, "flying")}));
  seal(flight, std::nullopt, RevisionMap{{space_of(0), revision_id(3)}, {space_of(1), revision_id(5)}}, true);
  const std::int64_t bare = new_batch();
  const std::int64_t unproven = queue(bare, testing::edit_of({testing::paragraph_op(1, 14, "bare")}));
  seal(bare, "null", "{}", true);
  testing::exec_or_fail(db_, ("INSERT INTO receipts VALUES (900, '" + ex_guid_text(revision_id(9)) + "')").c_str());
  testing::exec_or_fail(db_, "INSERT INTO receipts VALUES (901, 'not a revision')");
  testing::exec_or_fail(db_, "INSERT INTO archived VALUES (902, 'kept in the archive')");

  const std::uint64_t beyond = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {static_cast<std::uint64_t>(queued), "queued"},
      {static_cast<std::uint64_t>(waiting), "queued"},
      {static_cast<std::uint64_t>(flying), "in flight " + ex_guid_text(revision_id(5))},
      {static_cast<std::uint64_t>(unproven), "invalid data|Cached publication evidence is incomplete"},
      {900, "published " + ex_guid_text(revision_id(9))},
      {902, "archived kept in the archive"},
      {903, "none"},
      {beyond, "invalid input parameter|invalid input parameter"},
  };
  for (const auto& [edit, expected] : cases) EXPECT_EQ(outcome_text(edit), expected) << edit;
  auto bad = edit_outcome(db_, 901, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), NotebookErrorKind::Document);
}

TEST_F(Publication, FirstSealedBatchIsTheOldestSealedOne) {
  auto none = first_sealed_batch(db_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const testing::Prepared p = testing::prepared(two_pages().image, {testing::edit_of({testing::paragraph_op(0, 10, "a")})});
  new_batch();  // open
  const std::int64_t null_batch = new_batch();
  const std::int64_t later = new_batch();
  seal(later, p.transaction, p.revisions, true);
  auto first = first_sealed_batch(db_);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (SealedBatch{later, p.transaction}));

  seal(null_batch, "null", revision_map_json(p.revisions), false);
  first = first_sealed_batch(db_);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (SealedBatch{null_batch, std::nullopt}));

  const std::string broken = "{\"base\":[1,2";
  seal(null_batch, broken, "{}", false);
  first = first_sealed_batch(db_);
  ASSERT_FALSE(first);
  EXPECT_EQ(testing::io_of(first.error()),
            "invalid data|" + onestore::json::to_string(onestore::read_transaction_json(broken).error()));
}

TEST_F(Publication, RecordingAdvancesTheBaseWritesReceiptsAndDeletesTheBatch) {
  const std::vector<onestore::Edit> edits = {
      testing::edit_of({testing::paragraph_op(0, 10, "first")}),
      testing::edit_of({testing::picture_op(1, 20)}),
      testing::edit_of({testing::subpage_op()}),
  };
  const testing::Prepared p = testing::prepared(two_pages().image, edits);
  ASSERT_EQ(p.revisions.size(), 3u);  // both pages and the section's own space
  const std::int64_t batch = new_batch();
  std::vector<std::int64_t> ids;
  for (const auto& edit : edits) ids.push_back(queue(batch, edit));
  seal(batch, p.transaction, p.revisions, true);
  ASSERT_EQ(count("payloads"), 1);

  ASSERT_TRUE(record_publication(db_, std::nullopt, batch, p.transaction, std::nullopt));
  EXPECT_EQ(base(), p.after);
  EXPECT_EQ(receipt(ids[0]), ex_guid_text(p.revisions.at(space_of(0))));
  EXPECT_EQ(receipt(ids[1]), ex_guid_text(p.revisions.at(space_of(1))));
  EXPECT_EQ(receipt(ids[2]), ex_guid_text(p.revisions.begin()->second));
  EXPECT_EQ(count("batches"), 0);
  EXPECT_EQ(count("edits"), 0);
  EXPECT_EQ(count("payloads"), 0);
  EXPECT_FALSE(db_.in_transaction());
}

TEST_F(Publication, ABatchSealedWithoutTransactionKeepsTheBase) {
  const std::int64_t batch = new_batch();
  const std::int64_t edit = queue(batch, testing::edit_of({testing::subpage_op()}));
  seal(batch, std::nullopt, RevisionMap{{two_pages().space, revision_id(8)}}, false);
  ASSERT_TRUE(record_publication(db_, std::nullopt, batch, std::nullopt, std::nullopt));
  EXPECT_EQ(receipt(edit), ex_guid_text(revision_id(8)));
  EXPECT_EQ(base(), two_pages().image);
  EXPECT_EQ(count("batches"), 0);
}

TEST_F(Publication, AFailedRecordingChangesNothing) {
  const auto edit = testing::edit_of({testing::paragraph_op(0, 10, "first")});
  const testing::Prepared p = testing::prepared(two_pages().image, {edit});
  const testing::Prepared elsewhere = testing::prepared(p.after, {testing::edit_of({testing::paragraph_op(1, 30, "x")})});
  struct Case {
    const char* name;
    std::optional<onestore::Transaction> transaction;
    std::optional<RevisionMap> map;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"an empty given map", p.transaction, RevisionMap{}, "invalid data|Cached publication evidence is incomplete"},
      {"a transaction on another image", elsewhere.transaction, std::nullopt,
       "invalid data|The published transaction is not on the cached base image"},
  };
  const std::int64_t batch = new_batch();
  const std::int64_t id = queue(batch, edit);
  seal(batch, p.transaction, p.revisions, true);
  for (const Case& c : cases) {
    auto recorded = record_publication(db_, std::nullopt, batch, c.transaction, c.map);
    ASSERT_FALSE(recorded) << c.name;
    EXPECT_EQ(testing::io_of(recorded.error()), c.failure) << c.name;
    EXPECT_FALSE(db_.in_transaction()) << c.name;
    EXPECT_EQ(base(), two_pages().image) << c.name;
    EXPECT_EQ(count("receipts"), 0) << c.name;
    EXPECT_EQ(testing::int_or_fail(db_, "SELECT attempted FROM batches WHERE id=" + std::to_string(batch)), 1) << c.name;
    EXPECT_EQ(count("edits"), 1) << c.name;
  }
  EXPECT_EQ(outcome_text(static_cast<std::uint64_t>(id)), "in flight " + ex_guid_text(p.revisions.at(space_of(0))));
}

TEST(ConfirmReceipts, OnlyAReceiptConfirmsAPublication) {
  testing::TempFolder folder;
  const std::string path = folder.file("Section.sqlite");
  testing::create_or_fail(path, two_pages().image);
  auto cache = open_cache(path, std::nullopt);
  ASSERT_TRUE(cache) << to_string(cache.error());
  auto made = with_cache_connection(*cache, [](Connection& db) -> NotebookResult<void> {
    const std::string sql = "INSERT INTO receipts VALUES (7, '" + ex_guid_text(revision_id(3)) +
                            "'); INSERT INTO archived VALUES (8, 'in the archive')";
    if (auto ran = db.exec(sql.c_str()); !ran) return notebook_fail(ran.error());
    return {};
  });
  ASSERT_TRUE(made);
  auto receipt = confirm_receipts(*cache, 7);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(*receipt, revision_id(3));
  for (const std::uint64_t edit : {8, 9}) {
    auto missing = confirm_receipts(*cache, edit);
    ASSERT_FALSE(missing) << edit;
    EXPECT_EQ(testing::io_of(missing.error()), "other error|A published edit has no receipt") << edit;
  }
  stop_section_owner(*cache->shared);
}

TEST(ImageHoldsAttempt, ThePagesDecideNotTheRevisionNames) {
  const Bytes& base = two_pages().image;
  const auto edit = testing::edit_of({testing::paragraph_op(0, 10, "written")});
  const testing::Prepared attempt = testing::prepared(base, {edit});
  // The same edit committed once more elsewhere: the same pages under revisions of other names.
  const testing::Prepared again = testing::prepared(base, {edit});
  ASSERT_NE(again.revisions, attempt.revisions);
  const testing::Prepared other = testing::prepared(base, {testing::edit_of({testing::paragraph_op(0, 10, "other")})});
  struct Case {
    const char* name;
    Bytes file;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"the attempt itself", attempt.after, true},
      {"the same pages under other revisions", again.after, true},
      {"another text on the page", other.after, false},
      {"the base", base, false},
  };
  for (const Case& c : cases) {
    auto holds = image_holds_attempt(base, c.file, std::nullopt, attempt.transaction, attempt.revisions);
    ASSERT_TRUE(holds) << c.name << ": " << to_string(holds.error());
    EXPECT_EQ(*holds, c.holds) << c.name;
  }
  auto broken = image_holds_attempt(base, Bytes(2048, 0), std::nullopt, attempt.transaction, attempt.revisions);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), NotebookErrorKind::Document);
}

// A real commit of the attempt cut off at each of its writes and synchronizations: while the count is
// the base's, the finishing transaction takes the file exactly to the attempt's image; once it changed,
// there is nothing to finish.
TEST(FinishingTransaction, TakesEveryCutOffWriteToTheWholeTransaction) {
  const Bytes& base = two_pages().image;
  const testing::Prepared p = testing::prepared(
      base, {testing::edit_of({testing::paragraph_op(0, 10, "cut"), testing::picture_op(1, 20)})});
  testing::TempFolder folder;
  const std::string path = folder.file("Section.one");
  int finished = 0;
  bool completed = false;
  for (int cut = 0; !completed && cut < 64; ++cut) {
    testing::write_file(path, base);
    testing::StepStorage storage(path);
    int step = 0;
    storage.on_file_step = [&](const std::string&) -> std::optional<IoError> {
      if (step++ == cut) return IoError(IoErrorKind::StorageFull, "cut here");
      return std::nullopt;
    };
    completed = static_cast<bool>(storage.commit(p.transaction));
    const Bytes file = testing::read_file(path);
    const bool visible = !std::equal(file.begin() + 96, file.begin() + 100, base.begin() + 96);
    auto finish = finishing_transaction(base, file, p.transaction);
    if (visible) {
      EXPECT_FALSE(finish) << "cut at " << cut;
      continue;
    }
    ASSERT_TRUE(finish) << "cut at " << cut;
    auto finished_image = onestore::image_after(file, &*finish);
    ASSERT_TRUE(finished_image) << "cut at " << cut;
    EXPECT_EQ(*finished_image, p.after) << "cut at " << cut;
    ++finished;
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(finished, 6);

  Bytes foreign = base;
  foreign[2000] ^= 1;
  EXPECT_FALSE(finishing_transaction(base, foreign, p.transaction));
  Bytes longer = p.after;
  longer.push_back(0);
  EXPECT_FALSE(finishing_transaction(base, longer, p.transaction));
  EXPECT_FALSE(finishing_transaction(base, Bytes(base.begin(), base.end() - 1), p.transaction));
}

}  // namespace sync_test
}  // namespace
}  // namespace notebook
