// Section discovery over a notebook folder held in memory: what is walked, what stops it, what is
// skipped, table-of-contents order, copies, and the reuse of what an earlier run read.
#include "notebook/discover/discover.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "notebook/discover/listing_file.hpp"
#include "notebook/discover/tests/discover_support.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/section/reprotect.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::MemorySource;
using testing::Ref;

onestore::Expected<DiscoveredFolder, DiscoveryError> discover(MemorySource& source, Listings& listings,
                                                              const DiscoveryLimits& limits = {}) {
  return discover_notebook(source, listings, limits);
}

std::vector<std::string> paths_of(const std::vector<DiscoveredSection>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.path);
  return out;
}

std::vector<std::string> paths_of(const std::vector<DiscoveredFolder>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.path);
  return out;
}

TEST(Discovery, AnEmptyFolderGivesAnEmptyRoot) {
  MemorySource source;
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root) << testing::outcome(root.error());
  EXPECT_EQ(*root, DiscoveredFolder{});
  EXPECT_TRUE(listings.snapshot.empty());
}

TEST(Discovery, OnlyNotebookFilesAreLookedAt) {
  MemorySource source;
  source.folders[".quillmere"] = 0;
  source.folders["Attachments_OneFILES"] = 0;
  source.add(".quillmere/x.one", testing::section_file());
  source.add("Attachments_OneFILES/y.one", testing::section_file());
  source.add(".hidden.one", testing::section_file());
  source.add("~$Plans.one", testing::section_file());
  source.add("notes.txt", Bytes{1, 2});
  source.add("image.png", Bytes{3});
  source.add("Plans.ONE", testing::section_file(4));
  source.add("Open Notebook.ONETOC2", testing::toc_file({}));
  source.add("odd", Bytes{});
  source.files["link.txt"].kind = EntryKind::Other;
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root) << testing::outcome(root.error());
  EXPECT_EQ(source.reads, 2);
  EXPECT_EQ(paths_of(root->sections), std::vector<std::string>{"Plans.ONE"});
  EXPECT_TRUE(root->groups.empty());
  ASSERT_TRUE(root->toc);
  EXPECT_EQ(root->toc->filename, "Open Notebook.ONETOC2");
  EXPECT_EQ(root->toc->identity, testing::file_identity(source.files["Open Notebook.ONETOC2"].bytes));
  EXPECT_EQ(std::get<section_state::Readable>(root->sections[0].state).color, std::optional<std::uint32_t>(4));
  // Every file read is recorded, and the section's bytes are kept for the notebook.
  EXPECT_EQ(listings.snapshot.size(), 2u);
  EXPECT_EQ(listings.prefetched.size(), 1u);
  EXPECT_EQ(listings.prefetched.at("Plans.ONE"), source.files["Plans.ONE"].bytes);
}

