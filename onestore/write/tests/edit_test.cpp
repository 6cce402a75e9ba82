#include "onestore/write/edit.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/read/references.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/write/tests/zero_mapping.hpp"

namespace onestore {
namespace {
namespace edit_test {

using testing::ByteWriter;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;

std::vector<std::uint8_t> vec(ByteView v) { return {v.begin(), v.end()}; }

TEST(WriteDeclaration, ExactlyTwoLengthPrefixedStrings) {
  const std::vector<std::uint8_t> zeros(8, 0);
  auto empty = parse_file_data_declaration(zeros);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->reference.empty());
  EXPECT_TRUE(empty->extension.empty());

  const auto reference = testing::utf16le("<invfdo>");
  const auto extension = testing::utf16le(".png");
  const auto bytes = ByteWriter()
                         .u32(static_cast<std::uint32_t>(reference.size())).bytes(reference)
                         .u32(static_cast<std::uint32_t>(extension.size())).bytes(extension).data;
  auto parsed = parse_file_data_declaration(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(vec(parsed->reference), reference);
  EXPECT_EQ(vec(parsed->extension), extension);
  EXPECT_EQ(parsed->reference.data(), bytes.data() + 4);  // views, not copies

  auto plus_one = zeros;
  plus_one.push_back(0);
  for (const auto& bad : std::vector<std::vector<std::uint8_t>>{
           {},
           {0, 0, 0},
           {0, 0, 0, 0, 0, 0, 0},
           plus_one,
           ByteWriter().u32(5).u32(0).data,                    // the reference runs past the end
           ByteWriter().u32(0).u32(1).data,                    // the extension runs past the end
           ByteWriter().u32(0xFFFFFFFF).u32(0).data,
           ByteWriter().u32(2).u16(0x41).u16(0).data,          // the second length is cut short
       }) {
    EXPECT_EQ(parse_file_data_declaration(bad).error(), (Error{0, "Malformed file-data declaration"})) << bad.size();
  }
}

TEST(WriteDeclaration, PayloadKindFollowsTheJcid) {
  const auto table = std::make_shared<const GlobalIdTable>();
  const std::vector<std::uint8_t> declaration = ByteWriter().u32(2).u16(0x41).u32(0).data;
  const std::vector<std::uint8_t> garbage = {1, 2, 3};

  for (std::uint32_t jcid : {0x00080036u, 0x00080039u, 0x0008003Au}) {
    EXPECT_TRUE(is_file_data_jcid(jcid));
    auto object = stored_object_payload(jcid, declaration, table);
    ASSERT_TRUE(object) << std::hex << jcid;
    const auto* file = std::get_if<object_data::FileData>(&object->data);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(vec(file->reference), (std::vector<std::uint8_t>{0x41, 0}));
    EXPECT_TRUE(file->extension.empty());
    EXPECT_EQ(object->jcid, jcid);
    EXPECT_EQ(object->ref_count, 0u);
    EXPECT_EQ(object->global_ids, table);
  }
  // Every other JCID carries a property set, which is not examined here.
  for (std::uint32_t jcid : {0x00060007u, 0x00080037u, 0x00080038u, 0x0008003Bu, 0x00000036u, 0x00020001u}) {
    EXPECT_FALSE(is_file_data_jcid(jcid)) << std::hex << jcid;
    auto object = stored_object_payload(jcid, garbage, table);
    ASSERT_TRUE(object) << std::hex << jcid;
    const auto* plain = std::get_if<object_data::Plain>(&object->data);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->bytes.data(), garbage.data());
  }

