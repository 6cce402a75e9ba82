// The recycle bin on writer-made notebook folders: the bin made on first use in its order and completed
// after a failure, pages moved into the deleted-pages section and out again, emptying and purging, each
// read back from the files.
#include "notebook/commands/recycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/commands/tests/recycle_support.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::kBinToc;
using testing::kDeletedPages;
using testing::page_models;
using testing::pages_section;
using testing::RecycleTest;
using testing::summaries;
using testing::TempFolder;

// The writes that make the bin's folder and table of contents, that list the bin in the root, and that make
// the deleted-pages section, list it in the bin and fill it.
const std::vector<std::string> kBinFolderMade{"create_folder OneNote_RecycleBin", "create_new " + kBinToc,
                                              "hide OneNote_RecycleBin"};
const std::vector<std::string> kBinListed{"set_ancestor " + kBinToc, "commit Open Notebook.onetoc2"};
const std::vector<std::string> kDeletedPagesMade{"create_new " + kDeletedPages, "set_ancestor " + kDeletedPages,
                                                 "commit " + kBinToc, "commit " + kDeletedPages};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST_F(RecycleTest, FirstDeletedPagesMakeTheBinInOrder) {
  const onestore::Guid root = put_toc("", {});
  const Bytes source = pages_section({"Agenda", "Notes"}, 0x5F3A0000, 21);
  Notebook notebook = open();
  hooks_->calls.clear();

  ASSERT_EQ(testing::outcome(move_pages_to_deleted_pages(notebook, page_models(source), "Ann")), "ok");

  EXPECT_EQ(writes(), joined({kBinFolderMade, kBinListed, kDeletedPagesMade}));
  // The bin is a group of the root, recording the root's table of contents as its ancestor.
  const onestore::Guid bin = identity_of(kBinToc);
  EXPECT_EQ(listed("Open Notebook.onetoc2"), std::vector{bin});
  EXPECT_EQ(ancestor(kBinToc), onestore::name_crc32(root, kRecycleBinFolder));
  // The deleted-pages section is listed in the bin and records it.
  EXPECT_EQ(listed(kBinToc), std::vector{identity_of(kDeletedPages)});
  EXPECT_EQ(ancestor(kDeletedPages), onestore::name_crc32(bin, kDeletedPagesFile));
  // The copies keep their titles, order and identities.
  const std::vector<PageSummary> copies = summaries(get(kDeletedPages));
  const std::vector<PageSummary> originals = summaries(source);
  ASSERT_EQ(copies.size(), 2u);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i].page.title, originals[i].page.title);
    ASSERT_TRUE(originals[i].page.identity);
    EXPECT_EQ(copies[i].page.identity, originals[i].page.identity);
  }

  // The refreshed tree shows the bin and its section with its colour.
  auto group = find_group(notebook, kRecycleBinFolder);
  ASSERT_TRUE(group) << group.error();
  auto section = find_section(notebook, kDeletedPages);
  ASSERT_TRUE(section) << section.error();
  const auto* readable = std::get_if<section_state::Readable>(&(*section)->state);
  ASSERT_NE(readable, nullptr);
  EXPECT_EQ(readable->color, kDeletedPagesColor);
}

TEST_F(RecycleTest, LaterPagesJoinTheSectionAtTheEnd) {
  put_toc("", {});
  Notebook notebook = open();
  ASSERT_EQ(testing::outcome(move_pages_to_deleted_pages(
                notebook, page_models(pages_section({"Agenda", "Notes"}, 0x5F3A0000, 22)), "Ann")),
            "ok");
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(
                move_pages_to_deleted_pages(notebook, page_models(pages_section({"Later"}, 0x5F3B0000, 23)), "Bo")),
            "ok");
  EXPECT_EQ(writes(), std::vector<std::string>{"commit " + kDeletedPages});
  EXPECT_EQ(titles(kDeletedPages), (std::vector<std::string>{"Agenda", "Notes", "Later"}));
}

