// Crash safety of a notebook section over many lives. Each life is a fresh run of this test binary: it
// opens the notebook and its section by the application's own route, submits edits of one new paragraph
// each (every text its own) and lets the section's worker publish them, telling the parent over a pipe
// each edit whose receipt came back; the parent kills it with SIGKILL at a random moment, and the next
// life goes on with the same notebook, file and cache. After the last life the parent publishes what is
// left with background steps until the cache is idle. Then the section file holds every acknowledged edit
// exactly once and no edit twice, the cache opens, and the section opens again by the lives' route.
//
// Once for a notebook in a local folder and once for one in a folder of the test server's share. The
// kill moments come from a seed that is printed; QUILLMERE_CRASH_SEED sets it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "notebook/background/step.hpp"
#include "notebook/background/tests/child_runs.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/session/session.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/places.hpp"
#include "notebook/worker/tests/test_share.hpp"

namespace notebook {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::two_pages;

// What a life is told through its environment. Without the role the child test does nothing.
constexpr const char* kRoleVariable = "QUILLMERE_CRASH_CHILD";  // "local" or "share"
constexpr const char* kNotebookVariable = "QUILLMERE_CRASH_NOTEBOOK";
constexpr const char* kCacheRootVariable = "QUILLMERE_CRASH_CACHE_ROOT";
constexpr const char* kPortVariable = "QUILLMERE_CRASH_PORT";
constexpr const char* kLifeVariable = "QUILLMERE_CRASH_LIFE";
constexpr const char* kSeedVariable = "QUILLMERE_CRASH_SEED";
constexpr const char* kLivesVariable = "QUILLMERE_CRASH_LIVES";  // fewer lives, to repeat a run quickly
constexpr const char* kChildTest = "CrashLoopChild.Lives";

// The descriptors a life writes its acknowledgements to and waits on for its start.
constexpr int kReportFd = 100;
constexpr int kGoFd = 101;
// Lives started ahead of the one that runs.
constexpr int kLivesAhead = 4;
constexpr int kLives = 200;
constexpr int kEditsPerLife = 6;
constexpr std::uint64_t kEditTime = 132670944000000000ull;
// A life is killed at most this long after it opened the section, which is past its edits and their
// publication; the moment is drawn from its signal on, so that its opening is hit too. Opening takes
// longer as the file's history grows, so the window follows the last life's opening.
constexpr int kAfterOpenMs = 250;
constexpr int kFirstOpeningMs = 150;
const char* const kSectionName = "Plans.one";

// What a life reports: an acknowledged edit, or one of the two marks of its progress.
struct Acknowledged {
  std::int32_t life = 0;
  std::int32_t edit = 0;
  std::int64_t id = 0;  // the edit's queued id, as its receipt gave it
};
constexpr std::int32_t kReady = -1;   // started, waiting for its signal
constexpr std::int32_t kOpened = -2;  // the section is open

std::string text_of(int life, int edit) { return "life " + std::to_string(life) + " edit " + std::to_string(edit); }

void send_record(const Acknowledged& record) { testing::send_child_record(kReportFd, record); }

[[noreturn]] void fail_life(const char* what, const NotebookError& error) {
  testing::fail_child("crash loop life", what, error);
}

// One life: it ends only by being killed; any failure on the way is an exit with a message.
[[noreturn]] void live(const testing::Role& role, int life) {
  auto section = testing::open_role_section(role, kSectionName, std::make_shared<SectionNotifier>([] {}));
  if (!section) fail_life("open", section.error());
  send_record({life, kOpened, 0});
  std::minstd_rand pauses(static_cast<std::uint32_t>(life) + 1);
  for (int edit = 0; edit < kEditsPerLife; ++edit) {
    // Each life's identities are a series of their own, so that an edit queued but not acknowledged
    // never shares identities with a later life's.
    const auto n = static_cast<std::uint32_t>(1 + 2 * edit);
    const auto series = static_cast<std::uint32_t>(life + 1);
    auto id = submit_edit(*section, "Ann",
                          testing::edit_of({testing::paragraph_op(edit % 2, n, text_of(life, edit), series)},
                                           kEditTime + series * 2 * kEditsPerLife + n));
    if (!id) fail_life("submit", id.error());
    send_record({life, edit, *id});
    // Now and then a pause, so that some edits go out alone and some in a batch with the next ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses() % 3 == 0 ? 20 : 0));
  }
  for (;;) ::pause();  // the worker publishes on its own until the kill
}

// The child test: a life when the role is set, nothing otherwise.
TEST(CrashLoopChild, Lives) {
  const char* role = std::getenv(kRoleVariable);
  if (!role) return;
  const char* port = std::getenv(kPortVariable);
  const char* life = std::getenv(kLifeVariable);
  const char* notebook = std::getenv(kNotebookVariable);
  const char* cache_root = std::getenv(kCacheRootVariable);
  if (!port || !life || !notebook || !cache_root) ::_exit(2);
  // Started ahead of its turn: it says it is ready, and touches nothing before the parent's signal; a
  // parent that closed the pipe without one wants nothing done.
  send_record({std::atoi(life), kReady, 0});
  char go = 0;
  ssize_t got;
  while ((got = ::read(kGoFd, &go, 1)) < 0 && errno == EINTR) {
  }
  if (got != 1) ::_exit(0);
  live(testing::Role{std::string(role) == "share", notebook, cache_root, std::atoi(port)}, std::atoi(life));
}

std::uint64_t crash_seed() {
  if (const char* given = std::getenv(kSeedVariable)) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// The life's environment: this process's, with the role added.
std::vector<std::string> life_environment(const testing::Role& role, int life) {
  return testing::child_environment(
      "QUILLMERE_CRASH_", {std::string(kRoleVariable) + "=" + (role.share ? "share" : "local"),
                           std::string(kNotebookVariable) + "=" + role.notebook,
                           std::string(kCacheRootVariable) + "=" + role.cache_root,
                           std::string(kPortVariable) + "=" + std::to_string(role.port),
                           std::string(kLifeVariable) + "=" + std::to_string(life)});
}

// What the parent heard from a life.
struct LifeReport {
  bool ready = false;
  std::optional<std::chrono::steady_clock::time_point> opened;
  std::optional<std::chrono::milliseconds> opening;  // from the signal to the opened mark
  std::vector<Acknowledged> edits;
  std::string partial;  // bytes of a record not read whole yet
};

// Reads the life's records until `deadline`, its pipe's end, or its ready mark when `until_ready`;
// false once the pipe ended.
bool read_reports(int fd, std::chrono::steady_clock::time_point deadline, LifeReport& report,
                  bool until_ready = false) {
  if (until_ready && report.ready) return true;
  return testing::read_records<Acknowledged>(fd, deadline, report.partial, [&](const Acknowledged& record) {
    if (record.edit == kReady) {
      report.ready = true;
    } else if (record.edit == kOpened) {
      report.opened = std::chrono::steady_clock::now();
    } else {
      report.edits.push_back(record);
    }
    return until_ready && report.ready;
  });
}

// A started life: its number and its run.
struct StartedLife {
  int life = 0;
  testing::ChildRun run;
};

// Lives started ahead of their turn: a start of this binary under the sanitizers takes about a second,
// far longer than a life, so a few lives start while an earlier one runs and each then waits for its
// signal before it touches the notebook. Whatever is left when the run ends is killed and reaped.
class WarmLives {
 public:
  // A life that died before its signal must not take the parent with it when the signal is written.
  explicit WarmLives(testing::Role role) : role_(std::move(role)) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &pipe_action_);
  }
  WarmLives(const WarmLives&) = delete;
  WarmLives& operator=(const WarmLives&) = delete;
  ~WarmLives() {
    for (StartedLife& started : started_) end(started);
    ::sigaction(SIGPIPE, &pipe_action_, nullptr);
  }

