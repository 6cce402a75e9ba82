// Structure changes on writer-made notebook folders, read back from the files: moves with their header
// stamps and table-of-contents entries, new groups, reordering, the notebook colour, password changes
// (the section then opens with the new password only), links resolved, and the refusals that touch
// nothing.
#include "notebook/commands/structure.hpp"

#include <filesystem>
#include <functional>

#include "notebook/cache/base.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "notebook/commands/tests/notebook_fixture.hpp"
#include "onestore/page/link/link.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::outcome;
using testing::Ref;

class StructureTest : public testing::NotebookTest {
 protected:
  // A section of text pages at `relative` with a file identity of its own; its image.
  Bytes put_pages(std::string_view relative, std::uint64_t seed, const std::vector<std::string>& titles) const {
    Bytes image = onestore::testing::text_pages_section(seed, titles, {"Some text"}).image;
    if (auto renewed = onestore::renew_file_identity(image); !renewed) ADD_FAILURE() << renewed.error();
    put(relative, image);
    return image;
  }

  onestore::StoreHeader header_of(std::string_view relative) const {
    auto header = onestore::parse_store_header(get(relative));
    if (!header) ADD_FAILURE() << relative << ": " << header.error();
    return header ? *header : onestore::StoreHeader{};
  }

  // The identities the table of contents of `group` lists, in its order.
  std::vector<onestore::Guid> listed(std::string_view group) const {
    auto guids = toc_listed_guids(get(location_text(group, kTocFileName)));
    if (!guids) ADD_FAILURE() << group << ": " << guids.error();
    return guids ? *guids : std::vector<onestore::Guid>{};
  }

  // The storage calls that change something, in order.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const std::string& call : hooks_->calls) {
      if (!call.starts_with("exists ") && !call.starts_with("read")) out.push_back(call);
    }
    return out;
  }

  // Every file and folder under the notebook folder, relative, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
      out.push_back(std::filesystem::relative(entry.path(), folder_.path()).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The header a file records when it is listed by the table of contents `toc` under `name`.
  static void expect_stamped(const onestore::StoreHeader& header, const onestore::Guid& toc, std::string_view name) {
    EXPECT_EQ(header.guidAncestor, toc) << name;
    EXPECT_EQ(header.crcName, onestore::name_crc32(toc, name).crcName) << name;
  }
};

// Root: A.one, G (holding S.one and group H), G2, and the recycle bin.
struct Layout {
  onestore::Guid root, a, g, s, h, g2, bin;
};

class MoveTest : public StructureTest {
 protected:
  void SetUp() override {
    ids_.a = put_section("A.one");
    ids_.s = put_section("G/S.one");
    ids_.h = put_toc("G/H", {});
    ids_.g = put_toc("G", {{"S.one", ids_.s, 1}, {"H", ids_.h, 2}});
    ids_.g2 = put_toc("G2", {});
    ids_.bin = put_toc(kRecycleBinFolder, {});
    ids_.root = put_toc("", {{"A.one", ids_.a, 1}, {"G", ids_.g, 2}, {"G2", ids_.g2, 3}, {std::string(kRecycleBinFolder), ids_.bin, 4}});
  }
  Layout ids_;
};

TEST_F(MoveTest, SectionMovesIntoAGroupStampedAndListedThere) {
  Notebook notebook = open();
  ASSERT_EQ(outcome(move_entry(notebook, "A.one", "G/H")), "ok");

  EXPECT_FALSE(has("A.one"));
  expect_stamped(header_of("G/H/A.one"), ids_.h, "A.one");
  EXPECT_EQ(header_of("G/H/A.one").guidFile, ids_.a);
  EXPECT_EQ(listed("G/H"), std::vector{ids_.a});
  EXPECT_EQ(listed(""), (std::vector{ids_.g, ids_.g2, ids_.bin}));
  EXPECT_TRUE(find_section(notebook, "G/H/A.one"));
  EXPECT_FALSE(find_section(notebook, "A.one"));

  // And back to the root, whose table of contents then records it again.
  ASSERT_EQ(outcome(move_entry(notebook, "G/H/A.one", "")), "ok");
  expect_stamped(header_of("A.one"), ids_.root, "A.one");
  EXPECT_EQ(listed("G/H"), std::vector<onestore::Guid>{});
  EXPECT_EQ(listed("").back(), ids_.a);
  EXPECT_TRUE(find_section(notebook, "A.one"));
}

