// Location texts and the replica layout: the folders named after them, their location files, and the cache
// files in them, on temporary folders.
#include "notebook/cache/replicas.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "onestore/read/header.hpp"

namespace notebook {
namespace {
namespace replicas_test {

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

// --- Moving a cache between replica folders ---

std::uintmax_t size_of(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// A cache at `path` with `count` queued edits (a picture each, so payload rows too) left in a live log,
// as a program that stopped without closing leaves it: the database file alone holds none of them.
std::vector<QueuedEdit> cache_with_live_log(const std::string& path, int count) {
  testing::create_or_fail(path);
  auto db = open_cache_database(path);
  if (!db) {
    ADD_FAILURE() << to_string(db.error());
    return {};
  }
  EXPECT_EQ(sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  testing::exec_or_fail(*db, "INSERT INTO batches DEFAULT VALUES");
  const std::int64_t batch = sqlite3_last_insert_rowid(db->handle());
  for (int i = 0; i < count; ++i) {
    const auto edit = testing::edit_of(
        {testing::added(testing::queue_identity(100), testing::picture(static_cast<std::uint32_t>(i + 1),
                                                                       testing::Bytes(64, static_cast<std::uint8_t>(i))))});
    auto id = insert_queued_edit(*db, std::nullopt, std::nullopt, batch, "Ann", edit);
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
  }
  auto queued = read_queued_edits(*db, std::nullopt, std::nullopt);
  EXPECT_TRUE(queued);
  auto closed = db->close();
  EXPECT_TRUE(closed);
  return queued ? *queued : std::vector<QueuedEdit>{};
}

TEST(MoveCacheFiles, MovesACacheWithItsLiveLogFoldedIn) {
  TempFolder cache;
  auto from_folder = create_replica_dir(cache.path().string(), "/home/ann/Old place");
  auto to_folder = create_replica_dir(cache.path().string(), "/home/ann/New place");
  ASSERT_TRUE(from_folder && to_folder);
  const std::string from = cache_file_path(*from_folder, onestore::testing::seeded_guid(4));
  const std::string to = cache_file_path(*to_folder, onestore::testing::seeded_guid(4));
  const std::vector<QueuedEdit> queued = cache_with_live_log(from, 3);
  ASSERT_EQ(queued.size(), 3u);
  ASSERT_GT(size_of(from + "-wal"), 0u);
  {
    // The database file without its log knows nothing of the edits: moving it alone would lose them.
    const std::string alone = cache.file("alone.sqlite");
    std::filesystem::copy_file(from, alone);
    Connection db = testing::raw_connection(alone);
    EXPECT_EQ(testing::int_or_fail(db, "SELECT count(*) FROM edits"), 0);
  }
  testing::write_file(from + "-shm", {});  // what a connection of another mode leaves behind

  auto moved = move_cache_files(from, to);
  ASSERT_TRUE(moved) << moved.error();
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(exists(from + suffix)) << suffix;
  for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(exists(to + suffix)) << suffix;
  EXPECT_EQ(std::filesystem::directory_iterator(*from_folder)->path().filename(), "location");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*from_folder), {}), 1);