  // The next life in turn, with `ahead` more lives started behind it; none when it could not start.
  std::optional<StartedLife> next(int ahead) {
    while (static_cast<int>(started_.size()) <= ahead) {
      auto started = start(next_life_++);
      if (!started) return std::nullopt;
      started_.push_back(*started);
    }
    StartedLife front = started_.front();
    started_.pop_front();
    return front;
  }

  // Kills and reaps the life; its wait status.
  static int end(StartedLife& started) { return testing::end_child(started.run); }

 private:
  std::optional<StartedLife> start(int life) {
    auto run = testing::start_child(kChildTest, life_environment(role_, life), kReportFd, kGoFd);
    if (!run) return std::nullopt;
    return StartedLife{life, *run};
  }

  testing::Role role_;
  struct sigaction pipe_action_ {};
  int next_life_ = 0;
  std::deque<StartedLife> started_;
};

// One life let go and killed `kill_after` later. A failure is the test's.
LifeReport run_life(StartedLife started, std::chrono::milliseconds kill_after) {
  LifeReport report;
  bool open = read_reports(started.run.report, std::chrono::steady_clock::now() + 60s, report, true);
  EXPECT_TRUE(report.ready) << "life " << started.life << " never got ready";
  open = open && report.ready && ::write(started.run.go, "g", 1) == 1;
  const auto go = std::chrono::steady_clock::now();
  if (open) open = read_reports(started.run.report, go + kill_after, report);
  ::kill(started.run.pid, SIGKILL);
  if (open) (void)read_reports(started.run.report, std::chrono::steady_clock::now() + 10s, report);
  const int status = WarmLives::end(started);
  EXPECT_TRUE(report.partial.empty()) << "life " << started.life << " left a record cut short";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "life " << started.life << " ended by itself (status " << status << ")";
  if (report.opened) {
    report.opening = std::chrono::duration_cast<std::chrono::milliseconds>(*report.opened - go);
  }
  return report;
}

