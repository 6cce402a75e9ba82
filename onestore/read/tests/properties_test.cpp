#include "onestore/read/properties.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace properties_test {

using testing::ByteWriter;
using testing::CompactIdMap;
using testing::pid;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_guid;

constexpr std::uint32_t kNoOsids = 0x80000000;
constexpr std::uint32_t kExtended = 0x40000000;

// GUIDs test_guid(1 + i) at indices 0 .. count - 1, and the map that gives them those CompactIDs.
struct Ids {
  CompactIdMap map;
  std::vector<Guid> guids;
  SharedGlobalIdTable table;
};

Ids dense_ids(std::size_t count) {
  Ids ids;
  std::vector<GlobalIdTable::Entry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    Guid g = test_guid(static_cast<std::uint8_t>(1 + i));
    ids.map[g] = i;
    ids.guids.push_back(g);
    entries.emplace_back(i, g);
  }
  ids.table = std::make_shared<GlobalIdTable>(std::move(entries));
  return ids;
}

ExGuid ex(std::uint8_t a, std::uint32_t n = 1) { return ExGuid{test_guid(a), n}; }

std::uint32_t compact(std::uint32_t index, std::uint32_t n = 1) { return (index << 8) | n; }

StoredObject plain(ByteView bytes, SharedGlobalIdTable table) {
  return StoredObject{object_data::Plain{bytes}, std::move(table), 0x00020001, 1};
}

template <class T>
const T& value_as(const PropertyEntry& entry) {
  const T* v = std::get_if<T>(&entry.value);
  EXPECT_NE(v, nullptr) << "property " << std::hex << entry.id;
  static const T none{};
  return v ? *v : none;
}

std::vector<std::uint8_t> vec(ByteView v) { return {v.begin(), v.end()}; }

TEST(PropertiesParse, FlatValuesAreViewsIntoTheBytes) {
  const PropertySetSpec spec{{
      PropertySpec::empty(0x01),
      PropertySpec::boolean(0x02, true),
      PropertySpec::boolean(0x02, false),  // same identifier, other bit 31: a second entry
      PropertySpec::u8(0x03, 0xAB),
      PropertySpec::u16(0x04, 0x1234),
      PropertySpec::u32(0x05, 0xDEADBEEF),
      PropertySpec::u64(0x06, 0x0102030405060708ull),
      PropertySpec::blob(0x07, {9, 8, 7}),
      PropertySpec::blob(0x08, {}),
  }};
  const auto bytes = testing::encode_property_set(spec, {});
  auto parsed = parse_property_set(bytes);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->sets.size(), 1u);
  const auto& set = parsed->sets[0];
  ASSERT_EQ(set.size(), spec.properties.size());
  for (std::size_t i = 0; i < set.size(); ++i) EXPECT_EQ(set[i].id, spec.properties[i].id) << i;

  EXPECT_TRUE(std::holds_alternative<property_value::Empty>(set[0].value));
  EXPECT_TRUE(std::holds_alternative<property_value::Empty>(set[1].value));
  EXPECT_TRUE(property_bool(set[1].id));
  EXPECT_FALSE(property_bool(set[2].id));
  EXPECT_EQ(property_key(set[1].id), property_key(set[2].id));
  for (std::size_t i = 3; i < set.size(); ++i) {
    EXPECT_EQ(vec(value_as<property_value::Bytes>(set[i]).bytes), spec.properties[i].bytes) << i;
  }
  // The values lie in the input: nothing was copied.
  const ByteView blob = value_as<property_value::Bytes>(set[7]).bytes;
  EXPECT_GE(blob.data(), bytes.data());
  EXPECT_LE(blob.data() + blob.size(), bytes.data() + bytes.size());

  // root_ids are the top-level rgPrids, right after the OIDs header and cProperties.
  ASSERT_EQ(parsed->root_ids.size(), 4 * spec.properties.size());
  EXPECT_EQ(parsed->root_ids.data(), bytes.data() + 6);
  EXPECT_EQ(load_u32(parsed->root_ids.data() + 4), spec.properties[1].id);
  EXPECT_EQ(bytes.size() % 8, 0u);
  EXPECT_EQ(parsed->padding.data() + parsed->padding.size(), bytes.data() + bytes.size());
}

