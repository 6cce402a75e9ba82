// New notebooks and sections, renames of sections and groups, and the colour a section file records, all
// read back from the files: the notebook opened again, section files and tables of contents parsed.
#include "notebook/commands/create.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "notebook/cache/section_services.hpp"
#include "notebook/commands/tests/notebook_fixture.hpp"
#include "notebook/discover/held.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/reprotect.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::file_identity;
using testing::Ref;

// The I/O kind a command failed with; none for success or a failure of another kind.
template <class T>
std::optional<IoErrorKind> io_kind(const NotebookResult<T>& result) {
  if (result) return std::nullopt;
  const IoError* io = result.error().io();
  return io ? std::optional(io->kind) : std::nullopt;
}

onestore::PageCreation first_page(std::string title) {
  auto creation = onestore::new_page_creation(std::nullopt, std::move(title), "Ann");
  if (!creation) ADD_FAILURE() << creation.error();
  return creation ? std::move(*creation) : onestore::PageCreation{};
}

// A command given a place (group or item path) and a name, and the kind it must refuse them with.
struct Refusal {
  std::string where;
  std::string name;
  IoErrorKind expected;
};

class CreateTest : public testing::NotebookTest {
 protected:
  // Each refusal leaves every file as it was and never reaches the storage operation `never`.
  template <class Command>
  void expect_refusals(Notebook& notebook, std::span<const Refusal> cases, std::string_view never, Command command) {
    const auto before = files();
    for (const Refusal& c : cases) {
      hooks_->calls.clear();
      EXPECT_EQ(io_kind(command(notebook, c.where, c.name)), c.expected) << c.where << " | " << c.name;
      EXPECT_EQ(files(), before) << c.where << " | " << c.name;
      EXPECT_FALSE(called(never)) << c.where << " | " << c.name;
    }
  }

  // Every file and folder of the notebook with a hash of its bytes: what "nothing changed" compares.
  std::map<std::string, std::size_t> files() const {
    std::map<std::string, std::size_t> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
      const std::string relative = std::filesystem::relative(entry.path(), folder_.path()).string();
      out[relative] = entry.is_regular_file() ? std::hash<std::string>{}(testing::text_of(get(relative))) : 0;
    }
    return out;
  }

  // The (name, identity) entries of a table of contents file, in stored order.
  std::vector<std::pair<std::string, onestore::Guid>> toc_entries(std::string_view path) const {
    const Bytes bytes = get(path);
    auto store = onestore::parse_store(bytes);
    if (!store) {
      ADD_FAILURE() << store.error();
      return {};
    }
    auto held = held_of_store(*store, true);
    if (!held) {
      ADD_FAILURE() << held.error();
      return {};
    }
    std::vector<std::pair<std::string, onestore::Guid>> out;
    for (const TocReference& ref : std::get<held::Toc>(*held).unresolved) out.emplace_back(*ref.filename, ref.file);
    return out;
  }
  std::vector<std::string> toc_names(std::string_view path) const {
    std::vector<std::string> out;
    for (const auto& [name, identity] : toc_entries(path)) out.push_back(name);
    return out;
  }

  onestore::StoreHeader header(std::string_view path) const {
    auto parsed = onestore::parse_store_header(get(path));
    if (!parsed) ADD_FAILURE() << path << ": " << parsed.error();
    return parsed ? *parsed : onestore::StoreHeader{};
  }
  // Whether the file records `toc` as its ancestor under its own file name.
  void expect_stamped(std::string_view path, const onestore::Guid& toc, std::string_view name) const {
    const onestore::StoreHeader stamped = header(path);
    EXPECT_EQ(stamped.guidAncestor, toc) << path;
    EXPECT_EQ(stamped.crcName, onestore::name_crc32(toc, name).crcName) << path;
  }

  std::vector<std::string> titles(std::string_view path) const {
    auto pages = open_section_snapshot(get(path));
    if (!pages) ADD_FAILURE() << pages.error();
    std::vector<std::string> out;
    if (pages) {
      for (const PageSummary& page : *pages) out.push_back(page.page.title);
    }
    return out;
  }

  // The section as a fresh opening of the notebook finds it.
  const section_state::Readable* readable(const Notebook& notebook, std::string_view path) const {
    auto section = find_section(notebook, path);
    if (!section) {
      ADD_FAILURE() << path << ": " << section.error();
      return nullptr;
    }
    const auto* state = std::get_if<section_state::Readable>(&(*section)->state);
    if (!state) ADD_FAILURE() << path << " is not readable";
    return state;
  }

  // Where the call stands among the storage's calls; their number when it was not made.
  std::ptrdiff_t at(std::string_view call) const {
    return std::ranges::find(hooks_->calls, call) - hooks_->calls.begin();
  }
  bool called(std::string_view operation) const {
    return std::ranges::any_of(hooks_->calls, [&](const std::string& call) { return call.starts_with(operation); });
  }
};

