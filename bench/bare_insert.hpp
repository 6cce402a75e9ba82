// The cache benchmarks' baseline: an edit's JSON text inserted into a table of the queue's columns, each
// in its own BEGIN IMMEDIATE ... COMMIT, on a write-ahead-logged database with synchronous=FULL, so that
// it pays the one synchronized commit an edit pays in the queue and nothing else.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <string>

#include "bench/scratch_folder.hpp"
#include "notebook/json/edit.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/page/op/edit.hpp"

namespace bench_support {

// Each iteration makes the `edit`-th edit, encodes it and inserts it in a transaction of its own, into a
// database at `path`.
inline void bare_wal_inserts(benchmark::State& state, const std::string& path, onestore::Edit (*make)(std::size_t)) {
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

}  // namespace bench_support
