// List styles: every row of the bullet and numbering tables built into a definition and recognised in
// it again, the two cycles stepped both ways, and the definitions made for the paragraphs of a range.
#include "canvas/editor/format/lists.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace format_lists_test {

using namespace canvas;
using canvas::testing::Ids;
using canvas::testing::pieces;
using canvas::testing::text_paragraph;
using onestore::Format;
using namespace std::string_literals;

// The bullet table as the ribbon shows it: character (code point), font, bullet index.
struct BulletRow {
  char32_t character;
  const char* font;
  std::uint16_t index;
};
const std::vector<BulletRow> kBulletRows{
    {0x006C, "Wingdings", 3},    {0x00B7, "Symbol", 1},       {0x2022, "Calibri", 1},      {0x25CB, "Courier New", 4},
    {0x009D, "Wingdings 2", 6},  {0x009C, "Wingdings 2", 5},  {0x00B2, "Wingdings", 13},   {0x25CA, "Tahoma", 14},
    {0x0077, "Wingdings", 15},   {0x00AE, "Wingdings 2", 34}, {0x0076, "Wingdings", 16},   {0x25AA, "Arial", 7},
    {0x25AB, "Verdana", 8},      {0x00A7, "Wingdings", 9},    {0x25A1, "Arial", 10},       {0x007D, "Wingdings 3", 11},
    {0x25BA, "Arial", 12},       {0x2192, "Arial", 21},       {0x00DE, "Symbol", 22},      {0x003E, "Arial", 20},
    {0x00D8, "Wingdings", 23},   {0x002A, "Arial", 24},       {0x00AD, "Wingdings", 17},   {0x00AE, "Wingdings", 19},
    {0x00AF, "Wingdings", 18},   {0x002D, "Arial", 25},       {0x2013, "Arial", 26},       {0x2014, "Arial", 27},
    {0x004A, "Wingdings", 28},   {0x004B, "Wingdings", 29},   {0x004C, "Wingdings", 30},   {0x00FC, "Wingdings", 31},
    {0x0028, "Wingdings", 32},   {0x002A, "Wingdings", 33},
};
// The numbering table as code points.
const std::vector<std::u32string> kNumberingRows{
    U"\uFFFD\u0000."s, U"\uFFFD\u0005."s, U"\uFFFD\u0004."s, U"\uFFFD\u0003."s, U"\uFFFD\u0002."s,
    U"\uFFFD\u0001."s, U"\uFFFD\u0000)"s, U"\uFFFD\u0004)"s, U"\uFFFD\u0003)"s, U"\uFFFD\u0002)"s,
    U"\uFFFD\u0001)"s, U"(\uFFFD\u0000)"s, U"(\uFFFD\u0003)"s, U"(\uFFFD\u0004)"s, U"(\uFFFD\u0002)"s,
    U"(\uFFFD\u0001)"s, U"\uFFFD\u0006."s, U"\uFFFD\u0007."s, U"\uFFFD\u0000-"s,
};

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const onestore::kind::List& list_of(const onestore::Definition& definition) {
  return std::get<onestore::kind::List>(definition.kind);
}

Format run_format() {
  Format f;
  f.font = "Georgia";
  f.font_size = 14.0f;
  f.language = 1033;
  f.bold = true;
  f.italic = true;
  f.color = 0x000000FF;
  return f;
}

TEST(ListStyles, EveryBulletRowIsBuiltAndRecognised) {
  ASSERT_EQ(kBulletRows.size(), 34u);
  for (std::uint64_t row = 0; row < kBulletRows.size(); ++row) {
    SCOPED_TRACE(row);
    const onestore::Definition made = list_definition(bullet_style(row), run_format());
    const onestore::kind::List& list = list_of(made);
    EXPECT_EQ(list.format, utf8(std::u32string(1, kBulletRows[row].character)));
    EXPECT_EQ(list.font, kBulletRows[row].font);
    EXPECT_EQ(list.bullet, kBulletRows[row].index);
    EXPECT_FALSE(list.restart);
    Format marker;
    marker.font_size = 14.0f;
    marker.color = kAutomaticColor;
    EXPECT_EQ(made.format, marker) << "a bullet takes the run's size and nothing else";
    EXPECT_EQ(list_style_of(made.kind), bullet_style(row));
  }
}

TEST(ListStyles, EveryNumberingRowIsBuiltAndRecognised) {
  ASSERT_EQ(kNumberingRows.size(), 19u);
  for (std::uint64_t row = 0; row < kNumberingRows.size(); ++row) {
    SCOPED_TRACE(row);
    const onestore::Definition made = list_definition(numbering_style(row), run_format());
    const onestore::kind::List& list = list_of(made);
    EXPECT_EQ(list.format, utf8(kNumberingRows[row]));
    EXPECT_FALSE(list.font);
    EXPECT_FALSE(list.bullet);
    EXPECT_FALSE(list.restart);
    Format marker;
    marker.font = "Georgia";
    marker.font_size = 14.0f;
    marker.color = kAutomaticColor;
    marker.language = 1033;
    marker.bold = false;
    marker.italic = false;
    EXPECT_EQ(made.format, marker);
    EXPECT_EQ(list_style_of(made.kind), numbering_style(row));
  }
}

