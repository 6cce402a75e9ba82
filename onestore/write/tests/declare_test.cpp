#include "onestore/write/declare.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace declare_test {

using testing::ByteWriter;
using testing::pid;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;

constexpr std::uint32_t kPlainJcid = 0x00060007;
constexpr std::uint32_t kReadOnlyJcid = 0x00120010;
constexpr std::uint32_t kTocEntryJcid = 0x00020001;

const std::uint32_t kRef = pid(1, 0x8);
const std::uint32_t kRefs = pid(2, 0x9);
const std::uint32_t kNumber = pid(3, 0x5);
const std::uint32_t kContext = pid(4, 0xC);
const std::uint32_t kFlag = pid(5, 0x2);
const std::uint32_t kNested = pid(6, 0x11);
const std::uint32_t kSpace = pid(7, 0xA);
const std::uint32_t kArray = pid(8, 0x10);
const std::uint32_t kText = pid(9, 0x7);

using Entries = std::vector<GlobalIdTable::Entry>;

SharedGlobalIdTable table(Entries entries) { return std::make_shared<const GlobalIdTable>(std::move(entries)); }

// The property set of `spec` with its references as CompactIDs of `ids`.
std::vector<std::uint8_t> encode(const PropertySetSpec& spec, const SharedGlobalIdTable& ids) {
  testing::CompactIdMap map;
  for (const auto& [index, guid] : ids->entries()) map.emplace(guid, index);
  return testing::encode_property_set(spec, map);
}

std::vector<std::uint8_t> declaration(std::string_view reference, std::string_view extension) {
  const auto a = testing::utf16le(reference);
  const auto b = testing::utf16le(extension);
  return ByteWriter()
      .u32(static_cast<std::uint32_t>(a.size())).bytes(a)
      .u32(static_cast<std::uint32_t>(b.size())).bytes(b).data;
}

PropertyReferences references_of(const EditableObject& object) {
  auto refs = resolve_property_references(StoredObject{object_data::Plain{object.bytes}, object.global_ids,
                                                       object.jcid, 0});
  EXPECT_TRUE(refs) << (refs ? "" : to_string(refs.error()));
  return refs ? *refs : PropertyReferences{};
}

// Keeps the bytes that stored objects view alive for a test.
struct Store {
  std::deque<std::vector<std::uint8_t>> kept;
  ByteView keep(std::vector<std::uint8_t> bytes) { return kept.emplace_back(std::move(bytes)); }
  StoredObject plain(std::vector<std::uint8_t> bytes, SharedGlobalIdTable ids, std::uint32_t jcid) {
    return StoredObject{object_data::Plain{keep(std::move(bytes))}, std::move(ids), jcid, 1};
  }
};

// --- CompactIDs ---

TEST(WriteObjectsCompactId, NewGuidTakesTheLowestFreeIndex) {
  const ExGuid id = test_ex_guid(0x70, 5);
  struct Case {
    const char* name;
    Entries entries;
    std::uint32_t index;
  } cases[] = {
      {"empty", {}, 0},
      {"0 1 3", {{0, test_guid(1)}, {1, test_guid(2)}, {3, test_guid(3)}}, 2},
      {"1 2", {{1, test_guid(1)}, {2, test_guid(2)}}, 0},
      {"dense 0 1 2", {{0, test_guid(1)}, {1, test_guid(2)}, {2, test_guid(3)}}, 3},
  };
  for (const auto& c : cases) {
    const auto shared = table(c.entries);
    EditableObject object{{}, shared, kPlainJcid};
    const SharedGlobalIdTable other_holder = shared;
    auto compact = compact_id_for(object, id);
    ASSERT_TRUE(compact) << c.name;
    EXPECT_EQ(*compact, (c.index << 8) | 5) << c.name;
    EXPECT_NE(object.global_ids, shared) << c.name;
    ASSERT_NE(object.global_ids->find(c.index), nullptr) << c.name;
    EXPECT_EQ(*object.global_ids->find(c.index), id.guid) << c.name;
    EXPECT_EQ(object.global_ids->size(), c.entries.size() + 1) << c.name;
    // The table the object held is shared, so it stays as it was.
    EXPECT_EQ(*other_holder, GlobalIdTable(c.entries)) << c.name;
    EXPECT_EQ(compact_id_in(id, *object.global_ids), compact) << c.name;
  }

  // An object without a table starts one at index 0.
  EditableObject bare{{}, nullptr, kPlainJcid};
  EXPECT_EQ(compact_id_for(bare, id), 5u);
  EXPECT_EQ(*bare.global_ids, GlobalIdTable(Entries{{0, id.guid}}));
}

TEST(WriteObjectsCompactId, PresentGuidKeepsTheTable) {
  const auto shared = table({{0, test_guid(1)}, {4, test_guid(2)}, {7, test_guid(2, 9)}});
  EditableObject object{{}, shared, kPlainJcid};
  EXPECT_EQ(compact_id_for(object, ExGuid{test_guid(2), 255}), (4u << 8) | 255);
  EXPECT_EQ(compact_id_for(object, ExGuid{test_guid(2, 9), 0}), 7u << 8);
  EXPECT_EQ(object.global_ids, shared);
  EXPECT_EQ(compact_id_in(ExGuid{test_guid(1), 3}, *shared), 3u);
}