TEST_F(MoveTest, GroupMovesWithItsSectionsAndItsTableOfContentsIsStamped) {
  // G2 begins with G's name but is not inside it.
  Notebook notebook = open();
  ASSERT_EQ(outcome(move_entry(notebook, "G", "G2")), "ok");

  EXPECT_FALSE(has("G"));
  const onestore::StoreHeader moved = header_of("G2/G/Open Notebook.onetoc2");
  EXPECT_EQ(moved.guidFile, ids_.g);
  expect_stamped(moved, ids_.g2, "G");
  EXPECT_EQ(listed("G2"), std::vector{ids_.g});
  EXPECT_EQ(listed(""), (std::vector{ids_.a, ids_.g2, ids_.bin}));
  EXPECT_EQ(listed("G2/G"), (std::vector{ids_.s, ids_.h}));
  EXPECT_TRUE(find_section(notebook, "G2/G/S.one"));
  EXPECT_TRUE(find_group(notebook, "G2/G/H"));
  EXPECT_FALSE(find_group(notebook, "G"));
}

TEST_F(MoveTest, AGroupNamedLikeASectionMovesAsAGroup) {
  const onestore::Guid old = put_toc("Old.one", {});
  put_toc("", {{"A.one", ids_.a, 1}, {"G", ids_.g, 2}, {"G2", ids_.g2, 3}, {"Old.one", old, 4}});
  Notebook notebook = open();
  ASSERT_TRUE(find_group(notebook, "Old.one"));
  ASSERT_EQ(outcome(move_entry(notebook, "Old.one", "G2")), "ok");
  expect_stamped(header_of("G2/Old.one/Open Notebook.onetoc2"), ids_.g2, "Old.one");
  EXPECT_EQ(listed("G2"), std::vector{old});
  EXPECT_TRUE(find_group(notebook, "G2/Old.one"));
}

TEST_F(MoveTest, RefusalsChangeNothing) {
  put_section("G2/A.one");
  put_section("G2/a.one");
  put_toc("G2/h", {});
  const struct {
    const char* path;
    const char* destination;
    const char* expected;
  } cases[] = {
      {"A.one", "", "invalid input parameter|The entry is already in that group"},
      {"G/S.one", "G", "invalid input parameter|The entry is already in that group"},
      {kRecycleBinFolder.data(), "G", "invalid input parameter|The recycle bin cannot be moved"},
      {"G", "G", "invalid input parameter|A section group cannot be moved into itself"},
      {"G", "G/H", "invalid input parameter|A section group cannot be moved into itself"},
      {"A.one", "G2", "invalid input parameter|The group already holds an entry of that name"},
      // The tables of contents match names with the ASCII letters folded: a.one would push A.one out.
      {"G2/a.one", "", "invalid input parameter|The group already holds an entry of that name"},
      {"G2/h", "G", "invalid input parameter|The group already holds an entry of that name"},
      {"B.one", "G", "entity not found|No entry B.one in "},
      {"G/X", "", "entity not found|No entry X in G"},
      {"A.one", "Nowhere", "entity not found|No section group at Nowhere"},
  };
  Notebook notebook = open();
  const std::vector<std::string> before = files();
  for (const auto& c : cases) {
    hooks_->calls.clear();
    EXPECT_EQ(outcome(move_entry(notebook, c.path, c.destination)), c.expected) << c.path << " -> " << c.destination;
    EXPECT_EQ(changes(), std::vector<std::string>{}) << c.path << " -> " << c.destination;
  }
  EXPECT_EQ(files(), before);
}

