#include "onestore/section/toc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/parsed_store.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace toc_test {

using testing::ObjectSpec;
using testing::ParsedStore;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;
using Bytes = std::vector<std::uint8_t>;
using Edits = std::vector<TocEdit>;
using toc_edit::AddEntry;
using toc_edit::ChangeIdentity;
using toc_edit::ReorderEntries;
using toc_edit::RemoveEntry;
using toc_edit::RenameEntry;
using toc_edit::SetColor;

constexpr std::uint32_t kNone = 0xFFFFFFFF;  // the colour of a section entry without one chosen

const Guid kA = test_guid(0x1A);
const Guid kB = test_guid(0x1B);
const Guid kC = test_guid(0x1C);
const Guid kD = test_guid(0x1D);
const Guid kGroup = test_guid(0x1E);
const Guid kUnlisted = test_guid(0x1F);

// Alpha.one, Beta.one and Gamma.one, numbered 1, 2, 3.
Bytes three_sections() {
  const std::vector<NewTocEntry> entries{{"Alpha.one", kA}, {"Beta.one", kB}, {"Gamma.one", kC}};
  auto image = create_toc_image("Open Notebook.onetoc2", entries);
  EXPECT_TRUE(image) << image.error();
  return image ? *image : Bytes{};
}

Bytes bytes_of(const Guid& guid) { return {guid.bytes.begin(), guid.bytes.end()}; }

// An entry as a stored layout holds it; absent fields are not stored at all.
struct Stored {
  std::optional<std::string> filename;
  std::optional<Guid> identity;
  std::optional<std::uint32_t> order;
  std::optional<std::uint32_t> color;
  friend bool operator==(const Stored&, const Stored&) = default;
};

std::ostream& operator<<(std::ostream& out, const Stored& s) {
  out << "{" << (s.filename ? "\"" + *s.filename + "\"" : "no name") << ", ";
  out << (s.identity ? guid_text(*s.identity) : "no identity") << ", ";
  out << (s.order ? std::to_string(*s.order) : "no order") << ", ";
  return out << (s.color ? std::to_string(*s.color) : "no colour") << "}";
}

// A table of contents whose root (role `role`) lists `entries` in the order given, built whole by the
// image builder, so that it can hold what the editor never writes.
Bytes stored_toc(const std::vector<Stored>& entries, std::uint32_t role = 1) {
  NewObjectSpace space;
  space.identity = 0x00000001;
  std::vector<std::uint8_t> children;
  std::uint32_t index = 0;
  for (const Stored& entry : entries) {
    NewObject object{{}, (++index << 8) | 0x0A, kTocEntryJcid};
    if (entry.identity) object.properties.push_back({kTocIdentityPid, bytes_of(*entry.identity)});
    if (entry.order) object.properties.push_back({kTocOrderPid, testing::ByteWriter().u32(*entry.order).data});
    if (entry.filename) object.properties.push_back({kTocFilenamePid, utf16le_bytes(*entry.filename)});
    if (entry.color) object.properties.push_back({kSectionColorPid, testing::ByteWriter().u32(*entry.color).data});
    space.objects.push_back(std::move(object));
    append_u32(children, (index << 8) | 0x0A);
  }
  space.objects.push_back(NewObject{{{kTocEntriesPid, std::move(children)}}, 0x0000000A, kTocEntryJcid});
  space.roots = {{role, 0x0000000A}};
  auto image = build_store_image("Open Notebook.onetoc2", true, std::span<const NewObjectSpace>(&space, 1));
  EXPECT_TRUE(image) << image.error();
  return image ? *image : Bytes{};
}

// Entries stored with the numbers 3, 1, none, 2.
Bytes shuffled() {
  return stored_toc(
      {{"c.one", kC, 3, kNone}, {"a.one", kA, 1, kNone}, {"d.one", kD, {}, kNone}, {"b.one", kB, 2, kNone}});
}

