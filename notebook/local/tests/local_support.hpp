// What the storage tests and those above them share: a fresh folder on disk per test, section images
// made by the test-side section builder, and whole files written and read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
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

// The I/O failure of a NotebookError as "<kind text>|<display>", or the display alone for other kinds.
inline std::string io_of(const NotebookError& error) {
  if (const auto* io = error.io()) return std::string(io_error_kind_text(io->kind)) + "|" + to_string(error);
  return to_string(error);
}

}  // namespace notebook::testing
