// The section owner on real cache files: requests and their order, bursts written in one transaction,
// flushes and seals, refusals, the hand-over to a successor, stopping, and load failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/section/wire.hpp"

namespace notebook::testing {
namespace {
namespace owner_test {

std::string other_io(const char* message) { return std::string(io_error_kind_text(IoErrorKind::Other)) + "|" + message; }

template <class T>
std::string failure_of(const NotebookResult<T>& result) {
  if (result) return "success";
  return io_of(result.error());
}

// Counts the commits of the owner's connection from now on.
class CommitCounter {
 public:
  explicit CommitCounter(const SectionCache& cache) : cache_(cache) {
    auto lock = lock_cache_connection(cache_);
    EXPECT_TRUE(lock.has_value());
    if (lock) sqlite3_commit_hook(lock->db().handle(), &CommitCounter::count, &commits_);
  }
  ~CommitCounter() {
    auto lock = lock_cache_connection(cache_);
    if (lock) sqlite3_commit_hook(lock->db().handle(), nullptr, nullptr);
  }
  int commits() const { return commits_.load(); }

 private:
  static int count(void* commits) {
    ++*static_cast<std::atomic<int>*>(commits);
    return 0;  // let the commit go on
  }
  const SectionCache& cache_;
  std::atomic<int> commits_{0};
};

TEST_F(OwnerTest, QueriesAreAnsweredFromTheWorkingSection) {
  const SectionCache& cache = open();
  EXPECT_EQ(cache.root, text_section().space);
  EXPECT_EQ(cache.first, 0u);
  EXPECT_EQ(cache.second.get(), 0u);

  auto pages = query_section_state(cache);
  ASSERT_TRUE(pages) << to_string(pages.error());
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].title, "Plans");
  EXPECT_EQ((*pages)[1].page, text_page(1).space);

  auto page = query_section_object(cache, text_page(0).space);
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(page->title, "Plans");

  // A page the section lacks is the store's failure, and the owner goes on serving.
  auto missing = query_section_object(cache, onestore::ExGuid{onestore::testing::seeded_guid(99), 1});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), NotebookErrorKind::Document);
  EXPECT_TRUE(query_section_metadata(cache).has_value());
  EXPECT_TRUE(query_section_versions(cache).has_value());
}

TEST_F(OwnerTest, SubmittedEditIsAppliedQueuedAndKeptAcrossReopening) {
  const SectionCache& cache = open();
  auto before = query_section_object(cache, text_page(0).space);
  ASSERT_TRUE(before);

  auto id = submit_section_edit(cache, "Ann", typing(0, "Hello "));
  ASSERT_TRUE(id) << to_string(id.error());
  EXPECT_EQ(*id, 1);
  auto after = query_section_object(cache, text_page(0).space);
  ASSERT_TRUE(after);
  EXPECT_NE(*after, *before);

  auto queue = read_section_queue(cache);
  ASSERT_TRUE(queue) << to_string(queue.error());
  ASSERT_EQ(queue->size(), 1u);
  EXPECT_EQ((*queue)[0].author, "Ann");
  EXPECT_EQ((*queue)[0].edit, typing(0, "Hello "));
  auto statistics = read_cache_owner_state(cache);
  ASSERT_TRUE(statistics);
  EXPECT_EQ(statistics->edits, 1);

  // A new owner rebuilds the same working section from the cache.
  close();
  const SectionCache& reopened = open();
  auto rebuilt = query_section_object(reopened, text_page(0).space);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(*rebuilt, *after);
}

TEST_F(OwnerTest, SubmissionsFromTwoThreadsAreAppliedInChannelOrder) {
  const SectionCache& cache = open();
  constexpr int kEach = 25;
  std::mutex order;
  std::uint64_t next = 0;
  std::vector<std::pair<std::uint64_t, std::int64_t>> answered;  // (send order, edit id)
  std::mutex answers;
  std::atomic<int> failures{0};
  const auto submitter = [&](std::size_t page) {
    for (int i = 0; i < kEach; ++i) {
      // Sending under one lock makes the send order the channel's order.
      std::lock_guard lock(order);
      const std::uint64_t sequence = next++;
      auto sent = post_section_edit(*cache.shared, "Ann", typing(page, "y", 132670944000000000ull + sequence),
                                    Reply<std::int64_t>([&, sequence](NotebookResult<std::int64_t> id) {
                                      std::lock_guard answer_lock(answers);
                                      if (!id) ++failures;
                                      answered.emplace_back(sequence, id ? *id : -1);
                                    }));
      if (!sent) ++failures;
    }
  };
  std::thread first(submitter, 0), second(submitter, 1);
  first.join();
  second.join();
  ASSERT_TRUE(query_section_flush(cache));

  std::lock_guard lock(answers);
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(answered.size(), 2u * kEach);
  std::sort(answered.begin(), answered.end());
  for (std::size_t i = 0; i < answered.size(); ++i) EXPECT_EQ(answered[i].second, static_cast<std::int64_t>(i + 1));
  auto queue = read_section_queue(cache);
  ASSERT_TRUE(queue);
  for (std::size_t i = 0; i < queue->size(); ++i) EXPECT_EQ((*queue)[i].edit.at, 132670944000000000ull + i);
}

