// The library's record: its listings and lookups over a tree of groups and sections, the key texts, the
// names of folders, the sync rows it hides, and the tree read from a notebook written to disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quillmere/library/display_names.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace lt = library_testing;

LibraryKey key(std::uint8_t last) {
  LibraryKey bytes{};
  bytes[15] = last;
  return bytes;
}

LibrarySection listed(std::string path, std::uint8_t id, std::optional<std::string> name = std::nullopt,
                      std::optional<std::uint32_t> color = std::nullopt) {
  return LibrarySection{std::move(path), section_state::Listed{std::move(name), color}, key(id), 0};
}
LibrarySection locked(std::string path, std::uint8_t id) {
  return LibrarySection{std::move(path), section_state::Locked{}, key(id), 0};
}
LibrarySection unresolved(std::string path, std::uint8_t id) {
  return LibrarySection{std::move(path), section_state::Unresolved{}, key(id), 0};
}
LibraryGroup group(std::string path, std::vector<LibrarySection> sections, std::vector<LibraryGroup> groups = {}) {
  return LibraryGroup{std::move(path), std::move(sections), std::move(groups), {}, std::nullopt, {}, {}};
}

Library over(LibraryGroup root) {
  Library library = new_library("/home/u/Work", "Work", "/tmp/cache");
  library.content = library_content::Notebook{notebook::Notebook{}, std::move(root)};
  return library;
}
Library unavailable() {
  Library library = new_library("smb://files/notes", "notes", "/tmp/cache");
  library.content = library_content::Unavailable{"Signing in was canceled"};
  return library;
}

// Root: A.one, Trips/ (Trips/B.one, Trips/Old/C.one), OneNote_RecycleBin/ (its deleted pages, Gone.one).
// "Twice.one" lies both in Trips/Old (met later breadth first) and in Plans (met earlier).
LibraryGroup sample_tree() {
  return group("", {listed("A.one", 1, "Alpha", 0x8AA8E4), locked("Secret.one", 2), unresolved("Copy.one", 3)},
               {group("Trips", {listed("Trips/B.one", 4)}, {group("Trips/Old", {listed("Twice.one", 5)})}),
                group("Plans", {listed("Twice.one", 6)}),
                group("OneNote_RecycleBin", {listed("OneNote_RecycleBin/OneNote_DeletedPages.one", 7),
                                             listed("OneNote_RecycleBin/Gone.one", 8)})});
}

TEST(LibraryListing, RowsOfAGroup) {
  const Library library = over(sample_tree());
  struct Case {
    const char* group;
    std::vector<SectionListing> rows;
  };
  const Case cases[] = {
      // A locked section shows its file's name and no colour; an unresolved one is left out.
      {"", {{"A.one", "Alpha", 0x8AA8E4}, {"Secret.one", "Secret", std::nullopt}}},
      {"Trips", {{"Trips/B.one", "B", std::nullopt}}},
      {"OneNote_RecycleBin",
       {{"OneNote_RecycleBin/OneNote_DeletedPages.one", "Deleted Pages", std::nullopt},
        {"OneNote_RecycleBin/Gone.one", "Gone", std::nullopt}}},
      {"Nowhere", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(library_sections(library, c.group), c.rows) << c.group;
}

TEST(LibraryListing, ALockedSectionHidesTheNameDiscoveryKnows) {
  LibraryGroup root = group("", {locked("Vault.one", 1)});
  const Library library = over(std::move(root));
  EXPECT_EQ(library_sections(library, ""), (std::vector<SectionListing>{{"Vault.one", "Vault", std::nullopt}}));
}

TEST(LibraryListing, SingleSectionsAndUnavailableLibraries) {
  const Library single = library_for_path("/home/u/Loose/Ideas.one", "/tmp/cache");
  for (const char* group : {"", "Trips", "anything"}) {
    EXPECT_EQ(library_sections(single, group),
              (std::vector<SectionListing>{{"/home/u/Loose/Ideas.one", "Ideas", std::nullopt}}))
        << group;
  }
  EXPECT_EQ(first_listed_section(single), "/home/u/Loose/Ideas.one");
  EXPECT_TRUE(library_has_section(single, "/home/u/Loose/Ideas.one"));
  EXPECT_FALSE(library_has_section(single, "Ideas.one"));
  EXPECT_EQ(find_library_section(single, "/home/u/Loose/Ideas.one"), std::nullopt);

  const Library gone = unavailable();
  EXPECT_TRUE(library_sections(gone, "").empty());
  EXPECT_EQ(first_listed_section(gone), std::nullopt);
  EXPECT_FALSE(section_is_protected(gone, "A.one"));
  EXPECT_FALSE(library_lists_unopened_entries(gone));
  EXPECT_TRUE(library_has_section(gone, "smb://files/notes"));
  ASSERT_NE(unavailable_text(gone), nullptr);
  EXPECT_EQ(*unavailable_text(gone), "Signing in was canceled");
}

TEST(LibraryLookup, BreadthFirstFirstMatchWins) {
  const Library library = over(sample_tree());
  struct Case {
    const char* path;
    std::optional<LibraryKey> found;
    bool is_protected;
  };
  const Case cases[] = {
      {"A.one", key(1), false},
      {"Secret.one", key(2), true},
      {"Copy.one", key(3), false},
      {"Twice.one", key(6), false},  // Plans is a child of the root, Trips/Old a grandchild
      {"OneNote_RecycleBin/Gone.one", key(8), false},
      {"a.one", std::nullopt, false},  // bytes compared, case and all
      {"Missing.one", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_library_section(library, c.path), c.found) << c.path;
    EXPECT_EQ(library_has_section(library, c.path), c.found.has_value()) << c.path;
    EXPECT_EQ(section_is_protected(library, c.path), c.is_protected) << c.path;
  }
}

TEST(LibraryLookup, GroupsBreadthFirstWithoutTheRecycleBin) {
  const LibraryGroup root = sample_tree();
  std::vector<std::string> paths;
  for (const LibraryGroup* each : library_groups(root)) paths.push_back(each->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"", "Trips", "Plans", "Trips/Old"}));
}

