// Folder listings on real folders: the path rule, resolution below the root with links inside and out,
// entry kinds and times, the maximum, names that are not UTF-8, the placeholder pass; the path forms of
// placeholders and shares, and the folder match of the background pass.
#include "notebook/local/folder_listing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "notebook/local/tests/local_support.hpp"

namespace notebook {
namespace {
namespace folder_listing_test {

using testing::Bytes;
namespace fs = std::filesystem;

std::string kind_of(const IoResult<std::vector<FolderEntry>>& listed) {
  return listed ? "ok" : std::string(io_error_kind_text(listed.error().kind));
}

TEST(RelativePath, AcceptsOnlyPathsThatStayBelowTheRoot) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},           {"a", true},         {"a/b.one", true},    {".hidden", true},  {"...", true},
      {"a b/ü.one", true},  {"a//b", false},     {"/a", false},        {"a/", false},      {"/", false},
      {".", false},         {"..", false},       {"a/./b", false},     {"a/../b", false},  {"../a", false},
      {"a\\b", false},      {"a\\..\\b", false}, {std::string_view("a\0b", 3), false},
  };
  for (const auto& [path, valid] : cases) EXPECT_EQ(valid_relative_path(path), valid) << path;
}

TEST(RelativePath, LiesWithinComparesWholeComponents) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"/n", "/n", true},     {"/n", "/n/a", true},  {"/n", "/nb", false},  {"/n/", "/n/a", true},
      {"/n/", "/n", true},    {"/", "/x/y", true},   {"/n/a", "/n", false}, {"", "/n", false},
  };
  for (const auto& [root, path, inside] : cases) EXPECT_EQ(lies_within(root, path), inside) << root << " " << path;
}

// A canonical root holding a file, a folder, a link to a folder inside and links to a folder and a
// file outside the root.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(folder_.path()).string() + "/notebook";
    outside_ = fs::canonical(folder_.path()).string() + "/outside";
    fs::create_directories(root_ + "/group");
    fs::create_directories(outside_);
    testing::write_file(root_ + "/a.one", Bytes(5, 1));
    testing::write_file(outside_ + "/secret.one", Bytes(9, 2));
    fs::create_directory_symlink(root_ + "/group", root_ + "/inner");
    fs::create_directory_symlink(outside_, root_ + "/out");
    fs::create_symlink(outside_ + "/secret.one", root_ + "/secret.one");
  }

  std::vector<FolderEntry> listed(std::string_view relative, std::size_t maximum = 100) {
    auto entries = list_local_folder(root_, relative, maximum);
    EXPECT_TRUE(entries) << (entries ? "" : to_string(entries.error()));
    if (!entries) return {};
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return *entries;
  }

  testing::TempFolder folder_;
  std::string root_;
  std::string outside_;
};

TEST_F(Listing, ResolvesBelowTheRootOnly) {
  EXPECT_EQ(resolve_local_folder(root_, ""), root_);
  EXPECT_EQ(resolve_local_folder(root_, "group"), root_ + "/group");
  EXPECT_EQ(resolve_local_folder(root_, "inner"), root_ + "/group");
  const std::pair<std::string_view, IoErrorKind> refused[] = {
      {"out", IoErrorKind::PermissionDenied},
      {"out/secret.one", IoErrorKind::PermissionDenied},
      {"secret.one", IoErrorKind::PermissionDenied},
      {"missing", IoErrorKind::NotFound},
      {"a.one/x", IoErrorKind::NotADirectory},
  };
  for (const auto& [relative, kind] : refused) {
    auto resolved = resolve_local_folder(root_, relative);
    ASSERT_FALSE(resolved) << relative;
    EXPECT_EQ(resolved.error().kind, kind) << relative << ": " << to_string(resolved.error());
  }
}

TEST_F(Listing, BadPathsAreRefusedBeforeAnyAccess) {
  // Under a root that does not exist any access fails with NotFound; the refusal comes first.
  const std::string missing = root_ + "/no-such-root";
  for (std::string_view bad : {"a//b", "/a", "a/", ".", "..", "a/../b", "a\\b"}) {
    EXPECT_EQ(resolve_local_folder(missing, bad).error().kind, IoErrorKind::InvalidInput) << bad;
    EXPECT_EQ(kind_of(list_local_folder(missing, bad, 10)), "invalid input parameter") << bad;
    EXPECT_EQ(read_local_notebook_file(missing, bad, 10).error().kind, IoErrorKind::InvalidInput) << bad;
  }
  EXPECT_EQ(resolve_local_folder(missing, "").error().kind, IoErrorKind::NotFound);
}