TEST(WriteObjectsCompactId, Failures) {
  const auto shared = table({{0, test_guid(1)}});
  struct Case {
    const char* name;
    ExGuid id;
    const char* message;
  } for_cases[] = {
      {"zero GUID", ExGuid{Guid{}, 0}, "Object identity cannot be added to the global ID table"},
      {"zero GUID with n", ExGuid{Guid{}, 3}, "Object identity cannot be added to the global ID table"},
      {"n 256, GUID present", ExGuid{test_guid(1), 256}, "Object extension exceeds CompactID capacity"},
      {"n 256, GUID missing", ExGuid{test_guid(2), 256}, "Object extension exceeds CompactID capacity"},
  };
  for (const auto& c : for_cases) {
    EditableObject object{{}, shared, kPlainJcid};
    EXPECT_EQ(compact_id_for(object, c.id).error(), (Error{0, c.message})) << c.name;
  }
  // The missing GUID was entered before the extension was checked; the shared table is untouched.
  EditableObject object{{}, shared, kPlainJcid};
  ASSERT_FALSE(compact_id_for(object, ExGuid{test_guid(2), 256}));
  EXPECT_EQ(*object.global_ids, GlobalIdTable(Entries{{0, test_guid(1)}, {1, test_guid(2)}}));
  EXPECT_EQ(shared->size(), 1u);

  EXPECT_EQ(compact_id_in(ExGuid{test_guid(2), 1}, *shared).error(),
            (Error{0, "Object identity is absent from its global ID table"}));
  EXPECT_EQ(compact_id_in(ExGuid{test_guid(1), 256}, *shared).error(),
            (Error{0, "Object extension exceeds CompactID capacity"}));
}

// --- normalize_object_edits ---

TEST(WriteObjectsNormalize, Failures) {
  Store store;
  const ExGuid existing = test_ex_guid(0x30), read_only = test_ex_guid(0x31), file = test_ex_guid(0x32),
               plain_file = test_ex_guid(0x33), fresh = test_ex_guid(0x40), fresh2 = test_ex_guid(0x41);
  const auto own = [](const ExGuid& id) { return table({{0, id.guid}}); };
  const auto number = encode({{PropertySpec::u32(kNumber, 1)}}, table({}));
  const auto decl = declaration("<invfdo>", ".png");

  ObjectGraph graph;
  graph.revision.objects.emplace(existing, store.plain(number, own(existing), kPlainJcid));
  graph.revision.objects.emplace(read_only, store.plain(number, own(read_only), kReadOnlyJcid));
  graph.revision.objects.emplace(
      file,
      StoredObject{object_data::FileData{store.keep(testing::utf16le("<invfdo>")), {}}, own(file), 0x00080039, 1});
  // A property-set payload under a file-data JCID: the only way an existing object reaches the
  // file-data check of a table of contents.
  graph.revision.objects.emplace(plain_file, store.plain(decl, own(plain_file), 0x00080039));

  struct Case {
    const char* name;
    std::map<ExGuid, EditableObject> edits;
    bool is_section;
    Error error;
  };
  std::vector<Case> cases;
  cases.push_back({"existing read-only object",
                   {{read_only, {number, own(read_only), kReadOnlyJcid}}},
                   true,
                   {0, "Read-only object requires a new identity"}});
  cases.push_back({"JCID changed",
                   {{existing, {number, own(existing), kPlainJcid + 1}}},
                   true,
                   {0, "An existing object's type cannot be changed"}});
  cases.push_back({"stored object is file data",
                   {{file, {decl, own(file), 0x00080039}}},
                   true,
                   {0, "An existing object's type cannot be changed"}});
  cases.push_back({"new table-of-contents object not an entry",
                   {{fresh, {number, own(fresh), kPlainJcid}}},
                   false,
                   {0, "New objects in a table of contents are its entries"}});
  cases.push_back({"new file-data object in a table of contents",
                   {{fresh, {decl, own(fresh), 0x00080039}}},
                   false,
                   {0, "New objects in a table of contents are its entries"}});
  cases.push_back({"table index above 24 bits",
                   {{fresh, {number, table({{0, fresh.guid}, {0x01000000, test_guid(9)}}), kPlainJcid}}},
                   true,
                   {0, "Invalid property object declaration"}});
  cases.push_back({"own GUID absent",
                   {{fresh, {number, table({{0, test_guid(9)}}), kPlainJcid}}},
                   true,
                   {0, "Object identity is absent from its global ID table"}});
  cases.push_back({"own extension above 255",
                   {{ExGuid{fresh.guid, 256}, {number, own(fresh), kPlainJcid}}},
                   true,
                   {0, "Object extension exceeds CompactID capacity"}});
  cases.push_back({"file data in a table of contents",
                   {{plain_file, {decl, own(plain_file), 0x00080039}}},
                   false,
                   {0, "File-data objects require a section file"}});
  cases.push_back({"malformed declaration",
                   {{fresh, {{1, 0, 0, 0}, own(fresh), 0x00080036}}},
                   true,
                   {0, "Malformed file-data declaration"}});
  cases.push_back({"neither file data nor a property set",
                   {{fresh, {number, own(fresh), 0x00040001}}},
                   true,
                   {0, "Invalid property object declaration"}});
  cases.push_back({"property set fails to parse",
                   {{fresh, {{1, 0, 0, 0}, own(fresh), kPlainJcid}}},
                   true,
                   {4, "Truncated structure"}});
  cases.push_back({"first failure in identity order",
                   {{fresh2, {number, own(fresh2), 0x00040001}}, {fresh, {number, table({}), kPlainJcid}}},
                   true,
                   {0, "Object identity is absent from its global ID table"}});

  for (auto& c : cases) {
    auto result = normalize_object_edits(graph, std::move(c.edits), c.is_section);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }

  // The passing forms of the same checks.
  auto entry = normalize_object_edits(graph, {{fresh, {number, own(fresh), kTocEntryJcid}}}, false);
  ASSERT_TRUE(entry) << to_string(entry.error());
  EXPECT_TRUE(entry->contains(fresh));
  auto file_data = normalize_object_edits(graph, {{fresh, {decl, own(fresh), 0x0008003A}}}, true);
  ASSERT_TRUE(file_data) << to_string(file_data.error());
  EXPECT_TRUE(file_data->contains(fresh));
  auto at_255 = normalize_object_edits(graph, {{ExGuid{fresh.guid, 255}, {number, own(fresh), kPlainJcid}}}, true);
  EXPECT_TRUE(at_255);
}

