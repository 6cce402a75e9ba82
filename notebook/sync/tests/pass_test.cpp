// The synchronization pass on a real cache with its owner thread and a real section file made by our
// own writer: every path of its calling order, the commit's write order seen through the storage's file
// layer, the settling of attempts from what the file holds, and the edge cases of a pass.
#include "notebook/sync/pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/tests/places.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {
namespace {

using onestore::ExGuid;
using testing::Bytes;
using testing::two_pages;

// The two-page section written again under a cheap protection, with its protection.
struct ProtectedPages {
  onestore::SectionProtection protection = onestore::testing::cheap_protection();
  Bytes image;
};
const ProtectedPages& protected_pages() {
  static const ProtectedPages pages = [] {
    ProtectedPages made;
    auto written = onestore::testing::rewritten_image(two_pages().image, &made.protection);
    if (written) made.image = std::move(*written);
    return made;
  }();
  return pages;
}

// The state of a pass's outcome as text: "none", "queued", "in flight", "published <revision>",
// "archived <text>".
std::string state_text(const std::optional<EditOutcome>& state) {
  if (!state) return "none";
  return std::visit(onestore::overloaded{
                        [](const edit_outcome_kind::Queued&) -> std::string { return "queued"; },
                        [](const edit_outcome_kind::InFlight& o) { return "in flight " + ex_guid_text(o.revision); },
                        [](const edit_outcome_kind::Published& o) { return "published " + ex_guid_text(o.revision); },
                        [](const edit_outcome_kind::Archived& o) { return "archived " + o.text; },
                    },
                    *state);
}

std::string failure_text(const NotebookError& error) {
  if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    return std::string("remote ") + commit_state_name(remote->state);
  }
  return testing::io_of(error);
}

// A section file of the two-page section, locally or on a share, its cache opened with its owner
// thread, and the tests' own storage over the file's storage.
class SyncPass : public ::testing::TestWithParam<testing::Where> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVERS(GetParam());
    place_ = testing::place_of(GetParam(), folder_, std::string("pass-") + testing::where_name({GetParam(), 0}),
                               "Section.one");
    ASSERT_FALSE(place_.file.empty());
    section_ = place_.file;
    testing::put_section(section_, two_pages().image);
    testing::create_or_fail(cache_path_, two_pages().image);
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
    auto built = place_.storage();
    ASSERT_TRUE(built);
    storage_.emplace(std::move(built));
  }
  void TearDown() override {
    if (cache_.shared) stop_section_owner(*cache_.shared);
    storage_.reset();
    place_.remove();
  }

  std::uint64_t submit(std::vector<onestore::Op> ops) {
    auto id = submit_section_edit(cache_, "Ann", testing::edit_of(std::move(ops)));
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    return id ? static_cast<std::uint64_t>(*id) : 0;
  }
  // The open batch sealed on request, as a pass that ended right after sealing leaves it.
  SealedBatch sealed_on_request() {
    auto sealed = request_section_publication_state(cache_);
    EXPECT_TRUE(sealed && *sealed);
    return sealed && *sealed ? **sealed : SealedBatch{};
  }
  NotebookResult<SyncOutcome> pass() { return run_sync_batches(cache_, *storage_); }
  bool idle() {
    auto idle = sync_is_idle(cache_, *storage_);
    EXPECT_TRUE(idle) << (idle ? "" : to_string(idle.error()));
    return idle && *idle;
  }
  std::int64_t sql(const std::string& query) {
    auto value = with_cache_connection(cache_, [&](Connection& db) -> NotebookResult<std::int64_t> {
      auto got = query_int64(db, query);
      if (!got) return notebook_fail(got.error());
      return *got;
    });
    EXPECT_TRUE(value) << query;
    return value ? *value : -1;
  }
  std::string receipt(std::uint64_t edit) {
    auto outcome = with_cache_connection(cache_, [&](Connection& db) { return edit_outcome(db, edit, std::nullopt); });
    return outcome ? state_text(*outcome) : to_string(outcome.error());
  }
  // The pass dealt with `edit` last and reports it published, as its receipt says.
  void expect_published(const NotebookResult<SyncOutcome>& outcome, std::uint64_t edit) {
    ASSERT_TRUE(outcome) << to_string(outcome.error());
    EXPECT_EQ(outcome->edit, edit);
    EXPECT_EQ(state_text(outcome->state), receipt(edit));
    EXPECT_EQ(receipt(edit).rfind("published ", 0), 0u);
  }
  Bytes base() {
    auto image = with_cache_connection(cache_, [](Connection& db) { return read_base_image(db); });
    EXPECT_TRUE(image);
    return image ? *image : Bytes{};
  }
  std::optional<Bytes> remote() {
    auto image = with_cache_connection(cache_, [](Connection& db) { return read_image(db, ImageTable::Remote); });
    EXPECT_TRUE(image);
    return image ? *image : std::nullopt;
  }
  Bytes file() const { return testing::read_file(section_); }
  // The paragraph texts of page `page` in the section file.
  std::vector<std::string> texts(std::size_t page) const {
    auto model = testing::page_in(file(), page);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  }
  // Another program's commit of `ops` onto the file as it is.
  void commit_elsewhere(std::vector<onestore::Op> ops) {
    const testing::Prepared other = testing::prepared(file(), {testing::edit_of(std::move(ops))});
    ASSERT_TRUE(commit_local_file(section_, other.transaction));
  }
  // Fails the first call of the file layer that is `call` ("s" or "w<offset>+<length>"), once.
  void fail_at(std::string call) {
    storage_->on_file_step = [call, done = false](const std::string& made) mutable -> std::optional<IoError> {
      if (done || made != call) return std::nullopt;
      done = true;
      return IoError(IoErrorKind::StorageFull, "failed in the test");
    };
  }

  testing::TempFolder folder_;
  testing::Place place_;
  std::string section_;
  std::string cache_path_ = folder_.file("Section.sqlite");
  SectionCache cache_;
  std::optional<testing::StepStorage> storage_;
};

