// The window's lookups: parent paths and places within places, the section a window opens on, the next
// unread section, the releases newer than the installed one and the notebooks the settings keep.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/update/update.hpp"

namespace {
namespace lookups_test {

using namespace quillmere;

LibraryKey key(std::uint8_t last) {
  LibraryKey bytes{};
  bytes[15] = last;
  return bytes;
}

LibrarySection section(std::string path, std::uint8_t id) {
  return LibrarySection{std::move(path), section_state::Listed{}, key(id), 0};
}

std::shared_ptr<Library> notebook_at(std::string path, std::vector<LibrarySection> sections) {
  auto library = std::make_shared<Library>(new_library(std::move(path), "n", "/tmp/cache"));
  LibraryGroup root;
  root.sections = std::move(sections);
  library->content = library_content::Notebook{notebook::Notebook{}, std::move(root)};
  return library;
}

TEST(Lookups, ParentPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/c", "a/b"}, {"abc", ""}, {"/abc", ""}, {"a/", "a"}, {"", ""}, {"a//b", "a/"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(parent_path(path), parent) << path;
}

TEST(Lookups, PathsWithinFolders) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
  };
  const Case cases[] = {
      {"notes/ab", "notes/a", false}, {"notes/a/b", "notes/a", true}, {"notes/a", "notes/a", true},
      {"notes", "notes/a", false},    {"a", "", false},               {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(path_lies_within(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

TEST(Lookups, FirstLibrarySection) {
  const auto empty = notebook_at("/a", {});
  const auto b = notebook_at("/b", {section("B.one", 1)});
  const auto other = notebook_at("/c", {section("C.one", 2)});
  auto single = std::make_shared<Library>(library_for_path("/d/Loose.one", "/tmp/cache"));
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<Library>> libraries;
    std::optional<std::string_view> path;
    std::optional<LibrarySectionChoice> chosen;
  };
  const Case cases[] = {
      {"the given path", {empty, b, other}, "/c", LibrarySectionChoice{other, "C.one"}},
      {"the given one lists nothing", {empty, b, other}, "/a", LibrarySectionChoice{b, "B.one"}},
      {"no path", {empty, b, other}, std::nullopt, LibrarySectionChoice{b, "B.one"}},
      {"a path not open", {other, b}, "/zzz", LibrarySectionChoice{other, "C.one"}},
      {"a single section file", {empty, single}, std::nullopt, LibrarySectionChoice{single, "/d/Loose.one"}},
      {"none lists one", {empty}, "/a", std::nullopt},
      {"no libraries", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_library_section(c.libraries, c.path), c.chosen) << c.name;
}

TEST(Lookups, NextUnreadSection) {
  const auto library = notebook_at("/notes", {section("A.one", 1), section("B.one", 2), section("C.one", 3)});
  const onestore::ExGuid in_b{onestore::Guid{}, 7}, in_c{onestore::Guid{}, 9};
  const std::map<LibraryKey, onestore::ExGuid> unread_pages{{key(2), in_b}, {key(3), in_c}};
  std::vector<std::string> asked_notebooks;
  const FirstUnreadPage unread = [&](std::string_view notebook, const LibraryKey& section) {
    asked_notebooks.emplace_back(notebook);
    const auto found = unread_pages.find(section);
    return found == unread_pages.end() ? std::nullopt : std::optional(found->second);
  };
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> then;
    std::optional<UnreadPlace> place;
  };
  const Case cases[] = {
      {"the first list before the second", {"Gone.one", "A.one", "C.one"}, {"B.one"}, UnreadPlace{"C.one", in_c}},
      {"then the second", {"A.one"}, {"Gone.one", "B.one", "C.one"}, UnreadPlace{"B.one", in_b}},
      {"nothing unread", {"A.one"}, {"Gone.one"}, std::nullopt},
      {"no lists", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(next_unread_section(c.first, c.then, *library, unread), c.place) << c.name;
  for (const std::string& asked : asked_notebooks) EXPECT_EQ(asked, "/notes");
}

TEST(Lookups, NewerReleases) {
  const std::vector<Change> changes{
      {"2024-05-01-r2", ChangeKind::Feature, "kept"},
      {"2024-04-30-r9", ChangeKind::Fix, "older day"},
      {"2024-05-01-r1", ChangeKind::Fix, "the installed one"},
      {"2024-05-1-r3", ChangeKind::Other, "not a version"},
      {"2025-01-01-r1", ChangeKind::Fix, "later day"},
  };
  const auto titles = [](const std::vector<Change>& kept) {
    std::vector<std::string> out;
    for (const Change& change : kept) out.push_back(change.title);
    return out;
  };
  EXPECT_EQ(titles(newer_releases(changes, ReleaseVersion{"2024-05-01", 1})),
            (std::vector<std::string>{"kept", "later day"}));
  EXPECT_EQ(titles(newer_releases(changes, std::nullopt)),
            (std::vector<std::string>{"kept", "older day", "the installed one", "later day"}));
  EXPECT_TRUE(release_is_newer({"2024-05-010", 1}, {"2024-05-01", 5})) << "a longer date after its beginning";
  EXPECT_FALSE(release_is_newer({"2024-05-01", 5}, {"2024-05-010", 1}));
  EXPECT_TRUE(release_is_newer({"2024-05-01", 10}, {"2024-05-01", 9})) << "numbers as numbers";
  EXPECT_FALSE(release_is_newer({"2024-05-01", 1}, {"2024-05-01", 1}));
}

TEST(Lookups, SavedNotebookPaths) {
  auto single = std::make_shared<Library>(library_for_path("/d/Loose.one", "/tmp/cache"));
  auto gone = std::make_shared<Library>(new_library("smb://files/notes", "notes", "/tmp/cache"));
  gone->content = library_content::Unavailable{"Signing in was canceled"};
  const std::shared_ptr<Library> open[] = {single, notebook_at("/b", {}), nullptr, gone};
  EXPECT_EQ(saved_notebook_paths(open), (std::vector<std::string>{"/b", "smb://files/notes"}));
  EXPECT_EQ(saved_notebook_paths({}), std::vector<std::string>{});
}

}  // namespace lookups_test
}  // namespace
