// Deleting sections and groups into the recycle bin on writer-made notebook folders: free names in the bin,
// stamps and listings read back from the files, copies, nested groups deleted whole, and refusals that
// move nothing.
#include "notebook/commands/remove.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "notebook/commands/tests/recycle_support.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::kBinToc;
using testing::RecycleTest;

std::string in_bin(std::string_view name) { return std::string(kRecycleBinFolder) + "/" + std::string(name); }

// The free name the bin gives a section, from what the bin's folder already holds.
TEST_F(RecycleTest, FreeNamesInTheBin) {
  const struct {
    std::vector<std::string> held;
    std::string name;
    std::string expected;
  } cases[] = {
      {{}, "A.one", "A.one"},
      {{"A.one"}, "A.one", "A (2).one"},
      {{"A.one", "A (2).one"}, "A.one", "A (3).one"},
      {{"A (2).one"}, "A.one", "A.one"},                        // only a taken name looks further
      {{"A.one", "A (3).one"}, "A.one", "A (2).one"},           // the first free number
      {{"Notes"}, "Notes", "Notes (2)."},                       // no dot: the dot stays, the extension is empty
      {{"a.b.one"}, "a.b.one", "a.b (2).one"},                  // split at the last dot
      {{"A.one", "A (2).one", "A (2) (2).one"}, "A.one", "A (3).one"},  // built from the section's own name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " among " + std::to_string(c.held.size()));
    std::filesystem::remove_all(folder_.path() / std::string(kRecycleBinFolder));
    std::filesystem::create_directories(folder_.path() / std::string(kRecycleBinFolder));
    for (const std::string& held : c.held) put(in_bin(held), Bytes{'x'});
    Notebook notebook;
    notebook.storage = std::make_unique<LocalFolder>(folder_.path().string());
    auto name = free_recycle_bin_name(notebook, c.name);
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, c.expected);
  }
}

TEST_F(RecycleTest, DeletedSectionTakesTheFirstFreeNameAndKeepsItsIdentity) {
  const Bytes section = testing::pages_section({"Plans"}, 0x5F3A0000, 41);
  const onestore::Guid identity = testing::file_identity(section);
  put("A.one", section);
  const onestore::Guid other = put_section("B.one");
  const onestore::Guid taken = put_section(in_bin("A.one"));
  const onestore::Guid taken2 = put_section(in_bin("A (2).one"));
  const onestore::Guid bin = put_toc(kRecycleBinFolder, {{"A.one", taken, 1}, {"A (2).one", taken2, 2}});
  put_toc("", {{"A.one", identity, 1}, {"B.one", other, 2}, {std::string(kRecycleBinFolder), bin, 3}});
  Notebook notebook = open();
  hooks_->calls.clear();

  ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, "A.one")), "ok");
  const std::string target = in_bin("A (3).one");
  // Listed in the bin before it leaves the root's table of contents.
  EXPECT_EQ(writes(), (std::vector<std::string>{"rename A.one " + target, "set_ancestor " + target,
                                                "commit " + kBinToc, "commit Open Notebook.onetoc2"}));
  EXPECT_FALSE(has("A.one"));
  EXPECT_EQ(testing::file_identity(get(target)), identity);
  EXPECT_EQ(ancestor(target), onestore::name_crc32(bin, "A (3).one"));
  EXPECT_EQ(listed(kBinToc), (std::vector<onestore::Guid>{taken, taken2, identity}));
  EXPECT_EQ(listed("Open Notebook.onetoc2"), (std::vector<onestore::Guid>{other, bin}));
  EXPECT_EQ(titles(target), std::vector<std::string>{"Plans"});

  // The refreshed tree holds it in the bin.
  auto moved = find_section(notebook, target);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_FALSE(find_section(notebook, "A.one"));
}