TEST_F(OwnerTest, BurstIsWrittenInOneTransactionWithConsecutiveIds) {
  // Submissions deferred during a cancelled hand-over are served together as one burst.
  Gate gate;
  const SectionCache& cache = open([&](SectionShared&, std::optional<std::vector<std::uint8_t>>)
                                       -> NotebookResult<RebaseReply> {
    gate.wait();
    return notebook_fail(IoErrorKind::Other, "the test cancels this rebase");
  });
  CommitCounter counter(cache);
  Answer<RebaseReply> rebase;
  ASSERT_TRUE(send_to_section_owner(*cache.shared, section_job::Rebase{std::nullopt, rebase.reply()}));
  gate.wait_for_arrival();
  std::vector<std::unique_ptr<Answer<std::int64_t>>> edits;
  for (std::size_t i = 0; i < 3; ++i) {
    edits.push_back(std::make_unique<Answer<std::int64_t>>());
    ASSERT_TRUE(post_section_edit(*cache.shared, "Ann", typing(i % 2), edits.back()->reply()));
  }
  gate.open();
  EXPECT_EQ(failure_of(rebase.wait()), other_io("the test cancels this rebase"));
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const auto& id = edits[i]->wait();
    ASSERT_TRUE(id) << to_string(id.error());
    EXPECT_EQ(*id, static_cast<std::int64_t>(i + 1));
  }
  EXPECT_EQ(counter.commits(), 1);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 1);
  EXPECT_EQ(owner_int(cache, "SELECT count(DISTINCT batch) FROM edits"), 1);
}

TEST_F(OwnerTest, FlushWithNothingPendingWritesNothing) {
  const SectionCache& cache = open();
  CommitCounter counter(cache);
  ASSERT_TRUE(query_section_flush(cache));
  auto image = read_working_section_image(cache);
  ASSERT_TRUE(image) << to_string(image.error());
  EXPECT_EQ(*image, text_section().image);
  EXPECT_EQ(counter.commits(), 0);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 0);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM sqlite_sequence WHERE name='batches'"), 0);
}

TEST_F(OwnerTest, FailedFlushAnswersEverySubmitterAndForgetsItsBatch) {
  const SectionCache& cache = open();
  // A refusal inside the cache itself, on the owner's connection only.
  owner_exec(cache,
             "CREATE TEMP TRIGGER refuse_bad BEFORE INSERT ON edits WHEN NEW.author='Bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  auto refused = submit_section_edit(cache, "Bad", typing(0));
  ASSERT_FALSE(refused);
  ASSERT_NE(refused.error().io(), nullptr);
  EXPECT_EQ(refused.error().io()->kind, IoErrorKind::Other);
  EXPECT_NE(to_string(refused.error()).find("refused by the test"), std::string::npos) << to_string(refused.error());
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 0);

  // The next flush makes its own batch: the rolled-back one was not remembered.
  auto id = submit_section_edit(cache, "Ann", typing(1));
  ASSERT_TRUE(id) << to_string(id.error());
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 1);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM edits WHERE batch=(SELECT id FROM batches)"), 1);
  // The failed edit was dropped with the working section it was applied to.
  auto queue = read_section_queue(cache);
  ASSERT_TRUE(queue);
  ASSERT_EQ(queue->size(), 1u);
  EXPECT_EQ((*queue)[0].edit, typing(1));
}

TEST_F(OwnerTest, RefusedEditIsRejectedAndNothingIsQueued) {
  const SectionCache& cache = open();
  onestore::Edit edit = typing(0);
  std::get<onestore::page_op::Text>(std::get<onestore::op::Page>(edit.ops[0]).op).text =
      onestore::ExGuid{onestore::testing::seeded_guid(77), 5};
  auto refused = submit_section_edit(cache, "Ann", edit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Rejected);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM edits"), 0);
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 0);
  EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(0)).has_value());
}