TEST_F(Listing, ListsEachKindWithoutFollowingLinks) {
  ASSERT_EQ(::mkfifo((root_ + "/pipe").c_str(), 0600), 0);
  const std::vector<FolderEntry> entries = listed("");
  std::vector<std::pair<std::string, EntryKind>> kinds;
  for (const auto& entry : entries) kinds.emplace_back(entry.name, entry.kind);
  const std::vector<std::pair<std::string, EntryKind>> expected = {
      {"a.one", EntryKind::File},  {"group", EntryKind::Folder},     {"inner", EntryKind::Other},
      {"out", EntryKind::Other},   {"pipe", EntryKind::Other},       {"secret.one", EntryKind::Other},
  };
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(entries[0].size, 5u);
  // The link's own size (the length of its target text), not the secret file's.
  EXPECT_EQ(entries[5].size, (outside_ + "/secret.one").size());

  // Through the link inside: the folder it points at. Through the link out: refused.
  testing::write_file(root_ + "/group/b.one", Bytes(3, 0));
  EXPECT_EQ(listed("inner"), listed("group"));
  EXPECT_EQ(kind_of(list_local_folder(root_, "out", 10)), "permission denied");
}

TEST_F(Listing, ModificationTimesAreNanosecondsAndNeverBeforeTheEpoch) {
  const std::string path = root_ + "/group/dated.one";
  testing::write_file(path, Bytes(1, 0));
  const struct timespec after[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), after, 0), 0);
  EXPECT_EQ(listed("group")[0].modified, 1'700'000'000'123'456'789u);
  const struct timespec before[2] = {{0, UTIME_OMIT}, {-86400, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
  EXPECT_EQ(listed("group")[0].modified, 0u);
}

TEST_F(Listing, TheMaximumListsFullyAndOneMoreFails) {
  for (int i = 0; i < 4; ++i) testing::write_file(root_ + "/group/" + std::to_string(i) + ".one", {});
  EXPECT_EQ(listed("group", 4).size(), 4u);
  EXPECT_EQ(kind_of(list_local_folder(root_, "group", 3)), "file too large");
  EXPECT_EQ(kind_of(list_local_folder(root_, "group", 0)), "file too large");
  fs::create_directory(root_ + "/empty");
  EXPECT_TRUE(listed("empty", 0).empty());
}

TEST_F(Listing, NamesThatAreNotUtf8FailTheListing) {
  testing::write_file(root_ + "/group/bad\xff.one", {});
  EXPECT_EQ(kind_of(list_local_folder(root_, "group", 10)), "invalid data");
}

TEST_F(Listing, PlaceholdersStandForTheSectionsTheyName) {
  struct Case {
    std::vector<std::string> files;  // the placeholders hold two bytes, real files one
    std::vector<std::tuple<std::string, EntryKind, std::uint64_t>> listed;
  };
  const Case cases[] = {
      {{".Notes.one.icloud"}, {{"Notes.one", EntryKind::Placeholder, 2}}},
      {{".Notes.one.icloud", "Notes.one"}, {{"Notes.one", EntryKind::File, 1}}},
      {{".Open Notebook.onetoc2.icloud"}, {{"Open Notebook.onetoc2", EntryKind::Placeholder, 2}}},
      {{".SHOUT.ONE.icloud"}, {{"SHOUT.ONE", EntryKind::Placeholder, 2}}},
      {{".picture.png.icloud"}, {{".picture.png.icloud", EntryKind::File, 2}}},
      {{".one.icloud", "..icloud"}, {{"..icloud", EntryKind::File, 2}, {".one.icloud", EntryKind::File, 2}}},
      {{".x.one.ICLOUD"}, {{".x.one.ICLOUD", EntryKind::File, 2}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string folder = "case" + std::to_string(n++);
    fs::create_directory(root_ + "/" + folder);
    for (const auto& file : c.files) {
      testing::write_file(root_ + "/" + folder + "/" + file, Bytes(file.ends_with(".icloud") || file.ends_with(".ICLOUD") ? 2 : 1, 0));
    }
    std::vector<std::tuple<std::string, EntryKind, std::uint64_t>> got;
    for (const auto& entry : listed(folder)) got.emplace_back(entry.name, entry.kind, entry.size);
    EXPECT_EQ(got, c.listed) << c.files[0];
  }
}

TEST_F(Listing, NotebookFilesAreReadBelowTheRootOnly) {
  EXPECT_EQ(read_local_notebook_file(root_, "a.one", 5), Bytes(5, 1));
  EXPECT_EQ(read_local_notebook_file(root_, "a.one", 4).error().kind, IoErrorKind::FileTooLarge);
  EXPECT_EQ(read_local_notebook_file(root_, "secret.one", 100).error().kind, IoErrorKind::PermissionDenied);
  EXPECT_EQ(read_local_notebook_file(root_, "out/secret.one", 100).error().kind, IoErrorKind::PermissionDenied);
}

TEST(Placeholder, PathReplacesTheFinalComponent) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"/n/Notes.one", "/n/.Notes.one.icloud"},
      {"Notes.one", ".Notes.one.icloud"},
      {"/n/group/", "/n/.group.icloud"},
      {"/n/..", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/n/bad\xff.one", std::nullopt},
  };
  for (const auto& [path, placeholder] : cases) EXPECT_EQ(icloud_placeholder_path(path), placeholder) << path;
}

TEST(Placeholder, TargetIsASectionOrTableOfContentsName) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {".a.one.icloud", "a.one"},
      {".A.OnE.icloud", "A.OnE"},
      {".b.onetoc2.icloud", "b.onetoc2"},
      {"..one.icloud", ".one"},
      {".one.icloud", std::nullopt},
      {"..icloud", std::nullopt},
      {".icloud", std::nullopt},
      {".a.png.icloud", std::nullopt},
      {"a.one.icloud", std::nullopt},
      {".a.one", std::nullopt},
      {".a.onetoc.icloud", std::nullopt},
  };
  for (const auto& [name, target] : cases) EXPECT_EQ(icloud_placeholder_target(name), target) << name;
}