// A root for the image builder's stores, listing one entry.
ObjectSpec root_object(const ExGuid& root, const ExGuid& entry) {
  return ObjectSpec{.id = root, .properties = {{PropertySpec::objects(kTocEntriesPid, {entry})}}};
}

// What a reader finds in a table of contents, read through the typed document independently of the
// editor: the root's entries in the order it lists them, their objects, and the root's colour.
struct ReadBack {
  std::vector<Stored> entries;
  std::vector<ExGuid> objects;
  std::optional<std::uint32_t> color;
  ExGuid root;
  ExGuid revision;
  std::size_t declared = 0;  // objects of the active revision, reachable or not
};

ReadBack read_back(const Bytes& image) {
  ReadBack read;
  ParsedStore parsed(image);
  EXPECT_FALSE(parsed.error()) << *parsed.error();
  if (parsed.error()) return read;
  EXPECT_TRUE(resolve_object_spaces(parsed.revisions()));
  auto document = decode_document(parsed.revisions());
  EXPECT_TRUE(document) << document.error();
  if (!document) return read;
  auto revision = active_root_object(*document, document->root);
  EXPECT_TRUE(revision) << revision.error();
  if (!revision) return read;
  read.revision = *active_default_revision(parsed.revisions(), document->root);
  auto loaded = load_revision(parsed.revisions(), document->root, read.revision);
  EXPECT_TRUE(loaded) << loaded.error();
  if (loaded) read.declared = loaded->objects.size();
  const auto& objects = (*revision)->objects;
  read.root = (*revision)->roots.at(1);
  const kind::Toc* root = kind_of<kind::Toc>(objects, read.root);
  EXPECT_TRUE(root);
  if (!root) return read;
  read.color = root->color;
  for (const ExGuid& id : root->entries) {
    const kind::Toc* entry = kind_of<kind::Toc>(objects, id);
    EXPECT_TRUE(entry);
    if (!entry) continue;
    read.entries.push_back(Stored{entry->filename, entry->identity, entry->order, entry->color});
    read.objects.push_back(id);
  }
  return read;
}

Result<std::optional<Transaction>> edit(const Bytes& image, const Edits& edits) { return edit_toc(image, edits); }

// The image after the batch, which must write a transaction.
Bytes edited(const Bytes& image, const Edits& edits) {
  auto written = edit(image, edits);
  EXPECT_TRUE(written) << written.error();
  if (!written || !*written) {
    ADD_FAILURE() << "no transaction";
    return image;
  }
  Bytes after = image;
  auto applied = apply_transaction(**written, after);
  EXPECT_TRUE(applied) << applied.error();
  return after;
}

// What the active revision declares itself (not what it inherits): its objects and its table's GUIDs.
struct OwnDeclarations {
  std::size_t objects = 0;
  std::set<Guid> table;
};

OwnDeclarations active_revision_declarations(const Bytes& image) {
  OwnDeclarations own;
  ParsedStore parsed(image);
  const Revisions& revisions = parsed.revisions();
  auto rid = active_default_revision(revisions, revisions.root);
  for (const FileNode& node : revisions.object_spaces.at(revisions.root).revisions.at(*rid).nodes) {
    if (node.id == kTocDeclaration || node.id == kTocDeclarationSmall || node.id == kTocRevision ||
        node.id == kTocRevisionSmall) {
      ++own.objects;
    } else if (node.id == kGlobalIdTableEntry && node.body.size() >= 20) {
      Guid guid;
      std::copy_n(node.body.begin() + 4, 16, guid.bytes.begin());
      own.table.insert(guid);
    }
  }
  return own;
}

TEST(IsValidEntryName, RefusesEmptyNamesSeparatorsZeroAndDotNames) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"Notes.one", true},   {"Meeting notes", true}, {"...", true},        {".one", true},
      {"a..b", true},        {"Résumé.one", true},    {"", false},          {".", false},
      {"..", false},         {"a/b.one", false},      {"/", false},         {"a\\b.one", false},
      {"..\\x.one", false},  {"../x.one", false},     {std::string("a\0b.one", 7), false},
      {std::string(1, '\0'), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_entry_name(name), valid) << name;
}