// Every COMMIT of the owner's connection waits at the gate until it opens; however the test ends, the
// gate opens and the hook goes, so the owner goes on.
class HeldCommits {
 public:
  explicit HeldCommits(const SectionCache& cache) : cache_(cache) {
    auto held = lock_cache_connection(cache_);
    EXPECT_TRUE(held.has_value());
    if (held)
      sqlite3_commit_hook(
          held->db().handle(),
          [](void* at) {
            static_cast<Gate*>(at)->wait();
            return 0;  // let the commit go on
          },
          &gate);
  }
  HeldCommits(const HeldCommits&) = delete;
  HeldCommits& operator=(const HeldCommits&) = delete;
  ~HeldCommits() {
    gate.open();
    if (auto held = lock_cache_connection(cache_)) sqlite3_commit_hook(held->db().handle(), nullptr, nullptr);
  }

  Gate gate;

 private:
  const SectionCache& cache_;
};

TEST_F(OwnerTest, EditsAreAnsweredBeforeTheQueriesBehindThemInTheirBurst) {
  const SectionCache& cache = open();
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> order;
  const auto noted = [&](std::string what) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(what));
    changed.notify_all();
  };
  const auto edit_reply = [&] { return Reply<std::int64_t>([&](NotebookResult<std::int64_t> id) {
                                  noted(id ? "edit" : "failed edit");
                                }); };
  // The first edit's commit waits at the gate, so that the next requests line up behind it as one burst.
  HeldCommits held(cache);
  Gate& gate = held.gate;
  ASSERT_TRUE(post_section_edit(*cache.shared, "Ann", typing(0, "a"), edit_reply()));
  gate.wait_for_arrival();
  ASSERT_TRUE(post_section_edit(*cache.shared, "Ann", typing(0, "b"), edit_reply()));
  ASSERT_TRUE(send_to_section_owner(
      *cache.shared,
      section_job::PageModel{text_page(0).space, Reply<onestore::Page>([&](NotebookResult<onestore::Page> page) {
                               noted(page ? "page" : "failed page");
                             })}));
  gate.open();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 3; }))
      << ::testing::PrintToString(order);
  EXPECT_EQ(order, (std::vector<std::string>{"edit", "edit", "page"}));
}