TEST(ListStyles, ANumberWithoutARunSizeTakesElevenPoints) {
  const onestore::Definition made = list_definition(numbering_style(0), Format{});
  EXPECT_EQ(made.format.font_size, 11.0f);
  EXPECT_FALSE(made.format.font);
  EXPECT_FALSE(made.format.language);
  EXPECT_EQ(made.format.bold, false);
  EXPECT_EQ(made.format.italic, false);
  EXPECT_EQ(made.format.color, kAutomaticColor);
  const onestore::Definition disc = list_definition(bullet_style(2), Format{});
  EXPECT_EQ(list_of(disc).font, "Calibri");
  EXPECT_EQ(list_of(disc).format, "\u2022");
  EXPECT_EQ(list_of(disc).bullet, 1);
  EXPECT_FALSE(disc.format.font);
}

TEST(ListStyles, RecognitionComparesTheWholeDefinition) {
  struct Case {
    const char* name;
    onestore::kind::List list;
    ListChoice style;
  };
  const std::vector<Case> cases{
      {"the number in brackets with upper-case letters", {std::nullopt, "(\uFFFD\x03)", std::nullopt, std::nullopt},
       numbering_style(12)},
      {"a closing bracket of another shape", {std::nullopt, "(\uFFFD\x03]", std::nullopt, std::nullopt}, {}},
      {"a number text with a bullet code", {"Arial", std::string("\xEF\xBF\xBD\0.", 5), std::nullopt, 1}, {}},
      {"a bullet without a font", {std::nullopt, "\u2022", std::nullopt, 1}, {}},
      {"a bullet in another font", {"Arial", "\u2022", std::nullopt, 1}, {}},
      {"a bullet under another index", {"Calibri", "\u2022", std::nullopt, 2}, {}},
      {"no format text", {"Calibri", std::nullopt, std::nullopt, 1}, {}},
      {"a restart changes nothing", {"Symbol", "\u00B7", 4, 1}, bullet_style(1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_style_of(onestore::Kind{c.list}), c.style) << c.name;
  }
  EXPECT_EQ(list_style_of(onestore::Kind{onestore::kind::Style{}}), ListChoice{}) << "a style is no list";
}

// Each step of a cycle, forward and backward, from each row of the table.
TEST(ListStyles, CyclesStepForwardAroundAndBackwardToTheirStart) {
  struct Cycle {
    ListChoiceKind kind;
    std::vector<std::uint64_t> rows;
    std::uint64_t table;
  };
  const std::vector<Cycle> cycles{{ListChoiceKind::Bullet, {2, 3, 13, 14, 9, 7, 15, 26, 8}, 34},
                                  {ListChoiceKind::Numbering, {0, 2, 4, 6, 7, 9, 16, 17}, 19}};
  for (const Cycle& cycle : cycles) {
    for (std::uint64_t row = 0; row < cycle.table; ++row) {
      SCOPED_TRACE(std::to_string(static_cast<int>(cycle.kind)) + " row " + std::to_string(row));
      onestore::Definition definition = list_definition(ListChoice{cycle.kind, row}, run_format());
      std::get<onestore::kind::List>(definition.kind).restart = 5;
      const auto at = std::ranges::find(cycle.rows, row);
      const auto forward = cycle_list_style(definition, CycleDirection::Forward);
      const auto backward = cycle_list_style(definition, CycleDirection::Backward);
      if (at == cycle.rows.end()) {
        EXPECT_FALSE(forward) << "a row outside the cycle is not stepped from";
        EXPECT_FALSE(backward);
        continue;
      }
      const auto place = static_cast<std::size_t>(at - cycle.rows.begin());
      ASSERT_TRUE(forward);
      EXPECT_EQ(list_style_of(forward->kind), (ListChoice{cycle.kind, cycle.rows[(place + 1) % cycle.rows.size()]}));
      EXPECT_EQ(forward->format, definition.format) << "the definition keeps its format";
      EXPECT_EQ(list_of(*forward).restart, 5u) << "and its restart";
      if (place == 0) {
        EXPECT_FALSE(backward) << "nothing comes before the first row";
      } else {
        ASSERT_TRUE(backward);
        EXPECT_EQ(list_style_of(backward->kind), (ListChoice{cycle.kind, cycle.rows[place - 1]}));
      }
    }
  }
  EXPECT_FALSE(cycle_list_style(onestore::Definition{onestore::kind::Style{}, Format{}}, CycleDirection::Forward));
}

TEST(ListStyles, DefinitionsForARangeSkipWhatAlreadyHasTheStyle) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  Format big;
  big.font_size = 20.0f;
  paragraphs.push_back(text_paragraph(ids, pieces({{"one", big}, {"tail", Format{}}})));
  paragraphs.push_back(text_paragraph(ids, "two"));
  paragraphs.push_back(text_paragraph(ids, ""));
  const std::vector<const PageParagraph*> range{&paragraphs[0], &paragraphs[1], &paragraphs[2]};
  const auto none = [](const PageParagraph&) { return false; };

  const auto made = list_definitions_in_range(range, numbering_style(3), false, none);
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(made[i].first, paragraphs[i].id);
  EXPECT_EQ(made[0].second.format.font_size, 20.0f) << "from the paragraph's first run";
  EXPECT_EQ(made[1].second.format.font_size, 11.0f);
  EXPECT_EQ(list_style_of(made[2].second.kind), numbering_style(3));

  const ExGuid second = paragraphs[1].id;
  const auto some = list_definitions_in_range(range, bullet_style(0), false,
                                              [&](const PageParagraph& p) { return p.id == second; });
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[1].first, paragraphs[2].id);
  EXPECT_TRUE(list_definitions_in_range(range, bullet_style(0), true, none).empty()) << "skipped";
  EXPECT_TRUE(list_definitions_in_range(range, ListChoice{}, false, none).empty()) << "no style";
  EXPECT_FALSE(paragraph_list_definition(ListChoice{}, paragraphs[0]));
}

}  // namespace format_lists_test
}  // namespace