// --- Creating sections ---

TEST_F(CreateTest, NewSectionsTakeThePaletteInTurn) {
  put_toc("", {});
  Notebook notebook = open();
  // The colours as the palette lists them; the 12th repeats the 1st and the 17th starts over.
  const std::uint32_t expected[] = {0xE4A88A, 0x78B0F6, 0xBBA4D5, 0xD2BB9B, 0xB79CAB, 0x99D1E8,
                                    0x6FF9F5, 0x92E7AD, 0xCABC4D, 0x7575BA, 0xAA9595, 0xE4A88A,
                                    0x69D8FF, 0x97C9B7, 0x9795EE, 0xDE9EB4, 0xE4A88A};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::string name = "S" + std::to_string(i + 1);
    auto path = create_section(notebook, "", name, first_page("Page " + std::to_string(i + 1)));
    ASSERT_TRUE(path) << path.error();
  }
  Notebook reopened = open();
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::string path = "S" + std::to_string(i + 1) + ".one";
    const auto* state = readable(reopened, path);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->color, expected[i]) << path;
  }
}

TEST_F(CreateTest, TheColourCountsTheSectionsTheGroupHolds) {
  put_toc("", {});
  put_section("A.one");
  put_section("B.one");
  put_section("G/C.one");
  put_toc("G", {});
  Notebook notebook = open();
  ASSERT_TRUE(create_section(notebook, "", "Root", first_page("R")));
  ASSERT_TRUE(create_section(notebook, "G", "Inner", first_page("I")));
  Notebook reopened = open();
  EXPECT_EQ(readable(reopened, "Root.one")->color, 0xBBA4D5u);   // two before it
  EXPECT_EQ(readable(reopened, "G/Inner.one")->color, 0x78B0F6u);  // one before it
}

TEST_F(CreateTest, ASectionIsWrittenWholeStampedAndListed) {
  const onestore::Guid plans = put_section("Plans.one");
  const onestore::Guid toc = put_toc("", {{"Plans.one", plans, 1}});
  Notebook notebook = open();
  hooks_->calls.clear();

  auto path = create_section(notebook, "", "Ideas", first_page("First thoughts"));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "Ideas.one");  // the root's sections have no leading "/"

  EXPECT_EQ(titles("Ideas.one"), std::vector<std::string>{"First thoughts"});
  expect_stamped("Ideas.one", toc, "Ideas.one");
  const onestore::Guid identity = header("Ideas.one").guidFile;
  EXPECT_EQ(toc_entries(kTocFileName),
            (std::vector<std::pair<std::string, onestore::Guid>>{{"Plans.one", plans}, {"Ideas.one", identity}}));
  // Written whole first, stamped, then listed; never changed in place after it was created.
  EXPECT_LT(at("create_new Ideas.one"), at("set_ancestor Ideas.one"));
  EXPECT_LT(at("set_ancestor Ideas.one"), at("commit Open Notebook.onetoc2"));
  EXPECT_EQ(std::ranges::count(hooks_->calls, std::string("commit Ideas.one")), 0);

  // The handle's tree was refreshed, and a new opening finds the same.
  const auto finds = [&](const Notebook& look) {
    auto section = find_section(look, "Ideas.one");
    ASSERT_TRUE(section) << section.error();
    EXPECT_EQ((*section)->identity, identity);
    EXPECT_EQ(look.tree.order, (std::vector<std::string>{"Plans.one", "Ideas.one"}));
  };
  finds(notebook);
  finds(open());
}