TEST(LibraryLookup, AllGroupsBreadthFirstWithTheRecycleBin) {
  const LibraryGroup root = sample_tree();
  std::vector<std::string> paths;
  for (const LibraryGroup* each : all_library_groups(root)) paths.push_back(each->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"", "Trips", "Plans", "OneNote_RecycleBin", "Trips/Old"}));
  paths.clear();
  for (const LibraryGroup* each : all_library_groups(root.groups[0])) paths.push_back(each->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Trips", "Trips/Old"})) << "from a group inside";
}

TEST(LibraryLookup, FirstGroupSectionIsTheFirstListedRowOfTheFirstGroupWithOne) {
  const LibraryGroup empty = group("E", {unresolved("E/Copy.one", 1)});
  const LibraryGroup later = group("L", {locked("L/Vault.one", 2), listed("L/B.one", 3)});
  const LibraryGroup last = group("Z", {listed("Z/C.one", 4)});
  const std::vector<const LibraryGroup*> groups{&empty, &later, &last};
  const std::optional<SectionListing> first = first_group_section(groups);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (SectionListing{"L/Vault.one", "Vault", std::nullopt})) << "a locked section is listed";
  EXPECT_EQ(first_group_section(std::vector<const LibraryGroup*>{&empty}), std::nullopt);
  EXPECT_EQ(first_group_section({}), std::nullopt);
}

TEST(LibraryLookup, GroupEntryKeysAreTheGroupsOwnTableOfContentsEntries) {
  const auto with_toc = [](LibraryGroup g, std::uint8_t id) {
    g.toc_name = "Open Notebook.onetoc2";
    g.key = key(id);
    return g;
  };
  LibraryGroup inner = group("Trips/Old", {listed("Trips/Old/Deep.one", 9)});
  LibraryGroup trips =
      group("Trips", {listed("Trips/B.one", 4), listed("Trips/OneNote_RecycleBin", 5)},
            {with_toc(std::move(inner), 20), with_toc(group("Trips/OneNote_RecycleBin", {}), 21),
             group("Trips/Plain", {listed("Trips/Plain/P.one", 6)}), with_toc(group("Trips/Later", {}), 22)});
  const std::vector<GroupEntryKey> expected{
      {key(4), "Trips/B.one"},
      {key(5), "Trips/OneNote_RecycleBin"},  // a section of that name is no recycle bin
      {key(20), "Trips/Old"},                // its own sections are not visited
      {key(22), "Trips/Later"},
  };
  EXPECT_EQ(group_entry_keys(trips), expected);
  EXPECT_EQ(group_entry_keys(group("", {})), std::vector<GroupEntryKey>{});
}