// Every kind of edit in one batch on a table of contents made by create_toc_image, written, applied and
// read back; then a second batch on the result.
TEST(EditToc, BatchIsWrittenAppliedAndReadBack) {
  const Bytes image = three_sections();
  const ReadBack before = read_back(image);
  const Guid renewed = test_guid(0x2B);
  const Edits edits{
      AddEntry{"Delta.ONE", kD, false},
      AddEntry{"Notes.txt", kGroup, true},
      RenameEntry{"Beta renamed.one", kB},
      SetColor{0x00112233},
      ReorderEntries{{kC, kD}},
      RemoveEntry{kA},
      ChangeIdentity{kB, renewed},
      SetColor{0x00AABBCC},
  };
  auto written = edit(image, edits);
  ASSERT_TRUE(written) << written.error();
  ASSERT_TRUE(*written);
  EXPECT_EQ((*written)->length, image.size());
  EXPECT_EQ((*written)->base, Bytes(image.begin(), image.begin() + kHeaderSize));

  Bytes after = image;
  ASSERT_TRUE(apply_transaction(**written, after));
  const ReadBack read = read_back(after);
  EXPECT_EQ(read.entries, (std::vector<Stored>{{"Gamma.one", kC, 1, kNone},
                                               {"Delta.ONE", kD, 2, kNone},
                                               {"Beta renamed.one", renewed, 3, kNone},
                                               {"Notes.txt", kGroup, 4, std::nullopt}}));
  EXPECT_EQ(read.color, 0x00AABBCCu);
  ASSERT_EQ(read.objects.size(), 4u);
  // Stored entries keep their objects; new ones get fresh GUIDs with number 10.
  EXPECT_EQ(read.objects[0], before.objects[2]);
  EXPECT_EQ(read.objects[2], before.objects[1]);
  const std::set<Guid> known{before.objects[0].guid, before.objects[1].guid, before.objects[2].guid};
  for (const ExGuid& added : {read.objects[1], read.objects[3]}) {
    EXPECT_EQ(added.n, 10u);
    EXPECT_FALSE(known.contains(added.guid));
  }
  EXPECT_NE(read.objects[1], read.objects[3]);

  // The transaction belongs to the image it was made from.
  Bytes other = three_sections();
  EXPECT_EQ(apply_transaction(**written, other).error(), (Error{0, "The image is not this transaction's base"}));

  // A rename alone, to the entry's own name in another case, leaves every number alone.
  const Bytes again = edited(after, {RenameEntry{"GAMMA.one", kC}});
  const ReadBack second = read_back(again);
  EXPECT_EQ(second.entries, (std::vector<Stored>{{"GAMMA.one", kC, 1, kNone},
                                                 {"Delta.ONE", kD, 2, kNone},
                                                 {"Beta renamed.one", renewed, 3, kNone},
                                                 {"Notes.txt", kGroup, 4, std::nullopt}}));
  EXPECT_EQ(second.objects, read.objects);
  EXPECT_EQ(second.color, 0x00AABBCCu);
  EXPECT_NE(second.revision, read.revision);
}

// Only what the batch changed is declared again: the root when its list or colour changes, an entry
// when its name, identity or number does.
TEST(EditToc, UnchangedEntriesAreNotWrittenAgain) {
  struct Case {
    const char* what;
    Bytes image;
    Edits edits;
    std::size_t declared;
  };
  const std::vector<Case> cases{
      {"an entry added after three in sequence", three_sections(), {AddEntry{"Delta.one", kD, false}}, 2},
      {"a rename", three_sections(), {RenameEntry{"Beta 2.one", kB}}, 1},
      {"a colour", three_sections(), {SetColor{7}}, 1},
      {"two entries swapped", three_sections(), {ReorderEntries{{kB, kA}}}, 3},
      {"numbers 3, 1, none, 2 renumbered: only the unnumbered one moves", shuffled(), {ReorderEntries{}}, 2},
  };
  for (const Case& c : cases) {
    const Bytes after = edited(c.image, c.edits);
    EXPECT_EQ(active_revision_declarations(after).objects, c.declared) << c.what;
  }
}