TEST_F(CreateTest, AGroupWithoutTableOfContentsGetsOneListingTheSection) {
  put_toc("", {});
  put_section("G/Old.one");
  Notebook notebook = open();
  ASSERT_TRUE(find_group(notebook, "G"));
  ASSERT_FALSE(has("G/Open Notebook.onetoc2"));
  hooks_->calls.clear();

  auto path = create_section(notebook, "G", "New", first_page("Hello"));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "G/New.one");
  // The table of contents is made empty first; the section's entry goes into it last.
  EXPECT_LT(at("create_new G/Open Notebook.onetoc2"), at("create_new G/New.one"));
  EXPECT_LT(at("create_new G/New.one"), at("commit G/Open Notebook.onetoc2"));
  EXPECT_LT(at("commit G/Open Notebook.onetoc2"), std::ssize(hooks_->calls));
  ASSERT_TRUE(has("G/Open Notebook.onetoc2"));
  const onestore::Guid toc = header("G/Open Notebook.onetoc2").guidFile;
  EXPECT_EQ(toc_names("G/Open Notebook.onetoc2"), std::vector<std::string>{"New.one"});
  expect_stamped("G/New.one", toc, "New.one");
  EXPECT_EQ(titles("G/New.one"), std::vector<std::string>{"Hello"});
  Notebook reopened = open();
  auto group = find_group(reopened, "G");
  ASSERT_TRUE(group);
  ASSERT_TRUE((*group)->toc);
  EXPECT_EQ((*group)->toc->identity, toc);
}

TEST_F(CreateTest, RefusedNamesTouchNothing) {
  // "a/b" beside the group "a" would file the section in that group under an entry "a/b.one" of the
  // root's table of contents, which discovery refuses: the notebook would no longer open.
  put_section("Plans.one");
  put_toc("", {});
  put_section("a/Inside.one");
  put_toc("a", {});
  const Refusal cases[] = {
      {"", "", IoErrorKind::InvalidInput},
      {"", ".", IoErrorKind::InvalidInput},
      {"", "..", IoErrorKind::InvalidInput},
      {"", "a/b", IoErrorKind::InvalidInput},
      {"", "../b", IoErrorKind::InvalidInput},
      {"", "a\\b", IoErrorKind::InvalidInput},
      {"", std::string("a\0b", 3), IoErrorKind::InvalidInput},
      {"a", "x/y", IoErrorKind::InvalidInput},
      // Discovery never looks at these: the new section would drop out of the notebook.
      {"", ".hidden", IoErrorKind::InvalidInput},
      {"", "~$Plans", IoErrorKind::InvalidInput},
      {"", "Plans", IoErrorKind::AlreadyExists},
      {"missing", "New", IoErrorKind::NotFound},
  };
  Notebook notebook = open();
  expect_refusals(notebook, cases, "commit", [](Notebook& n, std::string_view group, std::string_view name) {
    return create_section(n, group, name, first_page("Never"));
  });
  auto refused = create_section(notebook, "", "a/b", first_page("Never"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()), kChooseEntryName);
  Notebook reopened = open();
  auto inside = find_group(reopened, "a");
  ASSERT_TRUE(inside);
  EXPECT_EQ((*inside)->sections.size(), 1u);
}

TEST_F(CreateTest, AFailedStepEndsTheCommand) {
  put_toc("", {});
  Notebook notebook = open();
  hooks_->fail = [](std::string_view operation, std::string_view) -> std::optional<NotebookError> {
    if (operation == "set_ancestor") return IoError(IoErrorKind::PermissionDenied);
    return std::nullopt;
  };
  auto path = create_section(notebook, "", "Ideas", first_page("Lost"));
  EXPECT_EQ(io_kind(path), IoErrorKind::PermissionDenied);
  // The file stays (no rollback) but the table of contents was not touched.
  EXPECT_TRUE(has("Ideas.one"));
  EXPECT_TRUE(toc_names(kTocFileName).empty());
  EXPECT_FALSE(called("commit"));
}