// An edit sent without waiting while its COMMIT is held: the sender is free at once, the answer is not
// there and its call has not come; once the commit goes on, the call comes after the answer, which is
// the edit's id, and the edit is in the queue.
TEST_F(OwnerTest, AnEditSentWithoutWaitingIsAnsweredOnceItsCommitGoesOn) {
  const SectionCache& cache = open();
  HeldCommits held(cache);
  Gate& gate = held.gate;
  std::atomic<bool> called{false};
  std::atomic<bool> answered_when_called{false};
  std::optional<PostedEdit> posted;
  auto sent = send_section_edit(cache, "Ann", typing(0, "a"), std::nullopt, [&] {
    answered_when_called = posted && posted->answered();
    called = true;
  });
  ASSERT_TRUE(sent) << to_string(sent.error());
  posted.emplace(std::move(*sent));
  gate.wait_for_arrival();
  EXPECT_FALSE(posted->answered());
  EXPECT_FALSE(called.load());
  gate.open();
  auto id = posted->wait();
  ASSERT_TRUE(id) << to_string(id.error());
  EXPECT_GT(*id, 0);
  for (int i = 0; i < 1000 && !called.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(called.load());
  EXPECT_TRUE(answered_when_called.load());
  EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM edits"), 1);
}

// Keystrokes typed as a window types them (each against the page it shows, the page read by another
// thread meanwhile) in a child process killed right after its n-th keystroke was answered: the cache
// opened again holds every keystroke answered, in order.
namespace killed_typing {

constexpr std::size_t kKeystrokes = 60;

char letter(std::size_t i) { return static_cast<char>('a' + i % 26); }

// In the child: types on the page until killed, writing each answered keystroke's number to `report`.
[[noreturn]] void type_in_child(const std::string& path, int report) {
  auto cache = open_cache(path, std::nullopt);
  if (!cache) ::_exit(2);
  const onestore::ExGuid page = text_page(0).space;
  const onestore::ExGuid text = *text_page(0).elements[0][0].text;
  auto shown = query_section_object(*cache, page);
  if (!shown) ::_exit(3);
  std::atomic<bool> typing{true};
  std::thread reader([&] {
    while (typing.load()) (void)query_section_object(*cache, page);
  });
  for (std::size_t i = 0; i < kKeystrokes; ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    const onestore::PageOp keystroke = onestore::page_op::Text{text, {at, at}, std::string(1, letter(i))};
    ShownPage against{page, *shown};
    if (!onestore::resolve_page_op(*shown, keystroke)) ::_exit(4);
    auto id = submit_section_edit(*cache, "Ann", onestore::Edit{132670944000000000ull + i, {onestore::op::Page{page, keystroke}}},
                                  std::move(against));
    if (!id) ::_exit(5);
    const std::uint32_t answered = static_cast<std::uint32_t>(i + 1);
    if (::write(report, &answered, sizeof answered) != sizeof answered) ::_exit(6);
  }
  typing = false;
  reader.join();
  ::_exit(0);
}

}  // namespace killed_typing

TEST_F(OwnerTest, AKeystrokeAnsweredIsKeptWhenTheProgramIsKilledRightAfter) {
  for (const std::uint32_t kill_after : {1u, 9u, 33u}) {
    fresh_cache("killed-" + std::to_string(kill_after));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fds[0]);
      killed_typing::type_in_child(path(), pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    std::uint32_t answered = 0;
    while (answered < kill_after && ::read(pipe_fds[0], &answered, sizeof answered) == sizeof answered) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // What the child reported before it died: it may have answered more than the kill waited for.
    for (std::uint32_t later = 0; ::read(pipe_fds[0], &later, sizeof later) == sizeof later;) answered = later;
    ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
    ASSERT_GE(answered, kill_after);

    const SectionCache& reopened = open();
    auto queue = read_section_queue(reopened);
    ASSERT_TRUE(queue) << to_string(queue.error());
    EXPECT_GE(queue->size(), answered) << "killed after " << kill_after;
    auto page = query_section_object(reopened, text_page(0).space);
    ASSERT_TRUE(page) << to_string(page.error());
    std::string typed;
    for (std::uint32_t i = 0; i < queue->size(); ++i) typed += killed_typing::letter(i);
    EXPECT_EQ(paragraph_texts(*page).front(), typed + "alpha beta") << "killed after " << kill_after;
  }
}

TEST_F(OwnerTest, SealClosesTheOpenBatch) {
  struct Case {
    const char* name;
    bool edit_first;  // an open batch with an edit
    bool seal_twice;  // a sealed batch exists before the second seal
    bool empty_edit;  // the edit has no operation, so the commit writes nothing
  };
  const Case cases[] = {
      {"nothing open", false, false, false},
      {"with a transaction", true, false, false},
      {"another sealed exists", true, true, false},
      {"nothing to write", true, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_cache("seal-" + std::to_string(index++));
    const SectionCache& cache = open();
    if (c.edit_first) {
      auto id = submit_section_edit(cache, "Ann", c.empty_edit ? onestore::Edit{132670944000000000ull, {}} : typing(0));
      ASSERT_TRUE(id) << to_string(id.error());
    }
    auto sealed = request_section_publication_state(cache);
    ASSERT_TRUE(sealed) << to_string(sealed.error());
    if (!c.edit_first) {
      EXPECT_FALSE(sealed->has_value());
      EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches"), 0);
      continue;
    }
    ASSERT_TRUE(sealed->has_value());
    EXPECT_EQ((*sealed)->id, 1);
    EXPECT_EQ((*sealed)->transaction.has_value(), !c.empty_edit);
    {
      auto lock = lock_cache_connection(cache);
      ASSERT_TRUE(lock);
      EXPECT_EQ(text_or_fail(lock->db(), "SELECT sealed FROM batches WHERE id=1"),
                onestore::transaction_json((*sealed)->transaction));
      EXPECT_EQ(int_or_fail(lock->db(), "SELECT attempted FROM batches WHERE id=1"), c.empty_edit ? 0 : 1);
      auto map = parse_revisions(text_or_fail(lock->db(), "SELECT revisions FROM batches WHERE id=1"));
      ASSERT_TRUE(map) << to_string(map.error());
      // The touched page, or the root space for an edit that touched none.
      ASSERT_EQ(map->size(), 1u);
      EXPECT_EQ(map->begin()->first, c.empty_edit ? text_section().space : text_page(0).space);
      if (!c.empty_edit) {
        EXPECT_NE(map->begin()->second, text_page(0).revision);
      }
    }
    if (!c.seal_twice) continue;

    // Another sealed batch exists: the new open batch stays open and goes on collecting edits.
    ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(1)));
    auto again = request_section_publication_state(cache);
    ASSERT_TRUE(again) << to_string(again.error());
    EXPECT_FALSE(again->has_value());
    ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(1)));
    EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM batches WHERE sealed IS NULL"), 1);
    EXPECT_EQ(owner_int(cache, "SELECT count(*) FROM edits WHERE batch=2"), 2);
  }
}