TEST_P(SyncPass, PublishesTheOpenBatchInTheCommitOrder) {
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "published")});
  EXPECT_FALSE(idle());
  auto outcome = pass();
  expect_published(outcome, edit);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(outcome->changed.empty());
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "published"}));
  EXPECT_EQ(base(), file());
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 0);
  // Appended bytes first, at the old end of the file; the count alone and synchronized, after
  // everything it refers to; the version stamp last.
  const std::string log = storage_->log_text();
  EXPECT_EQ(log.rfind("w" + std::to_string(two_pages().image.size()) + "+", 0), 0u) << log;
  const std::string tail = " s w100+112 w252+772 s w96+4 s w212+40 s";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_TRUE(idle());
}

// A teammate's writer holds the file's publication turn: a pass with a batch to publish waits for it
// instead of being refused, and publishes once the teammate lets go; the idle check does not wait.
TEST_P(SyncPass, APassWithABatchWaitsWhileATeammateHoldsTheTurn) {
  if (GetParam() == testing::Where::Local) GTEST_SKIP() << "a local file has no turns";
  std::unique_ptr<SectionStorage> teammate = place_.storage();
  ASSERT_TRUE(teammate);
  auto turn = teammate->wait_turn();
  ASSERT_TRUE(turn && *turn) << (turn ? "no turn" : to_string(turn.error()));
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "after the teammate")});
  EXPECT_FALSE(idle());
  auto passing = std::async(std::launch::async, [&] { return pass(); });
  // It cannot get on while the teammate holds the turn.
  EXPECT_EQ(passing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  turn->reset();
  auto outcome = passing.get();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(outcome->edit, edit);
  EXPECT_EQ(receipt(edit).rfind("published ", 0), 0u);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "after the teammate"}));
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, EveryEditOfAPublishedBatchHasItsReceipt) {
  const std::uint64_t first = submit({testing::paragraph_op(0, 10, "first")});
  const std::uint64_t picture = submit({testing::picture_op(1, 20)});
  const std::uint64_t last = submit({testing::paragraph_op(1, 30, "last")});
  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(outcome->edit, last);
  EXPECT_EQ(sql("SELECT count(*) FROM receipts"), 3);
  for (const std::uint64_t edit : {first, picture, last}) {
    EXPECT_EQ(receipt(edit).rfind("published ", 0), 0u) << edit;
  }
  EXPECT_EQ(state_text(outcome->state), receipt(last));
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "first"}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body", "last"}));
  auto page = testing::page_in(file(), 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(testing::picture_bytes(*page), (std::vector<Bytes>{testing::kPicturePng}));
  EXPECT_EQ(base(), file());
  EXPECT_EQ(sql("SELECT count(*) FROM edits"), 0);
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, ACommitThatWroteNothingIsClearedAndPublishedByTheNextPass) {
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "second try")});
  storage_->on_file_step = [](const std::string&) -> std::optional<IoError> {
    return IoError(IoErrorKind::StorageFull, "no room");
  };
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failure_text(failed.error()), "remote NotCommitted");
  EXPECT_EQ(sql("SELECT attempted FROM batches"), 0);
  EXPECT_EQ(file(), two_pages().image);
  EXPECT_EQ(receipt(edit), "queued");

  storage_->on_file_step = nullptr;
  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(state_text(outcome->state), receipt(edit));
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "second try"}));
  EXPECT_EQ(storage_->commits, 2);
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, AnUncertainCommitStaysInFlightAndIsFinishedFromTheFile) {
  const std::uint64_t edit = submit({testing::paragraph_op(1, 10, "finished later")});
  fail_at("w96+4");
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failure_text(failed.error()), "remote Unknown");
  EXPECT_EQ(sql("SELECT attempted FROM batches"), 1);
  EXPECT_EQ(receipt(edit).rfind("in flight ", 0), 0u);
  EXPECT_NE(file(), two_pages().image);
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body"}));  // nothing of it is visible yet
  EXPECT_FALSE(idle());

  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(state_text(outcome->state), receipt(edit));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body", "finished later"}));
  EXPECT_EQ(base(), file());
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, ACommitInEffectDespiteAFailureIsRecordedAndReported) {
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "in effect")});
  storage_->unlock_failure = IoError(IoErrorKind::Other, "unlock failed");
  auto failed = pass();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failure_text(failed.error()), "remote Committed");
  EXPECT_EQ(receipt(edit).rfind("published ", 0), 0u);
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 0);
  EXPECT_EQ(base(), file());
}

