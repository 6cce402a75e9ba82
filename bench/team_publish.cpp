// Teammates publishing to one section on one share.
//
// TeamPublish/ten_writers: ten sections open on one section file of the test server's signed share, each
// with a cache of its own and its own synchronization worker and connection, as ten teammates' machines
// would have them. Each iteration is a round: every writer types one character on each of two pages of
// its own (the writers in turn), and the round ends when every edit's receipt is back. The time is the
// round's; beside it, as counters, the latency of an edit from its submission to its receipt (median and
// 95th percentile over the run, in ms) and the failed passes the writers reported per published edit
// (refusals: "The file header changed after the edit snapshot", a LOCK not granted, and any other).
// TeamPublish/one_writer is the baseline in the same run: the same twenty edits a round, by one writer
// alone on a file of its own on the same share.
//
// The benchmark starts its own smbd like the tests do, which needs root; elsewhere it says so and
// reports nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "bench/typing.hpp"
#include "notebook/session/session.hpp"
#include "notebook/smb/tests/test_server.hpp"
#include "notebook/worker/tests/test_share.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using bench_support::give_up;
using bench_support::typing;
using bench_support::typing_section;

[[maybe_unused]] const bool named = (bench_support::benchmark_name = "team_publish", true);

constexpr int kTeam = 10;           // the writers whose edits a round holds
constexpr int kEditsPerWriter = 2;  // in each round
constexpr auto kRoundLimit = std::chrono::seconds(300);

// The writers of one run, their edits waiting for receipts, and what they reported.
class Team {
 public:
  Team(const notebook::smb::testing::TestServer& server, int writers, int run) {
    const std::string folder = "team-" + std::to_string(run);
    std::filesystem::create_directories(server.share_path() + "/" + folder);
    std::filesystem::permissions(server.share_path() + "/" + folder, std::filesystem::perms::all);
    const std::string file = server.share_path() + "/" + folder + "/Typing.one";
    {
      std::ofstream out(file, std::ios::binary);
      const auto& image = typing_section().image;
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
      if (!out) give_up("write", file);
    }
    std::filesystem::permissions(file, std::filesystem::perms::all);
    const auto share = notebook::testing::test_server_share(server.port);
    const std::string location = folder + "/Typing.one";
    for (int w = 0; w < writers; ++w) {
      const std::string caches = bench_support::scratch_folder().file(folder + "-writer-" + std::to_string(w));
      std::filesystem::create_directories(caches);
      auto cache = notebook::open_section_cache(caches + "/cache.sqlite", std::nullopt, share, location);
      if (!cache) give_up("open_section_cache", to_string(cache.error()));
      auto section = notebook::resume_smb(location, std::move(*cache), notebook::kShareSectionLimit, share,
                                          std::make_shared<notebook::SectionNotifier>([] {}));
      if (!section) give_up("resume_smb", to_string(section.error()));
      members_.push_back(std::make_unique<notebook::Section>(std::move(*section)));
    }
    for (int w = 0; w < writers; ++w) collectors_.emplace_back([this, w] { collect(w); });
  }
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  ~Team() {
    for (auto& member : members_) {
      auto stopped = notebook::take_section_result(*member);
      if (stopped && !*stopped) give_up("worker", to_string(stopped->error()));
      // An empty change is never the worker's: it ends the collector.
      (void)member->events.send(notebook::section_event::ChangedPages{});
    }
    for (std::thread& collector : collectors_) collector.join();
    for (auto& member : members_) notebook::stop_section_owner(*member->cache->shared);
  }