TEST_F(CreateTest, AFirstPageTheSectionRefusesWritesNothing) {
  put_toc("", {});
  Notebook notebook = open();
  onestore::PageCreation page = first_page("Refused");
  page.author = std::string("A\0n", 3);
  const auto before = files();
  hooks_->calls.clear();
  auto path = create_section(notebook, "", "Ideas", page);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().kind(), NotebookErrorKind::Rejected);
  EXPECT_EQ(files(), before);
  EXPECT_FALSE(called("create_new"));
}

// --- Renaming ---

TEST_F(CreateTest, RenamesReadBack) {
  const onestore::Guid plans = put_section("Plans.one");
  const onestore::Guid inner = put_section("G/S.one");
  const onestore::Guid group_toc_id = put_toc("G", {{"S.one", inner, 1}});
  const onestore::Guid kept = put_section("K/T.one");
  put("K/Other.onetoc2", testing::toc_file({{"T.one", kept, 1}}));
  const onestore::Guid k_toc = header("K/Other.onetoc2").guidFile;
  put_toc("", {{"Plans.one", plans, 1}, {"G", group_toc_id, 2}, {"K", k_toc, 3}});

  const struct {
    std::string path;
    std::string name;
    std::string target;
    std::string stamped;      // the file that records its table of contents under its new name
    std::string stamped_as;   // that name
    std::string parent_toc;   // the table of contents that lists the item
    std::string listed;       // the item's entry there after the rename
  } cases[] = {
      {"Plans.one", "Goals", "Goals.one", "Goals.one", "Goals.one", kTocFileName.data(), "Goals.one"},
      {"G/S.one", "Renamed", "G/Renamed.one", "G/Renamed.one", "Renamed.one", "G/Open Notebook.onetoc2",
       "Renamed.one"},
      // A group's folder takes the name unchanged; the file stamped is its own table of contents.
      {"G", "Projects", "Projects", "Projects/Open Notebook.onetoc2", "Projects", kTocFileName.data(), "Projects"},
      // Still a group when its new name looks like a section file's; its table of contents keeps its name.
      {"K", "Archive.one", "Archive.one", "Archive.one/Other.onetoc2", "Archive.one", kTocFileName.data(),
       "Archive.one"},
      {"Archive.one", "Kept", "Kept", "Kept/Other.onetoc2", "Kept", kTocFileName.data(), "Kept"},
  };
  for (const auto& c : cases) {
    Notebook notebook = open();
    auto renamed = rename_notebook_item(notebook, c.path, c.name);
    ASSERT_TRUE(renamed) << c.path << ": " << renamed.error();
    EXPECT_EQ(*renamed, c.target);
    EXPECT_FALSE(has(c.path)) << c.path;
    EXPECT_TRUE(has(c.target)) << c.target;
    const onestore::Guid parent_id = header(c.parent_toc).guidFile;
    expect_stamped(c.stamped, parent_id, c.stamped_as);
    const auto names = toc_names(c.parent_toc);
    EXPECT_NE(std::ranges::find(names, c.listed), names.end()) << c.target;
  }
  Notebook reopened = open();
  EXPECT_EQ(reopened.tree.order, (std::vector<std::string>{"Goals.one", "Projects", "Kept"}));
  auto goals = find_section(reopened, "Goals.one");
  ASSERT_TRUE(goals);
  EXPECT_EQ((*goals)->identity, plans);
  auto moved = find_section(reopened, "Projects/Renamed.one");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ((*moved)->identity, inner);
  auto archive = find_group(reopened, "Kept");
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_TRUE((*archive)->toc);
  EXPECT_EQ((*archive)->toc->identity, k_toc);
  EXPECT_EQ(toc_names(kTocFileName), (std::vector<std::string>{"Goals.one", "Projects", "Kept"}));
}