// A removed entry's object is declared once more, unreferenced; after that its GUID leaves the table
// that the next revision writes.
TEST(EditToc, RemovedEntriesLeaveTheTable) {
  const Bytes image = three_sections();
  const ReadBack before = read_back(image);
  const Bytes removed = edited(image, {RemoveEntry{kA}});
  // The root, written again, names the entries it lists and itself.
  const Bytes coloured = edited(removed, {SetColor{3}});
  EXPECT_EQ(active_revision_declarations(coloured).table,
            (std::set<Guid>{before.root.guid, before.objects[1].guid, before.objects[2].guid}));
  EXPECT_EQ(read_back(coloured).entries,
            (std::vector<Stored>{{"Beta.one", kB, 1, kNone}, {"Gamma.one", kC, 2, kNone}}));
}

// Stored numbers decide the order in which entries are read; the root is written in that order, and the
// numbers are rewritten only by a structural batch.
TEST(EditToc, StoredOrderingNumbers) {
  const Bytes numbered = shuffled();
  struct Case {
    const char* what;
    Bytes image;
    Edits edits;
    std::vector<Stored> expected;
  };
  const std::vector<Case> cases{
      {"a colour alone keeps the numbers", numbered, {SetColor{1}},
       {{"a.one", kA, 1, kNone}, {"b.one", kB, 2, kNone}, {"c.one", kC, 3, kNone}, {"d.one", kD, {}, kNone}}},
      {"an empty reorder renumbers", numbered, {ReorderEntries{}},
       {{"a.one", kA, 1, kNone}, {"b.one", kB, 2, kNone}, {"c.one", kC, 3, kNone}, {"d.one", kD, 4, kNone}}},
      {"an entry added and removed again still renumbers", numbered,
       {AddEntry{"e.one", kUnlisted, false}, RemoveEntry{kUnlisted}},
       {{"a.one", kA, 1, kNone}, {"b.one", kB, 2, kNone}, {"c.one", kC, 3, kNone}, {"d.one", kD, 4, kNone}}},
      {"equal numbers keep their stored order",
       stored_toc({{"x.one", kA, 2, kNone}, {"y.one", kB, 1, kNone}, {"z.one", kC, 2, kNone}}),
       {SetColor{1}},
       {{"y.one", kB, 1, kNone}, {"x.one", kA, 2, kNone}, {"z.one", kC, 2, kNone}}},
      {"reordering moves the named entries to the front", three_sections(), {ReorderEntries{{kC, kA}}},
       {{"Gamma.one", kC, 1, kNone}, {"Alpha.one", kA, 2, kNone}, {"Beta.one", kB, 3, kNone}}},
      {"a group entry keeps its lack of colour; a nameless entry is listed and can be named",
       stored_toc({{"Group", kA, 1, {}}, {{}, kB, 2, kNone}}), {RenameEntry{"Named.one", kB}},
       {{"Group", kA, 1, {}}, {"Named.one", kB, 2, kNone}}},
  };
  for (const Case& c : cases) {
    const ReadBack read = read_back(edited(c.image, c.edits));
    EXPECT_EQ(read.entries, c.expected) << c.what;
  }

  // The entry added and removed in one batch leaves no object behind.
  const ReadBack before = read_back(numbered);
  const ReadBack after = read_back(edited(numbered, {AddEntry{"e.one", kUnlisted, false}, RemoveEntry{kUnlisted}}));
  EXPECT_EQ(std::set<ExGuid>(after.objects.begin(), after.objects.end()),
            std::set<ExGuid>(before.objects.begin(), before.objects.end()));
  EXPECT_EQ(after.declared, before.declared);
}