TEST_F(MoveTest, AFailedRenameLeavesTheTablesOfContentsAlone) {
  Notebook notebook = open();
  const Bytes root = get("Open Notebook.onetoc2"), g = get("G/Open Notebook.onetoc2");
  hooks_->fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "rename") return NotebookError(IoError(IoErrorKind::PermissionDenied));
    return std::nullopt;
  };
  EXPECT_EQ(outcome(move_entry(notebook, "A.one", "G")), "permission denied|permission denied");
  EXPECT_TRUE(has("A.one"));
  EXPECT_EQ(get("Open Notebook.onetoc2"), root);
  EXPECT_EQ(get("G/Open Notebook.onetoc2"), g);
}

TEST_F(StructureTest, NewGroupIsStampedAndListedByItsParent) {
  const onestore::Guid g = put_toc("G", {});
  const onestore::Guid root = put_toc("", {{"G", g, 1}});
  Notebook notebook = open();

  auto made = create_section_group(notebook, "G", "Trips");
  ASSERT_EQ(outcome(made), "ok");
  EXPECT_EQ(*made, "G/Trips");
  const onestore::StoreHeader header = header_of("G/Trips/Open Notebook.onetoc2");
  EXPECT_TRUE(header.is_toc);
  expect_stamped(header, g, "Trips");
  EXPECT_EQ(listed("G"), std::vector{header.guidFile});
  EXPECT_EQ(listed("G/Trips"), std::vector<onestore::Guid>{});
  EXPECT_TRUE(find_group(notebook, "G/Trips"));

  // A group made in the root: a section can be moved into it at once.
  put_section("N.one");
  ASSERT_EQ(outcome(refresh_notebook(notebook)), "ok");
  ASSERT_EQ(outcome(create_section_group(notebook, "", "Work")), "ok");
  expect_stamped(header_of("Work/Open Notebook.onetoc2"), root, "Work");
  ASSERT_EQ(outcome(move_entry(notebook, "N.one", "Work")), "ok");
  expect_stamped(header_of("Work/N.one"), header_of("Work/Open Notebook.onetoc2").guidFile, "N.one");
}

TEST_F(StructureTest, GroupNamesAndPlacesRefusedBeforeAnythingIsMade) {
  put_toc("", {});
  put_toc("G", {});
  Notebook notebook = open();
  const std::vector<std::string> before = files();
  const struct {
    const char* parent;
    std::string name;
    std::string expected;
  } cases[] = {
      {"", "", std::string("invalid input parameter|") + kChooseEntryName},
      {"", ".", std::string("invalid input parameter|") + kChooseEntryName},
      {"", "..", std::string("invalid input parameter|") + kChooseEntryName},
      {"", "a/b", std::string("invalid input parameter|") + kChooseEntryName},
      {"", "a\\b", std::string("invalid input parameter|") + kChooseEntryName},
      {"", std::string("a\0b", 3), std::string("invalid input parameter|") + kChooseEntryName},
      {"", ".g", std::string("invalid input parameter|") + kChooseVisibleName},
      {"", "~$g", std::string("invalid input parameter|") + kChooseVisibleName},
      {"", "Pictures_OneFiles", std::string("invalid input parameter|") + kChooseVisibleName},
      {"Nowhere", "Trips", "entity not found|No section group at Nowhere"},
      {"", "G", "entity already exists|The group already holds an entry of that name"},
      {"", "g", "entity already exists|The group already holds an entry of that name"},
  };
  for (const auto& c : cases) {
    hooks_->calls.clear();
    EXPECT_EQ(outcome(create_section_group(notebook, c.parent, c.name)), c.expected) << c.name;
    if (c.expected.starts_with("invalid")) {
      EXPECT_EQ(changes(), std::vector<std::string>{}) << c.name;
    }
  }
  EXPECT_EQ(files(), before);
}