TEST(PropertiesParse, PaddingRules) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t padding;
  };
  const std::vector<Case> accepted = {
      {"empty set, six bytes", ByteWriter().u32(kNoOsids).u16(0).data, 0},
      {"two zero bytes make eight", ByteWriter().u32(kNoOsids).u16(0).u16(0).data, 2},
      {"padding contents are not examined", ByteWriter().u32(kNoOsids).u16(1).u32(pid(1, 2)).u16(0xFFFF).u32(~0u).data,
       6},
      {"seven bytes of padding",
       ByteWriter().u32(kNoOsids).u16(2).u32(pid(1, 3)).u32(pid(2, 4)).u8(1).u16(2).zeros(7).data, 7},
  };
  for (const Case& c : accepted) {
    auto parsed = parse_property_set(c.bytes);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    EXPECT_EQ(parsed->padding.size(), c.padding) << c.name;
    EXPECT_EQ(parsed->padding.data(), c.bytes.data() + c.bytes.size() - c.padding) << c.name;
  }
}

struct FailureCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* message;
  std::uint64_t offset;
};

// One field broken at a time; each failure at the offset the format assigns to it.
TEST(PropertiesParse, EveryFailureAtItsOffset) {
  const char* T = "Truncated structure";
  const char* I = "Inconsistent property reference-stream flags";
  const char* U = "Unsupported property type";
  const char* N = "Unconsumed property references";
  const char* P = "Trailing data exceeds property-set padding";
  const char* S = "Property-set count exceeds the available data";
  auto top = [](std::uint32_t header = kNoOsids) { return ByteWriter().u32(header); };
  auto one = [&](std::uint32_t type) { return top().u16(1).u32(pid(1, type)); };

  std::vector<FailureCase> cases = {
      {"no bytes", {}, T, 0},
      {"three bytes", {0, 0, 0}, T, 0},
      {"both OIDs flags, checked before the body", top(kNoOsids | kExtended | 3).data, I, 0},
      {"OIDs body short", top(kNoOsids | 2).u32(0).data, T, 4},
      {"OSIDs header missing", top(1).u32(compact(0)).data, T, 8},
      {"OSIDs header with bit 31", top(1).u32(compact(0)).u32(kNoOsids).data, I, 8},
      {"OSIDs bit 30 set alone", top(1).u32(compact(0)).u32(kExtended).data, I, 8},
      {"OSIDs bit 30 missing", top(kExtended | 1).u32(compact(0)).u32(0).data, I, 8},
      {"OSIDs body short", top(0).u32(1).data, T, 8},
      {"ContextIDs header missing", top(kExtended).u32(kExtended).data, T, 8},
      {"ContextIDs header with bit 30", top(kExtended).u32(kExtended).u32(kExtended).data, I, 8},
      {"ContextIDs header with bit 31", top(kExtended).u32(kExtended).u32(kNoOsids).data, I, 8},
      {"ContextIDs body short", top(kExtended).u32(kExtended).u32(1).data, T, 12},
      {"cProperties missing", top().u8(0).data, T, 4},
      {"rgPrids short", top().u16(2).u32(pid(1, 1)).data, T, 6},
      {"four-byte value short", one(0x5).u16(0).data, T, 10},
      {"eight-byte value short", one(0x6).u32(0).data, T, 10},
      {"length field short", one(0x7).u16(0).data, T, 10},
      {"length above the limit", one(0x7).u32(0x40000000).data, "Property data exceeds the format length limit", 10},
      {"length at the limit passes it", one(0x7).u32(0x3FFFFFFF).data, T, 14},
      {"length-prefixed data short", one(0x7).u32(3).u8(1).data, T, 14},
      {"object reference from an empty OIDs stream", one(0x8).data, T, 4},
      {"reference array count missing", one(0x9).data, T, 10},
      {"reference array runs past the OIDs",
       top(kNoOsids | 2).u32(compact(0)).u32(compact(0)).u16(2).u32(pid(1, 0x8)).u32(pid(2, 0x9)).u32(2).data, T,
       8},
      {"object space reference without an OSIDs stream", one(0xA).data, T, 0},
      {"context array without a ContextIDs stream", top(0).u32(0).u16(1).u32(pid(1, 0xD)).u32(1).data, T, 0},
      {"nested set header missing", one(0x11).data, T, 10},
      {"set array count missing", one(0x10).data, T, 10},
      {"set array element PropertyID missing", one(0x10).u32(1).data, T, 14},
      {"set array of non-sets", one(0x10).u32(1).u32(pid(0, 0x5)).data,
       "Property array contains a non-set element type", 14},
      // 24 bytes allow 12 sets: the root and 12 elements are too many.
      {"set array beyond the set bound", one(0x10).u32(12).u32(pid(0, 0x11)).zeros(6).data, S, 18},
      // The root and 11 elements reach the bound; the first element's nested set is one too many.
      {"nested set beyond the set bound", one(0x10).u32(11).u32(pid(0, 0x11)).u16(1).u32(pid(2, 0x11)).data, S, 24},
      {"type 0x0", one(0x0).data, U, 10},
      {"type 0xE", one(0xE).data, U, 10},
      {"type 0xF", one(0xF).data, U, 10},
      {"type 0x12", one(0x12).data, U, 10},
      {"type 0x1F", one(0x1F).data, U, 10},
      {"one object reference too many", top(kNoOsids | 2).u32(compact(0)).u32(compact(0)).u16(1).u32(pid(1, 0x8)).data,
       N, 8},
      {"OIDs reported before OSIDs", top(1).u32(compact(0)).u32(1).u32(compact(0)).u16(0).data, N, 4},
      {"object space reference too many", top(0).u32(1).u32(compact(0)).u16(0).data, N, 8},
      {"context reference too many", top(kExtended).u32(kExtended).u32(1).u32(compact(0)).u16(0).data, N, 12},
      {"seven bytes", top().u16(0).u8(0).data, P, 6},
      {"more than seven padding bytes in a multiple of eight", top().u16(0).zeros(10).data, P, 6},
      {"padding without alignment", one(0x2).u8(0).data, P, 10},
  };
  for (const FailureCase& c : cases) {
    auto parsed = parse_property_set(c.bytes);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error(), (Error{c.offset, c.message})) << c.name << ": got " << parsed.error();
  }
}