TEST(EditToc, BatchesThatChangeNothingWriteNothing) {
  const Bytes image = three_sections();
  const std::vector<std::pair<const char*, Edits>> cases{
      {"no edits", {}},
      {"a rename to the same name", {RenameEntry{"Alpha.one", kA}}},
      {"a reorder into the current order", {ReorderEntries{{kA, kB, kC}}}},
      {"an empty reorder of entries in sequence", {ReorderEntries{}}},
      {"an entry added and removed again", {AddEntry{"Delta.one", kD, false}, RemoveEntry{kD}}},
      {"an identity changed and changed back", {ChangeIdentity{kA, kD}, ChangeIdentity{kD, kA}}},
      {"a rename undone", {RenameEntry{"Other.one", kB}, RenameEntry{"Beta.one", kB}}},
  };
  for (const auto& [what, edits] : cases) {
    auto written = edit(image, edits);
    ASSERT_TRUE(written) << what << ": " << written.error();
    EXPECT_FALSE(*written) << what;
  }
  const Bytes coloured = edited(image, {SetColor{5}});
  auto same = edit(coloured, {SetColor{5}});
  ASSERT_TRUE(same) << same.error();
  EXPECT_FALSE(*same);
}

TEST(EditToc, RefusedRequestsChangeNothing) {
  const Bytes image = three_sections();
  const Bytes copy = image;
  struct Case {
    const char* what;
    Edits edits;
    const char* message;
  };
  constexpr const char* kAddName = "A TOC entry needs a section filename or group folder name and an identity";
  constexpr const char* kListed = "The table of contents already lists that section or group";
  constexpr const char* kRenameName = "A TOC entry needs a filename without path separators";
  constexpr const char* kListedName = "The table of contents already lists that name";
  constexpr const char* kNoEntry = "The table of contents has no entry with that identity";
  constexpr const char* kTwice = "An entry is ordered twice";
  constexpr const char* kListedIdentity = "The table of contents already lists that identity";
  const std::vector<Case> cases{
      {"add: empty name", {AddEntry{"", kD, false}}, kAddName},
      {"add: slash", {AddEntry{"a/b.one", kD, false}}, kAddName},
      {"add: backslash", {AddEntry{"a\\b.one", kD, false}}, kAddName},
      {"add: zero character", {AddEntry{std::string("a\0b.one", 7), kD, false}}, kAddName},
      {"add: dot", {AddEntry{".", kD, true}}, kAddName},
      {"add: dot dot", {AddEntry{"..", kD, true}}, kAddName},
      {"add: a section not ending .one", {AddEntry{"Notes.txt", kD, false}}, kAddName},
      {"add: a section named only .on", {AddEntry{"Notes.on", kD, false}}, kAddName},
      {"add: zero identity", {AddEntry{"Delta.one", Guid{}, false}}, kAddName},
      {"add: listed identity", {AddEntry{"Delta.one", kB, false}}, kListed},
      {"add: listed name in another case", {AddEntry{"alpha.ONE", kD, false}}, kListed},
      {"add: a group named like a section", {AddEntry{"GAMMA.one", kD, true}}, kListed},
      {"add: twice in one batch", {AddEntry{"Delta.one", kD, false}, AddEntry{"delta.one", kGroup, false}}, kListed},
      {"rename: slash", {RenameEntry{"x/y.one", kA}}, kRenameName},
      {"rename: empty", {RenameEntry{"", kA}}, kRenameName},
      {"rename: dot dot", {RenameEntry{"..", kA}}, kRenameName},
      {"rename: invalid and unknown", {RenameEntry{"..", kD}}, kRenameName},
      {"rename: unknown identity", {RenameEntry{"Delta.one", kD}}, kNoEntry},
      {"rename: another entry's name", {RenameEntry{"beta.ONE", kA}}, kListedName},
      {"rename: a name added in the batch",
       {AddEntry{"Delta.one", kD, false}, RenameEntry{"DELTA.one", kA}},
       kListedName},
      {"rename: an entry removed in the batch", {RemoveEntry{kA}, RenameEntry{"Alpha 2.one", kA}}, kNoEntry},
      {"reorder: unknown identity", {ReorderEntries{{kD}}}, kNoEntry},
      {"reorder: one identity twice", {ReorderEntries{{kA, kA}}}, kTwice},
      {"reorder: unknown before twice", {ReorderEntries{{kA, kD, kA}}}, kNoEntry},
      {"reorder: unknown named twice", {ReorderEntries{{kD, kD}}}, kNoEntry},
      {"remove: unknown identity", {RemoveEntry{kD}}, kNoEntry},
      {"remove: twice", {RemoveEntry{kA}, RemoveEntry{kA}}, kNoEntry},
      {"change identity: unknown", {ChangeIdentity{kD, kGroup}}, kNoEntry},
      {"change identity: to zero", {ChangeIdentity{kA, Guid{}}}, kListedIdentity},
      {"change identity: to its own", {ChangeIdentity{kA, kA}}, kListedIdentity},
      {"change identity: to another entry's", {ChangeIdentity{kA, kC}}, kListedIdentity},
      {"change identity: the old one is gone", {ChangeIdentity{kA, kD}, RenameEntry{"x.one", kA}}, kNoEntry},
      {"a valid batch up to a failing edit",
       {AddEntry{"Delta.one", kD, false}, SetColor{3}, ReorderEntries{{kD}}, RemoveEntry{kGroup}}, kNoEntry},
  };
  for (const Case& c : cases) {
    auto written = edit(image, c.edits);
    ASSERT_FALSE(written) << c.what;
    EXPECT_EQ(written.error(), (Error{0, c.message})) << c.what;
  }
  EXPECT_EQ(image, copy);

  // An empty table of contents has no entry to reorder either.
  auto empty = create_toc_image("Empty.onetoc2", {});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(edit(*empty, {ReorderEntries{{kA}}}).error(), (Error{0, kNoEntry}));

  // A random source that fails refuses the new entry.
  const RandomSource failing = []() -> Result<Guid> { return fail("System random source failed", 0); };
  const Edits add{AddEntry{"Delta.one", kD, false}};
  EXPECT_EQ(edit_toc(image, add, failing).error(), (Error{0, "System random source failed"}));
  EXPECT_EQ(image, copy);
}

