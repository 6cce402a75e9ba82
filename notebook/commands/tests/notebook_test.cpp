#include "notebook/commands/notebook.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "notebook/cache/tests/vfs_shim.hpp"
#include "notebook/commands/tests/notebook_fixture.hpp"
#include "notebook/discover/held.hpp"
#include "notebook/discover/listing_file.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::Ref;

class NotebookHandle : public testing::NotebookTest {
 protected:
  std::vector<std::string> section_paths(const DiscoveredFolder& group) const {
    std::vector<std::string> out;
    for (const auto& section : group.sections) out.push_back(section.path);
    for (const auto& child : group.groups) {
      auto inner = section_paths(child);
      out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
  }
  std::size_t count_calls(std::string_view prefix) const {
    return std::ranges::count_if(hooks_->calls, [&](const std::string& call) { return call.starts_with(prefix); });
  }
  // S.one with a cache of its file, then a new file of the section under the same name: the cache's path,
  // empty when it could not be made.
  std::string leave_stale_cache() {
    const Bytes old_image = testing::section_file(std::nullopt, "S.one");
    put("S.one", old_image);
    std::string stale;
    {
      Notebook notebook = open();
      auto path = section_cache_path(notebook, "S.one");
      if (!path) {
        ADD_FAILURE() << path.error();
        return "";
      }
      stale = *path;
      testing::create_or_fail(stale, old_image);
    }
    put("S.one", testing::section_file(std::nullopt, "S.one"));
    return stale;
  }
  static void queue_raw_edit(const std::string& cache) {
    auto db = testing::raw_connection(cache);
    testing::exec_or_fail(db, "INSERT INTO batches DEFAULT VALUES");
    testing::exec_or_fail(db, "INSERT INTO edits(batch, author, edit) VALUES (1, 'A', '{}')");
  }
  // The names a table of contents lists, in its stored order.
  std::vector<std::string> toc_names(std::string_view path) const {
    Bytes image = get(path);
    auto store = onestore::parse_store(image);
    EXPECT_TRUE(store) << store.error();
    auto held = held_of_store(*store, true);
    EXPECT_TRUE(held) << held.error();
    std::vector<std::string> names;
    for (const auto& reference : std::get<held::Toc>(*held).unresolved) names.push_back(reference.filename.value_or(""));
    return names;
  }
};

TEST_F(NotebookHandle, LooksUpSectionsAndGroupsByWholePathInTreeOrder) {
  put_section("A.one");
  put_section("a.one");
  put_section("G/S.one");
  put_section("G/H/S.one");
  Notebook notebook = open();
  EXPECT_EQ(section_paths(notebook.tree), (std::vector<std::string>{"A.one", "a.one", "G/S.one", "G/H/S.one"}));

  struct Case {
    const char* path;
    bool found;
  };
  for (const Case& c : {Case{"A.one", true}, Case{"a.one", true}, Case{"G/H/S.one", true}, Case{"S.one", false},
                        Case{"H/S.one", false}, Case{"g/S.one", false}}) {
    auto section = find_section(notebook, c.path);
    ASSERT_EQ(section.has_value(), c.found) << c.path;
    if (section) {
      EXPECT_EQ((*section)->path, c.path);
    } else {
      EXPECT_EQ(section.error().io()->kind, IoErrorKind::NotFound) << c.path;
    }
  }
  ASSERT_TRUE(find_group(notebook, "G/H"));
  EXPECT_EQ((*find_group(notebook, "G/H"))->path, "G/H");
  EXPECT_EQ(find_group(notebook, "H").error().io()->kind, IoErrorKind::NotFound);
}

TEST_F(NotebookHandle, OpensOverAMissingOrDamagedListingFileAndWritesAValidOne) {
  put_section("S.one");
  for (const char* listing : {"", "{", "not json", "[]"}) {
    const std::string file = listing_file_path(cache_.path().string(), folder_.path().string());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    if (*listing) testing::write_file(file, Bytes(listing, listing + std::string_view(listing).size()));
    Notebook notebook = open();
    ASSERT_EQ(section_paths(notebook.tree), std::vector<std::string>{"S.one"}) << listing;
    EXPECT_EQ(notebook.listing_file, file);
    EXPECT_EQ(read_listing_file(file), notebook.listings.snapshot) << listing;
    EXPECT_FALSE(notebook.listings.snapshot.empty());
    std::filesystem::remove(file);
  }
}

TEST_F(NotebookHandle, AnUnchangedReopeningReadsNoFile) {
  put_toc("", {});
  put_section("S.one");
  put_section("G/T.one");
  { Notebook first = open(); }
  Notebook again = open();
  EXPECT_EQ(count_calls("read"), 0u);
  EXPECT_EQ(section_paths(again.tree), (std::vector<std::string>{"S.one", "G/T.one"}));
}

TEST_F(NotebookHandle, RefusesAFileAsTheNotebookFolder) {
  put_section("S.one");
  auto opened = list_notebook_folder((folder_.path() / "S.one").string(), cache_.path().string());
  ASSERT_FALSE(opened);
  ASSERT_NE(opened.error().io(), nullptr);
  EXPECT_EQ(opened.error().io()->kind, IoErrorKind::NotADirectory);
  auto missing = list_notebook_folder((folder_.path() / "gone").string(), cache_.path().string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().io()->kind, IoErrorKind::NotFound);
}

TEST_F(NotebookHandle, OpensALocalFolderCanonicallyAndMakesItsReplicaFolder) {
  put_section("S.one");
  std::filesystem::create_directory_symlink(folder_.path(), cache_.path() / "link");
  auto notebook = list_notebook_folder((cache_.path() / "link").string(), cache_.path().string());
  ASSERT_TRUE(notebook) << notebook.error();
  EXPECT_EQ(notebook->local_folder, folder_.path().string());
  const std::string replicas = section_replica_path(cache_.path().string(), folder_.path().string());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(replicas) / "location"));
}