TEST_F(RecycleTest, DeletingTheFirstSectionMakesTheBin) {
  const onestore::Guid identity = put_section("G/S.one");
  const onestore::Guid group = put_toc("G", {{"S.one", identity, 1}});
  put_toc("", {{"G", group, 1}});
  Notebook notebook = open();
  hooks_->calls.clear();

  ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, "G/S.one")), "ok");
  EXPECT_EQ(writes(), (std::vector<std::string>{"create_folder OneNote_RecycleBin", "create_new " + kBinToc,
                                                "hide OneNote_RecycleBin", "set_ancestor " + kBinToc,
                                                "commit Open Notebook.onetoc2", "rename G/S.one " + in_bin("S.one"),
                                                "set_ancestor " + in_bin("S.one"), "commit " + kBinToc,
                                                "commit G/Open Notebook.onetoc2"}));
  EXPECT_EQ(listed(kBinToc), std::vector{identity});
  EXPECT_TRUE(listed("G/Open Notebook.onetoc2").empty());
  EXPECT_EQ(ancestor(in_bin("S.one")), onestore::name_crc32(identity_of(kBinToc), "S.one"));
}

// A copy moves in unstamped and unlisted; its entry leaves the parent when the parent lists its name.
TEST_F(RecycleTest, DeletedCopyMovesInUnlisted) {
  const Bytes section = testing::pages_section({"Plans"}, 0x5F3A0000, 42);
  const onestore::Guid identity = testing::file_identity(section);
  put("G/S.one", section);
  put("G/T.one", section);  // the same file again: a copy, since the table lists S.one by its identity
  const onestore::Guid listed_as = onestore::guid_constant("{0F0E0D0C-0B0A-0908-0706-050403020100}");
  const onestore::Guid group = put_toc("G", {{"S.one", identity, 1}, {"T.one", listed_as, 2}});
  put_toc("", {{"G", group, 1}});
  Notebook notebook = open();
  auto copy = find_section(notebook, "G/T.one");
  ASSERT_TRUE(copy) << copy.error();
  ASSERT_TRUE((*copy)->copy);
  const onestore::HeaderAncestor before = ancestor("G/T.one");
  hooks_->calls.clear();

  ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, "G/T.one")), "ok");
  EXPECT_FALSE(has("G/T.one"));
  EXPECT_EQ(ancestor(in_bin("T.one")), before);
  EXPECT_TRUE(listed(kBinToc).empty());
  EXPECT_EQ(listed("G/Open Notebook.onetoc2"), std::vector{identity});
  for (const std::string& call : hooks_->calls) EXPECT_NE(call, "set_ancestor " + in_bin("T.one"));
}

// A section or group the parent's table of contents does not list (put there by another program) moves
// into the bin all the same; the parent's table of contents is left as it was and the tree is refreshed.
TEST_F(RecycleTest, UnlistedItemMovesInAndLeavesTheParentAlone) {
  const struct {
    const char* what;
    std::string path;
    std::string in_bin;
  } cases[] = {
      {"a section", "Loose.one", "Loose.one"},
      {"a section of a group", "G/Loose.one", "Loose.one"},
      {"a group", "Loose", "Inner.one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directories(folder_.path());
    const onestore::Guid kept = put_section("G/Kept.one");
    const onestore::Guid group = put_toc("G", {{"Kept.one", kept, 1}});
    const onestore::Guid other = put_section("Other.one");
    put_section("Loose.one");
    put_section("G/Loose.one");
    put_toc("Loose", {{"Inner.one", put_section("Loose/Inner.one"), 1}});
    put_toc("", {{"Other.one", other, 1}, {"G", group, 2}});
    Notebook notebook = open();
    ASSERT_TRUE(find_section(notebook, "Loose.one"));
    ASSERT_TRUE(find_group(notebook, "Loose"));
    const Bytes group_before = get("G/Open Notebook.onetoc2");

    ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, c.path)), "ok");
    EXPECT_FALSE(has(c.path));
    EXPECT_TRUE(has(in_bin(c.in_bin)));
    // The root gained the bin, which the first deletion makes; it lists nothing else new.
    EXPECT_EQ(listed("Open Notebook.onetoc2"), (std::vector<onestore::Guid>{other, group, identity_of(kBinToc)}));
    EXPECT_EQ(get("G/Open Notebook.onetoc2"), group_before);
    // The refresh ran: the tree holds the item in the bin and no longer where it was.
    EXPECT_TRUE(find_section(notebook, in_bin(c.in_bin)));
    EXPECT_FALSE(find_section(notebook, c.path));
    EXPECT_FALSE(find_group(notebook, c.path));
  }
}