TEST(WriteObjectsNormalize, IdenticalNewReadOnlyObjectsShareTheSmallestIdentity) {
  const ExGuid a = test_ex_guid(0x10), b = test_ex_guid(0x11), d = test_ex_guid(0x12), c = test_ex_guid(0x20);
  const auto read_only = encode({{PropertySpec::u32(kNumber, 7)}}, table({}));
  const auto parent_table = table({{0, c.guid}, {1, b.guid}, {2, d.guid}});
  const SharedGlobalIdTable held_elsewhere = parent_table;
  const auto parent = encode({{PropertySpec::objects(kRefs, {b, d}), PropertySpec::u32(kNumber, 1),
                               PropertySpec::object(kRef, b)}},
                             parent_table);

  std::map<ExGuid, EditableObject> edits{
      {a, {read_only, table({{0, a.guid}}), kReadOnlyJcid}},
      {b, {read_only, table({{0, b.guid}}), kReadOnlyJcid}},
      {d, {read_only, table({{0, d.guid}}), kReadOnlyJcid}},
      {c, {parent, parent_table, kPlainJcid}},
  };
  auto result = normalize_object_edits(ObjectGraph{}, std::move(edits), true);
  ASSERT_TRUE(result) << to_string(result.error());
  ASSERT_EQ(result->size(), 2u);
  ASSERT_TRUE(result->contains(a));
  const EditableObject& rewritten = result->at(c);

  EXPECT_EQ(references_of(rewritten).objects, (std::vector<ExGuid>{a, a, a}));
  // The standing identity went into the parent's own copy of its table, at the first free index.
  EXPECT_EQ(*rewritten.global_ids, GlobalIdTable(Entries{{0, c.guid}, {1, b.guid}, {2, d.guid}, {3, a.guid}}));
  EXPECT_EQ(*held_elsewhere, GlobalIdTable(Entries{{0, c.guid}, {1, b.guid}, {2, d.guid}}));
  // Only the CompactIDs changed: same length, same non-reference bytes.
  ASSERT_EQ(rewritten.bytes.size(), parent.size());
  EXPECT_EQ(load_u32(rewritten.bytes.data() + 4), (3u << 8) | 1);
  EXPECT_TRUE(std::equal(parent.begin() + 16, parent.end(), rewritten.bytes.begin() + 16));
}

TEST(WriteObjectsNormalize, OnlyReferenceFreeReadOnlyObjectsOfOneJcidAreShared) {
  const ExGuid a = test_ex_guid(0x10), b = test_ex_guid(0x11), e = test_ex_guid(0x12), f = test_ex_guid(0x13);
  const auto plain = encode({{PropertySpec::u32(kNumber, 7)}}, table({}));
  // An empty array still counts as a reference property.
  const auto with_refs = encode({{PropertySpec::objects(kRefs, {})}}, table({}));
  std::map<ExGuid, EditableObject> edits{
      {a, {plain, table({{0, a.guid}}), kReadOnlyJcid}},
      {b, {plain, table({{0, b.guid}}), kReadOnlyJcid + 1}},  // another JCID
      {e, {with_refs, table({{0, e.guid}}), kReadOnlyJcid}},
      {f, {with_refs, table({{0, f.guid}}), kReadOnlyJcid}},
  };
  auto result = normalize_object_edits(ObjectGraph{}, std::move(edits), true);
  ASSERT_TRUE(result) << to_string(result.error());
  EXPECT_EQ(result->size(), 4u);
}