TEST(PropertiesParse, NestedSetsAreNumberedInTheOrderTheyAreMet) {
  // Root: A = set X { P = set Y { }, Q = u8 }, B = array [E1, E2], C = array [], D = u8.
  const PropertySetSpec y{{PropertySpec::u32(0x20, 7)}};
  const PropertySetSpec x{{PropertySpec::set(0x10, y), PropertySpec::u8(0x11, 5)}};
  const PropertySetSpec e1{{PropertySpec::u8(0x30, 1)}};
  const PropertySetSpec e2{{PropertySpec::empty(0x31), PropertySpec::u8(0x32, 2)}};
  const PropertySetSpec spec{{PropertySpec::set(0x01, x), PropertySpec::array(0x02, {e1, e2}),
                              PropertySpec::array(0x03, {}), PropertySpec::u8(0x04, 9)}};
  const auto bytes = testing::encode_property_set(spec, {});
  auto parsed = parse_property_set(bytes);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& sets = parsed->sets;
  ASSERT_EQ(sets.size(), 5u);  // root, X, Y (inside X, before the root goes on), E1, E2

  const auto& a = value_as<property_value::Sets>(sets[0][0]);
  EXPECT_EQ(a.first, 1u);
  EXPECT_EQ(a.end, 2u);
  const auto& p = value_as<property_value::Sets>(sets[1][0]);
  EXPECT_EQ(p.first, 2u);
  EXPECT_EQ(p.end, 3u);
  EXPECT_EQ(vec(value_as<property_value::Bytes>(sets[1][1]).bytes), (std::vector<std::uint8_t>{5}));
  ASSERT_EQ(sets[2].size(), 1u);
  EXPECT_EQ(sets[2][0].id, pid(0x20, 0x5));
  const auto& b = value_as<property_value::Sets>(sets[0][1]);
  EXPECT_EQ(b.first, 3u);
  EXPECT_EQ(b.end, 5u);
  EXPECT_EQ(sets[3].size(), 1u);
  EXPECT_EQ(sets[4].size(), 2u);
  const auto& c = value_as<property_value::Sets>(sets[0][2]);
  EXPECT_EQ(c.first, 5u);
  EXPECT_EQ(c.end, 5u);
  EXPECT_EQ(vec(value_as<property_value::Bytes>(sets[0][3]).bytes), (std::vector<std::uint8_t>{9}));
  EXPECT_EQ(parsed->root_ids.size(), 16u);  // the root's rgPrids only
}