// Files the editor refuses before any edit, or when it comes to write.
TEST(EditToc, RefusedFiles) {
  auto section = create_section_image("Notes.one", std::nullopt);
  ASSERT_TRUE(section) << section.error();

  Bytes damaged = three_sections();
  std::uint64_t first_damage = 0;
  {
    // Break the checksum that closes the one transaction: the last 4 bytes of the log's entries.
    auto store = parse_store(damaged);
    ASSERT_TRUE(store);
    const LogFragment& log = store->log.back();
    const auto at = static_cast<std::size_t>(log.entries.data() + log.entries.size() - 4 - damaged.data());
    damaged[at] ^= 0x5A;
    auto reread = parse_store(damaged);
    ASSERT_TRUE(reread) << reread.error();
    ASSERT_EQ(reread->crc_mismatches.size(), 1u);
    first_damage = reread->crc_mismatches.front();
  }
  ASSERT_NE(first_damage, 0u);

  struct Case {
    const char* what;
    Bytes image;
    Error error;
  };
  const std::vector<Case> cases{
      {"a section file", *section, {0, "Choose a table-of-contents file"}},
      {"no root of role 1", stored_toc({{"a.one", kA, 1, kNone}}, 2), {0, "Missing notebook TOC root"}},
      {"an entry without identity", stored_toc({{"a.one", kA, 1, kNone}, {"b.one", {}, 2, kNone}}),
       {0, "Incomplete notebook TOC reference"}},
      // The decoder refuses the damage before the writer would.
      {"transaction checksum damage", damaged, {0, "Document transaction checksum mismatch"}},
      {"not a store", Bytes(2048, 0), {}},
  };
  for (const Case& c : cases) {
    auto written = edit(c.image, {SetColor{1}});
    ASSERT_FALSE(written) << c.what;
    if (std::string_view(c.error.message).empty()) continue;  // the reader's own failure, passed through
    EXPECT_EQ(written.error(), c.error) << c.what;
  }

  // The writer itself refuses the damaged store at its first damaged transaction.
  ParsedStore parsed(damaged);
  ASSERT_FALSE(parsed.error());
  TocChanges changes{.space = parsed.revisions().root};
  EXPECT_EQ(write_toc_changes(parsed.revisions(), changes).error(),
            (Error{first_damage, "Cannot write a file with transaction checksum damage"}));
}