// Every paragraph text of both pages but the pages' own bodies, with how often each stands there.
std::map<std::string, int> published_texts(const Bytes& image) {
  std::map<std::string, int> counts;
  for (std::size_t page = 0; page < 2; ++page) {
    auto model = testing::page_in(image, page);
    if (!model) return counts;
    for (const std::string& text : testing::paragraph_texts(*model)) {
      if (text != "One body" && text != "Two body") ++counts[text];
    }
  }
  return counts;
}

class CrashLoop : public ::testing::TestWithParam<testing::Where> {};

TEST_P(CrashLoop, EveryAcknowledgedEditIsPublishedOnceAfterKillsAtRandomMoments) {
  SKIP_WITHOUT_SERVERS(GetParam());
  const bool share = GetParam() != testing::Where::Local;
  testing::TempFolder local;
  testing::TempFolder cache_root;
  const testing::Place place = testing::place_of(GetParam(), local, "crash-loop", kSectionName);
  ASSERT_FALSE(place.file.empty());
  testing::put_section(place.file, two_pages().image);
  testing::Role role{share, share ? std::string("crash-loop") : local.path().string(), cache_root.path().string(), 0};
  if (share) role.port = smb::testing::server(smb::testing::ServerKind::Signed)->port;

  const std::uint64_t seed = crash_seed();
  std::printf("crash loop seed %llu (set %s to repeat)\n", static_cast<unsigned long long>(seed), kSeedVariable);
  std::mt19937_64 random(seed);
  std::vector<Acknowledged> records;
  const char* lives_given = std::getenv(kLivesVariable);
  const int lives = lives_given ? std::atoi(lives_given) : kLives;
  // How many lives acknowledged each number of edits: where the kills fell.
  std::vector<int> made(kEditsPerLife + 1, 0);
  std::chrono::milliseconds opening(kFirstOpeningMs);
  {
    WarmLives warm(role);
    for (int life = 0; life < lives && !HasFailure(); ++life) {
      auto started = warm.next(std::min(kLivesAhead, lives - life - 1));
      ASSERT_TRUE(started);
      std::uniform_int_distribution<int> moment(0, static_cast<int>(opening.count()) + kAfterOpenMs);
      LifeReport report = run_life(*started, std::chrono::milliseconds(moment(random)));
      if (report.opening) opening = *report.opening;
      ++made.at(report.edits.size());
      records.insert(records.end(), report.edits.begin(), report.edits.end());
      place.settle();
    }
  }
  ASSERT_FALSE(HasFailure());
  std::printf("lives by edits acknowledged (0 to %d):", kEditsPerLife);
  for (const int count : made) std::printf(" %d", count);
  std::printf("\n");

  // What the lives left queued, published by the background step as it would be with no section open.
  auto notebook = testing::open_role_notebook(role);
  ASSERT_TRUE(notebook) << to_string(notebook.error());
  auto cache_path = section_cache_path(*notebook, kSectionName);
  ASSERT_TRUE(cache_path) << to_string(cache_path.error());
  std::unique_ptr<SectionStorage> storage = place.storage();
  ASSERT_TRUE(storage);
  std::optional<std::uint64_t> queued;
  for (int step = 0; step < 20 && queued != 0u; ++step) {
    const BackgroundStepReport report =
        background_sync_step(*storage, {*cache_path, std::nullopt, false, std::nullopt, share});
    ASSERT_TRUE(report.result) << to_string(report.result.error());
    queued = report.figure;
  }
  EXPECT_EQ(queued, 0u);
  {
    auto cache = open_cache(*cache_path, std::nullopt);
    ASSERT_TRUE(cache) << to_string(cache.error());
    const ClosingCache closing(std::move(*cache));
    auto idle = sync_is_idle(closing.get(), *storage);
    ASSERT_TRUE(idle) << to_string(idle.error());
    EXPECT_TRUE(*idle);
  }

  const std::map<std::string, int> texts = published_texts(testing::read_file(place.file));
  for (const Acknowledged& record : records) {
    const auto found = texts.find(text_of(record.life, record.edit));
    EXPECT_TRUE(found != texts.end() && found->second == 1)
        << text_of(record.life, record.edit) << " (edit " << record.id << ") stands "
        << (found == texts.end() ? 0 : found->second) << " times";
  }
  for (const auto& [text, count] : texts) EXPECT_EQ(count, 1) << text;
  std::printf("%zu edits acknowledged, %zu published\n", records.size(), texts.size());

  // The lives' own route opens the section again, with nothing queued.
  auto reopened = testing::open_role_section(role, kSectionName, std::make_shared<SectionNotifier>([] {}));
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  auto left = queued_edits(*reopened);
  ASSERT_TRUE(left) << to_string(left.error());
  EXPECT_TRUE(left->empty());
  auto stopped = take_section_result(*reopened);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(*stopped) << to_string(stopped->error());
  stop_section_owner(*reopened->cache->shared);
  place.remove();
}

INSTANTIATE_TEST_SUITE_P(Places, CrashLoop, ::testing::Values(testing::Where::Local, testing::Where::SignedShare),
                         testing::where_name);

}  // namespace
}  // namespace notebook