TEST(Discovery, AFolderOutOfFormStopsDiscovery) {
  struct Case {
    std::string name;
    std::function<void(MemorySource&)> setup;
    std::string expected;
  };
  const auto nest = [](MemorySource& s, int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) {
      path += path.empty() ? "a" : "/a";
      s.folders[path] = 0;
    }
  };
  const std::vector<Case> cases = {
      {"a link named like a section",
       [](MemorySource& s) {
         s.add("Plans.one", Bytes{});
         s.files["Plans.one"].kind = EntryKind::Other;
       },
       "Invalid or unsupported directory entry: Plans.one"},
      {"two tables of contents",
       [](MemorySource& s) {
         s.add("b.onetoc2", testing::toc_file({}));
         s.add("a.onetoc2", testing::toc_file({}));
       },
       "Invalid or unsupported directory entry: b.onetoc2"},
      {"a name with a backslash", [](MemorySource& s) { s.add("a\\b.one", Bytes{}); },
       "Invalid or unsupported directory entry: a\\b.one"},
      {"a broken table of contents",
       [](MemorySource& s) { s.add("Open.onetoc2", testing::toc_file({{"A.one", {}, std::nullopt}})); },
       "Invalid notebook file Open.onetoc2: Incomplete notebook TOC reference at byte 0"},
      {"a table of contents that is not a store", [](MemorySource& s) { s.add("Open.onetoc2", Bytes(2048, 0)); },
       ""},
      {"an unreadable table of contents",
       [](MemorySource& s) {
         s.add("Open.onetoc2", testing::toc_file({}));
         s.read_failures["Open.onetoc2"] = IoError(IoErrorKind::PermissionDenied);
       },
       "Cannot read Open.onetoc2: permission denied"},
      {"the notebook folder cannot be listed",
       [](MemorySource& s) { s.list_failures[""] = IoError(IoErrorKind::PermissionDenied); },
       "Cannot read : permission denied"},
      {"a sub-folder that fails otherwise",
       [](MemorySource& s) {
         s.folders["G"] = 0;
         s.list_failures["G"] = IoError(IoErrorKind::TimedOut);
       },
       "Cannot read G: timed out"},
      {"65 levels deep", [&](MemorySource& s) { nest(s, 65); },
       "Discovery limit exceeded at a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/"
       "a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a"},
      {"a file added while listed",
       [](MemorySource& s) {
         s.after_first_list = [](MemorySource& m) { m.add("New.one", testing::section_file()); };
       },
       "Directory changed during discovery: "},
      {"a folder changed into a file",
       [](MemorySource& s) {
         s.folders["G"] = 0;
         s.after_first_list = [](MemorySource& m) {
           m.folders.erase("G");
           m.add("G", Bytes{});
         };
       },
       "Directory changed during discovery: "},
  };
  for (const auto& c : cases) {
    MemorySource source;
    c.setup(source);
    Listings listings;
    listings.snapshot["kept.one"] = Read{};
    auto root = discover(source, listings);
    ASSERT_FALSE(root) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(testing::outcome(root.error()), c.expected) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<discovery_error::InvalidFile>(root.error())) << c.name;
    }
    // The caller keeps what it had.
    EXPECT_EQ(listings.snapshot.size(), 1u) << c.name;
    EXPECT_TRUE(listings.snapshot.contains("kept.one")) << c.name;
  }
  // Depth 64 is still walked.
  MemorySource deep;
  nest(deep, 64);
  Listings listings;
  EXPECT_TRUE(discover(deep, listings));
}

TEST(Discovery, AFileWhoseContentChangesWhileListedDoesNotStopIt) {
  MemorySource source;
  source.add("Plans.one", testing::section_file());
  source.after_first_list = [](MemorySource& m) { m.files["Plans.one"].modified = 99; };
  Listings listings;
  EXPECT_TRUE(discover(source, listings));
}

TEST(Discovery, EntriesThatCannotBeUsedAreSkipped) {
  struct Case {
    std::string name;
    std::function<void(MemorySource&)> setup;
    std::string path;
    std::string message;
    SkipReason reason;
  };
  const std::vector<Case> cases = {
      {"a sub-folder that may not be listed",
       [](MemorySource& s) {
         s.folders["G"] = 0;
         s.list_failures["G"] = IoError(IoErrorKind::PermissionDenied);
       },
       "G", "Cannot read G: permission denied", skip_reason::Denied{}},
      {"a section that went away",
       [](MemorySource& s) {
         s.add("Plans.one", testing::section_file());
         s.read_failures["Plans.one"] = IoError(IoErrorKind::NotFound);
       },
       "Plans.one", "Cannot read Plans.one: entity not found", skip_reason::Missing{}},
      {"a section that is not a store", [](MemorySource& s) { s.add("Plans.one", Bytes(2048, 0)); }, "Plans.one", "",
       skip_reason::Damaged{}},
      {"a section holding a table of contents", [](MemorySource& s) { s.add("Plans.one", testing::toc_file({})); },
       "Plans.one", "Invalid notebook file Plans.one: Unexpected file type or checksum mismatch at byte 0",
       skip_reason::Damaged{}},
      {"a section not downloaded",
       [](MemorySource& s) {
         s.add("Plans.one", Bytes{});
         s.files["Plans.one"].kind = EntryKind::Placeholder;
       },
       "Plans.one", "Not downloaded to this device yet", skip_reason::Placeholder{}},
      {"a section that stays busy",
       [](MemorySource& s) {
         s.add("Plans.one", testing::section_file());
         s.busy_reads["Plans.one"] = 4;
       },
       "Plans.one", "Cannot read Plans.one: resource busy", skip_reason::Busy{}},
  };
  for (const auto& c : cases) {
    MemorySource source;
    source.add("Other.one", testing::section_file());
    c.setup(source);
    Listings listings;
    auto root = discover(source, listings);
    ASSERT_TRUE(root) << c.name << ": " << testing::outcome(root.error());
    ASSERT_EQ(root->skipped.size(), 1u) << c.name;
    const SkippedEntry& skipped = root->skipped[0];
    EXPECT_EQ(skipped.path, c.path) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(skipped.message, c.message) << c.name;
    }
    EXPECT_TRUE(skipped.message.starts_with("Cannot read ") || skipped.message.starts_with("Invalid notebook file ") ||
                skipped.message == "Not downloaded to this device yet")
        << c.name << ": " << skipped.message;
    EXPECT_EQ(skipped.reason, c.reason) << c.name;
    EXPECT_EQ(paths_of(root->sections), std::vector<std::string>{"Other.one"}) << c.name;
    EXPECT_FALSE(listings.snapshot.contains(c.path)) << c.name;
  }
}