TEST_P(SyncPass, AnAttemptWrittenWholeIsSettledByItsRevisionsInTheFile) {
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "whole")});
  const SealedBatch sealed = sealed_on_request();
  ASSERT_TRUE(sealed.transaction);
  ASSERT_TRUE(commit_local_file(section_, *sealed.transaction));  // then the process stopped

  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(state_text(outcome->state), receipt(edit));
  EXPECT_EQ(storage_->commits, 0);
  EXPECT_EQ(storage_->renewals, 1);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "whole"}));
  // The renewed version is another file to the cache: the next pass hands it to the owner.
  for (int i = 0; i < 3 && !idle(); ++i) ASSERT_TRUE(pass());
  EXPECT_EQ(base(), file());
}

TEST_P(SyncPass, AnAttemptUnderOtherRevisionsIsSettledByItsPages) {
  const std::vector<onestore::Op> ops = {testing::paragraph_op(1, 10, "same pages")};
  const std::uint64_t edit = submit(ops);
  sealed_on_request();
  // Another writer put the same change into the file under revisions of its own.
  const testing::Prepared elsewhere = testing::prepared(two_pages().image, {testing::edit_of(ops)});
  ASSERT_TRUE(commit_local_file(section_, elsewhere.transaction));

  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const ExGuid page = two_pages().pages.at(1).space;
  EXPECT_EQ(state_text(outcome->state), "published " + ex_guid_text(elsewhere.revisions.at(page)));
  EXPECT_EQ(receipt(edit), state_text(outcome->state));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body", "same pages"}));
}