TEST_F(NotebookHandle, NamesCachesByTheDocumentIdentity) {
  const Bytes image = testing::section_file(std::nullopt, "S.one");
  put("S.one", image);
  Notebook notebook = open();
  auto store = onestore::parse_store(image);
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions);
  const std::string folder = section_replica_path(cache_.path().string(), folder_.path().string());
  auto path = section_cache_path(notebook, "S.one");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, cache_file_path(folder, revisions->root.guid));
  EXPECT_NE(revisions->root.guid, testing::file_identity(image));
  EXPECT_EQ(section_cache_path(notebook, "T.one").error().io()->kind, IoErrorKind::NotFound);
}

TEST_F(NotebookHandle, GroupTocIsReadOrCreatedUntilTheTreeIsRefreshed) {
  const onestore::Guid root_toc = put_toc("", {});
  put_section("G/S.one");
  Notebook notebook = open();
  auto root = group_toc(notebook, "");
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, (GroupToc{"Open Notebook.onetoc2", root_toc}));

  auto made = group_toc(notebook, "G");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->path, "G/Open Notebook.onetoc2");
  ASSERT_TRUE(has("G/Open Notebook.onetoc2"));
  EXPECT_EQ(made->identity, testing::file_identity(get("G/Open Notebook.onetoc2")));
  // The tree does not know it yet: the next ask reads the file it made.
  auto again = group_toc(notebook, "G");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *made);
  EXPECT_EQ(read_group_toc(notebook, "G").error().io()->kind, IoErrorKind::NotFound);
  ASSERT_TRUE(refresh_notebook(notebook));
  auto read = read_group_toc(notebook, "G");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, get("G/Open Notebook.onetoc2"));
  EXPECT_EQ(group_toc(notebook, "X").error().io()->kind, IoErrorKind::NotFound);
}

TEST_F(NotebookHandle, ChildEntriesCarryTheirTableOfContentsIdentity) {
  const onestore::Guid s = put_section("S.one");
  put_section("G/T.one");
  const onestore::Guid g = put_toc("G", {});
  put_toc("", {Ref{"S.one", s, 1}, Ref{"G", g, 2}});
  Notebook notebook = open();
  auto section = child_toc_entry(notebook, "", "S.one");
  ASSERT_TRUE(section) << section.error();
  EXPECT_EQ(*section, (TocIdentity{"S.one", s, false}));
  auto group = child_toc_entry(notebook, "", "G");
  ASSERT_TRUE(group) << group.error();
  EXPECT_EQ(*group, (TocIdentity{"G", g, false}));
  EXPECT_EQ(child_toc_entry(notebook, "", "s.one").error().io()->kind, IoErrorKind::NotFound);
  EXPECT_EQ(child_toc_entry(notebook, "G", "S.one").error().io()->kind, IoErrorKind::NotFound);
}