TEST(Discovery, ABusySectionIsReadFourTimesInAll) {
  MemorySource source;
  source.add("Plans.one", testing::section_file());
  source.busy_reads["Plans.one"] = 4;
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root);
  EXPECT_EQ(source.reads, 4);
  EXPECT_EQ(source.pauses, 3);

  // Free by the last attempt: read.
  MemorySource later;
  later.add("Plans.one", testing::section_file());
  later.busy_reads["Plans.one"] = 3;
  auto read = discover(later, listings);
  ASSERT_TRUE(read);
  EXPECT_EQ(paths_of(read->sections), std::vector<std::string>{"Plans.one"});
}

TEST(Discovery, TheEntryBudgetCoversTheWholeWalk) {
  MemorySource source;
  source.folders["G"] = 0;
  source.add("A.one", testing::section_file());
  source.add("G/x.one", testing::section_file());
  source.add("G/y.one", testing::section_file());
  Listings listings;
  DiscoveryLimits limits;
  limits.max_entries = 3;  // the root takes two, leaving one for G's two
  auto root = discover(source, listings, limits);
  ASSERT_TRUE(root) << testing::outcome(root.error());
  ASSERT_EQ(root->skipped.size(), 1u);
  EXPECT_EQ(root->skipped[0].path, "G");
  EXPECT_EQ(root->skipped[0].reason, SkipReason(skip_reason::Damaged{}));
  EXPECT_TRUE(root->groups.empty());
}

TEST(Discovery, ProtectedSectionsAreLocked) {
  MemorySource source;
  auto locked = onestore::rewrite_protected_section(testing::section_file(), std::nullopt,
                                                    onestore::testing::cheap_protection());
  ASSERT_TRUE(locked) << locked.error();
  source.add("Secret.one", *locked);
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->sections.size(), 1u);
  EXPECT_EQ(root->sections[0].state, SectionState(section_state::Locked{}));
  EXPECT_EQ(listings.snapshot.at("Secret.one").held, Held(held::Locked{}));
  EXPECT_TRUE(listings.prefetched.empty());  // only readable sections are kept
}

// A notebook with a group, a table of contents in both folders, and a protected section.
MemorySource sample_notebook() {
  MemorySource source;
  const Bytes a = testing::section_file(1);
  const Bytes b = testing::section_file(2);
  const Bytes inner = testing::section_file();
  const Bytes group_toc = testing::toc_file({{"inner.one", testing::file_identity(inner), 1}});
  source.folders["Group"] = 0;
  source.add("A.one", a);
  source.add("B.one", b);
  source.add("Group/inner.one", inner);
  source.add("Group/Open.onetoc2", group_toc);
  source.add("Open Notebook.onetoc2",
             testing::toc_file({{"B.one", testing::file_identity(b), 1},
                                {"Group", testing::file_identity(group_toc), 2},
                                {"A.one", testing::file_identity(a), 3}}));
  return source;
}

