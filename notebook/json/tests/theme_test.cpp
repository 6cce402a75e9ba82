// The records of the theme and tag files: compact text, the value-tree readers in both forms, and their
// refusals.
#include <string>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"
#include "notebook/json/theme.hpp"

namespace notebook {
namespace {
namespace theme_test {

namespace json = onestore::json;
using testing::bytes_of;
using testing::outcome;

json::Value tree(std::string_view text) {
  auto v = json::parse_value_bytes(bytes_of(text));
  EXPECT_TRUE(v) << text << ": " << outcome(v);
  return v ? *v : json::Value();
}

ThemeStyle style(std::string font) { return ThemeStyle{std::move(font), 12.0f, true, false, "#112233", 6.0f, 0.5f}; }

TEST(ThemeJson, CompactTextWhateverTheInsertionOrder) {
  Theme a;
  a.id = "t1";
  a.name = "Plain \"quoted\"";
  a.styles.emplace("h1", style("Serif"));
  a.styles.emplace("body", style("Sans"));
  Theme b = a;
  b.styles.clear();
  b.styles.emplace("body", style("Sans"));
  b.styles.emplace("h1", style("Serif"));
  const std::string expected =
      R"({"id":"t1","name":"Plain \"quoted\"","styles":{"body":{"font":"Sans","size":12.0,"bold":true,)"
      R"("italic":false,"color":"#112233","before":6.0,"after":0.5},"h1":{"font":"Serif","size":12.0,"bold":true,)"
      R"("italic":false,"color":"#112233","before":6.0,"after":0.5}},"modified":0,"deleted":false})";
  EXPECT_EQ(*theme_to_json(a), expected);
  EXPECT_EQ(*theme_to_json(b), expected);
  auto back = read_theme(tree(expected));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
}

TEST(ThemeJson, RecordsRoundTripThroughTheValueTree) {
  const Assignment assignments[] = {{scope::Notebook{}, "t1", 5}, {scope::Section{"s.one"}, std::nullopt, 0},
                                    {scope::Page{"{p}"}, "t2", 18446744073709551615ull}};
  for (const Assignment& a : assignments) {
    auto text = assignment_to_json(a);
    ASSERT_TRUE(text);
    auto back = read_assignment(tree(*text));
    ASSERT_TRUE(back) << *text << ": " << outcome(back);
    EXPECT_EQ(*back, a);
  }
  EXPECT_EQ(*assignment_to_json(assignments[0]), R"({"scope":"notebook","theme":"t1","assigned":5})");
  EXPECT_EQ(*assignment_to_json(assignments[1]), R"({"scope":{"section":"s.one"},"theme":null,"assigned":0})");
  const TagMapping mapping{"To Do", 65535, "art", 7};
  EXPECT_EQ(*tag_mapping_to_json(mapping), R"({"name":"To Do","shape":65535,"art":"art","mapped":7})");
  EXPECT_EQ(*read_tag_mapping(tree(*tag_mapping_to_json(mapping))), mapping);
  EXPECT_EQ(*read_tag_mapping(tree(R"(["To Do",65535,"art",7])")), mapping);
}

TEST(ThemeJson, Refusals) {
  const struct {
    const char* text;
    const char* expected;
  } themes[] = {
      {R"(["t","n",{}])", "ok"},
      {R"(["t","n"])", "invalid length 2, expected struct Theme with 5 elements"},
      {R"(["t","n",{},0,false,1])", "invalid length 6, expected fewer elements in array"},
      {R"(["t","n",[]])", "invalid type: sequence, expected a map"},
      {R"({"id":"t","name":"n"})", "missing field `styles`"},
      {R"({"id":"t","name":"n","styles":{"a":{"font":"f","size":null,"bold":true,"italic":true,"before":1,"after":2}}})",
       "invalid type: null, expected f32"},
  };
  for (const auto& c : themes) EXPECT_EQ(outcome(read_theme(tree(c.text))), c.expected) << c.text;
  auto defaults = read_theme(tree(R"(["t","n",{}])"));
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->modified, 0u);
  EXPECT_FALSE(defaults->deleted);

  const struct {
    const char* text;
    const char* expected;
  } styles[] = {
      {R"(["f",12,true,false,null,1,2])", "ok"},
      {R"(["f",12,true,false,null,1])", "invalid length 6, expected struct ThemeStyle with 7 elements"},
      {R"({"font":"f","size":12,"bold":true,"italic":false,"before":1})", "missing field `after`"},
  };
  for (const auto& c : styles) EXPECT_EQ(outcome(read_theme_style(tree(c.text))), c.expected) << c.text;
  auto twelve = read_theme_style(tree(R"(["f",12,true,false,null,1,2])"));
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->size, 12.0f);
  EXPECT_FALSE(twelve->color);

