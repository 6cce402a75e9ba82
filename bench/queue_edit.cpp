// Queueing edits through a section's cache, as the window's save step does. QueueEdit/submit sends one
// Edit of one Text operation (a character typed at the start of a page's first paragraph, the pages in
// turn) through submit_section_edit and waits for its id: the owner applies it to its working section,
// writes it into the open batch and commits, one transaction per edit since each request is a burst of
// its own. QueueEdit/paste does the same with a paste of 300 paragraphs as a new outline (bench_support::
// pasting), the wait the save step of such a paste makes the window's thread.
//
// BareInsert/own_transaction is the baseline in the same run and the same folder: the same edit's JSON
// text inserted into a table of the same columns, each in its own BEGIN IMMEDIATE ... COMMIT, on a
// write-ahead-logged database with synchronous=FULL. Both pay one synchronized commit per edit; the
// ratio is what applying, encoding and the queue's own bookkeeping add to it.
//
// The folder is made beside the benchmark binary, on the build's disk, so that synchronization is real
// (a tmpfs folder would make every commit nearly free).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "bench/typing.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/json/edit.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/sqlite/sqlite.hpp"

namespace {

using bench_support::Folder;
using bench_support::pasting;
using bench_support::typing;
using bench_support::typing_section;
using bench_support::give_up;

// Named before anything can fail.
[[maybe_unused]] const bool named = (bench_support::benchmark_name = "queue_edit", true);

const Folder& folder() { return bench_support::scratch_folder(); }

void QueueEdit(benchmark::State& state, onestore::Edit (*make)(std::size_t)) {
  static int run = 0;
  const std::string path = folder().file(("queue-" + std::to_string(run++) + ".cache").c_str());
  if (auto created = notebook::create_cache(path, typing_section().image, std::nullopt); !created) {
    give_up("create_cache", to_string(created.error()));
  }
  auto cache = notebook::open_cache(path, std::nullopt);
  if (!cache) give_up("open_cache", to_string(cache.error()));
  std::size_t edit = 0;
  for (auto _ : state) {
    auto id = notebook::submit_section_edit(*cache, "Ann", make(edit++));
    if (!id) {
      state.SkipWithError(to_string(id.error()).c_str());
      break;
    }
  }
  notebook::stop_section_owner(*cache->shared);
}

void BareInsert(benchmark::State& state, onestore::Edit (*make)(std::size_t)) {
  static int run = 0;
  const std::string path = folder().file(("bare-" + std::to_string(run++) + ".db").c_str());
  auto db = notebook::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) give_up("open", to_string(db.error()));
  if (auto setup = db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                            "CREATE TABLE edits (id INTEGER PRIMARY KEY AUTOINCREMENT, batch INTEGER NOT NULL,"
                            " author TEXT NOT NULL, edit TEXT NOT NULL, payloads TEXT) STRICT;");
      !setup) {
    give_up("setup", to_string(setup.error()));
  }
  std::size_t edit = 0;
  for (auto _ : state) {
    // The edit made inside the timing on both sides, and its JSON text as the queue makes it.
    auto text = notebook::edit_to_json(make(edit++));
    if (!text) give_up("edit_to_json", "the edit has no JSON form");
    if (auto begun = db->exec("BEGIN IMMEDIATE"); !begun) give_up("begin", to_string(begun.error()));
    auto insert = db->cached("INSERT INTO edits(id, batch, author, edit, payloads) VALUES (NULL, 1, ?1, ?2, NULL)");
    if (!insert) give_up("prepare", to_string(insert.error()));
    if (auto bound = (*insert)->bind_text(1, "Ann"); !bound) give_up("bind", to_string(bound.error()));
    if (auto bound = (*insert)->bind_text(2, *text); !bound) give_up("bind", to_string(bound.error()));
    if (auto ran = (*insert)->run(); !ran) give_up("insert", to_string(ran.error()));
    if (auto committed = db->exec("COMMIT"); !committed) give_up("commit", to_string(committed.error()));
  }
}

BENCHMARK_CAPTURE(QueueEdit, submit, typing)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BareInsert, own_transaction, typing)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QueueEdit, paste, pasting)->Iterations(bench_support::kTypingPages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareInsert, paste, pasting)->Iterations(bench_support::kTypingPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"QueueEdit/submit", "BareInsert/own_transaction"},
                                           {"QueueEdit/paste", "BareInsert/paste"}});
}