TEST(Discovery, AnUnchangedRerunReadsNoFile) {
  MemorySource source = sample_notebook();
  Listings listings;
  auto first = discover(source, listings);
  ASSERT_TRUE(first) << testing::outcome(first.error());
  EXPECT_EQ(source.reads, 5);
  EXPECT_EQ(listings.snapshot.size(), 5u);
  EXPECT_EQ(listings.prefetched.size(), 3u);
  const FolderListing snapshot = listings.snapshot;

  source.reads = 0;
  auto second = discover(source, listings);
  ASSERT_TRUE(second);
  EXPECT_EQ(source.reads, 0);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(listings.snapshot, snapshot);
  EXPECT_TRUE(listings.prefetched.empty());

  // A changed stamp makes that one file read again, and only it.
  source.files["A.one"].modified = 2;
  auto third = discover(source, listings);
  ASSERT_TRUE(third);
  EXPECT_EQ(source.reads, 1);
  EXPECT_EQ(*third, *first);
  EXPECT_EQ(listings.snapshot.at("A.one").listed.modified, 2u);
}

// With the folder out of reach, the snapshot of the last run stands in for it: the same tree, groups and
// order included, and no file asked for. A snapshot that records nothing lists an empty root.
TEST(Discovery, TheLastSnapshotGivesTheSameTreeWithoutTheFolder) {
  MemorySource source = sample_notebook();
  source.folders["Group Two"] = 0;
  source.add("Group Two/late.one", testing::section_file(3));
  Listings listings;
  auto first = discover(source, listings);
  ASSERT_TRUE(first) << testing::outcome(first.error());

  SnapshotDiscoverySource kept(listings.snapshot);
  Listings again{listings.snapshot, {}};
  auto offline = discover_notebook(kept, again, {});
  ASSERT_TRUE(offline) << testing::outcome(offline.error());
  EXPECT_EQ(*offline, *first);
  EXPECT_EQ(again.snapshot, listings.snapshot);
  EXPECT_TRUE(again.prefetched.empty());
  auto read = kept.read("A.one", 1000);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, IoErrorKind::NotConnected);

  const FolderListing nothing;
  SnapshotDiscoverySource empty(nothing);
  Listings none;
  auto bare = discover_notebook(empty, none, {});
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, DiscoveredFolder{});
}

// The listings of a first run, with the source's read count reset.
Listings discovered_once(MemorySource& source) {
  Listings listings;
  EXPECT_TRUE(discover(source, listings));
  source.reads = 0;
  return listings;
}

TEST(Discovery, AChangedFileIsTakenFromTheSectionCacheWhenItHasIt) {
  MemorySource source = sample_notebook();
  Listings listings = discovered_once(source);
  const Bytes edited = source.files["A.one"].bytes;
  source.files["A.one"].modified = 7;
  source.cache["A.one"] = edited;
  // The cache is named by the section's document, not by the file's identity.
  const onestore::Guid document = std::get<held::Section>(listings.snapshot.at("A.one").held).document;
  auto again = discover(source, listings);
  ASSERT_TRUE(again);
  EXPECT_EQ(source.cache_asked, std::vector<onestore::Guid>{document});
  EXPECT_EQ(source.reads, 0);
  EXPECT_TRUE(listings.prefetched.empty());  // the notebook has these bytes already
  EXPECT_EQ(listings.snapshot.at("A.one").listed.modified, 7u);
}

