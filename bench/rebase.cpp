// Rebasing a queue of 1,000 typing edits onto a section file whose other pages another writer changed.
// Rebase/queue runs rebase_working_cache on a fresh copy of the cache each time (the copy, the opening of
// its connection and the writing of the queue through it are outside the timing): both images read, the queue read and decoded, the base and
// the new image opened, every edit merged onto the new image one operation at a time, and the cache
// rewritten in one synchronized transaction.
//
// BuildWorkingSection/queue is the baseline in the same run: build_working_section of the same cache, the
// base image opened and the same 1,000 edits read, decoded and applied, which is what the owner does
// every time it loads. The ratio is what the merge and the rewrite add to replaying the queue.
//
// The edits type into the first ten pages; the other writer changed the other ten, so no edit conflicts
// and none is rewritten. The folder is made beside the benchmark binary, on the build's disk, so that the
// rewrite's synchronization is real.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/rebase.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"

namespace {

constexpr std::size_t kPages = 20;
constexpr std::size_t kEditedPages = 10;  // the queue's; the other writer changed the rest
constexpr std::size_t kEdits = 1000;
constexpr std::uint64_t kEditTime = 132670944000000000ull;

using bench_support::Folder;
using bench_support::give_up;

// Named before anything can fail.
[[maybe_unused]] const bool named = (bench_support::benchmark_name = "rebase", true);

const Folder& folder() { return bench_support::scratch_folder(); }

// Pages of one outline with two paragraphs of text each.
const onestore::testing::SectionStore& section() {
  static const onestore::testing::SectionStore built = onestore::testing::text_pages_section(
      17, onestore::testing::numbered_titles(kPages),
      {"The quick brown fox jumps over the lazy dog.", "Pack my box with five dozen jugs."});
  return built;
}

onestore::Op typed(std::size_t page, std::string with) {
  const auto& ids = section().pages[page];
  return onestore::op::Page{ids.space, onestore::page_op::Text{*ids.elements[0][0].text, {0, 0}, std::move(with)}};
}

// The section after the other writer typed into each page the queue leaves alone, committed.
const std::vector<std::uint8_t>& changed_file() {
  static const std::vector<std::uint8_t> image = [] {
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), section().image);
    if (!opened) give_up("open_section_image", onestore::to_string(opened.error()));
    std::vector<onestore::Op> ops;
    for (std::size_t page = kEditedPages; page < kPages; ++page) ops.push_back(typed(page, "Remote "));
    if (auto applied = onestore::apply_ops(*opened, "Bob", onestore::Edit{kEditTime, ops}); !applied) {
      give_up("apply_ops", onestore::to_string(applied.error()));
    }
    if (auto committed = onestore::commit_section(*opened); !committed) {
      give_up("commit_section", onestore::to_string(committed.error()));
    }
    return onestore::current_image(*opened);
  }();
  return image;
}

// The cache of the section without a queue, closed; made once.
const std::string& empty_cache() {
  static const std::string path = [] {
    const std::string made = folder().file("empty.cache");
    if (auto created = notebook::create_cache(made, section().image, std::nullopt); !created) {
      give_up("create_cache", to_string(created.error()));
    }
    return made;
  }();
  return path;
}

// A fresh copy of the empty cache with the 1,000 edits written into one open batch through the
// connection that then rebases, as the owner leaves it: the queue's rows and the log already in place.
std::unique_ptr<notebook::SectionShared> fresh_copy() {
  static int run = 0;
  const std::string path = folder().file("copy-" + std::to_string(run++) + ".cache");
  std::filesystem::copy_file(empty_cache(), path);
  auto db = notebook::open_cache_database(path);
  if (!db) give_up("open_cache_database", to_string(db.error()));
  if (auto begun = db->exec("BEGIN IMMEDIATE; INSERT INTO batches DEFAULT VALUES;"); !begun) {
    give_up("begin", to_string(begun.error()));
  }
  const std::int64_t batch = sqlite3_last_insert_rowid(db->handle());
  for (std::size_t edit = 0; edit < kEdits; ++edit) {
    const onestore::Edit typing{kEditTime + edit * 10000000ull, {typed(edit % kEditedPages, "x")}};
    if (auto id = notebook::insert_queued_edit(*db, std::nullopt, std::nullopt, batch, "Ann", typing); !id) {
      give_up("insert_queued_edit", to_string(id.error()));
    }
  }
  if (auto committed = notebook::commit_cache(*db); !committed) give_up("commit", to_string(committed.error()));
  return std::make_unique<notebook::SectionShared>(std::move(*db), std::nullopt, notebook::rebase_working_cache);
}

void Rebase(benchmark::State& state, int) {
  (void)changed_file();
  for (auto _ : state) {
    state.PauseTiming();
    auto shared = fresh_copy();
    state.ResumeTiming();
    auto changed = notebook::rebase_working_cache(*shared, changed_file());
    if (!changed) {
      state.SkipWithError(to_string(changed.error()).c_str());
      break;
    }
    state.PauseTiming();
    shared.reset();
    state.ResumeTiming();
  }
}

void BuildWorkingSection(benchmark::State& state, int) {
  auto shared = fresh_copy();
  for (auto _ : state) {
    auto working = notebook::build_working_section(shared->cache_owner.connection, std::nullopt);
    if (!working) {
      state.SkipWithError(to_string(working.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(working->open_batch);
  }
}

// With repetitions, the least of them counts: other work on the machine only ever adds time.
BENCHMARK_CAPTURE(Rebase, queue, 0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", onestore::bench::least);
BENCHMARK_CAPTURE(BuildWorkingSection, queue, 0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratio(argc, argv, "Rebase/queue", "BuildWorkingSection/queue");
}
