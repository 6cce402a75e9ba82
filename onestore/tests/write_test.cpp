#include "onestore/write.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "onestore/tests/image_builder.hpp"

namespace onestore {
namespace {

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

}  // namespace
}  // namespace onestore