// The attempt never reached the file, which another program then changed: the attempt did not happen,
// so its batch is released and the queue rebased onto the file and published in the same pass.
TEST_P(SyncPass, AnAttemptAChangedFileDoesNotHoldIsReleasedAndRebasedOntoIt) {
  const std::uint64_t edit = submit({testing::paragraph_op(0, 10, "mine")});
  sealed_on_request();
  commit_elsewhere({testing::paragraph_op(1, 30, "theirs")});
  EXPECT_FALSE(idle());

  auto outcome = pass();
  expect_published(outcome, edit);
  if (HasFatalFailure()) return;
  EXPECT_EQ(outcome->changed, (std::vector<ExGuid>{two_pages().pages.at(1).space}));
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "mine"}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body", "theirs"}));
  EXPECT_EQ(storage_->commits, 1);
  EXPECT_EQ(sql("SELECT count(*) FROM batches"), 0);
  EXPECT_EQ(remote(), std::nullopt);
  EXPECT_EQ(base(), file());
  EXPECT_TRUE(idle());
}

// A cache from before kept another program's file as its remote image beside an attempt in flight, and
// reported the attempt for good. Now the attempt is committed again once the file is back at the base,
// and released onto the other program's file while it is not.
TEST_P(SyncPass, ARemoteImageKeptBesideAnAttemptNoLongerHoldsItBack) {
  const auto keep_remote = [&](const Bytes& image) {
    auto kept = with_cache_connection(cache_, [&](Connection& db) -> NotebookResult<void> {
      if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return notebook_fail(begun.error());
      if (auto written = write_image_chunks(db, ImageTable::Remote, image); !written) {
        rollback_if_open(db);
        return written;
      }
      return commit_cache(db);
    });
    ASSERT_TRUE(kept) << to_string(kept.error());
  };
  const std::uint64_t first = submit({testing::paragraph_op(0, 10, "back at the base")});
  sealed_on_request();
  commit_elsewhere({testing::paragraph_op(1, 30, "gone again")});
  keep_remote(file());
  testing::write_file(section_, two_pages().image);
  EXPECT_FALSE(idle());
  expect_published(pass(), first);
  EXPECT_EQ(remote(), std::nullopt);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "back at the base"}));

  const std::uint64_t second = submit({testing::paragraph_op(1, 40, "mine")});
  sealed_on_request();
  commit_elsewhere({testing::paragraph_op(0, 50, "theirs")});
  keep_remote(file());
  EXPECT_FALSE(idle());
  expect_published(pass(), second);
  EXPECT_EQ(texts(0), (std::vector<std::string>{"One body", "back at the base", "theirs"}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"Two body", "mine"}));
  EXPECT_EQ(remote(), std::nullopt);
  EXPECT_EQ(base(), file());
  EXPECT_TRUE(idle());
}