TEST_F(StructureTest, ReorderAndColourReadBack) {
  const onestore::Guid a = put_section("A.one"), b = put_section("B.one"), c = put_section("C.one");
  const onestore::Guid s = put_section("G/S.one");
  const onestore::Guid g = put_toc("G", {{"S.one", s, 1}});
  put_toc("", {{"A.one", a, 1}, {"B.one", b, 2}, {"C.one", c, 3}, {"G", g, 4}});
  Notebook notebook = open();

  const std::vector<std::string> order{"G", "C.one", "A.one"};
  ASSERT_EQ(outcome(reorder_group(notebook, "", order)), "ok");
  EXPECT_EQ(listed(""), (std::vector{g, c, a, b}));
  EXPECT_EQ(notebook.tree.sections.front().path, "C.one");

  const struct {
    const char* group;
    std::vector<std::string> paths;
    const char* expected;
  } refused[] = {
      {"", {"A.one", "G/S.one"}, "invalid input parameter|Only the group's own entries can be reordered"},
      {"G", {"A.one"}, "invalid input parameter|Only the group's own entries can be reordered"},
      {"G", {"G/T.one"}, "entity not found|No entry T.one in G"},
  };
  for (const auto& r : refused) {
    hooks_->calls.clear();
    EXPECT_EQ(outcome(reorder_group(notebook, r.group, r.paths)), r.expected) << r.group;
    EXPECT_EQ(changes(), std::vector<std::string>{});
  }
  EXPECT_EQ(listed(""), (std::vector{g, c, a, b}));

  ASSERT_EQ(outcome(set_notebook_color(notebook, 0x00C0FFEE)), "ok");
  ASSERT_TRUE(notebook.tree.toc);
  EXPECT_EQ(notebook.tree.toc->color, 0x00C0FFEEu);
  EXPECT_EQ(listed(""), (std::vector{g, c, a, b}));
}

TEST_F(StructureTest, ColourMakesTheRootTableOfContentsWhenThereIsNone) {
  put_section("A.one");
  Notebook notebook = open();
  ASSERT_EQ(outcome(set_notebook_color(notebook, 0x112233)), "ok");
  EXPECT_TRUE(header_of("Open Notebook.onetoc2").is_toc);
  ASSERT_TRUE(notebook.tree.toc);
  EXPECT_EQ(notebook.tree.toc->color, 0x112233u);
}

// --- Passwords ---

class PasswordTest : public StructureTest {
 protected:
  void SetUp() override {
    image_ = put_pages("G/S.one", 3, {"First", "Second"});
    old_ = testing::file_identity(image_);
    group_ = put_toc("G", {{"S.one", old_, 1}});
    put_toc("", {{"G", group_, 1}});
  }

  // The page titles of the section as it opens with this password (none: in the clear).
  std::string opened(std::optional<std::string_view> password) const {
    const Bytes bytes = get("G/S.one");
    NotebookResult<std::vector<PageSummary>> pages = open_section_snapshot(bytes);
    if (password) {
      auto unlocked = onestore::unlock_section(bytes, *password);
      if (!unlocked) return to_string(unlocked.error());
      pages = open_protected_snapshot(bytes, *unlocked);
    }
    if (!pages) return to_string(pages.error());
    std::string titles;
    for (const PageSummary& page : *pages) titles += (titles.empty() ? "" : ",") + page.page.title;
    return titles;
  }

  // A cache at the section's cache path holding `edits` queued edits.
  std::string put_cache(Notebook& notebook, int edits) const {
    auto path = section_cache_path(notebook, "G/S.one");
    if (!path) {
      ADD_FAILURE() << path.error();
      return {};
    }
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
    auto created = create_cache(*path, get("G/S.one"), std::nullopt);
    if (!created) ADD_FAILURE() << created.error();
    Connection db = testing::raw_connection(*path);
    if (edits > 0) testing::exec_or_fail(db, "INSERT INTO batches(id) VALUES (1)");
    for (int i = 0; i < edits; ++i) testing::exec_or_fail(db, "INSERT INTO edits(batch, author, edit) VALUES (1, 'a', '{}')");
    return *path;
  }

