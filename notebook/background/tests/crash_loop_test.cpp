// Crash safety of a notebook section over many lives. Each life is a fresh run of this test binary: it
// opens the notebook and its section by the application's own route, submits edits of one new paragraph
// each (every text its own) and lets the section's worker publish them, telling the parent over a pipe
// each edit whose receipt came back; the parent kills it with SIGKILL at a random moment, and the next
// life goes on with the same notebook, file and cache. After the last life the parent publishes what is
// left with background steps until the cache is idle. Then the section file holds every acknowledged edit
// exactly once and no edit twice, the cache opens, and the section opens again by the lives' route.
//
// Once for a notebook in a local folder and once for one in a folder of the test server's share. The
// kill moments come from a seed that is printed; QUILLMERE_CRASH_SEED sets it. The lives of a run go
// in a few chains at once, each over a notebook, file and cache of its own: within a chain each life
// goes on where the last one was killed, and chains share nothing but the server.
//
// Its sibling cuts publications off: each life hands its section to a worker whose storage kills the
// process at a drawn write or synchronization of the file, so that most lives die inside a commit, and
// between lives another program commits a paragraph of its own to the file (always when a life left an
// attempt in flight, now and then otherwise). Then every acknowledged edit and every paragraph of the
// other program stands in the file once (or an edit on a conflict page), and the queue is empty.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "notebook/background/tests/child_runs.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/session/session.hpp"
#include "notebook/sync/background_step.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/tests/places.hpp"
#include "notebook/worker/register.hpp"
#include "notebook/worker/tests/test_share.hpp"