// G holds a.one and b.one and the groups H (a.one, c.one; below it I with d.one) and J (e.one).
class NestedGroupTest : public RecycleTest {
 protected:
  void SetUp() override {
    const onestore::Guid d = section("G/H/I/d.one");
    const onestore::Guid i = put_toc("G/H/I", {{"d.one", d, 1}});
    const onestore::Guid ha = section("G/H/a.one");
    const onestore::Guid c = section("G/H/c.one");
    const onestore::Guid h = put_toc("G/H", {{"a.one", ha, 1}, {"c.one", c, 2}, {"I", i, 3}});
    const onestore::Guid e = section("G/J/e.one");
    const onestore::Guid j = put_toc("G/J", {{"e.one", e, 1}});
    const onestore::Guid a = section("G/a.one");
    const onestore::Guid b = section("G/b.one");
    g_ = put_toc("G", {{"a.one", a, 1}, {"b.one", b, 2}, {"H", h, 3}, {"J", j, 4}});
    other_ = section("Other.one");
    put_toc("", {{"G", g_, 1}, {"Other.one", other_, 2}});
  }
  // A section of its own identity; every identity made is kept in order.
  onestore::Guid section(const std::string& path) {
    const Bytes bytes = testing::pages_section({path}, 0x5F3A0000, 50 + made_.size());
    put(path, bytes);
    made_.push_back(testing::file_identity(bytes));
    return made_.back();
  }

  std::vector<onestore::Guid> made_;
  onestore::Guid g_;
  onestore::Guid other_;
};

TEST_F(NestedGroupTest, GroupIsDeletedWholeFromTheDeepestUp) {
  Notebook notebook = open();
  hooks_->calls.clear();
  ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, "G")), "ok");

  // Visited G, J, H, I: the last-listed child first; the sections move in that order, then the tables
  // of contents and folders go in the reverse order, and last G leaves the root.
  std::vector<std::string> moves;
  std::vector<std::string> removes;
  for (const std::string& call : writes()) {
    if (call.starts_with("rename ")) moves.push_back(call);
    if (call.starts_with("remove ")) removes.push_back(call);
  }
  EXPECT_EQ(moves, (std::vector<std::string>{
                       "rename G/a.one " + in_bin("a.one"), "rename G/b.one " + in_bin("b.one"),
                       "rename G/J/e.one " + in_bin("e.one"), "rename G/H/a.one " + in_bin("a (2).one"),
                       "rename G/H/c.one " + in_bin("c.one"), "rename G/H/I/d.one " + in_bin("d.one")}));
  EXPECT_EQ(removes, (std::vector<std::string>{
                         "remove G/H/I/Open Notebook.onetoc2", "remove G/H/I", "remove G/H/Open Notebook.onetoc2",
                         "remove G/H", "remove G/J/Open Notebook.onetoc2", "remove G/J",
                         "remove G/Open Notebook.onetoc2", "remove G"}));
  EXPECT_EQ(writes().back(), "commit Open Notebook.onetoc2");

  EXPECT_FALSE(has("G"));
  for (const char* name : {"a.one", "a (2).one", "b.one", "c.one", "d.one", "e.one"}) {
    EXPECT_TRUE(has(in_bin(name))) << name;
    EXPECT_EQ(ancestor(in_bin(name)), onestore::name_crc32(identity_of(kBinToc), name)) << name;
  }
  // made_: d, ha, c, e, a, b, other; listed in the order they moved.
  EXPECT_EQ(listed(kBinToc), (std::vector<onestore::Guid>{made_[4], made_[5], made_[3], made_[1], made_[2], made_[0]}));
  EXPECT_EQ(listed("Open Notebook.onetoc2"), (std::vector<onestore::Guid>{other_, identity_of(kBinToc)}));
  EXPECT_FALSE(find_group(notebook, "G"));
  auto bin = find_group(notebook, kRecycleBinFolder);
  ASSERT_TRUE(bin) << bin.error();
  EXPECT_EQ((*bin)->sections.size(), 6u);
}