// Sealing on request marks the batch attempted at once; a pass that stops before its write leaves it so.
TEST_P(SyncPass, AnAttemptThatNeverReachedTheFileIsCommittedAgain) {
  const std::uint64_t edit = submit({testing::picture_op(1, 20)});
  const SealedBatch sealed = sealed_on_request();
  EXPECT_EQ(sql("SELECT attempted FROM batches"), 1);
  EXPECT_EQ(sql("SELECT count(*) FROM payloads"), 1);
  EXPECT_FALSE(idle());

  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(state_text(outcome->state), receipt(edit));
  EXPECT_EQ(storage_->commits, 1);
  auto page = testing::page_in(file(), 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(testing::picture_bytes(*page), (std::vector<Bytes>{testing::kPicturePng}));
  auto expected = onestore::image_after(two_pages().image, &*sealed.transaction);
  ASSERT_TRUE(expected);
  EXPECT_EQ(file(), *expected);  // the same bytes at the same offsets
  EXPECT_EQ(sql("SELECT count(*) FROM payloads"), 0);
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, AFileChangedWithoutAttemptGoesToTheOwner) {
  commit_elsewhere({testing::paragraph_op(1, 30, "theirs")});
  EXPECT_FALSE(idle());
  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(outcome->changed, (std::vector<ExGuid>{two_pages().pages.at(1).space}));
  EXPECT_EQ(outcome->state, std::nullopt);
  EXPECT_EQ(base(), file());
  EXPECT_TRUE(idle());
}

TEST_P(SyncPass, ABatchSealedWithoutTransactionRenewsTheFileVersion) {
  const ExGuid revision{onestore::testing::seeded_guid(0xAB), 4};
  auto queued = with_cache_connection(cache_, [&](Connection& db) -> NotebookResult<std::int64_t> {
    if (auto made = db.exec("INSERT INTO batches DEFAULT VALUES"); !made) return notebook_fail(made.error());
    const std::int64_t batch = sqlite3_last_insert_rowid(db.handle());
    auto id = insert_queued_edit(db, std::nullopt, std::nullopt, batch, "Ann", testing::edit_of({testing::subpage_op()}));
    if (!id) return id;
    const std::string sql = "UPDATE batches SET sealed='null', revisions='" +
                            revision_map_json({{two_pages().space, revision}}) + "' WHERE id=" + std::to_string(batch);
    if (auto sealed = db.exec(sql.c_str()); !sealed) return notebook_fail(sealed.error());
    return id;
  });
  ASSERT_TRUE(queued) << to_string(queued.error());
  auto outcome = pass();
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(state_text(outcome->state), "published " + ex_guid_text(revision));
  EXPECT_EQ(storage_->renewals, 1);
  EXPECT_EQ(storage_->commits, 0);
  EXPECT_EQ(storage_->log_text(), "s w212+40 s");
  const Bytes now = file();
  EXPECT_TRUE(std::equal(now.begin() + 252, now.end(), two_pages().image.begin() + 252));
  EXPECT_EQ(base(), two_pages().image);  // the base is not changed by a batch without transaction
}

TEST_P(SyncPass, EdgeCases) {
  auto nothing = pass();
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, SyncOutcome{});
  EXPECT_TRUE(idle());

  {
    auto held = lock_cache_owner(cache_);
    ASSERT_TRUE(held);
    submit({testing::paragraph_op(0, 10, "blocked")});
    auto blocked = pass();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(testing::io_of(blocked.error()), "operation would block|operation would block");
    EXPECT_EQ(sql("SELECT count(*) FROM batches WHERE sealed IS NOT NULL"), 0);
    EXPECT_EQ(file(), two_pages().image);
  }

  testing::write_file(section_, protected_pages().image);
  auto locked = pass();
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().kind(), NotebookErrorKind::RemoteIo);
  EXPECT_EQ(testing::io_of(locked.error()), "unsupported|Password protected");
  testing::write_file(section_, two_pages().image);

  cache_.shared->sync_owner.poisoned = true;
  auto poisoned = pass();
  cache_.shared->sync_owner.poisoned = false;
  ASSERT_FALSE(poisoned);
  EXPECT_EQ(testing::io_of(poisoned.error()), "other error|Synchronization owner panicked; reopen the cache");

  // An attempt in flight and another section in the file's place.
  sealed_on_request();
  onestore::testing::SectionSpec spec;
  spec.seed = 99;
  spec.pages.emplace_back().title = "Elsewhere";
  testing::write_file(section_, onestore::testing::build_section(spec).image);
  auto other = pass();
  ASSERT_FALSE(other);
  EXPECT_EQ(testing::io_of(other.error()), "invalid input parameter|Remote snapshot belongs to another document");
  EXPECT_EQ(sql("SELECT attempted FROM batches"), 1);
}

INSTANTIATE_TEST_SUITE_P(Places, SyncPass, testing::every_place(), testing::where_name);