// ensure_recycle_bin from each state a bin can be left in: it adds what is missing and nothing else.
TEST_F(RecycleTest, BinIsMadeWholeFromWhatIsThere) {
  enum class State { Nothing, NoRootToc, FolderOnly, Unlisted, Complete };
  const struct {
    State state;
    std::vector<std::string> writes;
  } cases[] = {
      {State::Nothing, joined({kBinFolderMade, kBinListed})},
      {State::NoRootToc, joined({kBinFolderMade, {"create_new Open Notebook.onetoc2"}, kBinListed})},
      {State::FolderOnly, joined({{"create_new " + kBinToc, "hide OneNote_RecycleBin"}, kBinListed})},
      {State::Unlisted, kBinListed},
      {State::Complete, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    for (const TempFolder* folder : {&folder_, &cache_}) {
      std::filesystem::remove_all(folder->path());
      std::filesystem::create_directories(folder->path());
    }
    if (c.state != State::NoRootToc && c.state != State::Complete) put_toc("", {});
    if (c.state == State::FolderOnly) std::filesystem::create_directories(folder_.path() / std::string(kRecycleBinFolder));
    if (c.state == State::Unlisted) put_toc(kRecycleBinFolder, {});
    if (c.state == State::Complete) put_toc("", {{std::string(kRecycleBinFolder), put_toc(kRecycleBinFolder, {}), 1}});
    Notebook notebook = open();
    hooks_->calls.clear();

    auto bin = ensure_recycle_bin(notebook);
    ASSERT_TRUE(bin) << bin.error();
    EXPECT_EQ(writes(), c.writes);
    EXPECT_EQ(*bin, (GroupToc{kBinToc, identity_of(kBinToc)}));
    EXPECT_EQ(listed("Open Notebook.onetoc2"), std::vector{bin->identity});
  }
}

TEST_F(RecycleTest, BinInterruptedIsCompletedByTheNextCall) {
  put_toc("", {});
  Notebook notebook = open();
  hooks_->fail = [](std::string_view operation, std::string_view path) -> std::optional<NotebookError> {
    if (operation == "commit" && path == "Open Notebook.onetoc2") return IoError(IoErrorKind::TimedOut);
    return std::nullopt;
  };
  const std::vector<onestore::Page> pages = page_models(pages_section({"Agenda"}, 0x5F3A0000, 24));
  auto failed = move_pages_to_deleted_pages(notebook, pages, "Ann");
  ASSERT_FALSE(failed);
  ASSERT_NE(failed.error().io(), nullptr);
  EXPECT_EQ(failed.error().io()->kind, IoErrorKind::TimedOut);
  // The folder and its table of contents stay; the root does not list the bin, no section was made.
  EXPECT_TRUE(has(kBinToc));
  EXPECT_FALSE(has(kDeletedPages));
  EXPECT_TRUE(listed("Open Notebook.onetoc2").empty());

  hooks_->fail = nullptr;
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(move_pages_to_deleted_pages(notebook, pages, "Ann")), "ok");
  EXPECT_EQ(writes(), joined({kBinListed, kDeletedPagesMade}));
  EXPECT_EQ(listed("Open Notebook.onetoc2"), std::vector{identity_of(kBinToc)});
  EXPECT_EQ(titles(kDeletedPages), std::vector<std::string>{"Agenda"});
}

