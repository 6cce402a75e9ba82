#include "onestore/op/properties.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "onestore/op/paragraph_record.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace properties_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t k1970 = 116444736000000000ull;
constexpr std::uint64_t k1980 = 119600064000000000ull;

TEST(CharacterFormat, FieldsInStoredOrder) {
  EXPECT_TRUE(encode_character_format(Format{}).empty());
  Format bold_false;
  bold_false.bold = false;
  const auto off = encode_character_format(bold_false);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].id, 0x08001C04u);
  EXPECT_TRUE(off[0].value.empty());

  Format all;
  all.bold = true;
  all.italic = true;
  all.underline = false;
  all.strike = true;
  all.superscript = true;
  all.subscript = false;
  all.hidden = true;
  all.hyperlink = true;
  all.hyperlink_label = true;
  all.math = true;
  all.embedded_object = true;
  all.font = "Arial";
  all.font_size = 10.5f;
  all.color = 0x00112233u;
  all.highlight = 0x00445566u;
  all.language = 1033;
  all.alignment = 2;  // a paragraph field: not written here
  all.space_before = 3.0f;
  const auto values = encode_character_format(all);
  std::vector<std::uint32_t> ids;
  for (const auto& v : values) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x88001C04, 0x88001C05, 0x08001C06, 0x88001C07, 0x88001C08, 0x08001C09,
                                              0x88001E16, 0x88001E14, 0x88001E19, 0x88003401, 0x88001E22, 0x1C001C0A,
                                              0x10001C0B, 0x14001C0C, 0x14001C0D, 0x14001C3B}));
  EXPECT_EQ(values[11].value, (Bytes{'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0}));
  EXPECT_EQ(values[12].value, (Bytes{21, 0}));
  EXPECT_EQ(values[13].value, (Bytes{0x33, 0x22, 0x11, 0x00}));
  EXPECT_EQ(values[15].value, (Bytes{0x09, 0x04, 0, 0}));
}

TEST(CharacterFormat, FontSizesInHalfPoints) {
  struct Case {
    float points;
    std::uint16_t half;
  };
  const std::vector<Case> cases = {{10.5f, 21},   {10.25f, 21}, {11.0f, 22},
                                   {40000.0f, 65535}, {-3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                                   {std::numeric_limits<float>::infinity(), 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    EXPECT_EQ(font_size_half_points(c.points), c.half);
  }
}

TEST(DefaultTextFormat, LanguageFontAndSizeInOrder) {
  const auto first = default_text_properties();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].id, 0x14001C3Bu);
  EXPECT_EQ(first[0].value, (Bytes{0x09, 0x04, 0, 0}));
  EXPECT_EQ(first[1].id, 0x1C001C0Au);
  EXPECT_EQ(first[1].value, (Bytes{'C', 0, 'a', 0, 'l', 0, 'i', 0, 'b', 0, 'r', 0, 'i', 0}));  // no terminator
  EXPECT_EQ(first[2].id, 0x10001C0Bu);
  EXPECT_EQ(first[2].value, (Bytes{22, 0}));
  const auto second = default_text_properties();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i].id, first[i].id);
    EXPECT_EQ(second[i].value, first[i].value);
  }
}

TEST(KnownCompactId, FirstMatchingEntryWithItsIndex) {
  const Guid a = testing::test_guid(1), b = testing::test_guid(2);
  const GlobalIdTable table({{0, a}, {3, b}});
  EXPECT_EQ(known_compact_id(table, ExGuid{b, 7}, std::string("x")),
            (std::optional<std::pair<std::uint32_t, std::string>>({0x307, "x"})));
  EXPECT_EQ(known_compact_id(table, ExGuid{a, 1}, 5), (std::optional<std::pair<std::uint32_t, int>>({1, 5})));
  EXPECT_FALSE(known_compact_id(table, ExGuid{testing::test_guid(3), 1}, 0));
}