TEST_F(NestedGroupTest, PassedOverEntryAnywhereBelowStopsBeforeAnythingMoves) {
  put("G/H/Broken.one", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'});
  Notebook notebook = open();
  auto h = find_group(notebook, "G/H");
  ASSERT_TRUE(h) << h.error();
  ASSERT_EQ((*h)->skipped.size(), 1u);
  const std::string reason = (*h)->skipped[0].message;
  hooks_->calls.clear();

  auto deleted = delete_notebook_item(notebook, "G");
  ASSERT_FALSE(deleted);
  ASSERT_NE(deleted.error().io(), nullptr);
  EXPECT_EQ(deleted.error().io()->kind, IoErrorKind::PermissionDenied);
  EXPECT_EQ(to_string(deleted.error()), reason);
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(has("G/a.one"));
  EXPECT_FALSE(has(std::string(kRecycleBinFolder)));
}

// A failure half-way leaves what moved in the bin, listed there, and the group still listed in the root.
TEST_F(NestedGroupTest, FailureKeepsWhatMovedListedInTheBin) {
  Notebook notebook = open();
  hooks_->fail = [](std::string_view operation, std::string_view path) -> std::optional<NotebookError> {
    if (operation == "rename" && path == "G/J/e.one") return IoError(IoErrorKind::PermissionDenied);
    return std::nullopt;
  };
  auto deleted = delete_notebook_item(notebook, "G");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().io()->kind, IoErrorKind::PermissionDenied);
  EXPECT_TRUE(has(in_bin("a.one")));
  EXPECT_TRUE(has(in_bin("b.one")));
  EXPECT_TRUE(has("G/J/e.one"));
  EXPECT_EQ(listed(kBinToc), (std::vector<onestore::Guid>{made_[4], made_[5]}));
  EXPECT_EQ(listed("Open Notebook.onetoc2"), (std::vector<onestore::Guid>{g_, other_, identity_of(kBinToc)}));
}

TEST_F(RecycleTest, TheBinItselfIsNotDeleted) {
  const onestore::Guid bin = put_toc(kRecycleBinFolder, {});
  // A group of that name below the root is an ordinary group.
  const onestore::Guid inner_section = put_section("G/OneNote_RecycleBin/S.one");
  const onestore::Guid inner = put_toc("G/OneNote_RecycleBin", {{"S.one", inner_section, 1}});
  const onestore::Guid group = put_toc("G", {{std::string(kRecycleBinFolder), inner, 1}});
  put_toc("", {{std::string(kRecycleBinFolder), bin, 1}, {"G", group, 2}});
  Notebook notebook = open();
  hooks_->calls.clear();

  auto refused = delete_notebook_item(notebook, kRecycleBinFolder);
  ASSERT_FALSE(refused);
  ASSERT_NE(refused.error().io(), nullptr);
  EXPECT_EQ(refused.error().io()->kind, IoErrorKind::InvalidInput);
  EXPECT_TRUE(writes().empty());

  ASSERT_EQ(testing::outcome(delete_notebook_item(notebook, "G/OneNote_RecycleBin")), "ok");
  EXPECT_FALSE(has("G/OneNote_RecycleBin"));
  EXPECT_TRUE(has(in_bin("S.one")));
  EXPECT_TRUE(listed("G/Open Notebook.onetoc2").empty());
}

TEST_F(RecycleTest, UnknownItemIsNotFound) {
  put_toc("", {});
  Notebook notebook = open();
  hooks_->calls.clear();
  for (const char* path : {"Missing.one", "G/Missing.one", "Missing"}) {
    auto deleted = delete_notebook_item(notebook, path);
    ASSERT_FALSE(deleted) << path;
    ASSERT_NE(deleted.error().io(), nullptr) << path;
    EXPECT_EQ(deleted.error().io()->kind, IoErrorKind::NotFound) << path;
  }
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace notebook
