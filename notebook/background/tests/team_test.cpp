// Teammates on one share: ten writers, each a fresh run of this test binary with a cache folder of its
// own, open one section of a notebook on the test server's signed share by the application's route and
// add paragraphs of their own to both of its pages while every other writer publishes too. Two of them
// are killed with SIGKILL while their first edits are being published and are started again on the
// same cache, where the next life adds a few edits more. Every writer tells the parent over a pipe each
// edit it queued (acknowledged), each receipt, and when its queue is empty. Then every acknowledged edit
// stands in the file exactly once (or on a conflict page), no text stands twice, and every writer's
// queue is empty.
//
// A victim watches its own cache and reports when a publication attempt is in flight (a batch marked
// attempted); the parent kills it a random moment later, so that the kill falls before, inside or after
// the attempt's write. The two victims and those moments come from a seed that is printed;
// QUILLMERE_TEAM_SEED sets it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "notebook/background/tests/child_runs.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/session/session.hpp"
#include "notebook/sync/tests/places.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook {
namespace {
namespace team_test {

using namespace std::chrono_literals;
using testing::two_pages;

constexpr const char* kWriterVariable = "QUILLMERE_TEAM_WRITER";
constexpr const char* kVictimVariable = "QUILLMERE_TEAM_VICTIM";  // "1" for a life to be killed
constexpr const char* kLifeVariable = "QUILLMERE_TEAM_LIFE";
constexpr const char* kNotebookVariable = "QUILLMERE_TEAM_NOTEBOOK";
constexpr const char* kCacheRootVariable = "QUILLMERE_TEAM_CACHE_ROOT";
constexpr const char* kPortVariable = "QUILLMERE_TEAM_PORT";
constexpr const char* kSeedVariable = "QUILLMERE_TEAM_SEED";
constexpr const char* kChildTest = "TeamShareChild.Writer";
constexpr int kReportFd = 100;

constexpr int kWriters = 10;
constexpr int kVictims = 2;
constexpr int kFirstLifeEdits = 6;
constexpr int kLaterLifeEdits = 3;
// A victim is killed at most this long after its third edit was queued, while the first ones are being
// published.
constexpr int kKillDelayMs = 40;  // the most a kill follows the attempt reported
// How often a victim looks at its cache for an attempt, and how long: one that saw none by then is
// killed when its queue is empty.
constexpr auto kWatchPoll = 1ms;
constexpr auto kWatchLimit = 5s;
// Everything, the kills and restarts included, is over by then, or the writers left are stalled.
constexpr auto kRunLimit = 75s;
constexpr std::uint64_t kEditTime = 132670944000000000ull;
const char* const kSectionName = "Plans.one";

// What a writer reports.
enum Kind : std::int32_t { kOpened, kAcknowledged, kPublished, kAttempt, kDrained };
struct Report {
  std::int32_t writer = 0;
  std::int32_t life = 0;
  std::int32_t kind = kOpened;
  std::int32_t edit = 0;
  std::int64_t id = 0;  // the queued id of an acknowledged edit; the last edit published for a receipt
};

std::string text_of(int writer, int life, int edit) {
  return "writer " + std::to_string(writer) + " life " + std::to_string(life) + " edit " + std::to_string(edit);
}

void send_report(const Report& report) { testing::send_child_record(kReportFd, report); }

[[noreturn]] void fail_writer(const char* what, const NotebookError& error) {
  testing::fail_child("team writer", what, error);
}

// Whether the section's cache holds a batch marked attempted: a publication is in flight.
bool attempt_in_flight(const Section& section) {
  auto attempted = with_cache_connection(*section.cache, [](Connection& db) -> NotebookResult<std::int64_t> {
    auto found = query_int64(db, "SELECT EXISTS(SELECT 1 FROM batches WHERE attempted=1)");
    if (!found) return notebook_fail(found.error());
    return *found;
  });
  return attempted && *attempted != 0;
}

// One life of a writer: its edits queued, then the section's events followed until its queue is empty.
// A victim's life also reports the first attempt it sees in flight.
[[noreturn]] void write_as(const testing::Role& role, int writer, int life, bool victim) {
  auto section = retry_opening(
      [&] { return testing::open_role_section(role, kSectionName, std::make_shared<SectionNotifier>([] {})); });
  if (!section) fail_writer("open", section.error());
  send_report({writer, life, kOpened, 0, 0});
  auto heard = [&](const SectionEvent& event) {
    const auto* progress = std::get_if<section_event::EditProgress>(&event);
    if (progress && std::holds_alternative<edit_outcome_kind::Published>(progress->state)) {
      send_report({writer, life, kPublished, 0, static_cast<std::int64_t>(progress->edit)});
    }
  };
  const int edits = life == 0 ? kFirstLifeEdits : kLaterLifeEdits;
  const auto series = static_cast<std::uint32_t>(1 + 2 * writer + life);
  std::minstd_rand pauses(series);
  bool watching = victim;
  for (int edit = 0; edit < edits; ++edit) {
    const auto n = static_cast<std::uint32_t>(1 + 2 * edit);
    auto id = submit_edit(*section, "Ann",
                          testing::edit_of({testing::paragraph_op(edit % 2, n, text_of(writer, life, edit), series)},
                                           kEditTime + series * 2 * kFirstLifeEdits + n));
    if (!id) fail_writer("submit", id.error());
    send_report({writer, life, kAcknowledged, edit, *id});
    while (auto event = section->events_rx.try_receive()) heard(*event);
    if (watching && attempt_in_flight(*section)) {
      send_report({writer, life, kAttempt, edit, 0});
      watching = false;
    }
    // Now and then a pause, so that some edits go out alone and some in a batch with the next ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauses() % 3 == 0 ? 30 : 0));
  }
  // The victim looks at its cache until it sees an attempt (the parent kills it soon after).
  for (const auto until = std::chrono::steady_clock::now() + kWatchLimit;
       watching && std::chrono::steady_clock::now() < until;) {
    while (auto event = section->events_rx.try_receive()) heard(*event);
    if (attempt_in_flight(*section)) {
      send_report({writer, life, kAttempt, edits, 0});
      watching = false;
    }
    std::this_thread::sleep_for(kWatchPoll);
  }
  for (;;) {
    auto left = queued_edits(*section);
    if (!left) fail_writer("queue", left.error());
    if (left->empty()) {
      while (auto event = section->events_rx.try_receive()) heard(*event);
      break;
    }
    auto event = section->events_rx.receive();
    if (!event) std::_Exit(5);
    heard(*event);
  }
  send_report({writer, life, kDrained, 0, 0});
  auto stopped = take_section_result(*section);
  if (stopped && !*stopped) fail_writer("worker", stopped->error());
  stop_section_owner(*section->cache->shared);
  ::_exit(0);
}

// The child test: a writer's life when its role is set, nothing otherwise.
TEST(TeamShareChild, Writer) {
  const char* writer = std::getenv(kWriterVariable);
  if (!writer) return;
  const char* life = std::getenv(kLifeVariable);
  const char* notebook = std::getenv(kNotebookVariable);
  const char* cache_root = std::getenv(kCacheRootVariable);
  const char* port = std::getenv(kPortVariable);
  if (!life || !notebook || !cache_root || !port) ::_exit(2);
  const char* victim = std::getenv(kVictimVariable);
  write_as(testing::Role{true, notebook, cache_root, std::atoi(port)}, std::atoi(writer), std::atoi(life),
           victim && std::string(victim) == "1");
}

std::uint64_t team_seed() {
  if (const char* given = std::getenv(kSeedVariable)) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// A writer as the parent follows it.
struct Writer {
  int index = 0;
  int life = 0;
  testing::Role role;
  testing::ChildRun run;
  std::string partial;
  int acknowledged = 0;      // in this life
  bool published = false;    // a receipt came in this life
  bool drained = false;      // this life emptied its queue
  bool victim = false;
  bool killed = false;
  std::optional<std::chrono::steady_clock::time_point> kill_at;
  bool saw_attempt = false;
};

bool start_life(Writer& writer) {
  auto run = testing::start_child(
      kChildTest,
      testing::child_environment("QUILLMERE_TEAM_",
                                 {std::string(kWriterVariable) + "=" + std::to_string(writer.index),
                                  std::string(kLifeVariable) + "=" + std::to_string(writer.life),
                                  std::string(kNotebookVariable) + "=" + writer.role.notebook,
                                  std::string(kCacheRootVariable) + "=" + writer.role.cache_root,
                                  std::string(kPortVariable) + "=" + std::to_string(writer.role.port),
                                  std::string(kVictimVariable) + "=" + (writer.victim && !writer.killed ? "1" : "0")}),
      kReportFd, -1);
  if (!run) return false;
  writer.run = *run;
  writer.partial.clear();
  writer.acknowledged = 0;
  writer.published = false;
  writer.drained = false;
  return true;
}

// The paragraph texts of the pages the section lists and, apart, of their conflict pages, with how often
// each stands there; the pages' own bodies left out.
struct FileTexts {
  std::map<std::string, int> listed;
  std::map<std::string, int> conflicts;
};
FileTexts texts_in(const std::vector<std::uint8_t>& image) {
  FileTexts out;
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << onestore::to_string(section.error());
    return out;
  }
  auto count = [&](const onestore::ExGuid& space, std::map<std::string, int>& into) {
    auto model = onestore::open_page_model(*section, space);
    if (!model) {
      ADD_FAILURE() << "open_page_model: " << onestore::to_string(model.error());
      return;
    }
    for (const std::string& text : testing::paragraph_texts(*model)) {
      if (text != "One body" && text != "Two body") ++into[text];
    }
  };
  auto spaces = onestore::section_page_spaces(*section);
  if (!spaces) {
    ADD_FAILURE() << "section_page_spaces: " << onestore::to_string(spaces.error());
    return out;
  }
  for (const onestore::ExGuid& space : *spaces) count(space, out.listed);
  auto conflicts = onestore::list_pages_with_metadata(*section);
  if (!conflicts) {
    ADD_FAILURE() << "list_pages_with_metadata: " << onestore::to_string(conflicts.error());
    return out;
  }
  for (const onestore::PageConflicts& page : *conflicts) {
    for (const onestore::ConflictPage& conflict : page.conflicts) count(conflict.space, out.conflicts);
  }
  return out;
}

TEST(TeamShare, TenWritersWithTwoKilledPublishEveryAcknowledgedEditOnce) {
  SKIP_WITHOUT_SERVERS(testing::Where::SignedShare);
  testing::TempFolder local;
  testing::TempFolder cache_roots;
  const testing::Place place = testing::place_of(testing::Where::SignedShare, local, "team", kSectionName);
  ASSERT_FALSE(place.file.empty());
  testing::put_section(place.file, two_pages().image);
  const int port = smb::testing::server(smb::testing::ServerKind::Signed)->port;

  const std::uint64_t seed = team_seed();
  std::printf("team seed %llu (set %s to repeat)\n", static_cast<unsigned long long>(seed), kSeedVariable);
  std::mt19937_64 random(seed);
  std::vector<int> order(kWriters);
  for (int i = 0; i < kWriters; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::uniform_int_distribution<int> moment(0, kKillDelayMs);

  // A child that died before it was reaped must not take the parent with it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction pipe_action {};
  ::sigaction(SIGPIPE, &ignore, &pipe_action);

  std::vector<Writer> writers(kWriters);
  std::vector<Report> acknowledged;
  for (int i = 0; i < kWriters; ++i) {
    Writer& writer = writers[i];
    writer.index = i;
    writer.role = testing::Role{true, "team", cache_roots.file("writer-" + std::to_string(i)), port};
    std::filesystem::create_directories(writer.role.cache_root);
    writer.victim = std::find(order.begin(), order.begin() + kVictims, i) != order.begin() + kVictims;
    ASSERT_TRUE(start_life(writer)) << "writer " << i << " did not start";
  }

  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + kRunLimit;
  auto running = [&] {
    return std::any_of(writers.begin(), writers.end(), [](const Writer& w) { return w.run.pid > 0; });
  };
  while (running() && std::chrono::steady_clock::now() < deadline && !HasFailure()) {
    // The kills that are due, each followed by the writer's next life on the same cache.
    for (Writer& writer : writers) {
      if (!writer.kill_at || std::chrono::steady_clock::now() < *writer.kill_at) continue;
      writer.kill_at.reset();
      writer.killed = true;
      const bool publishing = !writer.drained;
      const int status = testing::end_child(writer.run);
      EXPECT_TRUE(WIFSIGNALED(status) || writer.drained) << "writer " << writer.index << " ended by itself";
      std::printf("writer %d killed after %d edits and %s, %s\n", writer.index, writer.acknowledged,
                  writer.published ? "a receipt" : "no receipt",
                  !publishing ? "with its queue empty" : writer.saw_attempt ? "an attempt in flight" : "no attempt seen");
      ++writer.life;
      ASSERT_TRUE(start_life(writer)) << "writer " << writer.index << " did not start again";
    }
    std::vector<pollfd> ready;
    for (const Writer& writer : writers) {
      if (writer.run.pid > 0) ready.push_back({writer.run.report, POLLIN, 0});
    }
    auto wake = deadline;
    for (const Writer& writer : writers) {
      if (writer.kill_at) wake = std::min(wake, *writer.kill_at);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - std::chrono::steady_clock::now());
    if (::poll(ready.data(), ready.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) <= 0) continue;
    for (Writer& writer : writers) {
      if (writer.run.pid <= 0) continue;
      const auto found = std::find_if(ready.begin(), ready.end(), [&](const pollfd& p) { return p.fd == writer.run.report; });
      if (found == ready.end() || found->revents == 0) continue;
      // What came in is read whole; a short wait for more ends the read.
      const bool open = testing::read_records<Report>(
          writer.run.report, std::chrono::steady_clock::now() + 1ms, writer.partial, [&](const Report& report) {
            if (report.kind == kAcknowledged) {
              acknowledged.push_back(report);
              ++writer.acknowledged;

            } else if (report.kind == kPublished) {
              writer.published = true;
            } else if (report.kind == kAttempt && writer.victim && !writer.killed) {
              writer.saw_attempt = true;
              writer.kill_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(moment(random));
            } else if (report.kind == kDrained) {
              writer.drained = true;
            }
            return false;
          });
      if (open) continue;
      // The life is over. A victim that emptied its queue before its kill is started again at once.
      if (writer.kill_at || (writer.victim && !writer.killed)) {
        writer.kill_at = std::chrono::steady_clock::now();
        continue;
      }
      const int status = testing::end_child(writer.run);
      EXPECT_TRUE(writer.drained && WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "writer " << writer.index << " life " << writer.life << " ended with status " << status
          << " before its queue was empty";
    }
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  for (Writer& writer : writers) {
    EXPECT_TRUE(writer.drained) << "writer " << writer.index << " life " << writer.life << " (acknowledged "
                                << writer.acknowledged << ", " << (writer.published ? "" : "no ")
                                << "receipt) still had edits queued after " << took.count() << " ms";
    if (writer.run.pid > 0) (void)testing::end_child(writer.run);
  }
  ::sigaction(SIGPIPE, &pipe_action, nullptr);
  for (const Writer& writer : writers) {
    EXPECT_TRUE(!writer.victim || writer.killed) << "victim " << writer.index << " was never killed";
  }
  std::printf("%zu edits acknowledged by %d writers in %lld ms\n", acknowledged.size(), kWriters,
              static_cast<long long>(took.count()));
  ASSERT_FALSE(HasFailure());

  const FileTexts texts = texts_in(testing::read_file(place.file));
  std::size_t on_conflict_pages = 0;
  for (const Report& report : acknowledged) {
    const std::string text = text_of(report.writer, report.life, report.edit);
    const auto listed = texts.listed.find(text);
    const int count = listed == texts.listed.end() ? 0 : listed->second;
    if (count == 0 && texts.conflicts.contains(text)) {
      ++on_conflict_pages;
      continue;
    }
    EXPECT_EQ(count, 1) << text << " (edit " << report.id << ")";
  }
  for (const auto& [text, count] : texts.listed) EXPECT_EQ(count, 1) << text;
  std::printf("%zu texts in the file, %zu acknowledged edits only on conflict pages\n", texts.listed.size(),
              on_conflict_pages);

  // Every writer's queue is empty in its cache, as the next opening would find it.
  for (const Writer& writer : writers) {
    auto notebook = testing::open_role_notebook(writer.role);
    ASSERT_TRUE(notebook) << to_string(notebook.error());
    auto cache_path = section_cache_path(*notebook, kSectionName);
    ASSERT_TRUE(cache_path) << to_string(cache_path.error());
    auto cache = open_cache(*cache_path, std::nullopt);
    ASSERT_TRUE(cache) << to_string(cache.error());
    auto queue = read_section_queue(*cache);
    EXPECT_TRUE(queue && queue->empty()) << "writer " << writer.index << ": "
                                         << (queue ? std::to_string(queue->size()) + " edits" : to_string(queue.error()));
    stop_section_owner(*cache->shared);
  }
  place.remove();
}

}  // namespace team_test
}  // namespace
}  // namespace notebook
