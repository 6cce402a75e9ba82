// Crash safety of the whole road of an edit: a child process queues edits through the owner thread and
// publishes them with synchronization passes, and kills itself at its n-th step, for every n in turn.
// Its steps are every commit of the cache (each flush of edits, the seal, the batch marked and cleared,
// the publication recorded), every write and synchronization of the section file, the end of each
// commit before its publication is recorded, and the end of each pass. Before going on from an edit it
// tells the parent the edit's id over a pipe. The parent then opens the cache and runs passes until
// there is nothing to do: the section file opens and holds every acknowledged edit exactly once, each
// with its receipt, the picture with its bytes, and the queue is empty.
//
// The same run holds for a section file in a local folder and for one on a share (both server kinds),
// where each synchronization of the commit is a flush of the writes queued since the last one, and
// the child killed with the file open leaves it to the server to close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <tuple>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/places.hpp"

namespace notebook {
namespace {

using testing::Bytes;

std::atomic<int> steps_made{0};
int kill_at = -1;

void step() {
  if (steps_made.fetch_add(1) == kill_at) ::kill(::getpid(), SIGKILL);
}

int on_cache_commit(void*) {
  step();
  return 0;  // let the commit go on
}

const char* const kFirstText = "kept through a crash";
const char* const kLastText = "queued after the first batch";

std::vector<onestore::Op> planned_edit(std::size_t index) {
  switch (index) {
    case 0: return {testing::paragraph_op(0, 10, kFirstText)};
    case 1: return {testing::picture_op(1, 20)};
    default: return {testing::paragraph_op(1, 30, kLastText)};
  }
}

// The child's work. Exit codes: 0 all done, 3 and up a step that failed where it must not.
[[noreturn]] void child(const std::string& cache_path, const testing::Place& place, int report) {
  auto cache = open_cache(cache_path, std::nullopt);
  if (!cache) ::_exit(3);
  {
    auto lock = lock_cache_connection(*cache);
    if (!lock) ::_exit(3);
    sqlite3_commit_hook(lock->db().handle(), on_cache_commit, nullptr);
  }
  auto built = place.storage();
  if (!built) ::_exit(9);
  testing::StepStorage storage(std::move(built));
  bool refuse = false;
  storage.on_file_step = [&refuse](const std::string&) -> std::optional<IoError> {
    step();
    if (refuse) return IoError(IoErrorKind::StorageFull, "no room");
    return std::nullopt;
  };
  storage.after_write = [] { step(); };
  auto submit = [&](std::size_t index) {
    auto id = submit_section_edit(*cache, "Ann", testing::edit_of(planned_edit(index)));
    if (!id) ::_exit(4);
    const std::int64_t record[2] = {static_cast<std::int64_t>(index), *id};
    if (::write(report, record, sizeof record) != static_cast<ssize_t>(sizeof record)) ::_exit(5);
  };
  auto pass = [&] {
    auto outcome = run_sync_batches(*cache, storage);
    step();
    return outcome.has_value();
  };
  submit(0);
  submit(1);
  refuse = true;  // the batch is sealed and marked, its first write refused, and the mark cleared
  if (pass()) ::_exit(6);
  refuse = false;  // taken from the table this time, marked, and published
  if (!pass()) ::_exit(7);
  submit(2);
  if (!pass()) ::_exit(8);
  ::_exit(0);
}

// The acknowledged edits, by planned index.
std::map<std::size_t, std::int64_t> read_reports(int from) {
  std::map<std::size_t, std::int64_t> acknowledged;
  std::int64_t record[2];
  std::size_t have = 0;
  auto* bytes = reinterpret_cast<std::uint8_t*>(record);
  for (;;) {
    const ssize_t got = ::read(from, bytes + have, sizeof record - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
    if (have == sizeof record) {
      acknowledged[static_cast<std::size_t>(record[0])] = record[1];
      have = 0;
    }
  }
  return acknowledged;
}

std::size_t occurrences(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class SyncCrash : public ::testing::TestWithParam<testing::Where> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVERS(GetParam());
    place_ = testing::place_of(GetParam(), folder_, "crash", "Section.one");
  }
  void TearDown() override { place_.remove(); }

  testing::TempFolder folder_;
  testing::Place place_;
};

TEST_P(SyncCrash, EveryAcknowledgedEditIsInTheFileOnceWhereverTheProcessDied) {
  bool finished = false;
  int kills = 0;
  for (int n = 0; !finished && n < 200; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n));
    const std::string& section = place_.file;
    testing::TempFolder caches;
    const std::string cache_path = caches.file("Section.sqlite");
    testing::put_section(section, testing::two_pages().image);
    testing::create_or_fail(cache_path, testing::two_pages().image);

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe_ends[0]);
      kill_at = n;
      child(cache_path, place_, pipe_ends[1]);
    }
    ::close(pipe_ends[1]);
    const auto acknowledged = read_reports(pipe_ends[0]);
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      ++kills;
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
      finished = true;
    }

    place_.settle();
    if (::testing::Test::HasFatalFailure()) return;
    auto cache = open_cache(cache_path, std::nullopt);
    ASSERT_TRUE(cache) << to_string(cache.error());
    auto built = place_.storage();
    ASSERT_TRUE(built);
    testing::StepStorage storage(std::move(built));
    bool idle = false;
    for (int pass = 0; pass < 6 && !idle; ++pass) {
      auto checked = sync_is_idle(*cache, storage);
      ASSERT_TRUE(checked) << to_string(checked.error());
      idle = *checked;
      if (idle) break;
      auto outcome = run_sync_batches(*cache, storage);
      ASSERT_TRUE(outcome) << "pass " << pass << ": " << to_string(outcome.error());
    }
    EXPECT_TRUE(idle);

    const Bytes image = testing::read_file(section);
    auto first = testing::page_in(image, 0);
    auto second = testing::page_in(image, 1);
    ASSERT_TRUE(first && second);
    const auto first_texts = testing::paragraph_texts(*first);
    const auto second_texts = testing::paragraph_texts(*second);
    const auto pictures = testing::picture_bytes(*second);
    // An edit flushed but killed before its acknowledgement may be there too, but never twice.
    for (const auto& [index, texts, text] : {std::tuple{std::size_t{0}, &first_texts, kFirstText},
                                             std::tuple{std::size_t{2}, &second_texts, kLastText}}) {
      if (acknowledged.contains(index)) {
        EXPECT_EQ(occurrences(*texts, text), 1u) << text;
      }
      EXPECT_LE(occurrences(*texts, text), 1u) << text;
    }
    EXPECT_LE(pictures.size(), 1u);
    if (acknowledged.contains(1)) {
      EXPECT_EQ(pictures, (std::vector<Bytes>{testing::kPicturePng}));
    }
    auto checked = with_cache_connection(*cache, [&](Connection& db) -> NotebookResult<void> {
      for (const auto& [index, id] : acknowledged) {
        auto outcome = edit_outcome(db, static_cast<std::uint64_t>(id), std::nullopt);
        if (!outcome) return std::unexpected(outcome.error());
        EXPECT_TRUE(*outcome && std::holds_alternative<edit_outcome_kind::Published>(**outcome)) << "edit " << index;
      }
      for (const char* table : {"batches", "edits", "payloads"}) {
        auto rows = query_int64(db, std::string("SELECT count(*) FROM ") + table);
        if (!rows) return notebook_fail(rows.error());
        EXPECT_EQ(*rows, 0) << table;
      }
      auto base = read_base_image(db);
      if (!base) return std::unexpected(base.error());
      EXPECT_EQ(*base, image);
      return {};
    });
    EXPECT_TRUE(checked) << (checked ? "" : to_string(checked.error()));
    stop_section_owner(*cache->shared);  // no thread of this process may live across the next fork
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 25);
}

INSTANTIATE_TEST_SUITE_P(Places, SyncCrash, testing::every_place(), testing::where_name);

}  // namespace
}  // namespace notebook