TEST(PropertiesParse, EmptySetArrayHasNoElementPropertyId) {
  // The count alone, then the next property's data.
  const auto bytes =
      ByteWriter().u32(kNoOsids).u16(2).u32(pid(1, 0x10)).u32(pid(2, 0x3)).u32(0).u8(0x42).zeros(5).data;
  auto parsed = parse_property_set(bytes);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->sets.size(), 1u);
  const auto& empty = value_as<property_value::Sets>(parsed->sets[0][0]);
  EXPECT_EQ(empty.first, empty.end);
  EXPECT_EQ(vec(value_as<property_value::Bytes>(parsed->sets[0][1]).bytes), (std::vector<std::uint8_t>{0x42}));
}

TEST(PropertiesParse, DeepNestingUsesNoRecursion) {
  // 20000 levels of nested sets: each level is a cProperties of 1 and a PropertySet PropertyID.
  ByteWriter w;
  w.u32(kNoOsids);
  constexpr int kDepth = 20000;
  for (int i = 0; i < kDepth; ++i) w.u16(1).u32(pid(1, 0x11));
  w.u16(0);
  w.zeros((8 - w.size() % 8) % 8);
  auto parsed = parse_property_set(w.data);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->sets.size(), static_cast<std::size_t>(kDepth + 1));
  EXPECT_EQ(value_as<property_value::Sets>(parsed->sets[kDepth - 1][0]).first, static_cast<std::uint32_t>(kDepth));
}

TEST(PropertiesReferences, StreamsAreConsumedDepthFirstButListedInSetOrder) {
  const Ids ids = dense_ids(8);
  // Root: a, nested { b, [c, d], space s, context x }, e, array [ { f } ].
  const PropertySetSpec nested{{PropertySpec::object(0x10, ex(2)), PropertySpec::objects(0x11, {ex(3, 7), ex(4)}),
                                PropertySpec::object_space(0x12, ex(7)), PropertySpec::context(0x13, ex(8))}};
  const PropertySetSpec element{{PropertySpec::object(0x20, ex(6, 0))}};
  const PropertySetSpec spec{{PropertySpec::object(0x01, ex(1)), PropertySpec::set(0x02, nested),
                              PropertySpec::object(0x03, ex(5)), PropertySpec::array(0x04, {element}),
                              PropertySpec::object_spaces(0x05, {ex(1, 3)})}};
  const auto bytes = testing::encode_property_set(spec, ids.map);

  auto parsed = parse_property_set(bytes);
  ASSERT_TRUE(parsed) << parsed.error();
  // The OIDs stream holds a, b, c, d, e, f in that order: the nested set took its references before e.
  const auto& b = value_as<property_value::References>(parsed->sets[1][0]);
  const auto& cd = value_as<property_value::References>(parsed->sets[1][1]);
  const auto& e = value_as<property_value::References>(parsed->sets[0][2]);
  EXPECT_EQ(b.stream, ReferenceStream::Objects);
  EXPECT_EQ(b.ids.data(), bytes.data() + 4 + 4);
  EXPECT_EQ(cd.ids.data(), bytes.data() + 4 + 8);
  EXPECT_EQ(cd.ids.size(), 8u);
  EXPECT_EQ(e.ids.data(), bytes.data() + 4 + 16);
  EXPECT_EQ(load_u32(e.ids.data()), compact(4));
  EXPECT_EQ(value_as<property_value::References>(parsed->sets[1][2]).stream, ReferenceStream::ObjectSpaces);
  EXPECT_EQ(value_as<property_value::References>(parsed->sets[1][3]).stream, ReferenceStream::Contexts);

  auto refs = resolve_property_references(plain(bytes, ids.table));
  ASSERT_TRUE(refs) << refs.error();
  EXPECT_EQ(refs->objects, (std::vector<ExGuid>{ex(1), ex(5), ex(2), ex(3, 7), ex(4), ex(6, 0)}));
  // The root's space reference comes first although the nested one is earlier in the stream.
  EXPECT_EQ(refs->object_spaces, (std::vector<ExGuid>{ex(1, 3), ex(7)}));
  EXPECT_EQ(refs->contexts, (std::vector<ExGuid>{ex(8)}));
}