  Bytes image_;
  onestore::Guid old_, group_;
};

TEST_F(PasswordTest, SetChangedAndRemovedReadBack) {
  Notebook notebook = open();
  const std::string first_cache = put_cache(notebook, 0);

  auto first = set_section_password(notebook, "G/S.one", "first", std::nullopt);
  ASSERT_EQ(outcome(first), "ok");
  ASSERT_TRUE(*first);
  EXPECT_EQ(opened("first"), "First,Second");
  EXPECT_EQ(opened(std::nullopt), "");
  const onestore::Guid protected_id = header_of("G/S.one").guidFile;
  EXPECT_NE(protected_id, old_);
  EXPECT_EQ(listed("G"), std::vector{protected_id});
  EXPECT_FALSE(std::filesystem::exists(first_cache));
  EXPECT_FALSE(has("G/.S.one.quillmere"));
  ASSERT_TRUE(find_section(notebook, "G/S.one"));
  EXPECT_TRUE(std::holds_alternative<section_state::Locked>((*find_section(notebook, "G/S.one"))->state));

  auto second = set_section_password(notebook, "G/S.one", "second", *first);
  ASSERT_EQ(outcome(second), "ok");
  ASSERT_TRUE(*second);
  EXPECT_EQ(opened("second"), "First,Second");
  EXPECT_EQ(opened("first"), onestore::kWrongPasswordText);
  EXPECT_EQ(listed("G"), std::vector{header_of("G/S.one").guidFile});

  auto cleared = set_section_password(notebook, "G/S.one", std::nullopt, *second);
  ASSERT_EQ(outcome(cleared), "ok");
  EXPECT_FALSE(*cleared);
  EXPECT_EQ(opened(std::nullopt), "First,Second");
  EXPECT_EQ(opened("second"), onestore::kUnsupportedFormatText);
  EXPECT_EQ(listed("G"), std::vector{header_of("G/S.one").guidFile});
  EXPECT_TRUE(std::holds_alternative<section_state::Readable>((*find_section(notebook, "G/S.one"))->state));
  // The rewritten file keeps the ancestor and name checksum of the one it replaced.
  const onestore::StoreHeader original = *onestore::parse_store_header(image_);
  EXPECT_EQ(header_of("G/S.one").guidAncestor, original.guidAncestor);
  EXPECT_EQ(header_of("G/S.one").crcName, original.crcName);
}

TEST_F(PasswordTest, ASectionNoTableOfContentsListsGetsNoEntry) {
  put_pages("U.one", 4, {"Loose"});
  Notebook notebook = open();
  ASSERT_EQ(outcome(set_section_password(notebook, "U.one", "pw", std::nullopt)), "ok");
  EXPECT_EQ(listed(""), std::vector{group_});
  ASSERT_TRUE(find_section(notebook, "U.one"));
  EXPECT_TRUE(std::holds_alternative<section_state::Locked>((*find_section(notebook, "U.one"))->state));
}

TEST_F(PasswordTest, RefusalsLeaveTheFile) {
  Notebook notebook = open();
  auto other = onestore::new_section_protection("other");
  ASSERT_TRUE(other);

  put_cache(notebook, 2);
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", std::nullopt, std::nullopt)),
            "operation would block|Edits to the section wait to be published");
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", "pw", std::nullopt)),
            "operation would block|Edits to the section wait to be published");
  EXPECT_EQ(get("G/S.one"), image_);
  ASSERT_TRUE(remove_cache_files(*section_cache_path(notebook, "G/S.one")));

  hooks_->calls.clear();
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", "pw", *other)), "The section is not protected at byte 0");
  EXPECT_EQ(outcome(set_section_password(notebook, "G/Nothing.one", "pw", std::nullopt)), "entity not found|No section at G/Nothing.one");
  EXPECT_EQ(changes(), std::vector<std::string>{});
  EXPECT_EQ(get("G/S.one"), image_);

  ASSERT_EQ(outcome(set_section_password(notebook, "G/S.one", "pw", std::nullopt)), "ok");
  const Bytes locked = get("G/S.one");
  hooks_->calls.clear();
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", std::nullopt, std::nullopt)), onestore::kWrongPasswordText);
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", std::nullopt, *other)), onestore::kWrongPasswordText);
  EXPECT_EQ(changes(), std::vector<std::string>{});
  EXPECT_EQ(get("G/S.one"), locked);
}