// A protected section's queue is sealed under its key; the pass reads it back with the key and the
// changed-file checks open both images with it.
class ProtectedSyncPass : public ::testing::TestWithParam<testing::Where> {
 protected:
  void SetUp() override { SKIP_WITHOUT_SERVERS(GetParam()); }
  void TearDown() override { place_.remove(); }
  testing::TempFolder folder_;
  testing::Place place_;
};

TEST_P(ProtectedSyncPass, PublishesAndSettlesUnderTheSectionKey) {
  const ProtectedPages& pages = protected_pages();
  ASSERT_FALSE(pages.image.empty());
  place_ = testing::place_of(GetParam(), folder_, "protected", "Section.one", pages.protection);
  const std::string section = place_.file;
  const std::string cache_path = folder_.file("Section.sqlite");
  testing::put_section(section, pages.image);
  ASSERT_TRUE(create_cache(cache_path, pages.image, pages.protection));
  auto cache = open_cache(cache_path, pages.protection);
  ASSERT_TRUE(cache) << to_string(cache.error());
  auto built = place_.storage();
  ASSERT_TRUE(built);
  testing::StepStorage storage(std::move(built));
  auto text_of_first_page = [&] {
    auto opened = onestore::open_protected_section_image(std::make_shared<onestore::ClearArena>(),
                                                         testing::read_file(section), pages.protection);
    EXPECT_TRUE(opened);
    if (!opened) return std::vector<std::string>{};
    auto model = onestore::open_page_model(*opened, two_pages().pages.at(0).space);
    EXPECT_TRUE(model);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  };

  auto first = submit_section_edit(*cache, "Ann", testing::edit_of({testing::paragraph_op(0, 10, "sealed row")}));
  ASSERT_TRUE(first);
  auto published = run_sync_batches(*cache, storage);
  ASSERT_TRUE(published) << to_string(published.error());
  EXPECT_EQ(state_text(published->state).rfind("published ", 0), 0u);
  EXPECT_EQ(text_of_first_page(), (std::vector<std::string>{"One body", "sealed row"}));

  // An attempt written whole and then left: settled from the file, opened with the key.
  auto second = submit_section_edit(*cache, "Ann", testing::edit_of({testing::paragraph_op(0, 12, "left")}));
  ASSERT_TRUE(second);
  auto sealed = request_section_publication_state(*cache);
  ASSERT_TRUE(sealed && *sealed && (*sealed)->transaction);
  ASSERT_TRUE(commit_local_file(section, *(*sealed)->transaction));
  auto settled = run_sync_batches(*cache, storage);
  ASSERT_TRUE(settled) << to_string(settled.error());
  EXPECT_EQ(state_text(settled->state).rfind("published ", 0), 0u);
  EXPECT_EQ(text_of_first_page(), (std::vector<std::string>{"One body", "sealed row", "left"}));

  // Changed by another program: read whole, checked under the key, and handed to the owner.
  auto theirs = onestore::open_protected_section_image(std::make_shared<onestore::ClearArena>(),
                                                       testing::read_file(section), pages.protection);
  ASSERT_TRUE(theirs);
  ASSERT_TRUE(onestore::apply_ops(*theirs, "Bea", testing::edit_of({testing::paragraph_op(1, 40, "theirs")})));
  auto their_commit = onestore::commit_section(*theirs);
  ASSERT_TRUE(their_commit && *their_commit);
  ASSERT_TRUE(commit_local_file(section, **their_commit));
  auto handed = run_sync_batches(*cache, storage);
  ASSERT_TRUE(handed) << to_string(handed.error());
  EXPECT_EQ(handed->changed, (std::vector<ExGuid>{two_pages().pages.at(1).space}));
  stop_section_owner(*cache->shared);
}

INSTANTIATE_TEST_SUITE_P(Places, ProtectedSyncPass, testing::every_place(), testing::where_name);

}  // namespace
}  // namespace notebook