TEST(PropertiesReferences, ObjectKindsAndFailures) {
  const Ids ids = dense_ids(2);
  const auto flat = testing::encode_property_set({{PropertySpec::objects(0x01, {ex(1), ex(2)})}}, ids.map);
  const auto nested =
      testing::encode_property_set({{PropertySpec::set(0x01, {{PropertySpec::object(0x02, ex(2, 9))}})}}, ids.map);
  const auto only_first = std::make_shared<GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, test_guid(1)}});

  struct Case {
    const char* name;
    StoredObject object;
    Error error;
  };
  const std::vector<std::uint8_t> broken = {0, 0, 0, 0xC0};
  const std::vector<Case> cases = {
      {"encrypted data", {object_data::Encrypted{flat}, ids.table, 0x00020001, 1},
       {0, "Encrypted property references are unavailable"}},
      {"parse failure passes through", plain(broken, ids.table), {0, "Inconsistent property reference-stream flags"}},
      // Offsets count within the property's own run of CompactIDs.
      {"second CompactID of an array missing", plain(flat, only_first),
       {4, "Compact ID refers to a missing global ID"}},
      {"nested reference missing", plain(nested, only_first), {0, "Compact ID refers to a missing global ID"}},
      {"object without a table", plain(flat, nullptr), {0, "Compact ID refers to a missing global ID"}},
  };
  for (const Case& c : cases) {
    auto refs = resolve_property_references(c.object);
    ASSERT_FALSE(refs) << c.name;
    EXPECT_EQ(refs.error(), c.error) << c.name << ": got " << refs.error();
  }

  const auto reference_text = testing::utf16le("<invfdo>");
  auto file = resolve_property_references(
      StoredObject{object_data::FileData{reference_text, {}}, ids.table, 0x00080036, 1});
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->objects.empty() && file->object_spaces.empty() && file->contexts.empty());
}

// A run of CompactIDs over indices 0 .. count - 1 with varying n, and what it resolves to.
struct CompactRun {
  std::vector<std::uint8_t> bytes;
  std::vector<ExGuid> expected;
};

CompactRun run_over(const Ids& ids, std::size_t length) {
  CompactRun run;
  ByteWriter w;
  for (std::size_t i = 0; i < length; ++i) {
    const auto index = static_cast<std::uint32_t>((i * 7) % ids.guids.size());
    const auto n = static_cast<std::uint32_t>(i % 256);
    w.u32(compact(index, n));
    run.expected.push_back(ExGuid{ids.guids[index], n});
  }
  run.bytes = std::move(w.data);
  return run;
}

TEST(PropertiesCompactIds, DensePathMatchesTheMapPath) {
  const Ids dense = dense_ids(100);
  // The same GUIDs at the same indices plus one far index: not dense, so every lookup is a map search.
  auto entries = std::vector<GlobalIdTable::Entry>(dense.table->entries().begin(), dense.table->entries().end());
  entries.emplace_back(5000, test_guid(200));
  const GlobalIdTable sparse(std::move(entries));
  ASSERT_TRUE(dense.table->is_dense());
  ASSERT_FALSE(sparse.is_dense());

  for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 300u}) {
    const CompactRun run = run_over(dense, length);
    EXPECT_EQ(*resolve_compact_ids_dense(run.bytes, dense.guids), run.expected) << length;
    EXPECT_EQ(*read_compact_ids(StoreCursor(run.bytes, 40), *dense.table), run.expected) << length;
    EXPECT_EQ(*read_compact_ids(StoreCursor(run.bytes, 40), sparse), run.expected) << length;

    // The same run as one reference array of a property set.
    std::vector<ExGuid> targets = run.expected;
    const auto bytes = testing::encode_property_set({{PropertySpec::objects(0x01, targets)}}, dense.map);
    auto refs = resolve_property_references(plain(bytes, dense.table));
    ASSERT_TRUE(refs) << length << ": " << refs.error();
    EXPECT_EQ(refs->objects, run.expected) << length;
  }

  // An index beyond the table at CompactID 10 of a short run and CompactID 70 of a long one: the offset
  // is 4 × the position on both paths.
  const std::vector<std::pair<std::size_t, std::size_t>> broken_runs = {{63, 10}, {64, 63}, {300, 70}};
  for (auto [length, position] : broken_runs) {
    CompactRun run = run_over(dense, length);
    const std::uint32_t missing = compact(100, 3);
    std::memcpy(run.bytes.data() + 4 * position, &missing, 4);
    const Error expected{4 * position, "Compact ID refers to a missing global ID"};
    EXPECT_EQ(resolve_compact_ids_dense(run.bytes, dense.guids).error(), expected) << length;
    EXPECT_EQ(read_compact_ids(StoreCursor(run.bytes, 0), *dense.table).error(), expected) << length;
    EXPECT_EQ(read_compact_ids(StoreCursor(run.bytes, 0), sparse).error(), expected) << length;
    EXPECT_EQ(read_compact_ids(StoreCursor(run.bytes, 1000), *dense.table).error().offset, 1000 + 4 * position);

    auto bytes = ByteWriter().u32(kNoOsids | static_cast<std::uint32_t>(length)).bytes(run.bytes).u16(1)
                     .u32(pid(1, 0x9)).u32(static_cast<std::uint32_t>(length)).data;
    bytes.resize((bytes.size() + 7) / 8 * 8);
    auto refs = resolve_property_references(plain(bytes, dense.table));
    ASSERT_FALSE(refs) << length;
    EXPECT_EQ(refs.error(), expected) << length;
  }
}