TEST_F(PasswordTest, TemporaryFileIsClearedBeforeAndAfterAFailedReplacement) {
  Notebook notebook = open();
  put("G/.S.one.quillmere", Bytes{1, 2, 3});
  hooks_->fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "replace") return NotebookError(IoError(IoErrorKind::ResourceBusy, "The file changed"));
    return std::nullopt;
  };
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", "pw", std::nullopt)), "resource busy|The file changed");
  EXPECT_EQ(changes(), (std::vector<std::string>{"remove G/.S.one.quillmere", "create_new G/.S.one.quillmere",
                                                 "replace G/S.one", "remove G/.S.one.quillmere"}));
  EXPECT_FALSE(has("G/.S.one.quillmere"));
  EXPECT_EQ(get("G/S.one"), image_);
  EXPECT_EQ(listed("G"), std::vector{old_});
}

TEST_F(PasswordTest, AFileChangedSinceItWasReadIsNotReplaced) {
  Notebook notebook = open();
  Bytes changed = image_;
  changed.resize(changed.size() + 8);
  hooks_->fail = [&](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "create_new") put("G/S.one", changed);
    return std::nullopt;
  };
  EXPECT_EQ(outcome(set_section_password(notebook, "G/S.one", "pw", std::nullopt)),
            "NotCommitted: The file length changed after the edit snapshot");
  EXPECT_FALSE(has("G/.S.one.quillmere"));
  EXPECT_EQ(get("G/S.one"), changed);
  EXPECT_EQ(listed("G"), std::vector{old_});
}

// --- Links ---