// Names read from the file are data: kept as stored whatever they hold, never checked or turned into
// anything else here; only names a caller gives are checked.
TEST(EditToc, StoredNamesAreKeptAsData) {
  const std::vector<Stored> stored{{"../escape.one", kA, 1, kNone},
                                   {"a/b.one", kB, 2, kNone},
                                   {"c\\d.one", kC, 3, kNone},
                                   {"..", kD, 4, {}}};
  const Bytes image = stored_toc(stored);
  EXPECT_EQ(read_back(image).entries, stored);

  std::vector<Stored> expected = stored;
  expected.push_back({"New.one", kGroup, 5, kNone});
  EXPECT_EQ(read_back(edited(image, {AddEntry{"New.one", kGroup, false}})).entries, expected);

  // A stored name can be replaced by a valid one.
  expected = stored;
  expected[0].filename = "Escape.one";
  EXPECT_EQ(read_back(edited(image, {RenameEntry{"Escape.one", kA}})).entries, expected);

  // A caller's name is checked before it is compared with the stored ones.
  const std::vector<std::pair<Edits, const char*>> refused{
      {{AddEntry{"../escape.one", kGroup, false}},
       "A TOC entry needs a section filename or group folder name and an identity"},
      {{AddEntry{"..", kGroup, true}}, "A TOC entry needs a section filename or group folder name and an identity"},
      {{RenameEntry{"a/b.one", kC}}, "A TOC entry needs a filename without path separators"},
  };
  for (const auto& [edits, message] : refused) EXPECT_EQ(edit(image, edits).error(), (Error{0, message})) << message;
}

