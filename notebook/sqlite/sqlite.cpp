// The connection and statement wrapper and the unhex application function.
#include "notebook/sqlite/sqlite.hpp"

#include <utility>

namespace notebook {

namespace {

std::unexpected<DatabaseError> sqlite_fail(sqlite3* db, int rc) {
  DatabaseError error;
  error.kind = DatabaseError::Kind::Sqlite;
  error.code = rc & 0xFF;
  error.extended = rc;
  if (db && sqlite3_extended_errcode(db) == rc) {
    error.message = sqlite3_errmsg(db);
  } else {
    error.message = sqlite3_errstr(rc);
  }
  return std::unexpected(std::move(error));
}

std::unexpected<DatabaseError> wrapper_fail(DatabaseError::Kind kind, const char* text) {
  DatabaseError error;
  error.kind = kind;
  error.code = SQLITE_MISMATCH;
  error.extended = SQLITE_MISMATCH;
  error.message = text;
  return std::unexpected(std::move(error));
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void unhex_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = sqlite3_value_text(argv[0]);
  const int length = sqlite3_value_bytes(argv[0]);
  if (!text) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (length % 2 != 0) {
    sqlite3_result_null(context);
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length / 2));
  for (int i = 0; i < length; i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) {
      sqlite3_result_null(context);
      return;
    }
    bytes[static_cast<std::size_t>(i / 2)] = static_cast<std::uint8_t>(high * 16 + low);
  }
  // An empty blob, not NULL, for an empty text; SQLite needs a non-null pointer for that.
  static const std::uint8_t empty = 0;
  sqlite3_result_blob64(context, bytes.empty() ? &empty : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, point = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      point = (point << 6) | (d & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (point < kLeast[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string to_string(const DatabaseError& error) { return error.message; }

// --- Connection ---

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    drop();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { drop(); }

void Connection::drop() {
  cache_.clear();
  if (db_) {
    // Closing can only fail over unfinished statements, and every statement is finished above or owned
    // by a caller who let it go first; v2 defers the close in that case instead of leaking.
    (void)sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

DbResult<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    auto failure = sqlite_fail(db, rc);
    if (db) (void)sqlite3_close_v2(db);  // the handle of a failed open only holds its error
    return failure;
  }
  Connection connection(db);
  (void)sqlite3_extended_result_codes(db, 1);  // always succeeds on an open handle
  const int fn = sqlite3_create_function_v2(db, "unhex", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                            nullptr, unhex_function, nullptr, nullptr, nullptr);
  if (fn != SQLITE_OK) return sqlite_fail(db, fn);
  return connection;
}

DbResult<void> Connection::exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlite_fail(db_, rc);
  return {};
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return sqlite_fail(db_, rc);
  if (!stmt) return wrapper_fail(DatabaseError::Kind::NoRows, "The statement text holds no statement");
  return Statement(db_, stmt);
}

CachedStatement::~CachedStatement() {
  if (statement_) statement_->reset();
}

DbResult<CachedStatement> Connection::cached(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    auto prepared = prepare(sql);
    if (!prepared) return std::unexpected(prepared.error());
    found = cache_.emplace(sql, std::make_unique<Statement>(std::move(*prepared))).first;
  }
  found->second->reset();
  return CachedStatement(found->second.get());
}

DbResult<void> Connection::close() {
  cache_.clear();
  if (!db_) return {};
  sqlite3* db = std::exchange(db_, nullptr);
  const int rc = sqlite3_close(db);
  if (rc != SQLITE_OK) {
    auto failure = sqlite_fail(db, rc);
    (void)sqlite3_close_v2(db);  // a close that failed over open statements completes when they go
    return failure;
  }
  return {};
}

DatabaseError Connection::last_error() const {
  const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
  return sqlite_fail(db_, rc).error();
}

// --- Statement ---

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

DbResult<void> Statement::check(int rc) const {
  if (rc != SQLITE_OK) return sqlite_fail(db_, rc);
  return {};
}

DbResult<void> Statement::bind(int index, std::int64_t value) { return check(sqlite3_bind_int64(stmt_, index, value)); }

DbResult<void> Statement::bind(int index, std::span<const std::uint8_t> blob) {
  static const std::uint8_t empty = 0;
  return check(sqlite3_bind_blob64(stmt_, index, blob.empty() ? &empty : blob.data(), blob.size(), SQLITE_TRANSIENT));
}

DbResult<void> Statement::bind_text(int index, std::string_view text) {
  return check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

DbResult<void> Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_, index)); }

DbResult<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return sqlite_fail(db_, rc);
}

DbResult<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

void Statement::reset() {
  // reset reports the last step's failure again, which was reported when it happened.
  (void)sqlite3_reset(stmt_);
  (void)sqlite3_clear_bindings(stmt_);
}

DbResult<std::int64_t> Statement::column_int64(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return wrapper_fail(DatabaseError::Kind::ColumnType, "A cache column does not hold an integer");
  }
  return sqlite3_column_int64(stmt_, column);
}

DbResult<std::optional<std::span<const std::uint8_t>>> Statement::column_blob(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<std::span<const std::uint8_t>>{};
  if (type != SQLITE_BLOB) {
    return wrapper_fail(DatabaseError::Kind::ColumnType, "A cache column does not hold a blob");
  }
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (size == 0) return std::optional<std::span<const std::uint8_t>>(std::span<const std::uint8_t>{});
  if (!data) return sqlite_fail(db_, SQLITE_NOMEM);
  return std::optional<std::span<const std::uint8_t>>(std::span(data, static_cast<std::size_t>(size)));
}

DbResult<std::optional<std::string>> Statement::column_text(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<std::string>{};
  if (type != SQLITE_TEXT) {
    return wrapper_fail(DatabaseError::Kind::ColumnType, "A cache column does not hold text");
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (!data && size > 0) return sqlite_fail(db_, SQLITE_NOMEM);
  std::string text = data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
  if (!valid_utf8(text)) return wrapper_fail(DatabaseError::Kind::NotUtf8, "A cache text is not valid UTF-8");
  return std::optional<std::string>(std::move(text));
}

DbResult<std::int64_t> query_int64(Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return wrapper_fail(DatabaseError::Kind::NoRows, "Query returned no rows");
  return stmt->column_int64(0);
}

DbResult<std::string> query_text(Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return wrapper_fail(DatabaseError::Kind::NoRows, "Query returned no rows");
  auto text = stmt->column_text(0);
  if (!text) return std::unexpected(text.error());
  if (!*text) return wrapper_fail(DatabaseError::Kind::ColumnType, "A cache column does not hold text");
  return std::move(**text);
}

}  // namespace notebook