TEST_F(OwnerTest, QueueChangesWakeTheRegisteredWorker) {
  const SectionCache& cache = open();
  auto [worker, wake] = new_worker_shared();
  *cache.shared->sync_worker.lock() = worker;
  const auto first_request = [&] { return worker->requests.lock()->first; };
  const auto last_request = [&] { return worker->requests.lock()->last; };
  // The worker is woken right after the submitters are answered, as a worker would wait for it.
  const auto woken = [&] { return wake.wait_until(WakeReceiver::Clock::now() + std::chrono::seconds(10)); };
  ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(0)));
  ASSERT_TRUE(woken());
  const auto first = first_request();
  ASSERT_TRUE(first);
  ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(1)));
  ASSERT_TRUE(woken());
  EXPECT_EQ(first_request(), first);
  EXPECT_GE(last_request(), *first);
  // A worker that went away is not woken, and nothing fails.
  worker.reset();
  EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(0)).has_value());
}

TEST_F(OwnerTest, DuringAHandOverQueriesAreAnsweredAndEditsWaitForTheSuccessor) {
  Gate gate;
  const int threads_before = section_threads();
  const SectionCache& cache = open([&](SectionShared& shared, std::optional<std::vector<std::uint8_t>> image) {
    gate.wait();
    return reload_only(shared, std::move(image));
  });
  const int threads_at_open = threads_before + 1;
  Answer<RebaseReply> rebase;
  ASSERT_TRUE(send_to_section_owner(*cache.shared, section_job::Rebase{std::nullopt, rebase.reply()}));
  gate.wait_for_arrival();

  Answer<onestore::Page> query;
  ASSERT_TRUE(send_to_section_owner(*cache.shared, section_job::PageModel{text_page(0).space, query.reply()}));
  ASSERT_TRUE(query.wait());
  Answer<std::int64_t> edit;
  Answer<void> flush;
  ASSERT_TRUE(post_section_edit(*cache.shared, "Ann", typing(0), edit.reply()));
  ASSERT_TRUE(send_to_section_owner(*cache.shared, section_job::Flush{flush.reply()}));
  // A query sent after them is answered at once; they still wait.
  ASSERT_TRUE(query_section_state(cache));
  EXPECT_FALSE(edit.answered());
  EXPECT_FALSE(flush.answered());

  gate.open();
  ASSERT_TRUE(rebase.wait());
  EXPECT_EQ(*rebase.wait(), RebaseReply{});
  ASSERT_TRUE(edit.wait()) << to_string(edit.wait().error());
  ASSERT_TRUE(flush.wait());
  EXPECT_EQ(edit.thread(), rebase.thread());
  EXPECT_EQ(flush.thread(), rebase.thread());
  EXPECT_NE(query.thread(), rebase.thread());
  EXPECT_EQ(query.name(), "onestore-sectio");
  EXPECT_EQ(rebase.name(), "onestore-sectio");
  // The old owner ends with the hand-over; the successor is the one owner now.
  for (int i = 0; i < 1000 && section_threads() > threads_at_open; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(section_threads(), threads_at_open);
  EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(1)).has_value());
}

TEST_F(OwnerTest, ADroppedReplyStopsItsRequesterOnly) {
  // A successor whose work throws drops its request; the owner is not left deferring.
  const SectionCache& cache =
      open([](SectionShared&, std::optional<std::vector<std::uint8_t>>) -> NotebookResult<RebaseReply> {
        throw std::runtime_error("successor failed");
      });
  EXPECT_EQ(failure_of(post_to_section_thread(cache, std::nullopt)), other_io(kSectionThreadStopped));
  EXPECT_TRUE(submit_section_edit(cache, "Ann", typing(0)).has_value());
  EXPECT_TRUE(query_section_state(cache).has_value());
}