namespace notebook {
namespace {
namespace crash_loop_test {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::two_pages;

// What a life is told through its environment. Without the role the child test does nothing.
constexpr const char* kRoleVariable = "QUILLMERE_CRASH_CHILD";  // "local", "share" or "cut"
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
constexpr int kCutLives = 60;
// The chains the lives of a run are dealt into, whose lives run at the same time.
constexpr int kChains = 4;
constexpr int kCutChains = 3;
// A cut life dies at one of its first this many writes and synchronizations of the file: within its
// first two commits or so.
constexpr int kCutCalls = 20;
// A cut life that has not reached its call this long after it opened is killed all the same.
constexpr std::chrono::milliseconds kCutLifeLimit{1500};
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

// Where the notebook of a run lies and how it is reached, and whether its lives die inside a
// publication.
struct Role : testing::Role {
  bool cut = false;  // a local notebook whose lives die inside a publication
};

std::string role_name(const Role& role) {
  if (role.cut) return "cut";
  return role.share ? "share" : "local";
}

NotebookResult<Section> open_role_section(const Role& role, std::shared_ptr<const SectionNotifier> notifier) {
  return testing::open_role_section(role, kSectionName, std::move(notifier));
}

void send_record(const Acknowledged& record) { testing::send_child_record(kReportFd, record); }

[[noreturn]] void fail_life(const char* what, const NotebookError& error) {
  testing::fail_child("crash loop life", what, error);
}

// The writes and synchronizations of the section file a cut life made so far.
std::atomic<int> file_calls{0};

// The section's worker exchanged for one whose storage kills the process at its write or
// synchronization numbered `call` (counted over the life).
void die_inside_publication(Section& section, const Role& role, int call) {
  if (auto stopped = take_section_result(section); stopped && !*stopped) fail_life("stop", stopped->error());
  const std::string file = role.notebook + "/" + kSectionName;
  StorageSource dying = [file, call]() -> IoResult<std::unique_ptr<SectionStorage>> {
    auto storage = std::make_unique<testing::StepStorage>(file);
    storage->on_file_step = [call](const std::string&) -> std::optional<IoError> {
      if (file_calls.fetch_add(1) == call) ::kill(::getpid(), SIGKILL);
      return std::nullopt;
    };
    return std::unique_ptr<SectionStorage>(std::move(storage));
  };
  auto worker = register_storage_worker(*section.cache, kSyncInterval, std::move(dying),
                                        SyncHooks{section.events, section.observer, section.notifier});
  if (!worker) fail_life("worker", notebook_fail(std::move(worker.error())).error());
  section.worker.emplace(std::move(*worker));
}

// One life: it ends only by being killed; any failure on the way is an exit with a message. `go` is the
// byte of its start signal: for a cut life, the file call it dies at.
[[noreturn]] void live(const Role& role, int life, char go) {
  auto section = open_role_section(role, std::make_shared<SectionNotifier>([] {}));
  if (!section) fail_life("open", section.error());
  if (role.cut) die_inside_publication(*section, role, static_cast<unsigned char>(go));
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

// A life when the role is set, nothing otherwise: the child test's body, and what the life server's
// children run.
void child_life() {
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
  live(Role{{std::string(role) == "share", notebook, cache_root, std::atoi(port)}, std::string(role) == "cut"},
       std::atoi(life), go);
}

TEST(CrashLoopChild, Lives) { child_life(); }

std::uint64_t crash_seed() {
  if (const char* given = std::getenv(kSeedVariable)) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// The life's environment: this process's, with the role added.
std::vector<std::string> life_environment(const Role& role, int life) {
  return testing::child_environment("QUILLMERE_CRASH_", {std::string(kRoleVariable) + "=" + role_name(role),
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

// A life that died before its signal must not take the parent with it when the signal is written: the
// run ignores SIGPIPE while it lasts.
class IgnoredPipeSignal {
 public:
  IgnoredPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &pipe_action_);
  }
  IgnoredPipeSignal(const IgnoredPipeSignal&) = delete;
  IgnoredPipeSignal& operator=(const IgnoredPipeSignal&) = delete;
  ~IgnoredPipeSignal() { ::sigaction(SIGPIPE, &pipe_action_, nullptr); }

 private:
  struct sigaction pipe_action_ {};
};

// Lives started ahead of their turn: a life is forked by the life server when the test has one, else it
// is a start of this binary, which under the sanitizers takes about a second, far longer than a life. So
// a few lives start while an earlier one runs and each then waits for its signal before it touches the
// notebook. Lives are numbered from `first_life`. Whatever is left when the chain ends is killed and
// reaped.
class WarmLives {
 public:
  WarmLives(Role role, int first_life, testing::LifeServer* server)
      : role_(std::move(role)), next_life_(first_life), server_(server) {}
  WarmLives(const WarmLives&) = delete;
  WarmLives& operator=(const WarmLives&) = delete;
  ~WarmLives() {
    for (StartedLife& started : started_) end(started);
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
  int end(StartedLife& started) {
    return server_ ? server_->end_child(started.run) : testing::end_child(started.run);
  }

 private:
  std::optional<StartedLife> start(int life) {
    auto run = server_ ? server_->start_child(life_environment(role_, life))
                       : testing::start_child(kChildTest, life_environment(role_, life), kReportFd, kGoFd);
    if (!run) return std::nullopt;
    return StartedLife{life, *run};
  }

  Role role_;
  int next_life_ = 0;
  testing::LifeServer* server_;
  std::deque<StartedLife> started_;
};

// One life let go with the signal byte `signal` and killed `kill_after` later. A failure is the test's.
LifeReport run_life(WarmLives& warm, StartedLife started, std::chrono::milliseconds kill_after, char signal = 'g') {
  LifeReport report;
  bool open = read_reports(started.run.report, std::chrono::steady_clock::now() + 60s, report, true);
  EXPECT_TRUE(report.ready) << "life " << started.life << " never got ready";
  open = open && report.ready && ::write(started.run.go, &signal, 1) == 1;
  const auto go = std::chrono::steady_clock::now();
  if (open) open = read_reports(started.run.report, go + kill_after, report);
  ::kill(started.run.pid, SIGKILL);
  if (open) (void)read_reports(started.run.report, std::chrono::steady_clock::now() + 10s, report);
  const int status = warm.end(started);
  EXPECT_TRUE(report.partial.empty()) << "life " << started.life << " left a record cut short";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "life " << started.life << " ended by itself (status " << status << ")";
  if (report.opened) {
    report.opening = std::chrono::duration_cast<std::chrono::milliseconds>(*report.opened - go);
  }
  return report;
}

// The lives' count: QUILLMERE_CRASH_LIVES, else `lives`.
int lives_of_run(int lives) {
  const char* given = std::getenv(kLivesVariable);
  return given ? std::atoi(given) : lives;
}

// The lives of chain `chain` when `lives` are dealt into `chains`: its first and one past its last.
std::pair<int, int> chain_lives(int lives, int chains, int chain) {
  return {lives * chain / chains, lives * (chain + 1) / chains};
}

// What a chain's lives acknowledged, and how many lives acknowledged each number of edits: where the
// kills fell.
struct ChainLives {
  std::vector<Acknowledged> records;
  std::vector<int> made = std::vector<int>(kEditsPerLife + 1, 0);
};

// The chain's lives [first, end) one after another, each let go with the signal byte and killed after the
// time `draw` gives it from the last life's opening; `after` runs once each life is reaped. Ends at the
// test's first failure.
ChainLives run_lives(const Role& role, testing::LifeServer* server, std::pair<int, int> lives,
                     const std::function<std::pair<std::chrono::milliseconds, char>(std::chrono::milliseconds)>& draw,
                     const std::function<void()>& after) {
  ChainLives out;
  std::chrono::milliseconds opening(kFirstOpeningMs);
  WarmLives warm(role, lives.first, server);
  for (int life = lives.first; life < lives.second && !::testing::Test::HasFailure(); ++life) {
    auto started = warm.next(std::min(kLivesAhead, lives.second - life - 1));
    if (!started) {
      ADD_FAILURE() << "life " << life << " could not start";
      break;
    }
    const auto [kill_after, go] = draw(opening);
    LifeReport report = run_life(warm, *started, kill_after, go);
    if (report.opening) opening = *report.opening;
    ++out.made.at(report.edits.size());
    out.records.insert(out.records.end(), report.edits.begin(), report.edits.end());
    after();
  }
  return out;
}

// Runs `chain` for each of `chains` on a thread of its own and waits for them all.
void run_chains(int chains, const std::function<void(int)>& chain) {
  const IgnoredPipeSignal ignored;
  std::vector<std::thread> threads;
  for (int index = 0; index < chains; ++index) threads.emplace_back(chain, index);
  for (std::thread& thread : threads) thread.join();
}

// After the last life: what the lives left queued, published by the background step as it would be with
// no section open, until the cache is idle. Then the file holds every acknowledged edit and every text
// of `theirs` once (an edit on a conflict page instead where `conflicts` allows it), no text twice, and
// the lives' own route opens the section again with nothing queued.
void expect_every_edit_once(const Role& role, const testing::Place& place, const std::vector<Acknowledged>& records,
                            const std::vector<std::string>& theirs, bool conflicts) {
  auto notebook = testing::open_role_notebook(role);
  ASSERT_TRUE(notebook) << to_string(notebook.error());
  auto cache_path = section_cache_path(*notebook, kSectionName);
  ASSERT_TRUE(cache_path) << to_string(cache_path.error());
  std::unique_ptr<SectionStorage> storage = place.storage();
  ASSERT_TRUE(storage);
  std::optional<std::uint64_t> queued;
  for (int step = 0; step < 20 && queued != 0u; ++step) {
    const BackgroundStepReport report =
        background_sync_step(*storage, {*cache_path, std::nullopt, false, std::nullopt, role.share});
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

  const testing::SectionTexts texts = testing::section_texts(testing::read_file(place.file));
  const auto times = [&](const std::string& text) {
    const auto found = texts.pages.find(text);
    return found == texts.pages.end() ? 0 : found->second;
  };
  for (const Acknowledged& record : records) {
    const std::string text = text_of(record.life, record.edit);
    EXPECT_TRUE(conflicts ? texts.kept_once(text) : times(text) == 1)
        << text << " (edit " << record.id << ") stands " << times(text) << " times";
  }
  for (const std::string& text : theirs) EXPECT_EQ(times(text), 1) << text;
  for (const auto& [text, count] : texts.pages) EXPECT_EQ(count, 1) << text;
  if (!conflicts) {
    EXPECT_TRUE(texts.conflicts.empty());
  }
  std::printf("%zu edits acknowledged, %zu texts of others, %zu texts on the pages, %zu on conflict pages\n",
              records.size(), theirs.size(), texts.pages.size(), texts.conflicts.size());

  auto reopened = open_role_section(role, std::make_shared<SectionNotifier>([] {}));
  ASSERT_TRUE(reopened) << to_string(reopened.error());
  auto left = queued_edits(*reopened);
  ASSERT_TRUE(left) << to_string(left.error());
  EXPECT_TRUE(left->empty());
  auto stopped = take_section_result(*reopened);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(*stopped) << to_string(stopped->error());
  stop_section_owner(*reopened->cache->shared);
}

// The run's seed, printed; each chain draws from the seed plus its index.
std::uint64_t printed_seed() {
  const std::uint64_t seed = crash_seed();
  std::printf("crash loop seed %llu (set %s to repeat)\n", static_cast<unsigned long long>(seed), kSeedVariable);
  return seed;
}

// The chains' counts of lives by edits acknowledged, added up.
void print_made(const std::vector<std::vector<int>>& made) {
  std::printf("lives by edits acknowledged (0 to %d):", kEditsPerLife);
  for (int edits = 0; edits <= kEditsPerLife; ++edits) {
    int count = 0;
    for (const std::vector<int>& chain : made) count += chain[static_cast<std::size_t>(edits)];
    std::printf(" %d", count);
  }
  std::printf("\n");
}

class CrashLoop : public ::testing::TestWithParam<testing::Where> {};

TEST_P(CrashLoop, EveryAcknowledgedEditIsPublishedOnceAfterKillsAtRandomMoments) {
  SKIP_WITHOUT_SERVERS(GetParam());
  const bool share = GetParam() != testing::Where::Local;
  const smb::testing::TestServer* server = share ? smb::testing::server(smb::testing::ServerKind::Signed) : nullptr;
  ASSERT_TRUE(!share || server) << "smbd did not start";
  const int port = server ? server->port : 0;
  const std::uint64_t seed = printed_seed();
  const int lives = lives_of_run(kLives);
  // How many lives acknowledged each number of edits: where the kills fell.
  std::vector<std::vector<int>> made(kChains, std::vector<int>(kEditsPerLife + 1, 0));
  const auto life_server = testing::LifeServer::start(child_life, kReportFd, kGoFd);
  run_chains(kChains, [&](int chain) {
    testing::TempFolder local;
    testing::TempFolder cache_root;
    const std::string folder = "crash-loop-" + std::to_string(chain);
    const testing::Place place = testing::place_of(GetParam(), local, folder, kSectionName);
    ASSERT_FALSE(place.file.empty());
    testing::put_section(place.file, two_pages().image);
    const Role role{{share, share ? folder : local.path().string(), cache_root.path().string(), port}};
    std::mt19937_64 random(seed + static_cast<std::uint64_t>(chain));
    const auto draw = [&](std::chrono::milliseconds opening) {
      std::uniform_int_distribution<int> moment(0, static_cast<int>(opening.count()) + kAfterOpenMs);
      return std::pair(std::chrono::milliseconds(moment(random)), 'g');
    };
    ChainLives run = run_lives(role, life_server.get(), chain_lives(lives, kChains, chain), draw, [&] { place.settle(); });
    made[static_cast<std::size_t>(chain)] = run.made;
    ASSERT_FALSE(HasFailure());
    expect_every_edit_once(role, place, run.records, {}, false);
    place.remove();
  });
  print_made(made);
}

// Whether the cache holds an attempt in flight, read while no life runs.
bool attempt_in_flight(const std::string& cache_path) {
  if (!std::filesystem::exists(cache_path)) return false;
  auto db = Connection::open(cache_path, SQLITE_OPEN_READWRITE);
  if (!db) {
    ADD_FAILURE() << "open " << cache_path << ": " << to_string(db.error());
    return false;
  }
  auto attempted = query_int64(*db, "SELECT EXISTS(SELECT 1 FROM batches WHERE attempted=1)");
  if (!attempted) {
    ADD_FAILURE() << to_string(attempted.error());
    return false;
  }
  return *attempted != 0;
}

// Another program's paragraph `text` committed onto the file as it is; a failure fails the test.
void commit_theirs(const std::string& file, int n, const std::string& text) {
  const auto series = static_cast<std::uint32_t>(10000 + n);
  const onestore::Op op = testing::paragraph_op(static_cast<std::size_t>(n % 2), 1, text, series);
  const testing::Prepared theirs = testing::prepared(testing::read_file(file), {testing::edit_of({op})});
  ASSERT_FALSE(theirs.after.empty());
  auto committed = commit_local_file(file, theirs.transaction);
  ASSERT_TRUE(committed) << to_string(committed.error().error);
}

TEST(RewrittenCrashLoop, EveryAcknowledgedEditIsPublishedOnceWhileAnotherProgramChangesTheFile) {
  const std::uint64_t seed = printed_seed();
  const int lives = lives_of_run(kCutLives);
  std::vector<std::vector<int>> made(kCutChains, std::vector<int>(kEditsPerLife + 1, 0));
  std::atomic<int> over_attempts{0};  // the other program's commits onto a file with an attempt in flight
  std::atomic<int> commits{0};        // all of the other program's commits
  const auto life_server = testing::LifeServer::start(child_life, kReportFd, kGoFd);
  run_chains(kCutChains, [&](int chain) {
    testing::TempFolder local;
    testing::TempFolder cache_root;
    const testing::Place place = testing::place_of(testing::Where::Local, local, "rewritten-loop", kSectionName);
    testing::put_section(place.file, two_pages().image);
    const Role role{{false, local.path().string(), cache_root.path().string(), 0}, true};
    const auto cache_path = [&]() -> NotebookResult<std::string> {
      auto notebook = testing::open_role_notebook(role);
      if (!notebook) return std::unexpected(std::move(notebook.error()));
      return section_cache_path(*notebook, kSectionName);
    }();
    ASSERT_TRUE(cache_path) << to_string(cache_path.error());

    std::mt19937_64 random(seed + static_cast<std::uint64_t>(chain));
    std::uniform_int_distribution<int> cut(0, kCutCalls - 1);
    std::bernoulli_distribution now_and_then(0.3);
    std::vector<std::string> theirs;
    const auto draw = [&](std::chrono::milliseconds opening) {
      return std::pair(opening + kCutLifeLimit, static_cast<char>(cut(random)));
    };
    const auto between = [&] {
      const bool in_flight = attempt_in_flight(*cache_path);
      if (in_flight || now_and_then(random)) {
        over_attempts += in_flight ? 1 : 0;
        theirs.push_back("theirs " + std::to_string(theirs.size()));
        commit_theirs(place.file, static_cast<int>(theirs.size()), theirs.back());
      }
    };
    ChainLives run = run_lives(role, life_server.get(), chain_lives(lives, kCutChains, chain), draw, between);
    made[static_cast<std::size_t>(chain)] = run.made;
    ASSERT_FALSE(HasFailure());
    commits += static_cast<int>(theirs.size());
    expect_every_edit_once(role, place, run.records, theirs, true);
  });
  print_made(made);
  std::printf("%d commits of the other program onto an attempt in flight, %d in all\n", over_attempts.load(),
              commits.load());
  EXPECT_GE(over_attempts.load(), lives / 2) << "too few publications were cut off";
}

INSTANTIATE_TEST_SUITE_P(Places, CrashLoop, ::testing::Values(testing::Where::Local, testing::Where::SignedShare),
                         testing::where_name);

}  // namespace crash_loop_test
}  // namespace
}  // namespace notebook