// A record is taken again only when the listing gives the file both its recorded size and its recorded
// time: either one differing has the file read again, and only that file.
TEST(Discovery, ARecordIsReusedOnlyForTheSameSizeAndTime) {
  struct Case {
    const char* name;
    std::function<void(Listed&)> change;
    int reads;
  };
  const std::vector<Case> cases = {
      {"both the same", [](Listed&) {}, 0},
      {"another size", [](Listed& l) { l.size += 1; }, 1},
      {"another time", [](Listed& l) { l.modified += 1; }, 1},
      {"a time of zero", [](Listed& l) { l.modified = 0; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source = sample_notebook();
    Listings listings = discovered_once(source);
    const Listed listed = listings.snapshot.at("B.one").listed;
    c.change(listings.snapshot.at("B.one").listed);
    ASSERT_TRUE(discover(source, listings));
    EXPECT_EQ(source.reads, c.reads);
    EXPECT_EQ(listings.snapshot.at("B.one").listed, listed) << "the record follows the listing";
  }
}

TEST(Discovery, ARecordThatNoLongerFitsTheFileIsNotReused) {
  MemorySource source = sample_notebook();
  Listings listings = discovered_once(source);
  // A record claiming a table of contents for a section file, and one without a header.
  listings.snapshot.at("A.one").held = held::Toc{};
  listings.snapshot.at("B.one").header.reset();
  auto again = discover(source, listings);
  ASSERT_TRUE(again);
  EXPECT_EQ(source.reads, 2);
  EXPECT_TRUE(std::holds_alternative<held::Section>(listings.snapshot.at("A.one").held));
}

TEST(TocOrder, ListedEntriesComeFirstInTheTablesOrder) {
  MemorySource source;
  const Bytes a = testing::section_file();
  const Bytes b = testing::section_file();
  const Bytes c = testing::section_file();
  const Bytes d = testing::section_file();
  const Bytes group_toc = testing::toc_file({});
  const onestore::Guid missing = testing::file_identity(testing::section_file());
  source.folders["G1"] = 0;
  source.folders["G2"] = 0;  // no table of contents of its own
  source.add("A.one", a);
  source.add("B.one", b);
  source.add("C.one", c);
  source.add("D.one", d);
  source.add("G1/Open.onetoc2", group_toc);
  source.add("Open.onetoc2", testing::toc_file({{"D.one", testing::file_identity(d), 5},
                                                {"Gone.one", missing, 1},
                                                {"C.one", testing::file_identity(c), 2},
                                                {"B.one", testing::file_identity(b), 2},
                                                {"G1", testing::file_identity(group_toc), 3}}));
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root) << testing::outcome(root.error());
  // Equal numbers by path; unlisted ones after all listed ones.
  EXPECT_EQ(paths_of(root->sections), (std::vector<std::string>{"B.one", "C.one", "D.one", "A.one"}));
  EXPECT_EQ(paths_of(root->groups), (std::vector<std::string>{"G1", "G2"}));
  EXPECT_EQ(root->order, (std::vector<std::string>{"B.one", "C.one", "G1", "D.one", "A.one", "G2"}));
  ASSERT_EQ(root->unresolved.size(), 1u);
  EXPECT_EQ(root->unresolved[0].filename, std::optional<std::string>("Gone.one"));
  // Without a table of contents: by path, nothing unresolved.
  EXPECT_EQ(root->groups[0].path, "G1");
  EXPECT_TRUE(root->groups[1].unresolved.empty());
}

TEST(TocCopies, OneOfSeveralSectionsWithOneIdentityIsTheOriginal) {
  struct Case {
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> listed;  // paths the folder's table of contents lists by name
    std::string original;
  };
  const std::vector<Case> cases = {
      {"the listed one", {"A/Long name.one", "B.one"}, {"A/Long name.one"}, "A/Long name.one"},
      {"neither listed: the shorter path", {"A/Long name.one", "B.one"}, {}, "B.one"},
      {"both listed: the shorter path", {"A/x.one", "B.one"}, {"A/x.one", "B.one"}, "B.one"},
      {"equal lengths: byte-wise", {"b/x.one", "a/x.one"}, {}, "a/x.one"},
  };
  for (const auto& c : cases) {
    MemorySource source;
    const Bytes section = testing::section_file();
    const onestore::Guid identity = testing::file_identity(section);
    std::map<std::string, std::vector<Ref>> tocs;
    for (const std::string& path : c.paths) {
      source.add(path, section);
      const auto slash = path.rfind('/');
      const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
      if (!folder.empty()) source.folders[folder] = 0;
      if (std::ranges::find(c.listed, path) != c.listed.end()) {
        tocs[folder].push_back(Ref{path.substr(slash == std::string::npos ? 0 : slash + 1), identity, 1});
      }
    }
    for (const auto& [folder, refs] : tocs) source.add(folder.empty() ? "t.onetoc2" : folder + "/t.onetoc2", testing::toc_file(refs));
    Listings listings;
    auto root = discover(source, listings);
    ASSERT_TRUE(root) << c.name << ": " << testing::outcome(root.error());
    std::vector<std::string> originals;
    const std::function<void(const DiscoveredFolder&)> walk = [&](const DiscoveredFolder& f) {
      for (const auto& s : f.sections) {
        if (!s.copy) originals.push_back(s.path);
      }
      for (const auto& g : f.groups) walk(g);
    };
    walk(*root);
    EXPECT_EQ(originals, std::vector<std::string>{c.original}) << c.name;
  }
}

TEST(TocCopies, ACopiedGroupLeavesTheTreeAndItsSectionsMakeNoCopies) {
  MemorySource source;
  const Bytes inner = testing::section_file();
  const Bytes group_toc = testing::toc_file({{"inner.one", testing::file_identity(inner), 1}});
  for (const std::string group : {"Work", "Work copy"}) {
    source.folders[group] = 0;
    source.add(group + "/inner.one", inner);
  }
  source.add("Work/Open.onetoc2", group_toc, 5);
  source.add("Work copy/Open.onetoc2", group_toc, 9);  // modified last: wins among unlisted copies
  Listings listings;
  auto root = discover(source, listings);
  ASSERT_TRUE(root) << testing::outcome(root.error());
  EXPECT_EQ(paths_of(root->groups), std::vector<std::string>{"Work copy"});
  ASSERT_EQ(root->skipped.size(), 1u);
  EXPECT_EQ(root->skipped[0].path, "Work");
  EXPECT_EQ(root->skipped[0].message, "A copy of \u201CWork copy\u201D, which opens instead");
  EXPECT_EQ(root->skipped[0].reason, SkipReason(skip_reason::CopyOf{"Work copy"}));
  EXPECT_EQ(root->order, (std::vector<std::string>{"Work", "Work copy"}));
  ASSERT_EQ(root->groups[0].sections.size(), 1u);
  EXPECT_FALSE(root->groups[0].sections[0].copy);

  // The folder listed in the parent's table of contents wins over the one modified last.
  source.add("Open.onetoc2", testing::toc_file({{"Work", testing::file_identity(group_toc), 1}}));
  auto listed = discover(source, listings);
  ASSERT_TRUE(listed);
  EXPECT_EQ(paths_of(listed->groups), std::vector<std::string>{"Work"});
}

TEST(FolderDiscovery, TheStorageRunsDiscoveryAndReportsItsFailure) {
  char pattern[] = "/tmp/discover-storage-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const Bytes section = testing::section_file(6);
  {
    std::FILE* f = std::fopen((root + "/Plans.one").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(section.data(), 1, section.size(), f), section.size());
    std::fclose(f);
  }
  LocalFolder storage(root);
  FolderDiscovery discovery;
  ASSERT_TRUE(storage.discover(discovery));
  ASSERT_TRUE(discovery.tree());
  EXPECT_EQ(paths_of(discovery.tree()->sections), std::vector<std::string>{"Plans.one"});
  EXPECT_EQ(discovery.listings().snapshot.size(), 1u);

  ASSERT_EQ(::symlink("/etc/hostname", (root + "/Linked.one").c_str()), 0);
  auto failed = storage.discover(discovery);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), NotebookErrorKind::Discovery);
  EXPECT_EQ(to_string(failed.error()), "Invalid or unsupported directory entry: Linked.one");
  EXPECT_EQ(discovery.listings().snapshot.size(), 1u);

  (void)::unlink((root + "/Linked.one").c_str());

  // Remembered between openings: the first successful run leaves the listing file, the next opening
  // starts from it.
  const std::string listing = listing_file_path(root + "/.cache", root);
  FolderDiscovery first = FolderDiscovery::remembered(listing);
  EXPECT_TRUE(first.listings().snapshot.empty());
  ASSERT_TRUE(storage.discover(first));
  EXPECT_EQ(read_listing_file(listing), first.listings().snapshot);
  FolderDiscovery next = FolderDiscovery::remembered(listing);
  EXPECT_EQ(next.listings().snapshot, first.listings().snapshot);
  ASSERT_TRUE(storage.discover(next));
  EXPECT_TRUE(next.listings().prefetched.empty());  // nothing read: the file was unchanged

  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace notebook