TEST_F(StructureTest, LinksResolveToTheirSectionAndPage) {
  const Bytes plans = put_pages("G/Plans.one", 5, {"Monday", "Tuesday"});
  const Bytes notes = put_pages("Notes.one", 6, {"Only"});
  const onestore::Guid g = put_toc("G", {{"Plans.one", testing::file_identity(plans), 1}});
  put_toc("", {{"Notes.one", testing::file_identity(notes), 1}, {"G", g, 2}});
  Notebook notebook = open();

  auto pages = open_section_snapshot(plans);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  ASSERT_TRUE((*pages)[1].page.identity);
  const onestore::ExGuid plans_id{testing::file_identity(plans), 0};
  const onestore::ExGuid tuesday{*(*pages)[1].page.identity, 0};
  const onestore::ExGuid elsewhere{onestore::Guid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, 0};
  const auto link = [](const onestore::ExGuid& section, const onestore::LinkTarget& target) {
    return onestore::page_link(section, "//server/notebook/Plans.one", target);
  };

  const struct {
    std::string link;
    std::optional<NotebookLinkTarget> expected;
  } cases[] = {
      {link(plans_id, onestore::link_target::Section{}), NotebookLinkTarget{"G/Plans.one", std::nullopt}},
      {link(plans_id, onestore::link_target::Page{tuesday, "Tuesday"}), NotebookLinkTarget{"G/Plans.one", (*pages)[1].space}},
      // The page is found even when the link names another section for it.
      {link(elsewhere, onestore::link_target::Page{tuesday, "Tuesday"}), NotebookLinkTarget{"G/Plans.one", (*pages)[1].space}},
      {link(elsewhere, onestore::link_target::Section{}), std::nullopt},
      {link(elsewhere, onestore::link_target::Page{elsewhere, "Gone"}), std::nullopt},
      {link(plans_id, onestore::link_target::Page{elsewhere, "Gone"}), std::nullopt},
      {"https://example.com/Plans.one", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_notebook_link(notebook, c.link);
    ASSERT_EQ(outcome(resolved), "ok") << c.link;
    EXPECT_EQ(*resolved, c.expected) << c.link;
  }
}

TEST_F(StructureTest, ALinkLeadsToTheSectionRatherThanItsCopy) {
  const Bytes plans = put_pages("Plans.one", 9, {"Only"});
  put("A copy.one", plans);
  Notebook notebook = open();
  std::string original, copy;
  for (const DiscoveredSection& section : notebook.tree.sections) (section.copy ? copy : original) = section.path;
  ASSERT_FALSE(copy.empty());
  ASSERT_FALSE(original.empty());
  ASSERT_EQ(notebook.tree.sections.front().path, copy);  // the copy comes first in tree order
  auto pages = open_section_snapshot(plans);
  ASSERT_TRUE(pages);
  const onestore::ExGuid id{testing::file_identity(plans), 0};
  const onestore::ExGuid only{*pages->front().page.identity, 0};
  for (const onestore::LinkTarget& target : {onestore::LinkTarget{onestore::link_target::Section{}},
                                             onestore::LinkTarget{onestore::link_target::Page{only, "Only"}}}) {
    auto resolved = resolve_notebook_link(notebook, onestore::page_link(id, "x", target));
    ASSERT_EQ(outcome(resolved), "ok");
    ASSERT_TRUE(*resolved);
    EXPECT_EQ((*resolved)->section, original);
  }
}

TEST_F(StructureTest, APageLinkLooksPastAProtectedSection) {
  put_pages("Locked.one", 7, {"Hidden"});
  const Bytes plans = put_pages("Plans.one", 8, {"Shown"});
  Notebook notebook = open();
  ASSERT_EQ(outcome(set_section_password(notebook, "Locked.one", "pw", std::nullopt)), "ok");
  ASSERT_EQ(notebook.tree.sections.front().path, "Locked.one");  // searched first
  auto pages = open_section_snapshot(plans);
  ASSERT_TRUE(pages);
  const onestore::ExGuid shown{*pages->front().page.identity, 0};
  const onestore::ExGuid elsewhere{onestore::Guid{{7, 7, 7}}, 0};
  auto resolved = resolve_notebook_link(notebook, onestore::page_link(elsewhere, "x", onestore::link_target::Page{shown, "Shown"}));
  ASSERT_EQ(outcome(resolved), "ok");
  EXPECT_EQ(*resolved, (NotebookLinkTarget{"Plans.one", pages->front().space}));
}

TEST_F(StructureTest, APageLinkStopsAtASectionThatCannotBeRead) {
  const Bytes notes = put_pages("Notes.one", 6, {"Only"});
  put_toc("", {{"Notes.one", testing::file_identity(notes), 1}});
  Notebook notebook = open();
  hooks_->fail = [](std::string_view operation, std::string_view path) -> std::optional<NotebookError> {
    if (operation == "read_section" && path == "Notes.one") return NotebookError(IoError(IoErrorKind::PermissionDenied));
    return std::nullopt;
  };
  const onestore::ExGuid some{onestore::Guid{{9, 9, 9}}, 0};
  const std::string link = onestore::page_link(some, "x", onestore::link_target::Page{some, "P"});
  EXPECT_EQ(outcome(resolve_notebook_link(notebook, link)), "permission denied|permission denied");
  // A section link reads no file.
  const std::string section = onestore::page_link(some, "x", onestore::link_target::Section{});
  EXPECT_EQ(outcome(resolve_notebook_link(notebook, section)), "ok");
}

}  // namespace
}  // namespace notebook
