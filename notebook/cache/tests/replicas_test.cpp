// Location texts and the replica layout: the folders named after them, their location files, and the cache
// files in them, on temporary folders.
#include "notebook/cache/replicas.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"

namespace notebook {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::string text_of(const std::string& path) {
  const auto bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

bool exists(const std::string& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

TEST(LocationText, JoinsAndSplitsWithoutNormalizing) {
  struct Join {
    const char* base;
    const char* name;
    const char* expected;
  };
  for (const Join& c : std::vector<Join>{
           {"", "Notes/Work.one", "Notes/Work.one"},
           {"/home/ann/Notebook", "Work.one", "/home/ann/Notebook/Work.one"},
           {"/home/ann/Notebook", "Group/Sub/Work.one", "/home/ann/Notebook/Group/Sub/Work.one"},
           {"/home/ann/Notebook/", "/Work.one", "/home/ann/Notebook///Work.one"},
           {"smb://host/share/", "", "smb://host/share//"},
       }) {
    EXPECT_EQ(location_text(c.base, c.name), c.expected) << c.base << " + " << c.name;
  }

  struct Split {
    const char* location;
    const char* before;
    const char* after;
  };
  for (const Split& c : std::vector<Split>{
           {"Work.one", "", "Work.one"},
           {"", "", ""},
           {"/home/ann/Notebook/Work.one", "/home/ann/Notebook", "Work.one"},
           {"/Work.one", "", "Work.one"},
           {"Notebook/", "Notebook", ""},
           {"smb://host/share/a//b", "smb://host/share/a/", "b"},
       }) {
    EXPECT_EQ(split_location(c.location), (std::pair<std::string, std::string>{c.before, c.after})) << c.location;
  }
}

TEST(LocationText, SectionsShareTheirNotebooksLocationAndACopyHasItsOwn) {
  struct Case {
    const char* name;
    SectionEntry entry;
    const char* expected;
  };
  const std::string notebook = "/home/ann/Notebook";
  for (const Case& c : std::vector<Case>{
           {"a section of the folder", {"Work.one", true, false}, "/home/ann/Notebook"},
           {"a section in a group", {"Group/Work.one", true, false}, "/home/ann/Notebook"},
           {"a copy", {"Group/Work (copy).one", true, true}, "/home/ann/Notebook/Group/Work (copy).one"},
           {"a single section file", {"Work.one", false, false}, "/home/ann/Notebook"},
           {"a single section file marked as a copy", {"Work.one", false, true}, "/home/ann/Notebook"},
       }) {
    EXPECT_EQ(section_location(notebook, c.entry), c.expected) << c.name;
  }
}

TEST(LocationText, ShareLocationsTurnBackslashesAndTrimTheFolder) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"Notebooks\\Work", "smb://files.example/team/Notebooks/Work"},
           {"\\Notebooks\\Work\\", "smb://files.example/team/Notebooks/Work"},
           {"//Notebooks/Work//", "smb://files.example/team/Notebooks/Work"},
           {"a\\\\b", "smb://files.example/team/a//b"},
           {"", "smb://files.example/team/"},
           {"\\/\\", "smb://files.example/team/"},
       }) {
    EXPECT_EQ(share_location("files.example", "team", c.folder), c.expected) << c.folder;
  }
}

