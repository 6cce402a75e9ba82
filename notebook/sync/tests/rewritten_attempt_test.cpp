// A publication cut off by a kill, then the section file rewritten by another program: a child process
// queues three edits (each acknowledged to the parent over a pipe) and dies at one write of the commit
// that publishes them; a second process commits a change of its own onto the file as the kill left it;
// then passes run until there is nothing to do. Wherever the commit was cut, every acknowledged edit
// stands in the file once (or on a conflict page), the other program's change too, each edit has its
// receipt and the queue is empty: an attempt the file does not hold is merged onto the other program's
// file and published, one the file holds is recorded, never written twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/kill_support.hpp"
#include "notebook/sync/tests/places.hpp"

namespace notebook {
namespace {

using testing::Bytes;

const char* const kTheirText = "written by the other program";

// Where the commit dies: at the call (of the file layer, "w<offset>+<length>" or "s") for which `at`
// holds, given the calls made before it.
using KillPoint = std::function<bool(const std::vector<std::string>& made, const std::string& call)>;

// Whether the transaction count reached the file, so that the file holds the attempt. On a share the
// writes reach the file at the next synchronization.
enum class Landed { No, Locally, Yes };

struct Cut {
  const char* name;
  KillPoint at;
  Landed landed;
};

bool made_call(const std::vector<std::string>& made, const std::string& call) {
  return std::find(made.begin(), made.end(), call) != made.end();
}

// The commit writes the appended bytes, syncs, writes the header's pieces, syncs, writes the transaction
// count, syncs, then stamps the version.
const std::vector<Cut>& cuts() {
  static const std::vector<Cut> table{
      {"at the commit's first write", [](const auto& made, const auto&) { return made.empty(); }, Landed::No},
      {"after the appended data",
       [](const auto& made, const auto& call) { return call == "s" && !made_call(made, "s"); }, Landed::No},
      {"just before the count write", [](const auto&, const auto& call) { return call == "w96+4"; }, Landed::No},
      {"after the count write",
       [](const auto& made, const auto& call) { return call == "s" && made_call(made, "w96+4"); }, Landed::Locally},
      {"just before the version stamp", [](const auto&, const auto& call) { return call == "w212+40"; }, Landed::Yes},
  };
  return table;
}

// The first child: three edits acknowledged, then a pass that dies where `cut` says. Exit codes: 3 and
// up, a step that failed where it must not; 7, the pass ended instead of dying.
[[noreturn]] void publish_and_die(const std::string& cache_path, const testing::Place& place, const Cut& cut,
                                  int report) {
  auto cache = open_cache(cache_path, std::nullopt);
  if (!cache) ::_exit(3);
  auto built = place.storage();
  if (!built) ::_exit(4);
  testing::StepStorage storage(std::move(built));
  storage.on_file_step = [&](const std::string& call) -> std::optional<IoError> {
    if (cut.at(storage.log, call)) ::kill(::getpid(), SIGKILL);
    return std::nullopt;
  };
  for (std::size_t index = 0; index < 3; ++index) {
    auto id = submit_section_edit(*cache, "Ann", testing::edit_of(testing::planned_edit(index)));
    if (!id) ::_exit(5);
    if (!testing::send_acknowledged(report, index, *id)) ::_exit(6);
  }
  (void)run_sync_batches(*cache, storage);
  ::_exit(7);
}

// The second child, the other program: its own change committed onto the file as it finds it.
[[noreturn]] void commit_their_change(const std::string& section) {
  const testing::Prepared theirs = testing::prepared(
      testing::read_file(section), {testing::edit_of({testing::paragraph_op(0, 60, kTheirText, 7)})});
  if (theirs.after.empty()) ::_exit(2);
  ::_exit(commit_local_file(section, theirs.transaction) ? 0 : 3);
}

class RewrittenAttempt : public testing::KilledAtPlace {
 protected:
  RewrittenAttempt() : KilledAtPlace("rewritten") {}
};

TEST_P(RewrittenAttempt, EveryAcknowledgedEditIsInTheFileOnceWhereverTheCommitWasCut) {
  ASSERT_FALSE(place_.file.empty());
  for (const Cut& cut : cuts()) {
    SCOPED_TRACE(std::string("killed ") + cut.name);
    const std::string& section = place_.file;
    testing::TempFolder caches;
    const std::string cache_path = fresh_section(caches);
    const testing::ChildEnd died =
        testing::run_child([&](int report) { publish_and_die(cache_path, place_, cut, report); });
    ASSERT_TRUE(WIFSIGNALED(died.status) && WTERMSIG(died.status) == SIGKILL) << "status " << died.status;
    const auto& acknowledged = died.acknowledged;
    ASSERT_EQ(acknowledged.size(), 3u);
    place_.settle();
    if (HasFatalFailure()) return;
    // Only a commit cut after its count shows the edits.
    const bool local = GetParam() == testing::Where::Local;
    const bool landed = cut.landed == Landed::Yes || (cut.landed == Landed::Locally && local);
    EXPECT_EQ(testing::section_texts(testing::read_file(section)).pages.contains(testing::kFirstText), landed);

    const testing::ChildEnd committed = testing::run_child([&](int) { commit_their_change(section); });
    ASSERT_TRUE(WIFEXITED(committed.status) && WEXITSTATUS(committed.status) == 0) << "status " << committed.status;

    auto cache = reopened_until_idle(cache_path);
    ASSERT_TRUE(cache);

    const Bytes image = testing::read_file(section);
    const testing::SectionTexts texts = testing::section_texts(image);
    for (const char* text : {testing::kFirstText, testing::kLastText, kTheirText}) {
      EXPECT_TRUE(texts.kept_once(text)) << text;
    }
    for (const auto& [text, count] : texts.pages) EXPECT_EQ(count, 1) << text;
    auto second = testing::page_in(image, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(testing::picture_bytes(*second), (std::vector<Bytes>{testing::kPicturePng}));
    testing::expect_published_and_empty(*cache, acknowledged, image);
    stop_section_owner(*cache->shared);  // no thread of this process may live across the next fork
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Places, RewrittenAttempt, testing::every_place(), testing::where_name);

}  // namespace
}  // namespace notebook