TEST_F(CreateTest, AnUnlistedSectionIsRenamedWithoutAnEntry) {
  // The root's table of contents does not list Loose.one; the group G has no table of contents at all.
  put_toc("", {});
  put_section("Loose.one");
  put_section("G/S.one");
  Notebook notebook = open();
  const Bytes root_toc = get(kTocFileName);

  auto loose = rename_notebook_item(notebook, "Loose.one", "Tight");
  ASSERT_TRUE(loose) << loose.error();
  EXPECT_EQ(get(kTocFileName), root_toc);
  expect_stamped("Tight.one", header(kTocFileName).guidFile, "Tight.one");

  auto inner = rename_notebook_item(notebook, "G/S.one", "T");
  ASSERT_TRUE(inner) << inner.error();
  EXPECT_EQ(*inner, "G/T.one");
  ASSERT_TRUE(has("G/Open Notebook.onetoc2"));
  EXPECT_TRUE(toc_names("G/Open Notebook.onetoc2").empty());
  expect_stamped("G/T.one", header("G/Open Notebook.onetoc2").guidFile, "T.one");

  Notebook reopened = open();
  EXPECT_TRUE(find_section(reopened, "Tight.one"));
  EXPECT_TRUE(find_section(reopened, "G/T.one"));
}

TEST_F(CreateTest, ARenameMayChangeOnlyTheCase) {
  const onestore::Guid plans = put_section("Plans.one");
  put_toc("", {{"Plans.one", plans, 1}});
  Notebook notebook = open();
  auto renamed = rename_notebook_item(notebook, "Plans.one", "plans");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(*renamed, "plans.one");
  EXPECT_EQ(toc_entries(kTocFileName), (std::vector<std::pair<std::string, onestore::Guid>>{{"plans.one", plans}}));
  Notebook reopened = open();
  auto section = find_section(reopened, "plans.one");
  ASSERT_TRUE(section) << section.error();
  EXPECT_EQ((*section)->identity, plans);
}

TEST_F(CreateTest, ACopyIsRenamedWithoutAStamp) {
  // B.one is a byte copy of A.one (same file identity); the table of contents lists A.one under that
  // identity and B.one under another one of its own.
  const Bytes image = testing::section_file(std::nullopt, "A.one");
  put("A.one", image);
  put("B.one", image);
  const onestore::Guid own{{0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  put_toc("", {{"A.one", file_identity(image), 1}, {"B.one", own, 2}});
  Notebook notebook = open();
  auto copy = find_section(notebook, "B.one");
  ASSERT_TRUE(copy);
  ASSERT_TRUE((*copy)->copy);
  const Bytes header_before(image.begin(), image.begin() + 1024);

  hooks_->calls.clear();
  auto renamed = rename_notebook_item(notebook, "B.one", "C");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(*renamed, "C.one");
  EXPECT_FALSE(called("set_ancestor"));
  const Bytes after = get("C.one");
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 1024), header_before);
  EXPECT_EQ(toc_entries(kTocFileName),
            (std::vector<std::pair<std::string, onestore::Guid>>{{"A.one", file_identity(image)}, {"C.one", own}}));
}

