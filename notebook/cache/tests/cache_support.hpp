// What the cache tests share: a fresh folder on disk per test, section images made by the test-side
// section builder, and plain SQL on cache files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notebook/cache/error.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/sqlite.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace notebook::testing {

using Bytes = std::vector<std::uint8_t>;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-cache-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// A small section made by the test-side builder: two pages with a paragraph each.
inline const Bytes& small_section() {
  static const Bytes image = [] {
    onestore::testing::SectionSpec spec;
    spec.seed = 7;
    for (const char* title : {"First", "Second"}) {
      onestore::testing::PageSpec page;
      page.title = title;
      spec.pages.push_back(page);
    }
    return onestore::testing::build_section(spec).image;
  }();
  return image;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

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

// The I/O failure of a NotebookError as "<kind text>|<display>", or the display alone for other kinds.
inline std::string io_of(const NotebookError& error) {
  if (const auto* io = error.io()) return std::string(io_error_kind_text(io->kind)) + "|" + to_string(error);
  return to_string(error);
}

// A cache created from the small section at `path`; a failure fails the test.
inline void create_or_fail(const std::string& path, const Bytes& image = small_section()) {
  auto created = create_cache(path, image, std::nullopt);
  if (!created) ADD_FAILURE() << "create_cache: " << to_string(created.error());
}

}  // namespace notebook::testing
