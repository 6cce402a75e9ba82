#include "canvas/document/note_tags.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
namespace note_tags_test {

using namespace canvas;

TEST(NoteTags, RecordsFromRows) {
  const NoteTagRow rows[] = {{"To Do", 3, std::nullopt}, {"Remember for later", 0, 0x00FFFFu}};
  const std::vector<NoteTag> tags = default_note_tag_records(rows);
  EXPECT_EQ(tags, (std::vector<NoteTag>{{"To Do", 3, std::nullopt, std::nullopt, std::nullopt},
                                        {"Remember for later", 0, 0x000000u, 0x00FFFFu, std::nullopt}}));
  EXPECT_TRUE(default_note_tag_records({}).empty());
}

TEST(NoteTags, BuiltInListInOrder) {
  constexpr auto none = std::nullopt;
  const std::vector<NoteTag> expected{
      {"To Do", 3, none, none, none},
      {"Important", 13, none, none, none},
      {"Question", 15, none, none, none},
      {"Remember for later", 0, 0x000000u, 0x00FFFFu, none},
      {"Definition", 0, 0x000000u, 0x00FF00u, none},
      {"Highlight", 136, none, none, none},
      {"Contact", 118, none, none, none},
      {"Address", 23, none, none, none},
      {"Phone number", 18, none, none, none},
      {"Web site to visit", 125, none, none, none},
      {"Idea", 21, none, none, none},
      {"Password", 131, none, none, none},
      {"Critical", 17, none, none, none},
      {"Project A", 100, none, none, none},
      {"Project B", 101, none, none, none},
      {"Movie to see", 122, none, none, none},
      {"Book to read", 132, none, none, none},
      {"Music to listen to", 121, none, none, none},
      {"Source for article", 125, none, none, none},
      {"Remember for blog", 24, none, none, none},
      {"Discuss with <Person A>", 94, none, none, none},
      {"Discuss with <Person B>", 94, none, none, none},
      {"Discuss with manager", 95, none, none, none},
      {"Send in e-mail", 106, none, none, none},
      {"Schedule meeting", 12, none, none, none},
      {"Call back", 12, none, none, none},
      {"To Do priority 1", 28, none, none, none},
      {"To Do priority 2", 71, none, none, none},
      {"Client request", 8, none, none, none},
  };
  const std::vector<NoteTag> tags = default_note_tags();
  ASSERT_EQ(tags.size(), 29u);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tags[i], expected[i]) << "row " << i + 1;
  // Each call is a list of its own: changing one leaves the next as built.
  std::vector<NoteTag> changed = default_note_tags();
  changed.front().label = "Changed";
  EXPECT_EQ(default_note_tags(), expected);
}

TEST(NoteTags, DefinitionFromTag) {
  struct Case {
    const char* name;
    NoteTag tag;
    std::uint16_t action_type;
    onestore::kind::TagDefinition kind;
  };
  const std::vector<NoteTag> built_in = default_note_tags();
  const Case cases[] = {
      {"a highlighter", built_in[3], 0, {"Remember for later", 0, 0, 0x000000u, 0x00FFFFu}},
      {"a check box with an action", built_in[0], 7, {"To Do", 7, 3, std::nullopt, std::nullopt}},
      {"an empty label stays set", {"", 13, 0x0000FFu, std::nullopt, "art"}, 2, {"", 2, 13, 0x0000FFu, std::nullopt}},
  };
  for (const Case& c : cases) {
    const onestore::Definition definition = tag_definition_for(c.tag, c.action_type);
    EXPECT_EQ(definition.format, onestore::Format{}) << c.name;
    const auto* kind = std::get_if<onestore::kind::TagDefinition>(&definition.kind);
    ASSERT_NE(kind, nullptr) << c.name;
    EXPECT_EQ(*kind, c.kind) << c.name;
  }
}

TEST(NoteTags, WithoutArt) {
  const NoteTag tag{"Custom", 40, 0x112233u, 0x445566u, "rocket"};
  EXPECT_EQ(note_tag_without_art(tag), (NoteTag{"Custom", 40, 0x112233u, 0x445566u, std::nullopt}));
  EXPECT_EQ(tag.art, "rocket");
}

TEST(NoteTags, CheckBoxShapes) {
  struct Case {
    std::uint16_t shape;
    bool check_box;
  };
  const Case cases[] = {{0, false},  {1, true},   {12, true},  {13, false}, {27, false}, {28, true},
                        {29, false}, {30, true},  {31, false}, {32, true},  {33, false}, {47, false},
                        {48, true},  {49, false}, {50, true},  {52, true},  {53, false}, {68, false},
                        {69, true},  {70, false}, {71, true},  {72, false}, {73, true},  {74, false},
                        {88, false}, {89, true},  {94, true},  {99, true},  {100, false}, {143, false},
                        {144, false}, {65535, false}};
  for (const Case& c : cases) EXPECT_EQ(is_checkbox_shape(c.shape), c.check_box) << c.shape;
  int count = 0;
  for (std::uint32_t shape = 0; shape <= 0xFFFF; ++shape) count += is_checkbox_shape(static_cast<std::uint16_t>(shape));
  EXPECT_EQ(count, 12 + 9 + 11);
}

}  // namespace note_tags_test
}  // namespace