TEST(WriteObjectsNormalize, NewReadOnlyObjectGivesWayToTheSmallestStoredOne) {
  Store store;
  const ExGuid s1 = test_ex_guid(0x05), s2 = test_ex_guid(0x06), m = test_ex_guid(0x30), n = test_ex_guid(0x40),
               parent = test_ex_guid(0x50);
  const auto read_only = encode({{PropertySpec::u32(kNumber, 7)}}, table({}));
  const auto parent_table = table({{0, parent.guid}, {1, n.guid}, {2, m.guid}});
  const auto parent_bytes = encode({{PropertySpec::objects(kRefs, {n, m})}}, parent_table);

  auto make_graph = [&](bool counted) {
    ObjectGraph graph;
    graph.revision.objects.emplace(s1, store.plain(read_only, table({{0, s1.guid}}), kReadOnlyJcid));
    graph.revision.objects.emplace(s2, store.plain(read_only, table({{0, s2.guid}}), kReadOnlyJcid));
    if (counted) {
      graph.counts = {{s1, 1}, {s2, 1}};
      graph.read_only_index[kReadOnlyJcid][read_only] = {s2, s1};
      graph.refcount_updates = 1;
    }
    return graph;
  };
  auto edits = [&] {
    return std::map<ExGuid, EditableObject>{
        {m, {read_only, table({{0, m.guid}}), kReadOnlyJcid}},
        {n, {read_only, table({{0, n.guid}}), kReadOnlyJcid}},
        {parent, {parent_bytes, parent_table, kPlainJcid}},
    };
  };

  auto counted = normalize_object_edits(make_graph(true), edits(), true);
  ASSERT_TRUE(counted) << to_string(counted.error());
  EXPECT_EQ(counted->size(), 1u);
  EXPECT_EQ(references_of(counted->at(parent)).objects, (std::vector<ExGuid>{s1, s1}));

  // Without counts there is no index: the new objects share among themselves only.
  auto uncounted = normalize_object_edits(make_graph(false), edits(), true);
  ASSERT_TRUE(uncounted) << to_string(uncounted.error());
  EXPECT_EQ(uncounted->size(), 2u);
  EXPECT_TRUE(uncounted->contains(m));
  EXPECT_EQ(references_of(uncounted->at(parent)).objects, (std::vector<ExGuid>{m, m}));
  EXPECT_EQ(uncounted->at(parent).global_ids, parent_table);  // m was in the table already
}

TEST(WriteObjectsNormalize, UnchangedReachableObjectsAreDropped) {
  Store store;
  const ExGuid x = test_ex_guid(0x20), y = test_ex_guid(0x21), z = test_ex_guid(0x22);
  const auto stored_table = table({{0, x.guid}, {1, y.guid}});
  const auto bytes = encode({{PropertySpec::object(kRef, y), PropertySpec::u32(kNumber, 3)}}, stored_table);
  const auto other_bytes = encode({{PropertySpec::object(kRef, y), PropertySpec::u32(kNumber, 4)}}, stored_table);

  auto make_graph = [&](bool reachable) {
    ObjectGraph graph;
    graph.revision.objects.emplace(x, store.plain(bytes, stored_table, kPlainJcid));
    if (reachable) graph.counts = {{x, 1}};
    graph.refcount_updates = 1;
    return graph;
  };
  struct Case {
    const char* name;
    bool reachable;
    std::vector<std::uint8_t> bytes;
    SharedGlobalIdTable ids;
    bool dropped;
  } cases[] = {
      {"same bytes, shared table", true, bytes, stored_table, true},
      {"same bytes, equal table", true, bytes, table({{0, x.guid}, {1, y.guid}}), true},
      {"same bytes, more entries", true, bytes, table({{0, x.guid}, {1, y.guid}, {2, z.guid}}), true},
      {"referenced index names another GUID", true, bytes, table({{0, x.guid}, {1, z.guid}, {2, y.guid}}), false},
      {"referenced index missing from the new table", true, bytes, table({{0, x.guid}}), false},
      {"other bytes", true, other_bytes, stored_table, false},
      {"stored object unreachable", false, bytes, stored_table, false},
  };
  for (const auto& c : cases) {
    auto result = normalize_object_edits(make_graph(c.reachable), {{x, {c.bytes, c.ids, kPlainJcid}}}, true);
    ASSERT_TRUE(result) << c.name << ": " << to_string(result.error());
    EXPECT_EQ(result->empty(), c.dropped) << c.name;
  }

  // A graph prepared without counts keeps every edit.
  ObjectGraph uncounted;
  uncounted.revision.objects.emplace(x, store.plain(bytes, stored_table, kPlainJcid));
  auto kept = normalize_object_edits(uncounted, {{x, {bytes, stored_table, kPlainJcid}}}, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 1u);
}

// --- narrow_global_id_tables ---

