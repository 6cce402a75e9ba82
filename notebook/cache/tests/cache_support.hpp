// What the cache tests share besides the storage tests' helpers (local_support.hpp): plain SQL on cache
// files and caches made from a section image.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "notebook/cache/schema.hpp"
#include "notebook/local/tests/local_support.hpp"
#include "notebook/sqlite/sqlite.hpp"

namespace notebook::testing {

// A plain SQLite connection that may create the file, for laying out fixtures and looking at results.
inline Connection raw_connection(const std::string& path) {
  auto db = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) {
    ADD_FAILURE() << "open " << path << ": " << to_string(db.error());
    return {};
  }
  return std::move(*db);
}

inline void exec_or_fail(Connection& db, const char* sql) {
  auto ran = db.exec(sql);
  if (!ran) ADD_FAILURE() << sql << ": " << to_string(ran.error());
}

inline std::int64_t int_or_fail(Connection& db, const std::string& sql) {
  auto value = query_int64(db, sql);
  if (!value) {
    ADD_FAILURE() << sql << ": " << to_string(value.error());
    return -1;
  }
  return *value;
}

inline std::string text_or_fail(Connection& db, const std::string& sql) {
  auto value = query_text(db, sql);
  if (!value) {
    ADD_FAILURE() << sql << ": " << to_string(value.error());
    return {};
  }
  return *value;
}

// A cache created from the small section at `path`; a failure fails the test.
inline void create_or_fail(const std::string& path, const Bytes& image = small_section()) {
  auto created = create_cache(path, image, std::nullopt);
  if (!created) ADD_FAILURE() << "create_cache: " << to_string(created.error());
}

}  // namespace notebook::testing