// A revision at the end of a chain of 512 is followed by a full one, which no longer carries objects
// the root does not reach; a shorter chain is followed by a revision that depends on it.
TEST(EditToc, LongChainsEndInAFullRevision) {
  const ExGuid space = test_ex_guid(0x60);
  const ExGuid root = test_ex_guid(0x61, 10);
  const ExGuid entry = test_ex_guid(0x62, 10);
  const ExGuid orphan = test_ex_guid(0x63, 10);
  const auto entry_object = [](const ExGuid& id, std::string_view name, const Guid& identity) {
    return ObjectSpec{.id = id,
                      .properties = {{PropertySpec::blob(kTocIdentityPid, bytes_of(identity)),
                                      PropertySpec::u32(kTocOrderPid, 1),
                                      PropertySpec::blob(kTocFilenamePid, utf16le_bytes(name))}}};
  };
  const auto chain = [&](std::uint32_t length) {
    testing::SpaceSpec spec{.gosid = space};
    for (std::uint32_t k = 1; k <= length; ++k) {
      testing::RevisionSpec revision{.rid = test_ex_guid(0x70, k),
                                     .dependency = k > 1 ? test_ex_guid(0x70, k - 1) : ExGuid{}};
      revision.objects.push_back(root_object(root, entry));
      revision.objects.push_back(entry_object(entry, "a.one", kA));
      if (k == 1) revision.objects.push_back(entry_object(orphan, "gone.one", kB));
      spec.revisions.push_back(std::move(revision));
    }
    return testing::build_store(testing::StoreSpec{.toc = true, .spaces = {spec}});
  };

  for (const std::uint32_t length : {511u, 512u}) {
    const Bytes image = chain(length);
    const Bytes after = edited(image, {RenameEntry{"b.one", kA}});
    EXPECT_EQ(read_back(after).entries, (std::vector<Stored>{{"b.one", kA, 1, {}}})) << length;
    ParsedStore parsed(after);
    ASSERT_FALSE(parsed.error());
    const ObjectSpace& stored = parsed.revisions().object_spaces.at(space);
    auto rid = active_default_revision(parsed.revisions(), space);
    ASSERT_TRUE(rid);
    auto loaded = load_revision(parsed.revisions(), space, *rid);
    ASSERT_TRUE(loaded) << loaded.error();
    if (length == 511) {
      EXPECT_EQ(stored.revisions.at(*rid).dependency, test_ex_guid(0x70, length));
      EXPECT_EQ(revision_chain_length(parsed.revisions(), space, *rid), 512u);
    } else {
      EXPECT_EQ(stored.revisions.at(*rid).dependency, std::nullopt);
      EXPECT_EQ(loaded->objects.size(), 2u);
      EXPECT_FALSE(loaded->objects.contains(orphan));
    }
  }
}

// The root or an entry held other than as a clear property set is refused by the writer.
TEST(WriteTocChanges, RefusesObjectsWithoutEditableProperties) {
  const ExGuid space = test_ex_guid(0x60);
  const ExGuid root = test_ex_guid(0x61, 10);
  const ExGuid entry = test_ex_guid(0x62, 10);
  const ExGuid file = test_ex_guid(0x63, 10);
  testing::RevisionSpec revision{.rid = test_ex_guid(0x70)};
  revision.objects.push_back(root_object(root, entry));
  revision.objects.push_back(
      ObjectSpec{.id = entry, .properties = {{PropertySpec::blob(kTocIdentityPid, bytes_of(kA))}}});
  revision.objects.push_back(
      ObjectSpec{.id = file, .jcid = 0x00080036, .file_reference = "<ifndf>{00000000-0000-0000-0000-000000000000}"});
  ParsedStore parsed(testing::build_store(
      testing::StoreSpec{.toc = true, .spaces = {testing::SpaceSpec{.gosid = space, .revisions = {revision}}}}));
  ASSERT_FALSE(parsed.error()) << *parsed.error();

  TocChanges as_root{.space = space, .root = file};
  EXPECT_EQ(write_toc_changes(parsed.revisions(), as_root).error(),
            (Error{0, "Object does not contain editable properties"}));
  TocChanges as_entry{.space = space, .root = root, .entries = {TocEntry{kA, file, "x.one"}}};
  EXPECT_EQ(write_toc_changes(parsed.revisions(), as_entry).error(),
            (Error{0, "Object does not contain editable properties"}));
  // Identities the revision does not hold.
  TocChanges no_root{.space = space, .root = test_ex_guid(0x64, 10)};
  EXPECT_EQ(write_toc_changes(parsed.revisions(), no_root).error(), (Error{0, "Missing notebook TOC root"}));
  TocChanges no_entry{.space = space, .root = root, .entries = {TocEntry{kA, test_ex_guid(0x64, 10), "x.one"}}};
  EXPECT_EQ(write_toc_changes(parsed.revisions(), no_entry).error(), (Error{0, "Incomplete notebook TOC reference"}));
  // The entries as they stand write the root alone.
  TocChanges unchanged{.space = space, .root = root, .entries = {TocEntry{kA, entry, ""}}, .color = 9};
  auto written = write_toc_changes(parsed.revisions(), unchanged);
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(*written);
}

}  // namespace toc_test
}  // namespace
}  // namespace onestore