TEST(WriteObjectsNarrow, SharedTableLosesUnusedEntriesOnce) {
  Store store;
  const ExGuid x = test_ex_guid(0x10), y = test_ex_guid(0x11), unused = test_ex_guid(0x12),
               target = test_ex_guid(0x13), bystander = test_ex_guid(0x14), context = test_ex_guid(0x15);
  const auto shared = table({{0, x.guid}, {1, y.guid}, {2, unused.guid}, {3, target.guid}, {4, context.guid},
                             {5, bystander.guid}});
  std::map<ExGuid, StoredObject> objects;
  objects.emplace(x, store.plain(encode({{PropertySpec::object(kRef, target)}}, shared), shared, kPlainJcid));
  objects.emplace(y, store.plain(encode({{PropertySpec::context(kContext, context)}}, shared), shared, kPlainJcid));
  // Equal entries under a table of its own: the same group.
  const auto copy = std::make_shared<const GlobalIdTable>(*shared);
  objects.emplace(target, store.plain(encode({{PropertySpec::u32(kNumber, 1)}}, copy), copy, kPlainJcid));
  objects.emplace(bystander, store.plain(encode({{PropertySpec::u32(kNumber, 2)}}, shared), shared, kPlainJcid));

  ASSERT_TRUE(narrow_global_id_tables(objects, std::set<ExGuid>{x, y, target}));
  const SharedGlobalIdTable narrowed = objects.at(x).global_ids;
  EXPECT_EQ(*narrowed,
            GlobalIdTable(Entries{{0, x.guid}, {1, y.guid}, {3, target.guid}, {4, context.guid}}));
  EXPECT_EQ(objects.at(y).global_ids, narrowed);
  EXPECT_EQ(objects.at(target).global_ids, narrowed);
  // An object outside the set keeps the old table, which nobody changed.
  EXPECT_EQ(objects.at(bystander).global_ids, shared);
  EXPECT_EQ(shared->size(), 6u);

  // Nothing left to cut: the tables stay the very same.
  const std::vector<ExGuid> again{target, x, y};
  ASSERT_TRUE(narrow_global_id_tables(objects, again));
  EXPECT_EQ(objects.at(x).global_ids, narrowed);
  EXPECT_EQ(objects.at(y).global_ids, narrowed);
  EXPECT_EQ(objects.at(target).global_ids, narrowed);
}

TEST(WriteObjectsNarrow, EncryptedObjectsKeepOnlyTheirOwnEntry) {
  Store store;
  const ExGuid x = test_ex_guid(0x10);
  std::map<ExGuid, StoredObject> objects;
  objects.emplace(x, StoredObject{object_data::Encrypted{store.keep({1, 2, 3})},
                                  table({{0, test_guid(9)}, {1, x.guid}}), kPlainJcid, 1});
  ASSERT_TRUE(narrow_global_id_tables(objects, std::vector<ExGuid>{x}));
  EXPECT_EQ(*objects.at(x).global_ids, GlobalIdTable(Entries{{1, x.guid}}));
}

TEST(WriteObjectsNarrow, FailuresStopAtTheirGroupInTableOrder) {
  Store store;
  const ExGuid good = test_ex_guid(0x10), bad = test_ex_guid(0x11);
  struct Case {
    const char* name;
    StoredObject bad_object;
    ExGuid bad_id;
    Error error;
  };
  // The good object's table sorts first (index 0 holds a smaller GUID), so its group is narrowed before
  // the failing one is reached, whatever order the identities come in.
  const auto good_table = table({{0, test_guid(1)}, {1, good.guid}});
  std::vector<Case> cases;
  cases.push_back({"own GUID absent",
                   store.plain(encode({{}}, table({})), table({{0, test_guid(2)}}), kPlainJcid),
                   bad,
                   {0, "Object identity is absent from its global ID table"}});
  cases.push_back({"extension above 255",
                   store.plain(encode({{}}, table({})), table({{0, test_guid(2)}, {1, bad.guid}}), kPlainJcid),
                   ExGuid{bad.guid, 256},
                   {0, "Object extension exceeds CompactID capacity"}});
  cases.push_back({"property set fails to parse",
                   store.plain({1, 0, 0, 0}, table({{0, test_guid(2)}, {1, bad.guid}}), kPlainJcid),
                   bad,
                   {4, "Truncated structure"}});
  for (auto& c : cases) {
    std::map<ExGuid, StoredObject> objects;
    objects.emplace(good, store.plain(encode({{}}, table({})), good_table, kPlainJcid));
    objects.emplace(c.bad_id, c.bad_object);
    auto result = narrow_global_id_tables(objects, std::vector<ExGuid>{c.bad_id, good});
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_EQ(*objects.at(good).global_ids, GlobalIdTable(Entries{{1, good.guid}})) << c.name;
  }
}

// --- stored_data_location ---