TEST_F(OwnerTest, RequestsAfterStopFailAndNoThreadIsLeft) {
  const int before = section_threads();
  const SectionCache& cache = open();
  EXPECT_EQ(section_threads(), before + 1);
  stop_section_owner(*cache.shared);
  EXPECT_EQ(section_threads(), before);
  EXPECT_EQ(failure_of(submit_section_edit(cache, "Ann", typing(0))), other_io(kSectionThreadStopped));
  EXPECT_EQ(failure_of(query_section_state(cache)), other_io(kSectionThreadStopped));
  EXPECT_EQ(failure_of(read_working_section_image(cache)), other_io(kSectionThreadStopped));
  // Stopping twice is harmless.
  stop_section_owner(*cache.shared);
}

TEST_F(OwnerTest, LoadFailureAtStartFailsOpeningAndLeavesNoThread) {
  {
    Connection raw = raw_connection(path());
    exec_or_fail(raw, "DELETE FROM base");
  }
  const int before = section_threads();
  auto opened = open_cache(path(), std::nullopt);
  ASSERT_FALSE(opened);
  EXPECT_EQ(io_of(opened.error()), "invalid data|The cache has no base image");
  EXPECT_EQ(section_threads(), before);
}

TEST_F(OwnerTest, LaterLoadFailureAnswersEveryRequestWithItsText) {
  const SectionCache& cache = open();
  // The base goes, and a failed flush makes the owner reload.
  owner_exec(cache, "DELETE FROM base");
  owner_exec(cache,
             "CREATE TEMP TRIGGER refuse_all BEFORE INSERT ON edits "
             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  ASSERT_FALSE(submit_section_edit(cache, "Ann", typing(0)));
  const std::string failing = other_io("The cache has no base image");
  EXPECT_EQ(failure_of(query_section_state(cache)), failing);
  EXPECT_EQ(failure_of(submit_section_edit(cache, "Ann", typing(0))), failing);
  EXPECT_EQ(failure_of(request_section_publication_state(cache)), failing);
  EXPECT_EQ(failure_of(post_to_section_thread(cache, std::nullopt)), failing);
  const int before = section_threads();
  close();
  EXPECT_EQ(section_threads(), before - 1);
}

TEST_F(OwnerTest, AnExceptionThroughACacheHolderPoisonsTheCacheForGood) {
  const SectionCache& cache = open();
  try {
    auto lock = lock_cache_connection(cache);
    ASSERT_TRUE(lock);
    exec_or_fail(lock->db(), "BEGIN IMMEDIATE");
    throw std::runtime_error("a holder failed half-way");
  } catch (const std::runtime_error&) {
    // What the test wants: the guard was dropped while this unwound.
  }
  EXPECT_EQ(failure_of(lock_cache_connection(cache)), other_io(kCacheOwnerPanicked));
  EXPECT_EQ(failure_of(read_section_queue(cache)), other_io(kCacheOwnerPanicked));
  // The owner's flush fails, and so does every reload after it.
  EXPECT_EQ(failure_of(submit_section_edit(cache, "Ann", typing(0))), other_io(kCacheOwnerPanicked));
  EXPECT_EQ(failure_of(query_section_state(cache)), other_io(kCacheOwnerPanicked));
}

TEST_F(OwnerTest, BaseHeaderIsReadFromTheCache) {
  const SectionCache& cache = open();
  auto header = read_section_base_header(cache);
  ASSERT_TRUE(header) << to_string(header.error());
  auto expected = onestore::parse_store_header(text_section().image);
  ASSERT_TRUE(expected);
  EXPECT_EQ(header->guidFile, expected->guidFile);
  owner_exec(cache, "DELETE FROM base");
  EXPECT_EQ(failure_of(read_section_base_header(cache)), "invalid data|The cache has no base image");
}

TEST_F(OwnerTest, OpenOrCreateMakesTheCacheOnce) {
  const std::string fresh = folder_.file("fresh.cache");
  auto created = open_or_create_cache(fresh, text_section().image, std::nullopt);
  ASSERT_TRUE(created) << to_string(created.error());
  ASSERT_TRUE(submit_section_edit(*created, "Ann", typing(0)));
  stop_section_owner(*created->shared);
  created = notebook_fail(IoErrorKind::Other);  // the last handle goes, and the connection with it
  // The second call opens what is there, with its queue.
  auto opened = open_or_create_cache(fresh, small_section(), std::nullopt);
  ASSERT_TRUE(opened) << to_string(opened.error());
  auto queue = read_section_queue(*opened);
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->size(), 1u);
  stop_section_owner(*opened->shared);
}

}  // namespace owner_test
}  // namespace
}  // namespace notebook::testing