TEST(NewObjects, OwnIdentityEnteredFirst) {
  ObjectChanges changes;
  const ExGuid id{testing::test_guid(4), 9};
  const std::vector<PropertyUpdate> values = default_text_properties();
  ASSERT_TRUE(add_new_object(id, 0x0012004D, values, changes));
  ASSERT_TRUE(changes.contains(id));
  const EditableObject& object = changes.at(id);
  EXPECT_EQ(object.jcid, 0x0012004Du);
  ASSERT_EQ(object.global_ids->size(), 1u);
  EXPECT_EQ(object.global_ids->entries()[0], (GlobalIdTable::Entry{0, id.guid}));
  EXPECT_FALSE(add_new_object(ExGuid{testing::test_guid(4), 256}, 0x0012004D, values, changes));
}

TEST(NewParagraphRecord, ChecksAndEditTime) {
  const ExGuid parent{testing::test_guid(5), 3};
  const ScopedEditTimeOverride at_1980(k1980);
  auto record = new_paragraph_record(parent, insert_anchor::AtEnd{}, "a\rb", "");
  ASSERT_TRUE(record) << to_string(record.error());
  EXPECT_EQ(record->time, 0u);
  EXPECT_EQ(record->text, "a\rb");
  EXPECT_EQ(record->parent, parent);
  EXPECT_FALSE(record->guid.is_zero());
  EXPECT_TRUE(new_paragraph_record(parent, insert_anchor::BeforeChild{}, "", ""));

  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ExGuid parent;
    InsertAnchor anchor;
    std::string text;
    std::string author;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"zero parent", ExGuid{Guid{}, 4}, insert_anchor::AtEnd{}, "x", "Ann", kInvalidNewParagraph},
      {"line feed", parent, insert_anchor::AtEnd{}, "a\nb", "Ann", kInvalidNewParagraph},
      {"NUL in text", parent, insert_anchor::AtEnd{}, std::string("a\0b", 3), "Ann", kInvalidNewParagraph},
      {"object replacement", parent, insert_anchor::AtEnd{}, "\xEF\xBF\xBC", "Ann", kInvalidNewParagraph},
      {"NUL in author", parent, insert_anchor::AtEnd{}, "x", std::string("A\0n", 3), kInvalidNewParagraph},
      {"infinite point", parent, insert_anchor::AtPoint{inf, 0}, "x", "Ann", "Outline coordinates must be finite"},
      {"NaN point", parent, insert_anchor::AtPoint{0, std::nanf("")}, "x", "Ann",
       "Outline coordinates must be finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = new_paragraph_record(c.parent, c.anchor, c.text, c.author);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (Error{0, c.message}));
  }

  const ScopedEditTimeOverride at_1970(k1970);
  auto early = new_paragraph_record(parent, insert_anchor::AtEnd{}, "x", "Ann");
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), (Error{0, "System time exceeds the Time32 range"}));
  const ScopedEditTimeOverride before_1970(k1970 - 1);
  auto before = new_paragraph_record(parent, insert_anchor::AtEnd{}, "x", "Ann");
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), (Error{0, "An edit time precedes the Unix epoch"}));
}

TEST(CompactIdBytes, IndexAndNumber) {
  const Guid a = testing::test_guid(1), b = testing::test_guid(2);
  const GlobalIdTable table({{0, a}, {1, b}});
  EXPECT_EQ(compact_id_bytes(table, b, 255), (std::array<std::uint8_t, 4>{0xFF, 0x01, 0x00, 0x00}));
  EXPECT_EQ(compact_id_bytes(table, a, 1), (std::array<std::uint8_t, 4>{0x01, 0x00, 0x00, 0x00}));
  auto large = compact_id_bytes(table, b, 256);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error(), (Error{0, "Object extension exceeds CompactID capacity"}));
  auto absent = compact_id_bytes(table, testing::test_guid(3), 1);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), (Error{0, "Object identity is absent from its global ID table"}));
}

}  // namespace properties_test
}  // namespace
}  // namespace onestore