TEST(WriteObjectsLocation, FirstImageHoldingTheWholeRange) {
  std::vector<std::uint8_t> buffer(128);
  const ByteView all(buffer);
  const ImageRegion regions[] = {{4096, all.first(64)}, {8192, all}};
  const std::vector<std::uint8_t> elsewhere(8);
  struct Case {
    const char* name;
    ByteView range;
    Result<ChunkRef> expected;
  } cases[] = {
      {"inside the first", all.subspan(8, 16), ChunkRef{4104, 16}},
      {"ends at the end of the first", all.subspan(32, 32), ChunkRef{4128, 32}},
      {"one byte longer: the later image", all.subspan(32, 33), ChunkRef{8224, 33}},
      {"ends at the end of the last", all.subspan(100, 28), ChunkRef{8292, 28}},
      {"in no image", ByteView(elsewhere), fail("Stored object data lies outside the store", 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(stored_data_location(regions, c.range), c.expected) << c.name;
  EXPECT_EQ(stored_data_location(std::span(regions, 1), all.subspan(32, 33)).error(),
            (Error{0, "Stored object data lies outside the store"}));
}

// --- Editable objects ---

TEST(WriteObjectsFileData, DeclarationWithOneEntryTable) {
  const Guid guid = test_guid(0x61);
  const std::string reference = "<ifndf>{01020304-0506-0708-090A-0B0C0D0E0F10}";
  auto record = file_data_reference_property(guid, reference, ".png");
  ASSERT_TRUE(record) << to_string(record.error());
  EXPECT_EQ(record->bytes, declaration(reference, ".png"));
  EXPECT_EQ(*record->global_ids, GlobalIdTable(Entries{{0, guid}}));
  EXPECT_EQ(record->jcid, 0x00080039u);

  auto no_extension = file_data_reference_property(guid, "<invfdo>", "");
  ASSERT_TRUE(no_extension);
  EXPECT_EQ(no_extension->bytes, declaration("<invfdo>", ""));

  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::string_view reference;
    std::string_view extension;
  } cases[] = {
      {"empty reference", "", ".png"},
      {"zero in the reference", "<invfdo>\0x"sv, ".png"},
      {"zero in the extension", "<invfdo>", ".p\0g"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_data_reference_property(guid, c.reference, c.extension).error(),
              (Error{0, "File-data references and extensions are nonempty and contain no NUL"}))
        << c.name;
  }
}

TEST(WriteObjectsEditable, PlainObjectsKeepTheirTableUntilTheyNeedAnEntry) {
  Store store;
  const ExGuid id = test_ex_guid(0x21, 2);
  const auto present = table({{0, test_guid(9)}, {1, id.guid}});
  const auto bytes = encode({{PropertySpec::u32(kNumber, 1)}}, present);
  auto record = editable_object_with_identity(id, store.plain(bytes, present, kPlainJcid));
  ASSERT_TRUE(record) << to_string(record.error());
  EXPECT_EQ(record->bytes, bytes);
  EXPECT_EQ(record->global_ids, present);
  EXPECT_EQ(record->jcid, kPlainJcid);

  const auto absent = table({{0, test_guid(9)}});
  auto added = editable_object_with_identity(id, store.plain(bytes, absent, kPlainJcid));
  ASSERT_TRUE(added);
  EXPECT_EQ(*added->global_ids, GlobalIdTable(Entries{{0, test_guid(9)}, {1, id.guid}}));
  EXPECT_EQ(absent->size(), 1u);
}

TEST(WriteObjectsEditable, FileDataIsDeclaredAnew) {
  Store store;
  const ExGuid id = test_ex_guid(0x22, 4);
  auto odd = testing::utf16le("<invfdo>");
  odd.push_back(0x41);  // an odd last byte is no unit
  const StoredObject object{object_data::FileData{store.keep(odd), store.keep(testing::utf16le(".jpg"))},
                            table({{0, test_guid(9)}}), 0x00080036, 1};
  auto record = editable_object_with_identity(id, object);
  ASSERT_TRUE(record) << to_string(record.error());
  EXPECT_EQ(record->bytes, declaration("<invfdo>", ".jpg"));
  EXPECT_EQ(*record->global_ids, GlobalIdTable(Entries{{0, id.guid}}));
  EXPECT_EQ(record->jcid, 0x00080036u);
}

TEST(WriteObjectsEditable, Failures) {
  Store store;
  const ExGuid id = test_ex_guid(0x23);
  const auto lone = ByteWriter().u16(0xD800).data;  // an unpaired surrogate
  const auto ok = testing::utf16le("<invfdo>");
  const auto own = table({{0, id.guid}});
  struct Case {
    const char* name;
    ExGuid id;
    StoredObject object;
    const char* message;
  } cases[] = {
      {"encrypted", id, {object_data::Encrypted{store.keep({1, 2})}, own, kPlainJcid, 1},
       "Page edits only produce property objects"},
      {"unpaired surrogate in the reference", id,
       {object_data::FileData{store.keep(lone), store.keep(ok)}, own, 0x00080039, 1},
       "Invalid UTF-16 file-data declaration"},
      {"unpaired surrogate in the extension", id,
       {object_data::FileData{store.keep(ok), store.keep(lone)}, own, 0x00080039, 1},
       "Invalid UTF-16 file-data declaration"},
      {"empty file-data reference", id, {object_data::FileData{{}, store.keep(ok)}, own, 0x00080039, 1},
       "File-data references and extensions are nonempty and contain no NUL"},
      {"extension above 255", ExGuid{id.guid, 256}, store.plain(encode({{}}, own), own, kPlainJcid),
       "Object extension exceeds CompactID capacity"},
      {"zero GUID", ExGuid{}, store.plain(encode({{}}, own), own, kPlainJcid),
       "Object identity cannot be added to the global ID table"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editable_object_with_identity(c.id, c.object).error(), (Error{0, c.message})) << c.name;
  }
}

// --- reencode_property_set ---

struct WriteObjectsTransplant : ::testing::Test {
  const ExGuid t_own = test_ex_guid(0x10), s_own = test_ex_guid(0x20), t_ref = test_ex_guid(0x11),
               s_ref = test_ex_guid(0x21), s_ref2 = test_ex_guid(0x22), s_other = test_ex_guid(0x23);
  // The source's table numbers things differently from the target's.
  const SharedGlobalIdTable source_table =
      table({{0, s_own.guid}, {1, s_other.guid}, {2, t_ref.guid}, {3, s_ref.guid}, {4, s_ref2.guid}});
  const SharedGlobalIdTable target_table = table({{0, t_own.guid}, {1, t_ref.guid}});

  EditableObject source(const PropertySetSpec& spec) const {
    return {encode(spec, source_table), source_table, kPlainJcid};
  }
  EditableObject target(const PropertySetSpec& spec) const {
    return {encode(spec, target_table), target_table, kPlainJcid};
  }
};

TEST_F(WriteObjectsTransplant, ObjectReferenceFollowsTheTargetsOwnAndExtendsItsOwnTable) {
  const SharedGlobalIdTable held_elsewhere = target_table;
  EditableObject into = target({{PropertySpec::object(kRef, t_ref), PropertySpec::u32(kNumber, 5)}});
  const EditableObject from = source({{PropertySpec::object(pid(20, 0x8), s_other),
                                       PropertySpec::objects(kRefs, {s_ref, t_ref, s_ref}),
                                       PropertySpec::object(pid(21, 0x8), s_ref2)}});
  ASSERT_TRUE(reencode_property_set(into, from, kRefs));

  const auto extended = table({{0, t_own.guid}, {1, t_ref.guid}, {2, s_ref.guid}});
  EXPECT_EQ(*into.global_ids, *extended);
  EXPECT_EQ(*held_elsewhere, GlobalIdTable(Entries{{0, t_own.guid}, {1, t_ref.guid}}));
  EXPECT_EQ(into.bytes, encode({{PropertySpec::object(kRef, t_ref), PropertySpec::u32(kNumber, 5),
                                 PropertySpec::objects(kRefs, {s_ref, t_ref, s_ref})}},
                               extended));
}

TEST_F(WriteObjectsTransplant, StoredValueIsReplacedAndMovesToTheEnd) {
  EditableObject into = target({{PropertySpec::u32(kNumber, 1), PropertySpec::object(kRef, t_ref),
                                 PropertySpec::blob(kText, {1, 2, 3})}});
  const EditableObject from = source({{PropertySpec::object(kRef, s_ref)}});
  ASSERT_TRUE(reencode_property_set(into, from, kRef));
  const auto extended = table({{0, t_own.guid}, {1, t_ref.guid}, {2, s_ref.guid}});
  EXPECT_EQ(into.bytes, encode({{PropertySpec::u32(kNumber, 1), PropertySpec::blob(kText, {1, 2, 3}),
                                 PropertySpec::object(kRef, s_ref)}},
                               extended));
}

TEST_F(WriteObjectsTransplant, NestedSetsCarryTheirDataAndReferencesInParseOrder) {
  PropertySetSpec inner{{PropertySpec::object(kRef, s_ref2), PropertySpec::u32(kNumber, 9),
                         PropertySpec::set(kNested, {{PropertySpec::object(kRef, s_other)}})}};
  const EditableObject from = source({{PropertySpec::object(kRef, s_ref),  // before: its run is skipped
                                       PropertySpec::array(kArray, {inner, {{PropertySpec::object(kRef, t_ref)}}}),
                                       PropertySpec::object(pid(22, 0x8), s_own)}});
  EditableObject into = target({{PropertySpec::u32(kNumber, 1)}});
  ASSERT_TRUE(reencode_property_set(into, from, kArray));
  const auto extended = table({{0, t_own.guid}, {1, t_ref.guid}, {2, s_ref2.guid}, {3, s_other.guid}});
  EXPECT_EQ(*into.global_ids, *extended);
  EXPECT_EQ(into.bytes,
            encode({{PropertySpec::u32(kNumber, 1),
                     PropertySpec::array(kArray, {inner, {{PropertySpec::object(kRef, t_ref)}}})}},
                   extended));
}

TEST_F(WriteObjectsTransplant, ContextReferenceAddsTheMissingStreams) {
  EditableObject into = target({{PropertySpec::object(kRef, t_ref)}});
  ASSERT_EQ(load_u32(into.bytes.data()), 0x80000001u);  // OIDs only
  const EditableObject from = source({{PropertySpec::context(kContext, s_ref)}});
  ASSERT_TRUE(reencode_property_set(into, from, kContext));

  const auto extended = table({{0, t_own.guid}, {1, t_ref.guid}, {2, s_ref.guid}});
  const auto expected = ByteWriter()
                            .u32(0x40000001).u32((1 << 8) | 1)     // OIDs: bit 30, one reference
                            .u32(0x40000000)                       // OSIDs: bit 30, Count 0
                            .u32(1).u32((2 << 8) | 1)              // ContextIDs: no flag
                            .u16(2).u32(kRef).u32(kContext)
                            .zeros(2).data;
  EXPECT_EQ(into.bytes, expected);
  EXPECT_EQ(into.bytes, encode({{PropertySpec::object(kRef, t_ref), PropertySpec::context(kContext, s_ref)}},
                               extended));
}

TEST_F(WriteObjectsTransplant, ObjectSpaceReferenceIntoATargetWithAllStreams) {
  EditableObject into = target({{PropertySpec::context(kContext, t_ref)}});
  const EditableObject from = source({{PropertySpec::object_space(kSpace, s_ref)}});
  ASSERT_TRUE(reencode_property_set(into, from, kSpace));
  const auto extended = table({{0, t_own.guid}, {1, t_ref.guid}, {2, s_ref.guid}});
  EXPECT_EQ(into.bytes, encode({{PropertySpec::context(kContext, t_ref), PropertySpec::object_space(kSpace, s_ref)}},
                               extended));
}

TEST_F(WriteObjectsTransplant, HeaderBitsOfTheTargetAreKept) {
  // Bits 24-29 mean nothing to a reader but are the target's to keep.
  EditableObject into{ByteWriter().u32(0x85000000).u16(1).u32(kNumber).u32(7).zeros(2).data, target_table,
                      kPlainJcid};
  const EditableObject from = source({{PropertySpec::object(kRef, t_ref)}});
  ASSERT_TRUE(reencode_property_set(into, from, kRef));
  EXPECT_EQ(into.bytes,
            ByteWriter().u32(0x85000001).u32((1 << 8) | 1).u16(2).u32(kNumber).u32(kRef).u32(7).zeros(2).data);
}

TEST_F(WriteObjectsTransplant, BoolCopiesItsIdWithTheValueBit) {
  EditableObject into = target({{PropertySpec::object(kRef, t_ref), PropertySpec::boolean(kFlag, false)}});
  const EditableObject from = source({{PropertySpec::boolean(kFlag, true), PropertySpec::object(kRef, s_ref)}});
  ASSERT_TRUE(reencode_property_set(into, from, kFlag));
  EXPECT_EQ(into.global_ids, target_table);
  EXPECT_EQ(into.bytes,
            encode({{PropertySpec::object(kRef, t_ref), PropertySpec::boolean(kFlag, true)}}, target_table));
}

TEST_F(WriteObjectsTransplant, PropertyTheSourceLacksIsOnlyRemoved) {
  EditableObject into = target({{PropertySpec::object(kRef, t_ref), PropertySpec::u32(kNumber, 5)}});
  const EditableObject from = source({{PropertySpec::u32(kNumber + 1, 1)}});
  ASSERT_TRUE(reencode_property_set(into, from, kRef));
  // The emptied OIDs stream stays, with Count 0.
  EXPECT_EQ(into.bytes, ByteWriter().u32(0x80000000).u16(1).u32(kNumber).u32(5).zeros(2).data);
  EXPECT_EQ(into.global_ids, target_table);
}

TEST_F(WriteObjectsTransplant, FailuresLeaveTheTargetAsItWas) {
  const EditableObject good_source = source({{PropertySpec::objects(kRefs, {s_ref, s_ref2})}});
  // Index 9 is not in the source's table: the second CompactID of the property's OIDs.
  const EditableObject dangling{
      ByteWriter().u32(0x80000003).u32(0x101).u32(0x301).u32(0x901).u16(2).u32(kRef).u32(kRefs).u32(2).zeros(2).data,
      source_table, kPlainJcid};
  PropertySetSpec full;
  for (std::uint32_t k = 0; k < 0xFFFF; ++k) full.properties.push_back(PropertySpec::empty(pid(100 + k, 0x1)));

  struct Case {
    const char* name;
    EditableObject into;
    EditableObject from;
    std::uint32_t property;
    Error error;
  };
  std::vector<Case> cases;
  cases.push_back({"CompactID missing from the source's table", target({{}}), dangling, kRefs,
                   {4, "Compact ID refers to a missing global ID"}});
  cases.push_back({"source fails to parse", target({{}}), {{1, 0, 0, 0}, source_table, kPlainJcid}, kRefs,
                   {4, "Truncated structure"}});
  cases.push_back({"target fails to parse", {{2, 0, 0, 0}, target_table, kPlainJcid}, good_source, kRefs,
                   {4, "Truncated structure"}});
  cases.push_back({"target already holds 0xFFFF properties", target(full), good_source, kRefs,
                   {0, "Root property count exceeds the format limit"}});
  cases.push_back({"zero GUID cannot enter the target's table", target({{}}),
                   {encode({{PropertySpec::object(kRef, s_ref)}}, source_table), table({{3, Guid{}}}), kPlainJcid},
                   kRef,
                   {0, "Object identity cannot be added to the global ID table"}});
  for (auto& c : cases) {
    const EditableObject before = c.into;
    auto result = reencode_property_set(c.into, c.from, c.property);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_EQ(c.into.bytes, before.bytes) << c.name;
    EXPECT_EQ(c.into.global_ids, before.global_ids) << c.name;
  }
}

}  // namespace declare_test
}  // namespace
}  // namespace onestore