TEST_F(NotebookHandle, TocEditsKeepNamesUniqueAndWriteNothingWhenNothingChanges) {
  const onestore::Guid b = put_section("b.one");
  put_toc("", {Ref{"b.one", b, 1}});
  Notebook notebook = open();
  const onestore::Guid fresh = put_section("B.one");
  const Bytes before = get("Open Notebook.onetoc2");

  const std::vector<onestore::TocEdit> same{onestore::toc_edit::ReorderEntries{{b}}};
  ASSERT_TRUE(apply_toc_edits(notebook, "Open Notebook.onetoc2", same));
  EXPECT_EQ(get("Open Notebook.onetoc2"), before);
  EXPECT_EQ(count_calls("commit"), 0u);

  const std::vector<onestore::TocEdit> add{onestore::toc_edit::AddEntry{"B.one", fresh, false}};
  auto added = edit_group_toc(notebook, "", add);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(toc_names("Open Notebook.onetoc2"), std::vector<std::string>{"B.one"});
  auto listed = toc_listed_guids(get("Open Notebook.onetoc2"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, std::vector<onestore::Guid>{fresh});
}

// A section file replaced by another writer under the same name leaves its old cache behind.
TEST_F(NotebookHandle, StaleCachesGoWhenEmptyAndStayWithQueuedEdits) {
  struct Case {
    const char* name;
    bool queued;
  };
  for (const Case& c : {Case{"empty", false}, Case{"queued", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(cache_.path());
    std::filesystem::create_directories(cache_.path());
    const std::string stale = leave_stale_cache();
    ASSERT_FALSE(stale.empty());
    if (c.queued) queue_raw_edit(stale);
    // A file that is no cache is never taken for one.
    testing::write_file(std::filesystem::path(stale).replace_filename("0123.sqlite").string(), Bytes{1, 2, 3});
    Notebook notebook = open();
    const auto found = find_stale_caches(notebook);
    EXPECT_EQ(std::filesystem::exists(stale), c.queued);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(stale).replace_filename("0123.sqlite")));
    if (c.queued) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].path, stale);
      EXPECT_EQ(found[0].section, "S.one");
      EXPECT_EQ(found[0].summary.edits, 1);
    } else {
      EXPECT_TRUE(found.empty());
    }
    // The current file's own cache is never stale.
    auto own = section_cache_path(notebook, "S.one");
    ASSERT_TRUE(own);
    testing::create_or_fail(*own, get("S.one"));
    EXPECT_EQ(find_stale_caches(notebook).size(), c.queued ? 1u : 0u);
  }
}

TEST_F(NotebookHandle, AStaleCacheThatGetsAnEditWhileItIsClearedStays) {
  const std::string stale = leave_stale_cache();
  ASSERT_FALSE(stale.empty());
  // An owner queues an edit the moment the search for stale caches, having counted none, lets go of it.
  const std::string canonical = std::filesystem::canonical(stale).string();
  bool came = false;
  {
    testing::ScopedVfsShim shim({.after_close = [&](const std::string& closed) {
      if (came || (closed != stale && closed != canonical)) return;
      came = true;
      queue_raw_edit(stale);
    }});
    ASSERT_TRUE(shim.installed());
    Notebook notebook = open();
  }
  ASSERT_TRUE(came);
  auto db = connect_cache(stale);
  ASSERT_TRUE(db) << "the cache went with its queued edit: " << to_string(db.error());
  auto summary = read_cache_summary(*db);
  ASSERT_TRUE(summary) << to_string(summary.error());
  EXPECT_EQ(summary->edits, 1);
}

TEST_F(NotebookHandle, WatchListTakesTheBytesDiscoveryRead) {
  put_section("S.one");
  put_section("G/T.one");
  Notebook notebook = open();
  auto watched = take_watch_list(notebook);
  ASSERT_EQ(watched.size(), 2u);
  EXPECT_EQ(watched[0].path, "S.one");
  EXPECT_EQ(watched[1].path, "G/T.one");
  for (const auto& item : watched) {
    ASSERT_TRUE(item.bytes) << item.path;
    EXPECT_EQ(*item.bytes, get(item.path));
    ASSERT_TRUE(item.header);
    EXPECT_EQ(item.header->length, item.bytes->size());
    EXPECT_EQ(item.header->header, Bytes(item.bytes->begin(), item.bytes->begin() + 1024));
    EXPECT_EQ(item.cache_path, *section_cache_path(notebook, item.path));
  }
  EXPECT_TRUE(notebook.listings.prefetched.empty());
  auto second = take_watch_list(notebook);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_FALSE(second[0].bytes);
}