TEST_F(CreateTest, RefusedRenamesTouchNothing) {
  const onestore::Guid plans = put_section("Plans.one");
  const onestore::Guid other = put_section("Other.one");
  put_section("Bare/X.one");  // a group whose table of contents was never read
  const onestore::Guid g = put_toc("G", {});
  put_toc("", {{"Plans.one", plans, 1}, {"Other.one", other, 2}, {"G", g, 3}});
  const Refusal cases[] = {
      {"Plans.one", "", IoErrorKind::InvalidInput},
      {"Plans.one", ".", IoErrorKind::InvalidInput},
      {"Plans.one", "..", IoErrorKind::InvalidInput},
      {"Plans.one", "G/Plans", IoErrorKind::InvalidInput},
      {"Plans.one", "a\\b", IoErrorKind::InvalidInput},
      {"Plans.one", std::string("a\0b", 3), IoErrorKind::InvalidInput},
      {"G", "x/y", IoErrorKind::InvalidInput},
      {"Plans.one", ".Plans", IoErrorKind::InvalidInput},
      {"G", "~$G", IoErrorKind::InvalidInput},
      {"G", "G_onefiles", IoErrorKind::InvalidInput},
      {"Plans.one", "Other", IoErrorKind::AlreadyExists},
      {"Plans.one", "Plans", IoErrorKind::AlreadyExists},  // its own name: the target exists
      {"G", "G", IoErrorKind::AlreadyExists},
      {"G", "Plans.one", IoErrorKind::AlreadyExists},
      {"Missing.one", "New", IoErrorKind::NotFound},
      {"Bare", "Covered", IoErrorKind::NotFound},
      // No bin yet: a group given its name would become the bin, whose sections are purged.
      {"G", "OneNote_RecycleBin", IoErrorKind::InvalidInput},
  };
  Notebook notebook = open();
  expect_refusals(notebook, cases, "rename", [](Notebook& n, std::string_view path, std::string_view name) {
    return rename_notebook_item(n, path, name);
  });
}

TEST_F(CreateTest, TheRecycleBinKeepsItsName) {
  const onestore::Guid inner = put_toc("G/OneNote_RecycleBin", {});
  const onestore::Guid g = put_toc("G", {{"OneNote_RecycleBin", inner, 1}});
  const onestore::Guid bin = put_toc(kRecycleBinFolder, {});
  put_toc("", {{"G", g, 1}, {std::string(kRecycleBinFolder), bin, 2}});
  Notebook notebook = open();
  const auto before = files();
  auto renamed = rename_notebook_item(notebook, kRecycleBinFolder, "Bin");
  EXPECT_EQ(io_kind(renamed), IoErrorKind::InvalidInput);
  ASSERT_FALSE(renamed);
  EXPECT_EQ(to_string(renamed.error()), kBinKeepsItsName);
  EXPECT_EQ(files(), before);
  // Below the root the name is an ordinary group's.
  auto deeper = rename_notebook_item(notebook, "G/OneNote_RecycleBin", "Kept");
  ASSERT_TRUE(deeper) << deeper.error();
  EXPECT_EQ(*deeper, "G/Kept");
  auto back = rename_notebook_item(notebook, "G/Kept", "OneNote_RecycleBin");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(toc_names("G/Open Notebook.onetoc2"), std::vector<std::string>{"OneNote_RecycleBin"});
}

// --- Section colours ---

TEST_F(CreateTest, ColoursSetAndClearedReadBack) {
  const onestore::Guid plans = put_section("Plans.one", 0x00FF00);
  const onestore::Guid inner = put_section("G/S.one");
  const onestore::Guid g = put_toc("G", {{"S.one", inner, 1}});
  put_toc("", {{"Plans.one", plans, 1}, {"G", g, 2}});
  const struct {
    std::string path;
    std::optional<std::uint32_t> color;
  } steps[] = {
      {"Plans.one", 0x123456},
      {"Plans.one", std::nullopt},
      {"G/S.one", 0xABCDEF},
      {"Plans.one", 0x000000},
  };
  for (const auto& step : steps) {
    Notebook notebook = open();
    auto set = set_section_file_color(notebook, step.path, step.color);
    ASSERT_TRUE(set) << step.path << ": " << set.error();
    // The handle was refreshed, and a new opening reads the same.
    EXPECT_EQ(readable(notebook, step.path)->color, step.color) << step.path;
    Notebook reopened = open();
    EXPECT_EQ(readable(reopened, step.path)->color, step.color) << step.path;
  }
  Notebook notebook = open();
  EXPECT_EQ(readable(notebook, "Plans.one")->color, 0x000000u);
  EXPECT_EQ(readable(notebook, "G/S.one")->color, 0xABCDEFu);
}