TEST_F(RecycleTest, BinThatDiscoveryPassedOverIsRefusedBeforeAnyWrite) {
  put_toc("", {});
  put(kBinToc, Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'});
  Notebook notebook = open();
  ASSERT_EQ(notebook.tree.skipped.size(), 1u);
  const std::string reason = notebook.tree.skipped[0].message;
  hooks_->calls.clear();

  auto ensured = ensure_recycle_bin(notebook);
  auto moved = move_pages_to_deleted_pages(notebook, page_models(pages_section({"Agenda"}, 0x5F3A0000, 25)), "Ann");
  for (const NotebookError* error : {&ensured.error(), &moved.error()}) {
    ASSERT_NE(error->io(), nullptr);
    EXPECT_EQ(error->io()->kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(to_string(*error), reason);
  }
  EXPECT_TRUE(hooks_->calls.empty());
}

TEST_F(RecycleTest, DeletedPagesAreTakenOutByIdentity) {
  put_toc("", {});
  Notebook notebook = open();
  // Without a deleted-pages section there is nothing to do.
  hooks_->calls.clear();
  const onestore::Guid unknown = onestore::guid_constant("{11111111-2222-3333-4444-555555555555}");
  ASSERT_EQ(testing::outcome(remove_deleted_pages(notebook, std::span(&unknown, 1))), "ok");
  EXPECT_TRUE(writes().empty());

  ASSERT_EQ(testing::outcome(move_pages_to_deleted_pages(
                notebook, page_models(pages_section({"Agenda", "Notes", "Actions"}, 0x5F3A0000, 26)), "Ann")),
            "ok");
  std::vector<onestore::Guid> identities;
  for (const PageSummary& page : summaries(get(kDeletedPages))) identities.push_back(page.page.identity.value());
  ASSERT_EQ(identities.size(), 3u);

  // Identities that name no page write nothing.
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(remove_deleted_pages(notebook, std::span(&unknown, 1))), "ok");
  EXPECT_TRUE(writes().empty());

  // The chosen pages go in one edit, whatever order they are given in; the others stay.
  const std::vector<onestore::Guid> chosen{identities[2], unknown, identities[0]};
  ASSERT_EQ(testing::outcome(remove_deleted_pages(notebook, chosen)), "ok");
  EXPECT_EQ(writes(), std::vector<std::string>{"commit " + kDeletedPages});
  EXPECT_EQ(titles(kDeletedPages), std::vector<std::string>{"Notes"});
}

TEST_F(RecycleTest, EmptyingRemovesTheBinsSectionsAndEmptiesItsDeletedPages) {
  // The deleted-pages section in another letter case, a section and its copy, and a child group.
  std::string folded(kDeletedPagesFile);
  std::ranges::transform(folded, folded.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  const std::string folded_path = std::string(kRecycleBinFolder) + "/" + folded;
  const Bytes old = pages_section({"Old"}, 0x5F3A0000, 27);
  const Bytes deleted = pages_section({"Gone", "Also gone"}, 0x5F3A0000, 28);
  put(std::string(kRecycleBinFolder) + "/Old.one", old);
  put(std::string(kRecycleBinFolder) + "/Old copy.one", old);
  put(folded_path, deleted);
  const onestore::Guid kept = put_section(std::string(kRecycleBinFolder) + "/Kept/S.one");
  const onestore::Guid child = put_toc(std::string(kRecycleBinFolder) + "/Kept", {{"S.one", kept, 1}});
  const onestore::Guid bin = put_toc(kRecycleBinFolder, {{"Old.one", testing::file_identity(old), 1},
                                                   {folded, testing::file_identity(deleted), 2},
                                                   {"Kept", child, 3}});
  put_toc("", {{std::string(kRecycleBinFolder), bin, 1}});
  Notebook notebook = open();
  const Bytes bin_toc = get(kBinToc);
  hooks_->calls.clear();

  ASSERT_EQ(testing::outcome(empty_recycle_bin(notebook)), "ok");
  EXPECT_EQ(writes(), (std::vector<std::string>{"remove OneNote_RecycleBin/Old.one",
                                                "commit " + folded_path}));
  EXPECT_FALSE(has(std::string(kRecycleBinFolder) + "/Old.one"));
  EXPECT_TRUE(has(std::string(kRecycleBinFolder) + "/Old copy.one"));
  EXPECT_TRUE(titles(folded_path).empty());
  EXPECT_TRUE(has(std::string(kRecycleBinFolder) + "/Kept/S.one"));
  EXPECT_EQ(get(kBinToc), bin_toc);

  // With the original gone the copy is a section of its own, which the next emptying removes; then the
  // bin is empty and emptying writes nothing.
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(empty_recycle_bin(notebook)), "ok");
  EXPECT_EQ(writes(), std::vector<std::string>{"remove OneNote_RecycleBin/Old copy.one"});
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(empty_recycle_bin(notebook)), "ok");
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(has(folded_path));
}

// A bin of an old section and a deleted-pages section with old pages, to be emptied or purged while the
// storage fails one operation or a file changes under the tree.
class BinFailureTest : public RecycleTest {
 protected:
  void SetUp() override {
    const Bytes old = pages_section({"Old"}, 1000, 34);
    const Bytes deleted = pages_section({"Gone"}, 1000, 35);
    put(std::string(kRecycleBinFolder) + "/Old.one", old);
    put(kDeletedPages, deleted);
    const onestore::Guid bin = put_toc(kRecycleBinFolder, {{"Old.one", testing::file_identity(old), 1},
                                                     {std::string(kDeletedPagesFile), testing::file_identity(deleted), 2}});
    put_toc("", {{std::string(kRecycleBinFolder), bin, 1}});
    notebook_ = open();
  }
  void fail_on(std::string operation, std::string path) {
    hooks_->fail = [operation, path](std::string_view op, std::string_view at) -> std::optional<NotebookError> {
      if (op == operation && at == path) return IoError(IoErrorKind::PermissionDenied);
      return std::nullopt;
    };
  }
  static IoErrorKind kind_of(const NotebookError& error) { return error.io() ? error.io()->kind : IoErrorKind::Other; }

