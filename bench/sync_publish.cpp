// Publishing an edit through the synchronization worker, and telling that a section has nothing to do.
//
// SyncPublish/submit_to_receipt: one Edit of one Text operation (a character typed at the start of a
// page's first paragraph, the pages in turn) submitted to an open notebook section, timed until its
// worker reports it published: the owner applies and queues it, the worker seals the batch, marks it
// attempted, commits the transaction into the section file and records the publication with its
// receipts. BarePublish/commit_and_record is the baseline in the same run and folder: the same edit,
// queued and sealed outside the timing on a cache of its own, then only commit_local_file of the sealed
// transaction and record_publication. The ratio is what queueing, sealing and the worker's own
// bookkeeping add to the two steps no publication can do without.
//
// SyncIdle/sync_is_idle: the check on an idle section (nothing queued, the file equal to the cached
// base) that a worker makes before each pass. BareIdle/header_and_query is its baseline: the first 1024
// bytes of the file read (open, read, close) and one query on the cache's connection under its mutex.
// The check reads the queue's state in one statement; beyond the baseline it loads the base's first
// stored chunk (16 KiB, for its first 1024 bytes) and asks the file's length.
//
// Both ratios are printed after the runs, of the least time of each when run with repetitions (aims: the
// publication at most 2 times its baseline, the idle check at most 1.5 times).
//
// The folder is made beside the benchmark binary, on the build's disk, so that synchronization is real.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "bench/typing.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/session/session.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/sync/publication.hpp"

namespace {

using bench_support::Folder;
using bench_support::typing;
using bench_support::typing_section;
using bench_support::give_up;

[[maybe_unused]] const bool named = (bench_support::benchmark_name = "sync_publish", true);

const Folder& folder() { return bench_support::scratch_folder(); }

void write_section(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const auto& image = typing_section().image;
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) give_up("write", path);
}

// A fresh section file and its cache, opened for its owner, under `name` in the folder.
notebook::SectionCache fresh_cache(const std::string& name, std::string& file) {
  file = folder().file(name + ".one");
  write_section(file);
  const std::string path = folder().file(name + ".cache");
  auto created = notebook::create_cache(path, typing_section().image, std::nullopt);
  if (!created) give_up("create_cache", to_string(created.error()));
  auto cache = notebook::open_cache(path, std::nullopt);
  if (!cache) give_up("open_cache", to_string(cache.error()));
  return std::move(*cache);
}

// Blocks until the worker reports an edit at or after `id` published; false when it reported a failure.
bool until_published(notebook::Section& section, std::int64_t id, std::string& failure) {
  for (;;) {
    auto event = section.events_rx.receive();
    if (!event) {
      failure = "the section's events ended";
      return false;
    }
    if (const auto* progress = std::get_if<notebook::section_event::EditProgress>(&*event)) {
      if (std::holds_alternative<notebook::edit_outcome_kind::Published>(progress->state) &&
          static_cast<std::int64_t>(progress->edit) >= id) {
        return true;
      }
    } else if (const auto* failed = std::get_if<notebook::section_event::SyncFailed>(&*event)) {
      failure = failed->text;
      return false;
    } else if (const auto* storage = std::get_if<notebook::section_event::StorageFailed>(&*event)) {
      failure = to_string(storage->error);
      return false;
    }
  }
}

void SyncPublish(benchmark::State& state, int) {
  static int run = 0;
  const std::string book = folder().file("book-" + std::to_string(run));
  const std::string caches = folder().file("caches-" + std::to_string(run++));
  std::filesystem::create_directories(book);
  std::filesystem::create_directories(caches);
  write_section(book + "/Typing.one");
  auto notebook = notebook::list_notebook_folder(book, caches);
  if (!notebook) give_up("list_notebook_folder", to_string(notebook.error()));
  auto opened = notebook::open_notebook_section(*notebook, "Typing.one", std::nullopt,
                                                std::make_shared<notebook::SectionNotifier>([] {}));
  if (!opened) give_up("open_notebook_section", to_string(opened.error()));
  std::size_t edit = 0;
  for (auto _ : state) {
    auto id = notebook::submit_edit(*opened, "Ann", typing(edit++));
    if (!id) {
      state.SkipWithError(to_string(id.error()).c_str());
      break;
    }
    std::string failure;
    if (!until_published(*opened, *id, failure)) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  auto stopped = notebook::take_section_result(*opened);
  if (stopped && !*stopped) give_up("worker", to_string(stopped->error()));
  notebook::stop_section_owner(*opened->cache->shared);
}

void BarePublish(benchmark::State& state, int) {
  static int run = 0;
  std::string file;
  notebook::SectionCache cache = fresh_cache("bare-publish-" + std::to_string(run++), file);
  std::size_t edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto id = notebook::submit_section_edit(cache, "Ann", typing(edit++));
    if (!id) give_up("submit_section_edit", to_string(id.error()));
    auto batch = notebook::request_section_publication_state(cache);
    if (!batch) give_up("seal", to_string(batch.error()));
    if (!*batch || !(*batch)->transaction) give_up("seal", "nothing sealed");
    state.ResumeTiming();
    if (auto committed = notebook::commit_local_file(file, *(*batch)->transaction); !committed) {
      give_up("commit_local_file", to_string(committed.error().error));
    }
    if (auto recorded = notebook::record_publication(cache, (*batch)->id, (*batch)->transaction, std::nullopt);
        !recorded) {
      give_up("record_publication", to_string(recorded.error()));
    }
  }
  notebook::stop_section_owner(*cache.shared);
}

void SyncIdle(benchmark::State& state, int) {
  static int run = 0;
  std::string file;
  notebook::SectionCache cache = fresh_cache("idle-" + std::to_string(run++), file);
  notebook::LocalSectionStorage storage(file);
  for (auto _ : state) {
    auto idle = notebook::sync_is_idle(cache, storage);
    if (!idle || !*idle) give_up("sync_is_idle", idle ? "the section is not idle" : to_string(idle.error()));
  }
  notebook::stop_section_owner(*cache.shared);
}

void BareIdle(benchmark::State& state, int) {
  static int run = 0;
  std::string file;
  notebook::SectionCache cache = fresh_cache("bare-idle-" + std::to_string(run++), file);
  std::vector<std::uint8_t> header(1024);
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) give_up("open", file);
    const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(header.size())) give_up("pread", file);
    auto any = notebook::with_cache_connection(cache, [](notebook::Connection& db) -> notebook::NotebookResult<bool> {
      auto query = db.cached("SELECT EXISTS(SELECT 1 FROM batches)");
      if (!query) return notebook::notebook_fail(query.error());
      auto row = (*query)->step();
      if (!row) return notebook::notebook_fail(row.error());
      auto value = (*query)->column_int64(0);
      (*query)->reset();
      if (!value) return notebook::notebook_fail(value.error());
      return *value != 0;
    });
    if (!any || *any) give_up("query", any ? "batches are queued" : to_string(any.error()));
  }
  notebook::stop_section_owner(*cache.shared);
}

BENCHMARK_CAPTURE(SyncPublish, submit_to_receipt, 0)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", onestore::bench::least);
BENCHMARK_CAPTURE(BarePublish, commit_and_record, 0)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", onestore::bench::least);
BENCHMARK_CAPTURE(SyncIdle, sync_is_idle, 0)->Iterations(20000)->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", onestore::bench::least);
BENCHMARK_CAPTURE(BareIdle, header_and_query, 0)->Iterations(20000)->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"SyncPublish/submit_to_receipt", "BarePublish/commit_and_record"},
                                           {"SyncIdle/sync_is_idle", "BareIdle/header_and_query"}});
}