TEST(ReplicaLayout, FoldersAreNamedByTheDigestOfTheLocationText) {
  // SHA-256 of "abc".
  EXPECT_EQ(section_replica_path("/cache", "abc"),
            "/cache/replicas/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(section_replica_path("/cache/", "abc"), section_replica_path("/cache", "abc"));
  // SHA-256 of no bytes.
  EXPECT_EQ(section_replica_path("cache", ""),
            "cache/replicas/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  const std::string notebook = "/home/ann/Notebook";
  const std::string folder = section_replica_dir("/cache", notebook, {"Work.one"});
  EXPECT_EQ(folder, section_replica_path("/cache", notebook));
  EXPECT_EQ(section_replica_dir("/cache", notebook, {"Group/Plans.one"}), folder);
  EXPECT_EQ(section_replica_dir("/cache", notebook, {"Work (copy).one", true, true}),
            section_replica_path("/cache", notebook + "/Work (copy).one"));
  // One character more or in another case is another notebook.
  for (const char* other : {"/home/ann/Notebook/", "/home/ann/notebook", "/home/ann/Notebook "}) {
    EXPECT_NE(section_replica_path("/cache", other), folder) << other;
  }
}

TEST(ReplicaLayout, CreatesTheFolderWithItsLocationFileOnce) {
  TempFolder cache;
  const std::string root = (cache.path() / "deeper" / "cache").string();
  const std::string location = "/home/ann/Caf\u00e9 notes";

  auto folder = create_replica_dir(root, location);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, section_replica_path(root, location));
  EXPECT_EQ(text_of(*folder + "/location"), location);
  EXPECT_EQ(std::filesystem::directory_iterator(*folder)->path().filename(), "location");  // no leftovers

  // An existing folder is neither compared nor rewritten.
  write_file(*folder + "/location", {'o', 't', 'h', 'e', 'r'});
  auto again = create_replica_dir(root, location);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *folder);
  EXPECT_EQ(text_of(*folder + "/location"), "other");

  // A folder whose location file went is made whole again; what else it holds stays.
  std::filesystem::remove(*folder + "/location");
  write_file(*folder + "/000102030405060708090a0b0c0d0e0f.sqlite", {1, 2, 3});
  auto renewed = create_replica_dir(root, location);
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_EQ(text_of(*folder + "/location"), location);
  EXPECT_TRUE(exists(*folder + "/000102030405060708090a0b0c0d0e0f.sqlite"));
}

TEST(ReplicaLayout, ReportsACacheRootThatCannotHoldFolders) {
  TempFolder cache;
  write_file(cache.file("file"), {1});
  auto folder = create_replica_dir(cache.file("file"), "/home/ann/Notebook");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, IoErrorKind::NotADirectory);
}

TEST(ReplicaLayout, CacheFilesAreNamedByTheSectionIdentity) {
  onestore::Guid identity;
  for (std::size_t i = 0; i < identity.bytes.size(); ++i) identity.bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(cache_file_path("/cache/replicas/k", identity), "/cache/replicas/k/000102030405060708090a0b0c0d0e0f.sqlite");
  EXPECT_EQ(cache_file_path("/cache/replicas/k/", identity), "/cache/replicas/k/000102030405060708090a0b0c0d0e0f.sqlite");
  onestore::Guid high;
  high.bytes.fill(0xAB);
  EXPECT_EQ(cache_file_path("k", high), "k/abababababababababababababababab.sqlite");
}

TEST(ReplicaLayout, RemovesACacheWithWhicheverCompanionsItHas) {
  struct Case {
    const char* name;
    std::vector<const char*> present;  // suffixes of the cache path
  };
  for (const Case& c : std::vector<Case>{
           {"all three", {"", "-wal", "-shm"}},
           {"no log", {"", "-shm"}},
           {"only companions", {"-wal", "-shm"}},
           {"nothing", {}},
       }) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.file("000102030405060708090a0b0c0d0e0f.sqlite");
    for (const char* suffix : c.present) write_file(path + suffix, {1});
    write_file(folder.file("location"), {'/'});
    ASSERT_TRUE(remove_cache_files(path));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"location"});
  }
}

TEST(ReplicaLayout, RemovesARealCacheAndItsOpenLog) {
  TempFolder cache;
  auto folder = create_replica_dir(cache.path().string(), "/home/ann/Notebook");
  ASSERT_TRUE(folder) << folder.error();
  const std::string path = cache_file_path(*folder, onestore::testing::seeded_guid(3));
  testing::create_or_fail(path);
  {
    // A connection in the log's mode holds both companions while it is open; the last one to close
    // would take them away itself.
    Connection db = testing::raw_connection(path);
    EXPECT_EQ(testing::text_or_fail(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(testing::int_or_fail(db, "SELECT count(*) FROM batches"), 0);
    ASSERT_TRUE(exists(path + "-wal"));
    ASSERT_TRUE(exists(path + "-shm"));
    ASSERT_TRUE(remove_cache_files(path));
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(exists(path + suffix)) << suffix;
  }
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(exists(path + suffix)) << suffix;
}

TEST(ReplicaLayout, StopsAtTheFirstFailureLeavingTheRest) {
  TempFolder folder;
  const std::string path = folder.file("cache.sqlite");
  std::filesystem::create_directory(path);  // no file can be unlinked there
  write_file(path + "-wal", {1});
  auto removed = remove_cache_files(path);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind, IoErrorKind::IsADirectory);
  EXPECT_TRUE(exists(path + "-wal"));
}

}  // namespace
}  // namespace notebook