  Notebook notebook_;
};

TEST_F(BinFailureTest, FailedRemovalEndsEmptying) {
  fail_on("remove", std::string(kRecycleBinFolder) + "/Old.one");
  auto emptied = empty_recycle_bin(notebook_);
  ASSERT_FALSE(emptied);
  EXPECT_EQ(kind_of(emptied.error()), IoErrorKind::PermissionDenied);
  EXPECT_TRUE(has(std::string(kRecycleBinFolder) + "/Old.one"));
  EXPECT_EQ(titles(kDeletedPages), std::vector<std::string>{"Gone"});
}

TEST_F(BinFailureTest, FailedReadEndsPurging) {
  fail_on("read_section", kDeletedPages);
  auto purged = purge_recycle_bin(notebook_, 0xFFFFFFFF);
  ASSERT_FALSE(purged);
  EXPECT_EQ(kind_of(purged.error()), IoErrorKind::PermissionDenied);
  // The section listed before it is gone already.
  EXPECT_FALSE(has(std::string(kRecycleBinFolder) + "/Old.one"));
  EXPECT_EQ(titles(kDeletedPages), std::vector<std::string>{"Gone"});
}

TEST_F(BinFailureTest, SectionWhosePagesCannotBeListedStaysAndCountsForNothing) {
  const Bytes damaged{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'};
  put(std::string(kRecycleBinFolder) + "/Old.one", damaged);
  auto purged = purge_recycle_bin(notebook_, 0xFFFFFFFF);
  ASSERT_TRUE(purged) << purged.error();
  EXPECT_EQ(*purged, 1u);
  EXPECT_EQ(get(std::string(kRecycleBinFolder) + "/Old.one"), damaged);
  EXPECT_TRUE(titles(kDeletedPages).empty());
}

TEST_F(BinFailureTest, PagesThatCannotBeWrittenLeaveTheSectionAsItWas) {
  const Bytes before = get(kDeletedPages);
  const std::vector<onestore::Page> pages = page_models(pages_section({"New"}, 1000, 36));
  // An author the store cannot hold, and a commit the storage refuses.
  auto refused = move_pages_to_deleted_pages(notebook_, pages, std::string("A\0B", 3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Document) << refused.error();  // the copy is refused
  fail_on("commit", kDeletedPages);
  auto failed = move_pages_to_deleted_pages(notebook_, pages, "Ann");
  ASSERT_FALSE(failed);
  EXPECT_EQ(kind_of(failed.error()), IoErrorKind::PermissionDenied);
  EXPECT_EQ(get(kDeletedPages), before);
}

TEST_F(RecycleTest, NoBinIsNothingToEmptyOrPurge) {
  put_section("Plans.one");
  Notebook notebook = open();
  hooks_->calls.clear();
  EXPECT_EQ(testing::outcome(empty_recycle_bin(notebook)), "ok");
  auto purged = purge_recycle_bin(notebook, 0xFFFFFFFF);
  ASSERT_TRUE(purged) << purged.error();
  EXPECT_EQ(*purged, 0u);
  EXPECT_TRUE(hooks_->calls.empty());
  EXPECT_FALSE(has(std::string(kRecycleBinFolder)));
}

std::uint32_t time32_now() {
  return static_cast<std::uint32_t>((next_filetime() - 119600064000000000ull) / 10000000);
}

// Pages created long ago and deleted now are kept their sixty days from the deletion, not the creation.
TEST_F(RecycleTest, DeletedPagesAgeFromTheirDeletion) {
  put_toc("", {});
  Notebook notebook = open();
  const Bytes source = pages_section({"Old", "Older"}, 100000000, 29);  // 1983
  const std::uint32_t before = time32_now();
  ASSERT_EQ(testing::outcome(move_pages_to_deleted_pages(notebook, page_models(source), "Ann")), "ok");
  const std::uint32_t after = time32_now();

  for (const std::uint32_t now : {before, before + kRecycleBinKeepSeconds}) {
    auto purged = purge_recycle_bin(notebook, now);
    ASSERT_TRUE(purged) << purged.error();
    EXPECT_EQ(*purged, 0u) << now;
  }
  EXPECT_EQ(titles(kDeletedPages), (std::vector<std::string>{"Old", "Older"}));
  auto purged = purge_recycle_bin(notebook, after + kRecycleBinKeepSeconds + 1);
  ASSERT_TRUE(purged) << purged.error();
  EXPECT_EQ(*purged, 2u);
  EXPECT_TRUE(titles(kDeletedPages).empty());
}

TEST(RecycleAge, OldIsMoreThanSixtyDays) {
  const struct {
    std::optional<std::uint32_t> stamp;
    std::uint32_t now;
    bool old;
  } cases[] = {
      {std::nullopt, 0xFFFFFFFF, false},     // no stamp: never old
      {1000, 1000 + 5184000, false},         // exactly sixty days
      {1000, 1000 + 5184001, true},          // one second more
      {1000, 999, false},                    // stamped after now
      {0, 0xFFFFFFFF, true},                 // the widest span
      {0xFFFFFFFF, 0, false},                // the far future against the earliest now
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_expired(c.stamp, c.now), c.old) << (c.stamp ? *c.stamp : 0) << " at " << c.now;
  }
}

// Purging a bin of sections whose pages are stamped T and a minute later, at times around sixty days on.
constexpr std::uint32_t kStamp = 0x5F3A0000;

struct PurgeCase {
  const char* name;
  std::uint32_t now;
  std::uint64_t count;
  std::vector<std::string> deleted_pages;  // what the deleted-pages section keeps
  std::vector<std::string> sections;       // the bin's section files left
};

class PurgeTest : public RecycleTest, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(PurgeTest, RemovesWhatIsOlderThanSixtyDays) {
  const PurgeCase& c = GetParam();
  const std::string bin(kRecycleBinFolder);
  const Bytes old = pages_section({"Old"}, kStamp, 31);
  const Bytes mixed = pages_section({"First", "Second"}, kStamp, 32);
  const Bytes deleted = pages_section({"P0", "P1"}, kStamp, 33);
  put(bin + "/Old.one", old);
  put(bin + "/Old copy.one", old);  // a copy is judged like any section
  put(bin + "/Mixed.one", mixed);
  put_section(bin + "/Empty.one");
  put(bin + "/OneNote_DeletedPages.ONE", deleted);
  const onestore::Guid toc = put_toc(bin, {{"Old.one", testing::file_identity(old), 1}});
  put_toc("", {{bin, toc, 1}});
  Notebook notebook = open();
  hooks_->calls.clear();

  auto purged = purge_recycle_bin(notebook, c.now);
  ASSERT_TRUE(purged) << purged.error();
  EXPECT_EQ(*purged, c.count);
  if (c.count == 0) {
    EXPECT_TRUE(writes().empty());
  }
  EXPECT_EQ(titles(bin + "/OneNote_DeletedPages.ONE"), c.deleted_pages);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / bin)) {
    if (entry.path().filename() != kTocFileName) left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, c.sections);
  // The refreshed tree (or the unchanged one) holds what the folder holds.
  auto group = find_group(notebook, bin);
  ASSERT_TRUE(group) << group.error();
  EXPECT_EQ((*group)->sections.size(), c.sections.size());
}

const std::vector<std::string> kAll{"Empty.one", "Mixed.one", "Old copy.one", "Old.one", "OneNote_DeletedPages.ONE"};
const std::vector<std::string> kOldGone{"Empty.one", "Mixed.one", "OneNote_DeletedPages.ONE"};

INSTANTIATE_TEST_SUITE_P(
    Boundaries, PurgeTest,
    ::testing::Values(PurgeCase{"ExactlySixtyDays", kStamp + 5184000, 0, {"P0", "P1"}, kAll},
                      PurgeCase{"OneSecondMore", kStamp + 5184001, 3, {"P1"}, kOldGone},
                      PurgeCase{"SecondPageExactly", kStamp + 60 + 5184000, 3, {"P1"}, kOldGone},
                      PurgeCase{"EveryPageOld", kStamp + 60 + 5184001, 5, {}, {"Empty.one", "OneNote_DeletedPages.ONE"}},
                      PurgeCase{"StampedAfterNow", kStamp - 1, 0, {"P0", "P1"}, kAll}),
    [](const ::testing::TestParamInfo<PurgeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace notebook