TEST(LibraryLookup, ARecycleBinOnlyNotebookHasNoFirstSectionButFindsItsSections) {
  const Library library = over(group("", {}, {group("OneNote_RecycleBin", {listed("OneNote_RecycleBin/Gone.one", 9)})}));
  EXPECT_EQ(first_listed_section(library), std::nullopt);
  EXPECT_TRUE(library_has_section(library, "OneNote_RecycleBin/Gone.one"));
  EXPECT_EQ(find_library_section(library, "OneNote_RecycleBin/Gone.one"), key(9));
}

TEST(LibraryLookup, FirstListedSectionPassesOverGroupsWithoutRows) {
  struct Case {
    const char* name;
    LibraryGroup root;
    std::optional<std::string> first;
  };
  const Case cases[] = {
      {"root first", sample_tree(), "A.one"},
      {"only unresolved at the root",
       group("", {unresolved("Copy.one", 1)}, {group("G", {locked("G/L.one", 2)})}), "G/L.one"},
      {"nothing", group("", {}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_listed_section(over(c.root)), c.first) << c.name;
}

// A notebook prints each group's entries where its table of contents puts them, a child group's
// sections in its place; what the table does not list follows; the recycle bin never prints.
TEST(LibraryPrinting, ANotebookPrintsInItsTablesOfContentsOrder) {
  const auto ordered = [](LibraryGroup g, std::vector<std::string> order) {
    g.order = std::move(order);
    return g;
  };
  const auto tree = [&](bool with_order) {
    std::vector<std::string> none;
    LibraryGroup trips = ordered(group("Trips", {listed("Trips/B.one", 4)}, {group("Trips/Old", {listed("Trips/Old/C.one", 5)})}),
                                 with_order ? std::vector<std::string>{"Trips/Old", "Trips/B.one"} : none);
    return ordered(group("", {listed("A.one", 1), unresolved("Copy.one", 2), listed("Z.one", 3)},
                         {std::move(trips), group("OneNote_RecycleBin", {listed("OneNote_RecycleBin/Gone.one", 8)})}),
                   with_order ? std::vector<std::string>{"Trips", "A.one", "OneNote_RecycleBin", "Copy.one", "Moved"}
                              : none);
  };
  struct Case {
    const char* name;
    Library library;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      // Z.one is in no table: after the listed entries.
      {"in table order", over(tree(true)), {"Trips/Old/C.one", "Trips/B.one", "A.one", "Z.one"}},
      {"no table order: sections before groups", over(tree(false)),
       {"A.one", "Z.one", "Trips/B.one", "Trips/Old/C.one"}},
      {"a recycle bin alone", over(group("", {}, {group("OneNote_RecycleBin", {listed("OneNote_RecycleBin/Gone.one", 9)})})),
       {}},
      {"a single section", library_for_path("/home/u/Loose/Ideas.one", "/tmp/cache"), {"/home/u/Loose/Ideas.one"}},
      {"an unavailable library", unavailable(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(notebook_print_sections(c.library), c.printed) << c.name;
}

TEST(LibraryLookup, EntriesNotYetDownloaded) {
  LibraryGroup root = sample_tree();
  EXPECT_FALSE(library_lists_unopened_entries(over(root)));
  root.groups[0].groups[0].entries.push_back(GroupEntry{"Trips/Old/Busy.one", "In use", false});
  EXPECT_FALSE(library_lists_unopened_entries(over(root)));
  root.groups[0].groups[0].entries.push_back(GroupEntry{"Trips/Old/Far.one", "Not here", true});
  EXPECT_TRUE(library_lists_unopened_entries(over(root)));
}

TEST(LibraryKeys, ComposeKeyIsThePathALineFeedAndTheSection) {
  const Library library = over(group("", {}));
  EXPECT_EQ(compose_key(library, "Plans/May.one"), "/home/u/Work\nPlans/May.one");
  EXPECT_EQ(compose_key(library, ""), "/home/u/Work\n");
}

TEST(LibraryNames, FolderDisplayName) {
  lt::TempFolder folder;
  std::filesystem::create_directories(folder / "Real/Notes");
  std::filesystem::create_symlink(folder / "Real/Notes", folder / "Link");
  struct Case {
    std::string path;
    std::string name;
  };
  const Case cases[] = {
      {"/", ""},
      {"", ""},
      {(folder / "Link").string(), "Notes"},  // the canonical path's last component
      {(folder / "Real/Notes/").string(), "Notes"},
      {"/no/such/place/Work/", "Work"},  // not canonical: the path as passed
      {"/no/such/Caf\xE9", "Caf\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder_display_name(c.path), c.name) << c.path;
  EXPECT_EQ(library_for_path("Ideas.one", "/c").name, folder_display_name("Ideas.one"));
  EXPECT_EQ(library_for_path("/no/such/Loose/Ideas.one", "/c").name, "Loose");
}

TEST(LibraryPaths, ConstructorsKeepTheLocationAsGiven) {
  // The openers take a password out of a server location; nothing here puts one back in, whatever the
  // sign-in holds.
  Library library = new_library("smb://ann@files/notes", "notes", "/c");
  library.server = std::make_shared<const ServerLogin>(
      ServerLogin{SmbLocation{"files", "notes", "", "", "ann"}, "ann", "secret", ""});
  const auto rebuilt = rebuild_library(library, library_content::SingleSection{}, nullptr, nullptr);
  for (const Library* each : {&library, rebuilt.get()}) {
    EXPECT_EQ(each->path, "smb://ann@files/notes");
    EXPECT_EQ(compose_key(*each, "A.one").find("secret"), std::string::npos);
  }
  EXPECT_EQ(rebuilt->server, library.server);
}

TEST(LibraryStatus, RecycleBinRowsWithoutProblemsAreHidden) {
  const std::vector<SyncStatusRow> rows = {
      {"A.one", std::nullopt},
      {"OneNote_RecycleBin/OneNote_DeletedPages.one", std::nullopt},
      {"OneNote_RecycleBin/Gone.one", "Can't reach the server"},
      {"Trips/OneNote_RecycleBin/X.one", std::nullopt},
      {"OneNote_RecycleBinX/Y.one", std::nullopt},
      {"OneNote_RecycleBin", std::nullopt},
  };
  EXPECT_EQ(hide_recycle_bin_status(rows), (std::vector<SyncStatusRow>{
                                                {"A.one", std::nullopt},
                                                {"OneNote_RecycleBin/Gone.one", "Can't reach the server"},
                                                {"OneNote_RecycleBinX/Y.one", std::nullopt},
                                                {"OneNote_RecycleBin", std::nullopt},
                                            }));
  EXPECT_FALSE(wants_recovery_export(over(group("", {}))));
}

// --- The tree read from a notebook on disk ---

TEST(LibraryTree, SectionsOfANotebookFolder) {
  lt::TempFolder folder;
  const std::string path = lt::write_notebook(folder, "Work", {"Plans", "Vault"});
  {
    auto opened = notebook::list_notebook_folder(path, (folder / "cache").string());
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(notebook::set_section_file_color(*opened, "Plans.one", 0x00112233).has_value());
    auto protectedd = notebook::set_section_password(*opened, "Vault.one", "pw", std::nullopt);
    ASSERT_TRUE(protectedd.has_value()) << notebook::to_string(protectedd.error());
  }
  const auto library = lt::notebook_library(path, (folder / "cache").string());
  // Colours as files keep them (0x00BBGGRR) are listed as 0xRRGGBB.
  EXPECT_EQ(library_sections(*library, ""), (std::vector<SectionListing>{
                                                 {"New Section 1.one", "New Section 1", 0x8AA8E4},
                                                 {"Plans.one", "Plans", 0x332211},
                                                 {"Vault.one", "Vault", std::nullopt},
                                             }));
  EXPECT_TRUE(section_is_protected(*library, "Vault.one"));
  const LibraryGroup* root = library_root(*library);
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(root->toc_name.has_value());
  const notebook::Notebook* opened = library_notebook(*library);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->tree.toc.has_value());
  EXPECT_EQ(root->key, opened->tree.toc->identity.bytes);
  for (std::size_t i = 0; i < root->sections.size(); ++i) {
    EXPECT_EQ(root->sections[i].key, opened->tree.sections[i].identity.bytes) << root->sections[i].path;
  }
}

TEST(LibraryTree, AGroupWithoutATableOfContentsHasAFixedKeyOfItsPath) {
  notebook::DiscoveredFolder a;
  a.path = "Trips";
  notebook::DiscoveredFolder b = a;
  notebook::DiscoveredFolder c;
  c.path = "Plans";
  EXPECT_EQ(group_key(a), group_key(b));
  EXPECT_NE(group_key(a), group_key(c));
  EXPECT_NE(group_key(a), LibraryKey{});
}

TEST(LibraryTree, SkippedEntriesSayWhyTheyCannotBeOpened) {
  notebook::DiscoveredFolder root;
  root.skipped.push_back({"Far.one", "Not downloaded to this device yet", notebook::skip_reason::Placeholder{}});
  root.skipped.push_back({"Busy.one", "In use", notebook::skip_reason::Busy{}});
  root.skipped.push_back({"Shut", "Cannot read Shut: permission denied", notebook::skip_reason::Denied{}});
  root.skipped.push_back({"Gone.ONE", "Cannot read Gone.ONE: entity not found", notebook::skip_reason::Missing{}});
  root.skipped.push_back({"Copy.one", "A copy", notebook::skip_reason::CopyOf{"Plans"}});
  const LibraryGroup tree = library_tree(root);
  EXPECT_EQ(tree.entries,
            (std::vector<GroupEntry>{{"Far.one", "Not downloaded to this device yet", true, false, false},
                                     {"Busy.one", "In use", false, false, false},
                                     {"Shut", "Cannot read Shut: permission denied", false, true, true},
                                     {"Gone.ONE", "Cannot read Gone.ONE: entity not found", false, false, false},
                                     {"Copy.one", "A copy", false, false, true}}));
}

// --- Rebuilding ---

TEST(LibraryRebuild, SharesTheLongLivedHandlesAndStartsItsCachesEmpty) {
  lt::TempFolder folder;
  const std::string cache = (folder / "cache").string();
  std::filesystem::create_directories(cache);
  Library old = over(sample_tree());
  old.cache_dir = cache;
  old.share_problem = "The share could not be reached";
  *old.tag_art->lock() = std::make_shared<const TagArtList>(TagArtList{TagPicture{"Star", 3, "a.png", {"<svg/>"}}});
  *old.themes_cache->lock() = ThemesRead{std::chrono::steady_clock::now(), std::make_shared<const notebook::ThemeSet>()};
  old.unlocked->lock()->emplace(key(2), UnlockedEntry{});

  const auto rebuilt = rebuild_library(old, library_content::Notebook{notebook::Notebook{}, group("", {})}, nullptr, nullptr);
  EXPECT_EQ(rebuilt->path, old.path);
  EXPECT_EQ(rebuilt->name, "Work");  // nothing stored: the old name
  EXPECT_EQ(rebuilt->unlocked, old.unlocked);
  EXPECT_EQ(rebuilt->share_problem, old.share_problem);
  EXPECT_EQ(*rebuilt->tag_art->lock(), *old.tag_art->lock());
  EXPECT_FALSE(rebuilt->themes_cache->lock()->has_value());
  EXPECT_TRUE(rebuilt->kept->lock()->empty());
  EXPECT_TRUE(library_sections(*rebuilt, "").empty());

  ASSERT_TRUE(store_display_name(old, "Garden").has_value());
  EXPECT_EQ(rebuild_library(old, library_content::SingleSection{}, nullptr, nullptr)->name, "Garden");
}

// A watcher handle that only stands for one: the record stays opaque here, so the handle aliases a
// marker it owns.
std::shared_ptr<Watcher> stand_in_watcher() {
  auto marker = std::make_shared<int>(0);
  return std::shared_ptr<Watcher>(marker, reinterpret_cast<Watcher*>(marker.get()));
}

TEST(LibraryRebuild, ALocalNotebookWithAnEngineIsWatchedAfresh) {
  const auto old_watcher = stand_in_watcher();
  const auto new_watcher = stand_in_watcher();
  struct Case {
    const char* name;
    bool had_watcher;
    bool has_engine;
    bool local;
    bool starts;
    std::shared_ptr<Watcher> expected;
    int start_calls;
  };
  const Case cases[] = {
      {"a local folder gets a new watcher", true, true, true, true, new_watcher, 1},
      {"and keeps the old one when that fails", true, true, true, false, old_watcher, 1},
      {"one whose watcher never started gets one", false, true, true, true, new_watcher, 1},
      {"a network folder keeps what it had", true, true, false, true, old_watcher, 0},
      {"and without a watcher gets none", false, true, false, true, nullptr, 0},
      {"without an engine the watcher stays", true, false, true, true, old_watcher, 0},
  };
  for (const Case& c : cases) {
    Library old = new_library("/mnt/notes", "notes", "/no/such/cache");
    if (c.had_watcher) old.watcher = old_watcher;
    if (c.has_engine) old.background = notebook::Background{};
    int calls = 0;
    const auto rebuilt = rebuild_library(
        old, library_content::SingleSection{}, [&](const std::string& folder) { return folder == "/mnt/notes" && c.local; },
        [&](const std::string&, const notebook::Background&) {
          ++calls;
          return c.starts ? new_watcher : nullptr;
        });
    EXPECT_EQ(rebuilt->watcher, c.expected) << c.name;
    EXPECT_EQ(calls, c.start_calls) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