  const struct {
    const char* text;
    const char* expected;
  } assignments[] = {
      {R"([{"page":"p"},null,1])", "ok"},
      {R"(["section",null,1])", "invalid type: unit variant, expected newtype variant"},
      {R"([1,null,1])", "invalid type: integer `1`, expected string or map"},
      {R"([{"page":"p","section":"s"},null,1])", "invalid value: map, expected map with a single key"},
      {R"([{"chapter":"p"},null,1])", "unknown variant `chapter`, expected one of `notebook`, `section`, `page`"},
      {R"(["notebook",null,-1])", "invalid value: integer `-1`, expected u64"},
      {R"(["notebook",null,1.5])", "invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : assignments) EXPECT_EQ(outcome(read_assignment(tree(c.text))), c.expected) << c.text;

  EXPECT_EQ(outcome(read_tag_mapping(tree(R"(["n",65536,"a",1])"))), "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(outcome(read_tag_mapping(tree(R"({"name":"n","shape":1,"art":"a"})"))), "missing field `mapped`");
}

TEST(ThemeJson, IndentedLayout) {
  Theme theme;
  theme.id = "t";
  theme.name = "a, \"b\": {c}";
  EXPECT_EQ(indent_json(*theme_to_json(theme), "  "),
            "{\n  \"id\": \"t\",\n  \"name\": \"a, \\\"b\\\": {c}\",\n  \"styles\": {},\n  \"modified\": 0,\n"
            "  \"deleted\": false\n}");
  theme.styles.emplace("body", style("Sans"));
  const std::string indented = indent_json(*theme_to_json(theme), "\t");
  EXPECT_NE(indented.find("\"styles\": {\n\t\t\"body\": {\n\t\t\t\"font\": \"Sans\",\n"), std::string::npos) << indented;
  auto back = read_theme(tree(indented));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, theme);
}

TEST(ThemeJson, WholeFiles) {
  EXPECT_EQ(*themes_file_text(ThemesFile{}), "{\n  \"themes\": [],\n  \"assignments\": []\n}");
  ThemesFile file;
  Theme theme;
  theme.id = "t";
  theme.name = "n";
  theme.styles.emplace("body", style("Sans"));
  theme.styles.emplace("Body", style("Serif"));
  file.themes = {theme};
  file.assignments = {{scope::Notebook{}, "t", 1}, {scope::Section{"s"}, std::nullopt, 2}};
  const std::string text = *themes_file_text(file);
  EXPECT_NE(text.find("      \"scope\": \"notebook\","), std::string::npos) << text;
  EXPECT_NE(text.find("      \"scope\": {\n        \"section\": \"s\"\n      },\n      \"theme\": null,"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("\"Body\""), text.find("\"body\""));
  auto back = read_themes_file(bytes_of(text));
  ASSERT_TRUE(back) << outcome(back);
  EXPECT_EQ(*back, file);
  const std::vector<TagMapping> mappings = {{"To Do", 3, "art", 1}, {"Idea", 4, "", 2}};
  auto tags = read_tag_mappings_file(bytes_of(*tag_mappings_file_text(mappings)));
  ASSERT_TRUE(tags);
  EXPECT_EQ(*tags, mappings);
}

TEST(ThemeJson, FilesAreParsedByTheByteReader) {
  EXPECT_EQ(outcome(json::parse_value_bytes(bytes_of("{\"themes\":[\"\xC3\x28\"]}"))), "invalid unicode code point");
  EXPECT_EQ(outcome(json::parse_value_bytes(bytes_of("{\"themes\":[]} x"))), "trailing characters");
  auto v = json::parse_value_bytes(bytes_of(R"({"a":[1,-2,1.5,"\u00e9",true,null,18446744073709551615]})"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(), R"({"a":[1,-2,1.5,"é",true,null,18446744073709551615]})");
}

}  // namespace theme_test
}  // namespace
}  // namespace notebook