TEST(SharePaths, JoinKindAndBase) {
  EXPECT_EQ(share_path("", ""), "");
  EXPECT_EQ(share_path("", "a.one"), "a.one");
  EXPECT_EQ(share_path("Books/Work", ""), "Books/Work");
  EXPECT_EQ(share_path("Books/Work", "g/a.one"), "Books/Work/g/a.one");

  EXPECT_EQ(share_entry_kind(0x20), EntryKind::File);
  EXPECT_EQ(share_entry_kind(0x10), EntryKind::Folder);
  EXPECT_EQ(share_entry_kind(0x410), EntryKind::Other);
  EXPECT_EQ(share_entry_kind(0x400), EntryKind::Other);

  EXPECT_EQ(share_folder_base("Books\\Work"), "Books/Work");
  EXPECT_EQ(share_folder_base(""), "");
  for (std::string_view bad : {"\\Books", "Books\\", "Books\\..\\x", "a//b"}) {
    ASSERT_FALSE(share_folder_base(bad)) << bad;
    EXPECT_EQ(share_folder_base(bad).error().kind, IoErrorKind::InvalidInput) << bad;
  }
}

TEST(PathInFolders, MatchesWholeLeadingComponentsIgnoringAsciiCase) {
  const std::tuple<std::set<std::string>, std::string_view, bool> cases[] = {
      {{"Notes"}, "notes/x", true},   {{"Notes"}, "NOTES", true},       {{"Notes"}, "Notes2/x", false},
      {{"Notes"}, "Note", false},     {{"/Notes/"}, "Notes/a/b", true}, {{"/"}, "anything/at/all", true},
      {{""}, "x", true},              {{}, "x", false},                 {{"a/b"}, "A/B/c", true},
      {{"a/b"}, "a/bc", false},       {{"Ä"}, "ä/x", false},            {{"x", "Ä"}, "Ä/y", true},
  };
  for (const auto& [folders, path, inside] : cases) EXPECT_EQ(path_in_folders(folders, path), inside) << path;
}

}  // namespace folder_listing_test
}  // namespace
}  // namespace notebook
