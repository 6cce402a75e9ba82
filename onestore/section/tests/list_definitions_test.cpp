#include "onestore/section/list_definitions.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"

namespace onestore {
namespace {
namespace list_definitions_test {

using Bytes = std::vector<std::uint8_t>;

Definition list_of(kind::List list, Format format = {}) { return Definition{Kind{std::move(list)}, std::move(format)}; }

std::vector<std::uint32_t> ids_of(const std::vector<PropertyUpdate>& updates) {
  std::vector<std::uint32_t> ids;
  for (const PropertyUpdate& u : updates) ids.push_back(u.id);
  return ids;
}

TEST(ListDefinitionUpdates, RefusedDefinitionsGiveNoUpdates) {
  Format full;
  full.font = "Arial";
  full.font_size = 11;
  full.bold = true;
  kind::List bullet_without_font;
  bullet_without_font.bullet = 0x2022;
  bullet_without_font.format = "\xE2\x80\xA2";
  kind::List bullet_without_glyph;
  bullet_without_glyph.bullet = 0x2022;
  bullet_without_glyph.font = "Symbol";
  kind::List too_long;
  too_long.format = std::string(65536, 'x');
  const auto sized = [](float size) {
    Format f;
    f.font = "Arial";
    f.font_size = size;
    return f;
  };
  struct Case {
    const char* name;
    Definition definition;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a paragraph style", Definition{Kind{kind::Paragraph{}}, full}, "A paragraph list must reference a list definition"},
      {"a bullet without its font", list_of(bullet_without_font), "A bullet definition names its glyph and font"},
      {"a bullet without its glyph", list_of(bullet_without_glyph), "A bullet definition names its glyph and font"},
      {"a format of 65536 units", list_of(too_long), "List format exceeds the document range"},
      {"a size rounding past the range", list_of({}, sized(32767.75f)), "List font size is outside the document range"},
      {"a size rounding below zero", list_of({}, sized(-0.25f)), "List font size is outside the document range"},
      {"a size that is not a number", list_of({}, sized(std::numeric_limits<float>::quiet_NaN())),
       "List font size is outside the document range"},
      {"an infinite size", list_of({}, sized(std::numeric_limits<float>::infinity())),
       "List font size is outside the document range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto updates = list_definition_updates(c.definition);
    ASSERT_FALSE(updates);
    EXPECT_EQ(updates.error(), (Error{0, c.message}));
  }
}

TEST(ListDefinitionUpdates, UpdatesInTheirFixedOrder) {
  auto none = list_definition_updates(list_of({}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  kind::List bullet;
  bullet.bullet = 0x2022;
  bullet.format = "\xE2\x80\xA2";
  bullet.font = "Symbo";
  auto bulleted = list_definition_updates(list_of(bullet));
  ASSERT_TRUE(bulleted);
  EXPECT_EQ(ids_of(*bulleted), (std::vector<std::uint32_t>{kListFormatPid, kListFontPid, kListBulletPid, kListBulletFlagsPid}));
  EXPECT_EQ((*bulleted)[0].value, (Bytes{1, 0, 0x22, 0x20}));
  EXPECT_EQ((*bulleted)[1].value.size(), 12u);  // five units and a zero unit
  EXPECT_EQ((*bulleted)[2].value, (Bytes{0x22, 0x20}));
  EXPECT_EQ((*bulleted)[3].value, (Bytes{0}));

  kind::List numbered;
  numbered.format = "";
  numbered.restart = 3;
  Format format;
  format.font = "Arial";
  format.font_size = 10.25f;
  format.color = 0x00112233;
  format.language = 1033;
  format.bold = false;
  format.italic = true;
  format.underline = true;  // not a list's
  auto all = list_definition_updates(list_of(numbered, format));
  ASSERT_TRUE(all);
  EXPECT_EQ(ids_of(*all), (std::vector<std::uint32_t>{kListFormatPid, kListRestartPid, kFontPid, kFontSizePid,
                                                      kFontColorPid, kLanguagePid, 0x08001C04, 0x88001C05}));
  EXPECT_EQ((*all)[0].value, (Bytes{0, 0}));
  EXPECT_EQ((*all)[1].value, (Bytes{3, 0, 0, 0}));
  EXPECT_EQ((*all)[2].value, utf16le_bytes("Arial"));
  EXPECT_EQ((*all)[3].value, (Bytes{21, 0}));
  EXPECT_TRUE((*all)[6].value.empty());
  EXPECT_TRUE((*all)[7].value.empty());

  // Sizes at the edges of the range, and a format text of exactly 65535 units.
  struct Size {
    float points;
    Bytes stored;
  };
  for (const Size& s : {Size{11, {22, 0}}, Size{32767.5f, {0xFF, 0xFF}}, Size{-0.2f, {0, 0}}}) {
    Format sized;
    sized.font_size = s.points;
    auto updates = list_definition_updates(list_of({}, sized));
    ASSERT_TRUE(updates) << s.points;
    ASSERT_EQ(updates->size(), 1u);
    EXPECT_EQ(updates->front().value, s.stored) << s.points;
  }
  kind::List longest;
  longest.format = std::string(65535, 'x');
  auto accepted = list_definition_updates(list_of(longest));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->front().value.size(), 2u + 2u * 65535u);
}

}  // namespace list_definitions_test
}  // namespace
}  // namespace onestore