  const long holders = table.use_count();
  auto failed = stored_object_payload(0x00080036, garbage, table);
  EXPECT_EQ(failed.error(), (Error{0, "Malformed file-data declaration"}));
  EXPECT_EQ(table.use_count(), holders);  // the failure holds no table
}

TEST(WriteReferences, ListingsInSetOrder) {
  // Index of test_guid(k) is 10 k, so the listings show which CompactID is which.
  testing::CompactIdMap ids;
  for (std::uint8_t k = 1; k <= 6; ++k) ids[test_guid(k)] = 10u * k;
  const PropertySetSpec nested{{PropertySpec::object(0x10, test_ex_guid(2, 2)),
                                PropertySpec::context(0x11, test_ex_guid(5)),
                                PropertySpec::objects(0x12, {test_ex_guid(3), test_ex_guid(3)})}};
  const PropertySetSpec spec{{PropertySpec::objects(0x01, {test_ex_guid(1, 7)}), PropertySpec::set(0x02, nested),
                              PropertySpec::object_space(0x03, test_ex_guid(6)),
                              PropertySpec::object(0x04, test_ex_guid(4))}};
  const auto bytes = testing::encode_property_set(spec, ids);
  const auto table = std::make_shared<const GlobalIdTable>();

  auto objects = object_references(StoredObject{object_data::Plain{bytes}, table, 0x00020001, 1});
  ASSERT_TRUE(objects) << objects.error();
  // Root first (1, 4), then the nested set (2, 3, 3): not the stream order 1, 2, 3, 3, 4.
  EXPECT_EQ(*objects, (std::vector<std::uint32_t>{(10 << 8) | 7, (40 << 8) | 1, (20 << 8) | 2, (30 << 8) | 1,
                                                  (30 << 8) | 1}));

  auto indices = referenced_table_indices(bytes);
  ASSERT_TRUE(indices) << indices.error();
  EXPECT_EQ(*indices, (std::vector<std::uint32_t>{10, 60, 40, 20, 50, 30, 30}));

  const auto declaration = ByteWriter().u32(0).u32(0).data;
  for (ObjectData data : {ObjectData{object_data::FileData{declaration, declaration}},
                          ObjectData{object_data::Encrypted{bytes}}}) {
    auto none = object_references(StoredObject{data, table, 0x00080036, 1});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }

  const std::vector<std::uint8_t> broken = ByteWriter().u32(0x80000000).u16(1).data;
  EXPECT_EQ(object_references(StoredObject{object_data::Plain{broken}, table, 0x00020001, 1}).error(),
            (Error{6, "Truncated structure"}));
  EXPECT_EQ(referenced_table_indices(broken).error(), (Error{6, "Truncated structure"}));
}

TEST(WriteReferences, ChangedIdentitySpan) {
  const ExGuid A = test_ex_guid(1), B = test_ex_guid(2), C = test_ex_guid(3), X = test_ex_guid(4);
  using List = std::vector<ExGuid>;
  struct Case {
    const char* name;
    List a, b, changed_a, changed_b;
  };
  const std::vector<Case> cases = {
      {"equal", {A, B, C}, {A, B, C}, {}, {}},
      {"both empty", {}, {}, {}, {}},
      {"one replaced", {A, B, C}, {A, X, C}, {B}, {X}},
      {"one appended", {A, B}, {A, B, C}, {}, {C}},
      {"one removed at the front", {A, B, C}, {B, C}, {A}, {}},
      // The suffix only counts elements after the common prefix.
      {"repeats", {A, A}, {A, A, A}, {}, {A}},
      {"all different", {A, B}, {C}, {A, B}, {C}},
      {"same ends, other middle", {A, B, B, C}, {A, C}, {B, B}, {}},
  };
  for (const Case& c : cases) {
    auto [a, b] = changed_identity_span(c.a, c.b);
    EXPECT_EQ(List(a.begin(), a.end()), c.changed_a) << c.name;
    EXPECT_EQ(List(b.begin(), b.end()), c.changed_b) << c.name;
    if (!a.empty()) {
      EXPECT_GE(a.data(), c.a.data()) << c.name;  // parts of the inputs
    }
  }
}


// --- Editing property sets ---

using Bytes = std::vector<std::uint8_t>;
using Owned = std::vector<PropertyUpdate>;
using Views = std::vector<PropertyUpdateView>;

constexpr std::uint32_t kFlag = 0x08001D96;  // Bool, stored false
constexpr std::uint32_t kFlagTrue = kFlag | 0x80000000;
constexpr std::uint32_t kTime = 0x14001D7A;      // four bytes
constexpr std::uint32_t kName = 0x1C001D75;      // length-prefixed
constexpr std::uint32_t kChildren = 0x24001C20;  // array of object references
constexpr std::uint32_t kParent = 0x20001D79;    // one object reference
constexpr std::uint32_t kLevel = 0x0C001D01;     // one byte
constexpr std::uint32_t kNested = 0x44001D00;    // one nested set
constexpr std::uint32_t kArray = 0x40003489;     // array of sets
constexpr std::uint32_t kElement = 0x44000000;   // the element id the image builder writes
constexpr std::uint32_t kSpace = 0x28001D00;     // one object-space reference

std::uint32_t compact(std::uint32_t index, std::uint32_t n = 1) { return (index << 8) | n; }

Bytes compacts(std::initializer_list<std::uint32_t> ids) {
  ByteWriter w;
  for (std::uint32_t id : ids) w.u32(id);
  return w.data;
}

Bytes encoded(const Owned& properties) {
  auto image = encode_property_set(properties);
  EXPECT_TRUE(image) << image.error();
  return image ? *image : Bytes{};
}

// A flat set touching every patchable type. Layout: OIDs header 0x80000003 and three CompactIDs
// (0-15), cProperties at 16, rgPrids at P = 18, rgData from D = 42 (time 42, name 46, children 53,
// level 57) to E = 58, six padding bytes.
Owned flat() {
  return {{kFlag, {}},
          {kTime, {1, 2, 3, 4}},
          {kName, {'a', 'b', 'c'}},
          {kChildren, compacts({compact(1), compact(2)})},
          {kParent, compacts({compact(3)})},
          {kLevel, {7}}};
}

Owned with(Owned properties, std::size_t index, PropertyUpdate replacement) {
  properties[index] = std::move(replacement);
  return properties;
}

Owned plus(Owned properties, const Owned& more) {
  properties.insert(properties.end(), more.begin(), more.end());
  return properties;
}

Result<Bytes> patched(Bytes image, const Owned& updates) {
  auto done = patch_properties(image, property_update_views(updates));
  if (!done) return std::unexpected(done.error());
  return image;
}

// Nested sets and all stream kinds, by the image builder; test_guid(k) has table index k.
testing::CompactIdMap id_map() {
  testing::CompactIdMap ids;
  for (std::uint8_t k = 1; k <= 12; ++k) ids[test_guid(k)] = k;
  return ids;
}

std::vector<PropertySpec> nested_properties() {
  return {PropertySpec::u32(kTime, 0x01020304),
          PropertySpec::object(kParent, test_ex_guid(1)),
          PropertySpec::set(kNested, PropertySetSpec{{PropertySpec::object(0x20000010, test_ex_guid(2)),
                                                      PropertySpec::u16(0x10000011, 0xBEEF)}}),
          PropertySpec::array(kArray, {PropertySetSpec{{PropertySpec::u8(0x0C000012, 9),
                                                        PropertySpec::object(0x20000013, test_ex_guid(3))}},
                                       PropertySetSpec{{PropertySpec::blob(0x1C000014, {'x', 'y'})}}}),
          PropertySpec::array(0x40003490, {}),  // no elements: a count and no element id
          PropertySpec::objects(kChildren, {test_ex_guid(4), test_ex_guid(5)}),
          PropertySpec::blob(kName, {'a', 'b', 'c'}),
          PropertySpec::object_space(kSpace, test_ex_guid(6))};
}

Bytes nested_image(std::vector<PropertySpec> properties, bool pad = true) {
  return testing::encode_property_set(PropertySetSpec{std::move(properties)}, id_map(), pad);
}

void expect_parses(const Bytes& image, const char* name) {
  auto parsed = parse_property_set(image);
  EXPECT_TRUE(parsed) << name << ": " << parsed.error();
  EXPECT_EQ(image.size() % 8, 0u) << name;
}

using testing::ZeroMapping;

TEST(WriteEditPatch, UnchangedValuesGiveAByteForByteCopy) {
  Bytes image = encoded(flat());
  for (std::size_t i = 58; i < 64; ++i) image[i] = 0xEE;  // padding is not examined, so it must survive
  ASSERT_TRUE(parse_property_set(image));
  auto same = patched(image, flat());
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(*same, image);
  auto none = apply_property_patches(image, {}, {}, {});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, image);
}

TEST(WriteEditPatch, InsertionsAtOnePlaceKeepPropertyOrder) {
  // In an empty set rgPrids and rgData both end at 6: the new ids still come before the new data.
  const Owned added = {{kName, {'a'}}, {kParent, compacts({compact(2)})}, {kTime, {1, 2, 3, 4}}};
  auto into_empty = patched(encoded({}), added);
  ASSERT_TRUE(into_empty) << into_empty.error();
  EXPECT_EQ(*into_empty, encoded(added));

  // An empty array last in the OIDs stream: its new references and those of a new property are both
  // inserted at the stream's end, the stored property's first.
  const Owned stored = {{kParent, compacts({compact(3)})}, {kChildren, {}}};
  const Owned updates = {{0x20000005, compacts({compact(5)})}, {kChildren, compacts({compact(1)})}};
  auto grown = patched(encoded(stored), updates);
  ASSERT_TRUE(grown) << grown.error();
  EXPECT_EQ(*grown, encoded(plus(with(stored, 1, {kChildren, compacts({compact(1)})}), {updates[0]})));
}

TEST(WriteEditPatch, BoolRewritesOnlyItsId) {
  const Bytes image = encoded(flat());
  auto result = patched(image, {{kFlagTrue, {}}});
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->size(), image.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i < 18 || i >= 22) {
      EXPECT_EQ((*result)[i], image[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(load_u32(result->data() + 18), kFlagTrue);
}

// Each patched image must equal a fresh encoding of the changed list: the stored properties keep their
// order and bytes, new ones follow them, and so do their references.
TEST(WriteEditPatch, PatchedImagesEqualFreshEncodings) {
  struct Case {
    const char* name;
    Owned updates;
    Owned expected;
  };
  const std::vector<Case> cases = {
      {"four bytes changed", {{kTime, {9, 9, 9, 9}}}, with(flat(), 1, {kTime, {9, 9, 9, 9}})},
      {"longer text shifts the data behind it and grows the padding",
       {{kName, Bytes(11, 'z')}}, with(flat(), 2, {kName, Bytes(11, 'z')})},
      {"shorter text", {{kName, {'q'}}}, with(flat(), 2, {kName, {'q'}})},
      {"empty text keeps its length field", {{kName, {}}}, with(flat(), 2, {kName, {}})},
      {"two references become three; the later reference moves behind them",
       {{kChildren, compacts({compact(1), compact(2), compact(4)})}},
       with(flat(), 3, {kChildren, compacts({compact(1), compact(2), compact(4)})})},
      {"the references of an array removed", {{kChildren, {}}}, with(flat(), 3, {kChildren, {}})},
      {"one reference replaced", {{kParent, compacts({compact(9, 2)})}},
       with(flat(), 4, {kParent, compacts({compact(9, 2)})})},
      {"one byte, the last stored data", {{kLevel, {8}}}, with(flat(), 5, {kLevel, {8}})},
      {"a new object reference follows every stored reference and id",
       {{0x20001D80, compacts({compact(5)})}}, plus(flat(), {{0x20001D80, compacts({compact(5)})}})},
      {"new properties keep their order",
       {{0x88000001, {}}, {0x1C000002, {'n', 'e', 'w'}}, {0x18000003, Bytes(8, 1)}, {0x24000004, compacts({compact(6)})}},
       plus(flat(), {{0x88000001, {}}, {0x1C000002, {'n', 'e', 'w'}}, {0x18000003, Bytes(8, 1)},
                     {0x24000004, compacts({compact(6)})}})},
      {"changes and additions together",
       {{0x20000005, compacts({compact(7)})}, {kChildren, compacts({compact(8)})}, {kFlagTrue, {}}},
       plus(with(with(flat(), 3, {kChildren, compacts({compact(8)})}), 0, {kFlagTrue, {}}),
            {{0x20000005, compacts({compact(7)})}})},
  };
  const Bytes image = encoded(flat());
  for (const Case& c : cases) {
    auto result = patched(image, c.updates);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(*result, encoded(c.expected)) << c.name;
    expect_parses(*result, c.name);
  }
}

TEST(WriteEditPatch, ObjectStreamGrowthKeepsTheHeaderFlags) {
  Bytes image = encoded(flat());
  image[3] |= 0x01;  // a reserved bit the parser ignores: still 0x81000003
  auto grown = patched(image, {{kChildren, compacts({compact(1), compact(2), compact(4)})}});
  ASSERT_TRUE(grown) << grown.error();
  EXPECT_EQ(load_u32(grown->data()), 0x81000004u);
  // The new CompactID sits after the array's stored ones, the other reference behind it.
  EXPECT_EQ(Bytes(grown->begin() + 4, grown->begin() + 20),
            compacts({compact(1), compact(2), compact(4), compact(3)}));
  auto added = patched(image, {{0x20001D80, compacts({compact(5)})}});
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(load_u32(added->data()), 0x81000004u);
  EXPECT_EQ(load_u32(added->data() + 16), compact(5));
}

TEST(WriteEditPatch, NestedSetsAndOtherStreamsStayInPlace) {
  // Root properties behind a nested set and an array of sets: their data and references lie behind the
  // nested ones, which the patch must step over.
  const Bytes image = nested_image(nested_properties());
  auto result = patched(image, {{kTime, {4, 4, 4, 4}},
                                {kParent, compacts({compact(8)})},
                                {kChildren, compacts({compact(4), compact(5), compact(7)})},
                                {kName, {'a', 'b', 'c', 'd', 'e', 'f'}}});
  ASSERT_TRUE(result) << result.error();
  auto expected = nested_properties();
  expected[0] = PropertySpec::u32(kTime, 0x04040404);
  expected[1] = PropertySpec::object(kParent, test_ex_guid(8));
  expected[5] = PropertySpec::objects(kChildren, {test_ex_guid(4), test_ex_guid(5), test_ex_guid(7)});
  expected[6] = PropertySpec::blob(kName, {'a', 'b', 'c', 'd', 'e', 'f'});
  EXPECT_EQ(*result, nested_image(expected));
}

TEST(WriteEditPatch, SetSizes) {
  const Bytes image = nested_image(nested_properties());
  auto parsed = parse_property_set(image);
  ASSERT_TRUE(parsed) << parsed.error();
  // Sets by parse index: root, the nested set, the two array elements.
  const auto sizes = property_set_sizes(*parsed);
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{96, 12, 11, 12}));
  // The root set runs from cProperties to the padding.
  const std::uint64_t count_at = static_cast<std::uint64_t>(parsed->root_ids.data() - image.data()) - 2;
  EXPECT_EQ(sizes[0], image.size() - parsed->padding.size() - count_at);
}

TEST(WriteEditPatch, SplitByRootIdentifier) {
  const Bytes image = encoded(flat());
  auto parsed = parse_property_set(image);
  ASSERT_TRUE(parsed);
  const Owned updates = {{0x20001D80, {}}, {kFlagTrue, {}}, {kTime, {}}, {0x14001D96, {}}, {kLevel | 0x80000000, {}}};
  const SplitUpdates split = split_property_updates(property_update_views(updates), parsed->sets[0]);
  auto ids = [](const Views& v) {
    std::vector<std::uint32_t> out;
    for (const auto& u : v) out.push_back(u.id);
    return out;
  };
  // Bit 31 is ignored; the type is part of the identifier (0x14001D96 is not the flag).
  EXPECT_EQ(ids(split.existing), (std::vector<std::uint32_t>{kFlagTrue, kTime, kLevel | 0x80000000}));
  EXPECT_EQ(ids(split.added), (std::vector<std::uint32_t>{0x20001D80, 0x14001D96}));
  EXPECT_EQ(split.existing[1].value.data(), updates[2].value.data());  // borrowed, not copied
}

TEST(WriteEditReplace, RemovesPropertiesWithTheirDataAndReferences) {
  Bytes padded = encoded(flat());
  for (std::size_t i = 58; i < 64; ++i) padded[i] = 0xEE;
  {
    Bytes image = padded;
    const std::vector<std::uint32_t> absent = {0x20001D80, 0x14001D96};
    ASSERT_TRUE(replace_properties(image, absent));
    EXPECT_EQ(image, padded);  // nothing matched: not even the padding is rewritten
  }
  {
    Bytes image = padded;
    const std::vector<std::uint32_t> ids = {kFlagTrue, kChildren, kChildren, kLevel};  // bit 31 ignored
    ASSERT_TRUE(replace_properties(image, ids));
    EXPECT_EQ(image, encoded({flat()[1], flat()[2], flat()[4]}));
  }
  {
    // The only object reference goes; the stream stays with Count 0 and its flags.
    Bytes image = encoded({{kParent, compacts({compact(3)})}, {kTime, {1, 2, 3, 4}}});
    image[3] |= 0x01;
    const std::vector<std::uint32_t> ids = {kParent};
    ASSERT_TRUE(replace_properties(image, ids));
    EXPECT_EQ(image, ByteWriter().u32(0x81000000).u16(1).u32(kTime).u32(0x04030201).zeros(2).data);
  }
}

TEST(WriteEditReplace, KeepsEveryStreamHeader) {
  // The nested set (and its reference) and the only object-space reference go; the OSIDs stream stays
  // with Count 0, though a fresh encoding would leave it out.
  Bytes image = nested_image(nested_properties());
  const std::vector<std::uint32_t> ids = {kNested, kSpace};
  ASSERT_TRUE(replace_properties(image, ids));
  auto kept = nested_properties();
  kept.erase(kept.begin() + 7);
  kept.erase(kept.begin() + 2);
  const Bytes fresh = nested_image(kept, false);
  ASSERT_EQ(load_u32(fresh.data()), 0x80000004u);
  ByteWriter expected;
  expected.u32(4).bytes(ByteView(fresh).subspan(4, 16)).u32(0).bytes(ByteView(fresh).subspan(20));
  expected.zeros((8 - expected.size() % 8) % 8);
  EXPECT_EQ(image, expected.data);
  expect_parses(image, "replaced");
}

TEST(WriteEditArray, ReplacesTheArrayAtTheEnd) {
  const Bytes original = nested_image(nested_properties());
  const Bytes u8 = {5}, z = {'z'}, r9 = compacts({compact(9)}), r10 = compacts({compact(10)});
  const std::vector<Views> elements = {{{0x0C000012, u8}, {0x20000013, r9}}, {{0x1C000014, z}, {0x20000015, r10}}};

  auto without = nested_properties();
  without.erase(without.begin() + 3);
  auto moved = without;
  moved.push_back(PropertySpec::array(
      kArray, {PropertySetSpec{{PropertySpec::u8(0x0C000012, 5), PropertySpec::object(0x20000013, test_ex_guid(9))}},
               PropertySetSpec{{PropertySpec::blob(0x1C000014, {'z'}),
                                PropertySpec::object(0x20000015, test_ex_guid(10))}}}));

  Bytes image = original;
  ASSERT_TRUE(encode_property_array(image, kArray, kElement, elements));
  EXPECT_EQ(image, nested_image(moved));  // the array last, its references after all stored ones

  image = original;
  ASSERT_TRUE(encode_property_array(image, kArray, kElement, {}));
  EXPECT_EQ(image, nested_image(without));

  image = nested_image(without);  // no array yet: it is added
  ASSERT_TRUE(encode_property_array(image, kArray, kElement, elements));
  EXPECT_EQ(image, nested_image(moved));

  image = nested_image(without);
  ASSERT_TRUE(encode_property_array(image, kArray, kElement, {}));
  EXPECT_EQ(image, nested_image(without));
}

// The old array is removed from a working copy before the new one is checked; a failure after that
// point must leave the caller's image as it was, old array included.
TEST(WriteEditArray, AFailedCallLeavesTheImageAlone) {
  const Bytes original = nested_image(nested_properties());
  const Bytes one = {1};
  struct Case {
    const char* name;
    std::uint32_t array_id;
    std::vector<Views> elements;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a Bool in the second element", kArray, {{{0x0C000012, one}}, {{0x08000001, {}}}},
       "Property-set arrays hold scalars and single references"},
      {"the array id with bit 31", kArray | 0x80000000, {{{0x0C000012, one}}},
       "Replacement has an invalid property value"},
  };
  for (const Case& c : cases) {
    Bytes image = original;
    EXPECT_EQ(encode_property_array(image, c.array_id, kElement, c.elements).error(), (Error{0, c.message}))
        << c.name;
    EXPECT_EQ(image, original) << c.name;
  }
}