TEST(PropertiesCompactIds, ReadingThroughACursor) {
  const Ids ids = dense_ids(3);
  EXPECT_TRUE(read_compact_ids(StoreCursor({}, 12), *ids.table)->empty());
  const auto two = ByteWriter().u32(compact(2, 5)).u32(compact(0, 0)).data;
  EXPECT_EQ(*read_compact_ids(StoreCursor(two, 12), *ids.table), (std::vector<ExGuid>{ex(3, 5), ex(1, 0)}));

  for (std::size_t tail : {1u, 2u, 3u}) {
    auto bytes = two;
    bytes.resize(bytes.size() + tail, 0);
    EXPECT_EQ(read_compact_ids(StoreCursor(bytes, 12), *ids.table).error(), (Error{20, "Truncated structure"}))
        << tail;
  }
  // A missing index before a broken tail is met first.
  auto missing = ByteWriter().u32(compact(0)).u32(compact(9)).u8(0).data;
  EXPECT_EQ(read_compact_ids(StoreCursor(missing, 12), *ids.table).error(),
            (Error{16, "Compact ID refers to a missing global ID"}));
}

TEST(PropertiesStreams, ReadThroughACursorAtImageOffsets) {
  const auto bytes = ByteWriter()
                         .u32(kExtended | 2).u32(compact(0)).u32(compact(1))
                         .u32(kExtended | 1).u32(compact(2))
                         .u32(1).u32(compact(3))
                         .u16(0).data;
  StoreCursor cursor(bytes, 100);
  auto streams = read_reference_streams(cursor);
  ASSERT_TRUE(streams) << streams.error();
  EXPECT_EQ(streams->objects.offset, 104u);
  EXPECT_EQ(streams->objects.bytes.size(), 8u);
  EXPECT_EQ(streams->object_spaces.offset, 116u);
  EXPECT_EQ(streams->object_spaces.bytes.data(), bytes.data() + 16);
  EXPECT_EQ(streams->contexts.offset, 124u);
  EXPECT_EQ(load_u32(streams->contexts.bytes.data()), compact(3));
  EXPECT_EQ(cursor.offset(), 128u);
  EXPECT_EQ(cursor.remaining(), 2u);

  const auto oids_only = ByteWriter().u32(kNoOsids).u16(0).data;
  StoreCursor short_cursor(oids_only, 7);
  auto only = read_reference_streams(short_cursor);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->objects.offset, 11u);
  EXPECT_TRUE(only->object_spaces.bytes.empty());
  EXPECT_EQ(only->object_spaces.offset, 0u);
  EXPECT_EQ(only->contexts.offset, 0u);

  const std::vector<FailureCase> failures = {
      {"both flags", ByteWriter().u32(kNoOsids | kExtended).data, "Inconsistent property reference-stream flags", 100},
      {"OSIDs flags", ByteWriter().u32(0).u32(kNoOsids).data, "Inconsistent property reference-stream flags", 104},
      {"ContextIDs body", ByteWriter().u32(kExtended).u32(kExtended).u32(2).u32(0).data, "Truncated structure", 112},
  };
  for (const FailureCase& c : failures) {
    StoreCursor at(c.bytes, 100);
    auto r = read_reference_streams(at);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), (Error{c.offset, c.message})) << c.name;
  }
}

}  // namespace properties_test
}  // namespace
}  // namespace onestore
