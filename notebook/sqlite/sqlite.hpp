// The cache's one way to SQLite: a move-only connection with a statement cache, and statements whose
// every value goes in through a bound parameter. Nothing here knows the cache's tables.
//
// Every connection opened here carries the application function unhex(X): the hexadecimal digits of X
// (either case) as a blob; NULL when X is NULL, holds an odd number of digits or any other character.
// It is registered deterministic, on every connection, so the cache's SQL reads the same whichever
// SQLite the program runs on (3.40 lacks the built-in one).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/result.hpp"

namespace notebook {

// A failure of SQLite itself, or of this wrapper's own checks on what SQLite gave back.
struct DatabaseError {
  enum class Kind : std::uint8_t {
    Sqlite,      // code and extended code from SQLite, message its text
    NoRows,      // a query that must give a row gave none
    ColumnType,  // a column held another type than the one read
    NotUtf8,     // a text column was not valid UTF-8
  };
  Kind kind = Kind::Sqlite;
  int code = SQLITE_ERROR;
  int extended = SQLITE_ERROR;
  std::string message;
  friend bool operator==(const DatabaseError&, const DatabaseError&) = default;
};

// SQLite's text for Sqlite failures; the wrapper's own words otherwise.
std::string to_string(const DatabaseError& error);

template <class T>
using DbResult = onestore::Expected<T, DatabaseError>;

class Statement;

// A statement of the connection's cache, lent for one use: reset (bindings cleared) when it goes.
class CachedStatement {
 public:
  explicit CachedStatement(Statement* statement) : statement_(statement) {}
  CachedStatement(CachedStatement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement();
  Statement* operator->() const { return statement_; }
  Statement& operator*() const { return *statement_; }

 private:
  Statement* statement_;
};

// One open database connection. Statements prepared through `cached` live as long as the connection.
class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens with the given SQLite open flags (extended result codes are always switched on) and
  // registers unhex.
  static DbResult<Connection> open(const std::string& path, int flags);

  // Runs a script of one or more statements without parameters.
  DbResult<void> exec(const char* sql);
  // A statement prepared for this call only.
  DbResult<Statement> prepare(std::string_view sql);
  // The connection's own prepared statement for this text, reset and with its bindings cleared.
  DbResult<CachedStatement> cached(const std::string& sql);

  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
  std::int64_t changes() const { return db_ ? sqlite3_changes64(db_) : 0; }
  sqlite3* handle() const { return db_; }
  bool is_open() const { return db_ != nullptr; }

  // Finishes every statement and closes; the close's failure is returned. The connection is closed
  // afterwards whatever the result.
  DbResult<void> close();

  // The connection's last failure as an error value.
  DatabaseError last_error() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  void drop();

  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<Statement>, std::less<>> cache_;
};

// A prepared statement. Bind with 1-based indices; step until it reports no more rows.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  DbResult<void> bind(int index, std::int64_t value);
  DbResult<void> bind(int index, std::span<const std::uint8_t> blob);
  DbResult<void> bind_text(int index, std::string_view text);
  DbResult<void> bind_null(int index);

  // True with a row to read, false when the statement is done.
  DbResult<bool> step();
  // Steps to the end, for statements that give no rows.
  DbResult<void> run();
  void reset();

  int column_type(int column) const { return sqlite3_column_type(stmt_, column); }
  DbResult<std::int64_t> column_int64(int column) const;
  // A blob (or NULL as no value). The view lasts until the next step or reset.
  DbResult<std::optional<std::span<const std::uint8_t>>> column_blob(int column) const;
  DbResult<std::optional<std::string>> column_text(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  DbResult<void> check(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One-row queries: the single integer or text of the first column of the first row.
DbResult<std::int64_t> query_int64(Connection& db, std::string_view sql);
DbResult<std::string> query_text(Connection& db, std::string_view sql);

}  // namespace notebook