TEST_F(CreateTest, AColourThatChangesNothingWritesNothing) {
  const onestore::Guid plans = put_section("Plans.one", 0x123456);
  put_toc("", {{"Plans.one", plans, 1}});
  Notebook notebook = open();
  const Bytes before = get("Plans.one");
  hooks_->calls.clear();
  ASSERT_TRUE(set_section_file_color(notebook, "Plans.one", 0x123456));
  EXPECT_FALSE(called("commit"));
  EXPECT_EQ(get("Plans.one"), before);
  EXPECT_EQ(io_kind(set_section_file_color(notebook, "Missing.one", 1)), IoErrorKind::NotFound);
}

TEST_F(CreateTest, ALockedSectionKeepsItsColour) {
  auto protection = onestore::new_section_protection("secret");
  ASSERT_TRUE(protection);
  auto locked = onestore::rewrite_protected_section(testing::section_file(0x123456, "Locked.one"), std::nullopt,
                                                     *protection);
  ASSERT_TRUE(locked);
  put("Locked.one", *locked);
  Notebook notebook = open();
  auto section = find_section(notebook, "Locked.one");
  ASSERT_TRUE(section) << section.error();
  ASSERT_TRUE(std::holds_alternative<section_state::Locked>((*section)->state));
  hooks_->calls.clear();
  auto set = set_section_file_color(notebook, "Locked.one", 0xABCDEF);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind(), NotebookErrorKind::Rejected) << set.error();
  EXPECT_EQ(get("Locked.one"), *locked);
  EXPECT_FALSE(called("commit"));
}

// --- New notebooks ---

TEST_F(CreateTest, ANewNotebookHasItsColourAndFirstSection) {
  testing::TempFolder parent;
  const std::string folder = parent.file("Work");
  auto created = create_notebook(folder, cache_.path().string(), 0xABCDEF, first_page("Welcome"));
  ASSERT_TRUE(created) << created.error();
  const std::string first = std::string(kFirstSectionName) + ".one";
  EXPECT_EQ(created->tree.order, std::vector<std::string>{first});

  auto reopened = list_notebook_folder(folder, cache_.path().string());
  ASSERT_TRUE(reopened) << reopened.error();
  ASSERT_TRUE(reopened->tree.toc);
  EXPECT_EQ(reopened->tree.toc->filename, kTocFileName);
  EXPECT_EQ(reopened->tree.toc->color, 0xABCDEFu);
  auto section = find_section(*reopened, first);
  ASSERT_TRUE(section) << section.error();
  const auto* state = std::get_if<section_state::Readable>(&(*section)->state);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->color, 0xE4A88Au);  // the first colour: the notebook had no sections

  const auto bytes = [&](const std::string& name) { return testing::read_file(parent.file("Work/" + name)); };
  auto pages = open_section_snapshot(bytes(first));
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ((*pages)[0].page.title, "Welcome");
  // The table of contents was there before the section: the section records it as its ancestor.
  auto toc = onestore::parse_store_header(bytes(std::string(kTocFileName)));
  auto own = onestore::parse_store_header(bytes(first));
  ASSERT_TRUE(toc && own);
  EXPECT_EQ(own->guidAncestor, toc->guidFile);
  EXPECT_EQ(own->crcName, onestore::name_crc32(toc->guidFile, first).crcName);

  EXPECT_EQ(io_kind(create_notebook(folder, cache_.path().string(), 1, first_page("Again"))),
            IoErrorKind::AlreadyExists);
  EXPECT_EQ(io_kind(create_notebook(parent.file("none/Work"), cache_.path().string(), 1, first_page("No"))),
            IoErrorKind::NotFound);
}

TEST_F(CreateTest, ANotebookThatCannotBeFinishedLeavesNoFolderBehind) {
  testing::TempFolder parent;
  const std::string folder = parent.file("Work");
  // The cache's root is a file: the first section's cache cannot be made.
  const std::string cache_file = parent.file("cache");
  std::ofstream(cache_file) << "not a folder";
  auto created = create_notebook(folder, cache_file, 0xABCDEF, first_page("Welcome"));
  ASSERT_FALSE(created);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace notebook
