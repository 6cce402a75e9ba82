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
#include "notebook/sync/tests/kill_support.hpp"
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
    auto id = submit_section_edit(*cache, "Ann", testing::edit_of(testing::planned_edit(index)));
    if (!id) ::_exit(4);
    if (!testing::send_acknowledged(report, index, *id)) ::_exit(5);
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

std::size_t occurrences(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class SyncCrash : public testing::KilledAtPlace {
 protected:
  SyncCrash() : KilledAtPlace("crash") {}
};

TEST_P(SyncCrash, EveryAcknowledgedEditIsInTheFileOnceWhereverTheProcessDied) {
  bool finished = false;
  int kills = 0;
  for (int n = 0; !finished && n < 200; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n));
    const std::string& section = place_.file;
    testing::TempFolder caches;
    const std::string cache_path = fresh_section(caches);
    const testing::ChildEnd ended = testing::run_child([&](int report) {
      kill_at = n;
      child(cache_path, place_, report);
    });
    const auto& acknowledged = ended.acknowledged;
    const int status = ended.status;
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
    auto cache = reopened_until_idle(cache_path);
    ASSERT_TRUE(cache);

    const Bytes image = testing::read_file(section);
    auto pages = testing::pages_in(image, {0, 1});
    ASSERT_TRUE(pages);
    const auto first_texts = testing::paragraph_texts(pages->at(0));
    const auto second_texts = testing::paragraph_texts(pages->at(1));
    const auto pictures = testing::picture_bytes(pages->at(1));
    // An edit flushed but killed before its acknowledgement may be there too, but never twice.
    for (const auto& [index, texts, text] : {std::tuple{std::size_t{0}, &first_texts, testing::kFirstText},
                                             std::tuple{std::size_t{2}, &second_texts, testing::kLastText}}) {
      if (acknowledged.contains(index)) {
        EXPECT_EQ(occurrences(*texts, text), 1u) << text;
      }
      EXPECT_LE(occurrences(*texts, text), 1u) << text;
    }
    EXPECT_LE(pictures.size(), 1u);
    if (acknowledged.contains(1)) {
      EXPECT_EQ(pictures, (std::vector<Bytes>{testing::kPicturePng}));
    }
    testing::expect_published_and_empty(*cache, acknowledged, image);
    stop_section_owner(*cache->shared);  // no thread of this process may live across the next fork
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 25);
}

INSTANTIATE_TEST_SUITE_P(Places, SyncCrash, testing::every_place(), testing::where_name);

}  // namespace
}  // namespace notebook
