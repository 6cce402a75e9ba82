// What the library's tests share: a temporary folder per test, notebooks written by the notebook
// library as the program writes them, and libraries over them.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {
inline void PrintTo(const SectionListing& row, std::ostream* out) {
  *out << '{' << row.path << ", " << row.name << ", ";
  if (row.color) {
    *out << std::hex << "0x" << *row.color << std::dec;
  } else {
    *out << "no colour";
  }
  *out << '}';
}
}  // namespace quillmere

namespace quillmere::library_testing {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "quillmere_library_test.XXXXXX").string();
    EXPECT_NE(::mkdtemp(name.data()), nullptr);
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether `done` holds within `limit`, looking every 20 ms.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

inline onestore::PageCreation page_titled(const std::string& title, std::uint8_t serial) {
  onestore::PageCreation made;
  made.guid.bytes = {0x1B, 0xA7, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.series_guid.bytes = {0x1B, 0xA7, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.title = title;
  made.author = "Ann";
  made.created = 1'400'000'000;
  return made;
}

// A notebook folder `name` in `folder` holding "New Section 1.one" and then sections of these names
// (without ".one"), each with one page.
inline std::string write_notebook(const TempFolder& folder, const std::string& name,
                                  const std::vector<std::string>& more_sections) {
  const std::string path = (folder / name).string();
  auto made = notebook::create_notebook(path, (folder / "cache").string(), 0x00E4A88A, page_titled("First", 1));
  EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
  if (!made) return path;
  for (std::size_t i = 0; i < more_sections.size(); ++i) {
    auto added = notebook::create_section(*made, "", more_sections[i],
                                          page_titled(more_sections[i], static_cast<std::uint8_t>(i + 2)));
    EXPECT_TRUE(added.has_value()) << notebook::to_string(added.error());
  }
  return path;
}

// The notebook content of the folder as a library holds it.
inline LibraryContent read_content(const std::string& folder, const std::string& cache) {
  auto opened = notebook::list_notebook_folder(folder, cache);
  EXPECT_TRUE(opened.has_value()) << notebook::to_string(opened.error());
  if (!opened) return library_content::Unavailable{"unread"};
  LibraryGroup root = library_tree(opened->tree);
  return library_content::Notebook{std::move(*opened), std::move(root)};
}

inline std::shared_ptr<Library> notebook_library(const std::string& folder, const std::string& cache) {
  auto library = std::make_shared<Library>(new_library(folder, "Notes", cache));
  library->content = read_content(folder, cache);
  return library;
}

// The sections the folder lists, each group's before its groups', depth first, the recycle bin left out;
// read through the notebook library with a cache at `cache` of the test's own.
inline std::vector<std::string> listed_section_paths(const std::string& folder, const std::string& cache) {
  auto listed = notebook::list_notebook_folder(folder, cache);
  EXPECT_TRUE(listed.has_value());
  std::vector<std::string> out;
  if (!listed) return out;
  const auto walk = [&](auto&& self, const auto& group) -> void {
    for (const auto& section : group.sections) out.push_back(section.path);
    for (const auto& child : group.groups)
      if (child.path != notebook::kRecycleBinFolder) self(self, child);
  };
  walk(walk, listed->tree);
  return out;
}

}  // namespace quillmere::library_testing