TEST(WriteEditArrayDeathTest, BrokenPreconditionsEndTheProgram) {
  const Bytes original = nested_image(nested_properties());
  const Bytes three = {1, 2, 3}, eight(8, 0);
  const Views many(0x10000, PropertyUpdateView{0x0C000012, ByteView(three).first(1)});
  struct Case {
    const char* name;
    std::vector<Views> elements;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"four bytes given three", {{{0x14000001, three}}}, "element values have exactly their size"},
      {"an object reference of eight bytes", {{{0x20000001, eight}}}, "element object references are exactly 4 bytes"},
      {"65,536 properties in one element", {many}, "an element set holds at most 65,535 properties"},
  };
  for (const Case& c : cases) {
    Bytes image = original;
    EXPECT_DEATH((void)encode_property_array(image, kArray, kElement, c.elements), c.message) << c.name;
  }
}

TEST(WriteEditObjects, EachEditStartsFromTheStoredImage) {
  const Bytes flat_bytes = encoded(flat());
  const Bytes nested_bytes = nested_image(nested_properties());
  const auto table = std::make_shared<const GlobalIdTable>();
  const auto other_table = std::make_shared<const GlobalIdTable>();
  LoadedRevision revision;
  revision.objects[test_ex_guid(1)] = StoredObject{object_data::Plain{flat_bytes}, table, 0x00060007, 1};
  revision.objects[test_ex_guid(2)] = StoredObject{object_data::Plain{nested_bytes}, other_table, 0x00060008, 2};

  auto none = apply_object_edits(revision, {});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  const Bytes name = {'n'}, time = {0, 0, 0, 1};
  const std::vector<ObjectEdit> edits = {{{{kFlagTrue, {}}}, {{0x0C000099, name}}, test_ex_guid(2)},
                                         {{{kTime, time}}, {}, test_ex_guid(1)}};
  // The flag is absent from the nested object: the first edit fails there, so map order is no excuse.
  EXPECT_EQ(apply_object_edits(revision, edits).error(), (Error{0, "Property is missing or duplicated"}));

  const std::vector<ObjectEdit> good = {{{{kTime, time}}, {{0x1C000099, name}}, test_ex_guid(2)},
                                        {{{kFlagTrue, {}}}, {}, test_ex_guid(1)}};
  auto edited = apply_object_edits(revision, good);
  ASSERT_TRUE(edited) << edited.error();
  ASSERT_EQ(edited->size(), 2u);
  const EditableObject& first = edited->at(test_ex_guid(1));
  EXPECT_EQ(first.bytes, encoded(with(flat(), 0, {kFlagTrue, {}})));
  EXPECT_EQ(first.global_ids, table);
  EXPECT_EQ(first.jcid, 0x00060007u);
  const EditableObject& second = edited->at(test_ex_guid(2));
  auto expected = nested_properties();
  expected[0] = PropertySpec::u32(kTime, 0x01000000);
  expected.push_back(PropertySpec::blob(0x1C000099, {'n'}));
  EXPECT_EQ(second.bytes, nested_image(expected));
  EXPECT_EQ(second.global_ids, other_table);
  EXPECT_EQ(second.jcid, 0x00060008u);
  EXPECT_EQ(flat_bytes, encoded(flat()));  // stored images are read, never changed

  auto copy = editable_properties(revision.objects.at(test_ex_guid(1)));
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->bytes, flat_bytes);
  EXPECT_NE(copy->bytes.data(), flat_bytes.data());
  EXPECT_EQ(copy->global_ids, table);
  EXPECT_EQ(copy->jcid, 0x00060007u);
}