  auto db = open_cache_database(to);
  ASSERT_TRUE(db) << to_string(db.error());
  EXPECT_EQ(testing::text_or_fail(*db, "PRAGMA journal_mode"), "wal");
  auto reread = read_queued_edits(*db, std::nullopt, std::nullopt);
  ASSERT_TRUE(reread) << to_string(reread.error());
  EXPECT_EQ(*reread, queued);
}

TEST(MoveCacheFiles, RefusesAndMovesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& from, const std::string& to)> make;
    IoErrorKind kind;
  };
  // Held open by an owner connection for the case that needs it.
  std::optional<Connection> holder;
  const Case cases[] = {
      {"no source", [](const std::string&, const std::string&) {}, IoErrorKind::NotFound},
      {"a cache at the target",
       [](const std::string& from, const std::string& to) {
         (void)cache_with_live_log(from, 2);
         (void)cache_with_live_log(to, 1);
       },
       IoErrorKind::AlreadyExists},
      {"a log at the target",
       [](const std::string& from, const std::string& to) {
         (void)cache_with_live_log(from, 2);
         testing::write_file(to + "-wal", testing::Bytes(32, 7));
       },
       IoErrorKind::AlreadyExists},
      {"a journal at the target",
       [](const std::string& from, const std::string& to) {
         (void)cache_with_live_log(from, 1);
         testing::write_file(to + "-journal", testing::Bytes(512, 7));
       },
       IoErrorKind::AlreadyExists},
      {"no database",
       [](const std::string& from, const std::string&) {
         testing::write_file(from, testing::Bytes(4096, 'x'));
       },
       IoErrorKind::InvalidData},
      {"another kind of database",
       [](const std::string& from, const std::string&) {
         Connection db = testing::raw_connection(from);
         testing::exec_or_fail(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
       },
       IoErrorKind::InvalidData},
      {"a folder", [](const std::string& from, const std::string&) { std::filesystem::create_directory(from); },
       IoErrorKind::InvalidInput},
      {"a cache its owner holds",
       [&](const std::string& from, const std::string&) {
         (void)cache_with_live_log(from, 2);
         auto db = open_cache_database(from);
         ASSERT_TRUE(db) << to_string(db.error());
         holder.emplace(std::move(*db));
       },
       IoErrorKind::ResourceBusy},
      {"a cache another program has open without an exclusive lock",
       [&](const std::string& from, const std::string&) {
         (void)cache_with_live_log(from, 2);
         holder.emplace(testing::raw_connection(from));
         EXPECT_EQ(testing::int_or_fail(*holder, "SELECT count(*) FROM edits"), 2);
       },
       IoErrorKind::ResourceBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "a");
    std::filesystem::create_directory(folder.path() / "b");
    const std::string from = folder.file("a/00.sqlite");
    const std::string to = folder.file("b/00.sqlite");
    c.make(from, to);
    const auto contents = [&](const std::string& path) {
      std::vector<std::pair<std::string, testing::Bytes>> out;
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (std::filesystem::is_regular_file(path + suffix)) out.emplace_back(suffix, read_file(path + suffix));
      }
      return out;
    };
    const auto source = contents(from);
    const auto target = contents(to);
    const auto names = folder.names();

    auto moved = move_cache_files(from, to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, c.kind) << moved.error();
    EXPECT_EQ(contents(from), source);
    EXPECT_EQ(contents(to), target);
    holder.reset();
  }
}

TEST(MoveCacheFiles, BothCachesStayWholeWhenTheTargetIsTaken) {
  TempFolder folder;
  const std::string from = folder.file("from.sqlite");
  const std::string to = folder.file("to.sqlite");
  const auto mine = cache_with_live_log(from, 2);
  const auto theirs = cache_with_live_log(to, 1);
  auto moved = move_cache_files(from, to);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind, IoErrorKind::AlreadyExists);
  for (const auto& [path, edits] : {std::pair{from, mine}, std::pair{to, theirs}}) {
    auto db = open_cache_database(path);
    ASSERT_TRUE(db) << to_string(db.error());
    auto queued = read_queued_edits(*db, std::nullopt, std::nullopt);
    ASSERT_TRUE(queued) << to_string(queued.error());
    EXPECT_EQ(*queued, edits) << path;
  }
}

// --- Empty and orphaned replica folders ---