TEST_F(NotebookHandle, IndexesTheTreeAndProbesListedHeaders) {
  put_section("S.one");
  put_section("G/T.one");
  put_section("G/H/U.one");
  Notebook notebook = open();
  NotebookTreeIndex index;
  index_notebook_tree(notebook.tree, index);
  EXPECT_EQ(index.sections, (std::map<std::string, std::string>{
                                {"S.one", "S.one"}, {"G/T.one", "T.one"}, {"G/H/U.one", "U.one"}}));
  EXPECT_EQ(index.groups, (std::map<std::string, std::vector<std::string>>{
                              {"", {"S.one", "G"}}, {"G", {"G/T.one", "G/H"}}, {"G/H", {"G/H/U.one"}}}));

  const DiscoveredSection& section = notebook.tree.sections[0];
  auto probe = section_probe(notebook, section);
  ASSERT_TRUE(probe);
  const Bytes file = get("S.one");
  EXPECT_EQ(probe->header.header, Bytes(file.begin(), file.begin() + 1024));
  EXPECT_EQ(probe->header.length, file.size());
  EXPECT_EQ(probe->replica_dir, section_replica_dir(notebook, section));
  notebook.listings.snapshot.erase("S.one");
  EXPECT_FALSE(section_probe(notebook, section));
}

}  // namespace
}  // namespace notebook

namespace notebook {
namespace {

// A section's cache found outside its replica folder is moved in when it may be taken.
TEST_F(NotebookHandle, TakesASectionsCacheFromAnOlderPlace) {
  const Bytes image = testing::section_file(std::nullopt, "S.one");
  const Bytes other = testing::section_file(std::nullopt, "S.one");
  enum class Place { Root, Smb, Replica };
  struct Case {
    const char* name;
    Place place;
    bool cache;        // a cache there, else a file that is none
    bool same_header;  // the cache's base is the section file as it is
    bool taken;
  };
  const Case cases[] = {
      {"replica, same file", Place::Replica, true, true, true},
      {"replica, another file", Place::Replica, true, false, false},
      {"cache root, headers not compared", Place::Root, true, false, true},
      {"smb folder", Place::Smb, true, true, true},
      {"cache root, no cache", Place::Root, false, true, false},
      {"replica, no cache", Place::Replica, false, true, false},
  };
  put("S.one", image);
  std::string target;
  {
    Notebook first = open();
    target = *section_cache_path(first, "S.one");
  }
  const std::string name = std::filesystem::path(target).filename().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    std::string folder = cache_.path().string();
    if (c.place == Place::Smb) folder += "/smb";
    if (c.place == Place::Replica) folder = *create_replica_dir(cache_.path().string(), "/elsewhere/book");
    std::filesystem::create_directories(folder);
    const std::string candidate = folder + "/" + name;
    if (c.cache) {
      testing::create_or_fail(candidate, c.same_header ? image : other);
    } else {
      testing::write_file(candidate, Bytes(4096, 7));
    }
    Notebook notebook = open();
    EXPECT_EQ(std::filesystem::exists(target), c.taken);
    EXPECT_EQ(std::filesystem::exists(candidate), !c.taken);
    EXPECT_EQ(notebook.cache_summaries.contains("S.one"), c.taken);
    if (c.place == Place::Replica) {
      // A replica folder the move left with only its location file goes.
      EXPECT_EQ(std::filesystem::exists(folder), !c.taken);
      std::filesystem::remove_all(folder);
    }
    std::filesystem::remove(candidate);
  }
}

// A cache already in the replica folder is never replaced by one from elsewhere.
TEST_F(NotebookHandle, KeepsTheCacheAlreadyInItsReplicaFolder) {
  const Bytes image = testing::section_file(std::nullopt, "S.one");
  put("S.one", image);
  std::string target;
  {
    Notebook first = open();
    target = *section_cache_path(first, "S.one");
  }
  testing::create_or_fail(target, image);
  const std::string stray = cache_.file(std::filesystem::path(target).filename().string());
  testing::create_or_fail(stray, image);
  const Bytes kept = testing::read_file(target);
  Notebook notebook = open();
  EXPECT_TRUE(std::filesystem::exists(stray));
  EXPECT_EQ(testing::read_file(target), kept);
  ASSERT_TRUE(notebook.cache_summaries.contains("S.one"));
  EXPECT_EQ(notebook.cache_summaries.at("S.one").edits, 0);
}

}  // namespace
}  // namespace notebook