  // One round: the team's edits submitted in turns, each writer taking its share, then every receipt
  // awaited.
  void round() {
    const int writers = static_cast<int>(members_.size());
    for (int k = 0; k < kEditsPerWriter; ++k) {
      for (int t = 0; t < kTeam; ++t) {
        const int w = t % writers;
        const std::size_t edit = static_cast<std::size_t>(t) + kTeam * (next_ + static_cast<std::size_t>(k));
        std::lock_guard lock(mutex_);  // a receipt cannot come in before its submission is noted
        auto id = notebook::submit_edit(*members_[w], "Ann", typing(edit));
        if (!id) give_up("submit_edit", to_string(id.error()));
        pending_.emplace(std::make_pair(w, *id), Clock::now());
      }
    }
    next_ += kEditsPerWriter;
    std::unique_lock lock(mutex_);
    if (!published_.wait_for(lock, kRoundLimit, [this] { return pending_.empty(); })) {
      give_up("round", std::to_string(pending_.size()) + " edits never published");
    }
  }

  std::vector<double> latencies_ms() const {
    std::lock_guard lock(mutex_);
    return latencies_ms_;
  }
  std::size_t refusals() const {
    std::lock_guard lock(mutex_);
    std::size_t all = 0;
    for (const auto& [text, count] : refusal_texts_) all += count;
    return all;
  }
  std::map<std::string, std::size_t> refusal_texts() const {
    std::lock_guard lock(mutex_);
    return refusal_texts_;
  }

 private:
  void collect(int w) {
    notebook::Section& section = *members_[w];
    while (auto event = section.events_rx.receive()) {
      if (const auto* changed = std::get_if<notebook::section_event::ChangedPages>(&*event)) {
        if (changed->pages.empty()) return;
      } else if (const auto* progress = std::get_if<notebook::section_event::EditProgress>(&*event)) {
        if (!std::holds_alternative<notebook::edit_outcome_kind::Published>(progress->state)) continue;
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
          if (it->first.first == w && it->first.second <= static_cast<std::int64_t>(progress->edit)) {
            latencies_ms_.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
            it = pending_.erase(it);
          } else {
            ++it;
          }
        }
        published_.notify_all();
      } else if (const auto* storage = std::get_if<notebook::section_event::StorageFailed>(&*event)) {
        std::lock_guard lock(mutex_);
        ++refusal_texts_[to_string(storage->error)];
      } else if (const auto* failed = std::get_if<notebook::section_event::SyncFailed>(&*event)) {
        std::lock_guard lock(mutex_);
        ++refusal_texts_[failed->text];
      }
    }
  }

  std::vector<std::unique_ptr<notebook::Section>> members_;
  std::vector<std::thread> collectors_;
  std::size_t next_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable published_;
  std::map<std::pair<int, std::int64_t>, Clock::time_point> pending_;
  std::vector<double> latencies_ms_;
  std::map<std::string, std::size_t> refusal_texts_;
};

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void TeamPublish(benchmark::State& state, int writers) {
  static int run = 0;
  if (auto why = notebook::smb::testing::servers_unavailable()) {
    state.SkipWithError(why->c_str());
    return;
  }
  const auto* server = notebook::smb::testing::server(notebook::smb::testing::ServerKind::Signed);
  if (!server) {
    state.SkipWithError("smbd did not start");
    return;
  }
  Team team(*server, writers, run++);
  for (auto _ : state) team.round();
  const std::vector<double> latencies = team.latencies_ms();
  const double edits = static_cast<double>(latencies.size());
  state.counters["latency_median_ms"] = quantile(latencies, 0.5);
  state.counters["latency_p95_ms"] = quantile(latencies, 0.95);
  state.counters["refusals_per_edit"] = edits > 0 ? static_cast<double>(team.refusals()) / edits : 0;
  state.counters["edits"] = edits;
  for (const auto& [text, count] : team.refusal_texts()) {
    std::fprintf(stderr, "%d writer(s): %zu x %s\n", writers, count, text.c_str());
  }
}

BENCHMARK_CAPTURE(TeamPublish, ten_writers, kTeam)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TeamPublish, one_writer, 1)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv, {{"TeamPublish/ten_writers", "TeamPublish/one_writer"}});
}