TEST(ReplicaFolders, OnlyAFolderWithNothingButItsLocationIsRemoved) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool removed;
  };
  for (const Case& c : std::vector<Case>{
           {"the location file alone", {"location"}, true},
           {"nothing at all", {}, true},
           {"a cache beside the location", {"location", "00.sqlite"}, false},
           {"a lone log", {"location", "00.sqlite-wal"}, false},
           {"a cache without a location", {"00.sqlite"}, false},
       }) {
    TempFolder cache;
    const std::string folder = cache.file("replica");
    std::filesystem::create_directory(folder);
    for (const char* name : c.files) write_file(folder + "/" + name, {'/'});
    remove_empty_replica(folder);
    EXPECT_EQ(exists(folder), !c.removed) << c.name;
    if (!c.removed) {
      for (const char* name : c.files) EXPECT_TRUE(exists(folder + "/" + name)) << c.name << ": " << name;
    }
  }
  TempFolder cache;
  remove_empty_replica(cache.file("missing"));  // nothing to list: nothing happens
  write_file(cache.file("file"), {1});
  remove_empty_replica(cache.file("file"));
  EXPECT_TRUE(exists(cache.file("file")));
}

TEST(ReplicaFolders, OrphanedAreThoseWhoseLocalNotebookIsGone) {
  TempFolder cache;
  TempFolder notebooks;
  std::filesystem::create_directory(notebooks.path() / "Kept");
  const std::string kept = notebooks.file("Kept");
  write_file(kept + "/Work (copy).one", {1});  // a copy's location names its own file
  const std::string gone = notebooks.file("Gone");
  const std::string root = cache.path().string();
  std::vector<std::string> expected;
  for (const std::string& location : {gone, kept, kept + "/Work (copy).one", gone + "/Group/Work.one",
                                      std::string("smb://unreachable.invalid/team/Notes"), std::string("Relative/Notes"),
                                      std::string()}) {
    auto folder = create_replica_dir(root, location);
    ASSERT_TRUE(folder) << folder.error();
    if (location.starts_with(gone)) expected.push_back(*folder);
  }
  // A folder without its location file belongs to no one we can name.
  auto nameless = create_replica_dir(root, gone + "/Nameless");
  ASSERT_TRUE(nameless);
  std::filesystem::remove(*nameless + "/location");

  auto orphaned = orphaned_replicas(root);
  std::sort(orphaned.begin(), orphaned.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(orphaned, expected);
  EXPECT_TRUE(orphaned_replicas(cache.file("no cache here")).empty());
}

// --- Header records ---

TEST(HeaderRecords, SameOrNewerIsTheSameFileOrALaterGeneration) {
  const testing::Bytes section = testing::small_section();
  const testing::Bytes base(section.begin(), section.begin() + onestore::kHeaderSize);
  const auto with = [&](std::uint64_t generation, std::uint8_t deny_read = 0) {
    testing::Bytes header = base;
    for (int i = 0; i < 8; ++i) {
      header[onestore::header_offset::nFileVersionGeneration + i] = static_cast<std::uint8_t>(generation >> (8 * i));
    }
    header[onestore::header_offset::guidDenyReadFileVersion] ^= deny_read;
    return header;
  };
  const testing::Bytes zeros(onestore::kHeaderSize, 0);
  const testing::Bytes later = with(9);
  const testing::Bytes short_header(later.begin(), later.begin() + 100);
  struct Case {
    const char* name;
    EditSnapshot a;
    EditSnapshot b;
    bool same_or_newer;
  };
  for (const Case& c : std::vector<Case>{
           {"the same file", {with(4), 9000}, {with(4), 9000}, true},
           {"a later generation", {with(5), 8000}, {with(4), 9000}, true},
           {"an earlier generation", {with(4), 9000}, {with(5), 9000}, false},
           {"the same header, another length", {with(4), 9001}, {with(4), 9000}, false},
           {"equal generations, other bytes after it", {with(4, 0x5A), 9000}, {with(4), 9000}, false},
           {"the same unreadable header", {zeros, 2048}, {zeros, 2048}, true},
           {"an unreadable newer one", {zeros, 2048}, {with(4), 9000}, false},
           {"an unreadable older one", {with(5), 9000}, {zeros, 9000}, false},
           {"a short header", {short_header, 9000}, {with(4), 9000}, false},
       }) {
    EXPECT_EQ(header_same_or_newer(c.a, c.b), c.same_or_newer) << c.name;
  }
}

}  // namespace replicas_test
}  // namespace
}  // namespace notebook