Result<void> drop_value(const auto& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

// Runs an in-place operation on a copy of `original`; a failure that changed the copy is reported as such.
std::function<Result<void>()> in_place(Bytes original, std::function<Result<void>(Bytes&)> op) {
  return [original = std::move(original), op = std::move(op)]() -> Result<void> {
    Bytes image = original;
    auto result = op(image);
    if (!result && image != original) return fail("failed call changed the image", 0);
    return result;
  };
}

TEST(WriteEditMessages, EveryFailureAtItsOffset) {
  const Bytes base = encoded(flat());
  const Bytes nested = nested_image(nested_properties());
  const Bytes broken = ByteWriter().u32(0x80000000).u16(1).data;  // rgPrids cut off at 6
  const Bytes twice = encoded({{kLevel, {1}}, {kLevel, {2}}});
  // 0xFFFF root properties behind one object reference, so cProperties lies at 8.
  Owned crowded(0xFFFF, PropertyUpdate{0x04000002, {}});
  crowded[0] = {kParent, compacts({compact(1)})};
  const Bytes full = encoded(crowded);
  const ZeroMapping zeros(0x40000000);
  const ByteView too_long = zeros.view();                                // 0x40000000 bytes
  const ByteView too_many = zeros.view().first(0x3FFFFFC + 4);           // 0x1000000 CompactIDs
  const ByteView overflow = zeros.view().first(4 * (0x1000000 - 3));     // 3 stored + these > 0xFFFFFF
  const Bytes one = {1}, three = {1, 2, 3}, four = {1, 2, 3, 4}, eight(8, 0), six(6, 0);
  // An array whose element references an object, without the reference supplied.
  const Bytes orphan = ByteWriter().u32(1).u32(kElement).u16(1).u32(0x20000001).data;

  const auto table = std::make_shared<const GlobalIdTable>();
  const Bytes declaration = ByteWriter().u32(0).u32(0).data;
  const StoredObject encrypted{object_data::Encrypted{base}, table, 0x00060007, 1};
  const StoredObject file{object_data::FileData{declaration, declaration}, table, 0x00080039, 1};
  LoadedRevision revision;
  revision.objects[test_ex_guid(1)] = StoredObject{object_data::Plain{base}, table, 0x00060007, 1};
  revision.objects[test_ex_guid(2)] = file;
  revision.objects[test_ex_guid(3)] = StoredObject{object_data::Plain{broken}, table, 0x00060007, 1};

  auto patch = [](const Bytes& image, Views updates) {
    return in_place(image, [updates](Bytes& b) { return patch_properties(b, updates); });
  };
  auto apply = [](const Bytes& image, Views existing, Views added, ByteView extra = {}) {
    return [&image, existing, added, extra] { return drop_value(apply_property_patches(image, existing, added, extra)); };
  };
  auto array = [](const Bytes& image, std::uint32_t array_id, std::uint32_t element_id, std::vector<Views> elements) {
    return in_place(image, [=](Bytes& b) { return encode_property_array(b, array_id, element_id, elements); });
  };
  auto edits = [&revision](std::vector<ObjectEdit> list) {
    return [&revision, list] { return drop_value(apply_object_edits(revision, list)); };
  };

  const char* NotEditable = "Object does not contain editable properties";
  const char* Duplicate = "Duplicate property update";
  const char* Invalid = "Replacement has an invalid property value";
  const char* CannotPatch = "Property type cannot be patched";
  const char* Missing = "Property is missing or duplicated";
  const char* Identifiers = "Property-set arrays need array and element identifiers";
  const char* Scalars = "Property-set arrays hold scalars and single references";
  const char* Truncated = "Truncated structure";

  struct Case {
    const char* name;
    std::function<Result<void>()> run;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"editable copy of an encrypted object", [&] { return drop_value(editable_properties(encrypted)); },
       {0, NotEditable}},
      {"editable copy of a file-data object", [&] { return drop_value(editable_properties(file)); }, {0, NotEditable}},
      {"object edit of a file-data object", edits({{{}, {}, test_ex_guid(2)}}), {0, NotEditable}},

      {"the same id with and without bit 31", patch(base, {{kFlag, {}}, {kFlagTrue, {}}}), {0, Duplicate}},
      {"a new update repeating an existing one", apply(base, {{kTime, four}}, {{kTime | 0x80000000, four}}),
       {0, Duplicate}},
      {"repeat reported before the value is examined", patch(base, {{0x20000001, four}, {0x20000001, eight}}),
       {0, Duplicate}},

      {"Bool with bytes", patch(base, {{kFlag, one}}), {0, Invalid}},
      {"four bytes given three", patch(base, {{kTime, three}}), {0, Invalid}},
      {"one byte with bit 31", patch(base, {{kLevel | 0x80000000, one}}), {0, Invalid}},
      {"text with bit 31", patch(base, {{kName | 0x80000000, one}}), {0, Invalid}},
      {"text of 0x40000000 bytes", patch(base, {{kName, too_long}}), {0, Invalid}},
      {"one reference given eight bytes", patch(base, {{kParent, eight}}), {0, Invalid}},
      {"reference array of six bytes", patch(base, {{kChildren, six}}), {0, Invalid}},
      {"reference array of 0x1000000 references", patch(base, {{kChildren, too_many}}), {0, Invalid}},
      {"an existing array of sets", patch(nested, {{kArray, four}}), {0, Invalid}},
      {"a new array of sets shorter than its count", apply(base, {}, {{0x40000100, three}}), {0, Invalid}},
      {"a new array of sets with bit 31", apply(base, {}, {{0xC0000100, four}}), {0, Invalid}},

      {"an object-space reference", patch(nested, {{kSpace, four}}), {0, CannotPatch}},
      {"new NoData", patch(base, {{0x04000001, {}}}), {0, CannotPatch}},
      {"new context reference", patch(base, {{0x30000001, four}}), {0, CannotPatch}},
      {"new nested set", patch(base, {{0x44000001, four}}), {0, CannotPatch}},
      {"type 0x12", patch(base, {{0x48000001, four}}), {0, CannotPatch}},

      {"an existing update the set lacks", apply(base, {{0x14000009, four}}, {}), {0, Missing}},
      {"a new update the set holds, bit 31 ignored", apply(base, {}, {{kFlagTrue, {}}}), {0, Missing}},
      {"a property stored twice", patch(twice, {{kLevel, one}}), {0, Missing}},

      {"too many object references", apply(base, {}, {}, overflow),
       {0, "Object reference stream exceeds the format limit"}},
      {"too many root properties", patch(full, {{0x08000001, {}}}),
       {8, "Root property count exceeds the format limit"}},

      {"the same object twice", edits({{{{kTime, four}}, {}, test_ex_guid(1)}, {{}, {{0x08000001, {}}}, test_ex_guid(1)}}),
       {0, "Duplicate object edit"}},
      {"an object the revision lacks", edits({{{}, {}, test_ex_guid(9)}}),
       {0, "Object is absent from the active revision"}},

      {"array id of the element type", array(nested, kElement, kElement, {{{0x0C000012, one}}}), {0, Identifiers}},
      {"element id of the array type", array(nested, kArray, kArray, {{{0x0C000012, one}}}), {0, Identifiers}},
      // These fail after the old array is gone from the working image; the caller's image is kept.
      {"Bool in an element", array(nested, kArray, kElement, {{{0x0C000012, one}}, {{0x08000001, {}}}}),
       {0, Scalars}},
      {"object-space reference in an element", array(nested, kArray, kElement, {{{0x28000001, four}}}), {0, Scalars}},
      {"array id with bit 31", array(nested, kArray | 0x80000000, kElement, {{{0x0C000012, one}}}), {0, Invalid}},
      {"too many root properties for the array", array(full, kArray, kElement, {{{0x0C000012, one}}}),
       {8, "Root property count exceeds the format limit"}},

      {"a broken image to patch", patch(broken, {{kTime, four}}), {6, Truncated}},
      {"a broken image to extend", apply(broken, {}, {}), {6, Truncated}},
      {"a broken image to remove from",
       in_place(broken, [](Bytes& b) { return replace_properties(b, std::vector<std::uint32_t>{kTime}); }),
       {6, Truncated}},
      {"a broken image for an array", array(broken, kArray, kElement, {}), {6, Truncated}},
      {"a broken stored object", edits({{{}, {}, test_ex_guid(3)}}), {6, Truncated}},
      // The new image's element asks the OIDs stream for a fourth reference; it ends at 16.
      {"a new image that does not parse", apply(base, {}, {{0x40000100, orphan}}), {16, Truncated}},
  };
  for (const Case& c : cases) {
    auto result = c.run();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name << ": got " << result.error();
  }
}

}  // namespace edit_test
}  // namespace
}  // namespace onestore
