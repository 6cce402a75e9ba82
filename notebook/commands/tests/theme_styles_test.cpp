// The built-in themes, finding a theme, which theme holds for a page, and the page style definitions a
// theme stands for.
#include "notebook/commands/theme_styles.hpp"

#include <gtest/gtest.h>

#include "notebook/commands/themes.hpp"

namespace notebook {
namespace {

namespace json = onestore::json;

ThemeStyle style(std::string font, float size, std::optional<std::string> color = std::nullopt) {
  return ThemeStyle{std::move(font), size, false, false, std::move(color), 0.0f, 0.0f};
}

Theme stored(std::string id, bool deleted = false) {
  Theme t;
  t.id = id;
  t.name = std::move(id);
  t.modified = 1;
  t.deleted = deleted;
  t.styles.emplace("p", style("Serif", 12));
  return t;
}

TEST(BuiltinThemes, FourThemesOfElevenSlots) {
  const std::vector<Theme> themes = builtin_themes();
  ASSERT_EQ(themes.size(), 4u);
  const char* const names[] = {"Classic", "Manuscript", "Editorial", "Modern"};
  const std::vector<std::string> keys = {"PageTitle", "blockquote", "cite", "code", "h1", "h2",
                                         "h3",        "h4",         "h5",   "h6",   "p"};
  for (std::size_t i = 0; i < themes.size(); ++i) {
    EXPECT_EQ(themes[i].id, kBuiltinThemeIds[i]);
    EXPECT_EQ(themes[i].name, names[i]);
    EXPECT_EQ(themes[i].modified, 0u);
    EXPECT_FALSE(themes[i].deleted);
    std::vector<std::string> found;
    for (const auto& [key, s] : themes[i].styles) found.push_back(key);
    EXPECT_EQ(found, keys) << themes[i].id;
    EXPECT_TRUE(is_builtin_theme_id(themes[i].id));
  }
  for (const char* id : {"Classic", "classic ", "", "plain"}) EXPECT_FALSE(is_builtin_theme_id(id)) << id;
  EXPECT_EQ(kStyleSlots[6].key, "PageTitle");
  EXPECT_EQ(kStyleSlots[6].label, "Page Title");
  EXPECT_EQ(kStyleSlots[8].label, "Quote");
  EXPECT_EQ(kStyleSlots[10].label, "Normal");

  const Theme& classic = themes[0];
  EXPECT_EQ(classic.styles.at("p"), style("Calibri", 11));
  EXPECT_EQ(classic.styles.at("PageTitle"), style("Calibri", 17));
  EXPECT_EQ(*json::write_text<json::Record<ThemeStyle>>(themes[3].styles.at("h4")),
            R"({"font":"Arial","size":10.5,"bold":true,"italic":true,"color":"#1B2631","before":6.0,"after":0.0})");
  EXPECT_EQ(*json::write_text<json::Record<ThemeStyle>>(themes[1].styles.at("code")),
            R"({"font":"Courier New","size":10.5,"bold":false,"italic":false,"color":"#2B2B2B","before":0.0,"after":0.0})");
  EXPECT_EQ(*json::write_text<json::Record<ThemeStyle>>(themes[2].styles.at("p")),
            R"({"font":"Calibri","size":11.5,"bold":false,"italic":false,"color":"#262626","before":0.0,"after":3.0})");
}

TEST(BuiltinThemes, FoundBesideTheNotebooksOwn) {
  const ThemeSet none;
  EXPECT_EQ(all_themes(none).size(), 4u);
  ASSERT_TRUE(find_theme(none, "modern"));
  EXPECT_EQ(find_theme(none, "modern")->name, "Modern");
  EXPECT_FALSE(find_theme(none, "missing"));
  EXPECT_FALSE(find_theme(none, "Modern"));

  const ThemeSet set{{stored("mine"), stored("gone", true)}, {}};
  const std::vector<Theme> all = all_themes(set);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[4].id, "mine");
  EXPECT_EQ(all[5].id, "gone");
  ASSERT_TRUE(find_theme(set, "gone"));
  EXPECT_TRUE(find_theme(set, "gone")->deleted);
}

ScopeIdentity identity(std::uint8_t first) {
  ScopeIdentity id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(first + i);
  return id;
}

TEST(ThemeResolution, NarrowestScopeWithATheme) {
  EXPECT_EQ(page_scope(identity(0)), Scope(scope::Page{"000102030405060708090a0b0c0d0e0f"}));
  EXPECT_EQ(section_scope(identity(0xF0)), Scope(scope::Section{"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"}));

  const ScopeIdentity page = identity(0x10), section = identity(0x20);
  const Assignment on_page{page_scope(page), "A", 1}, on_section{section_scope(section), "B", 1},
      on_notebook{scope::Notebook{}, "modern", 1};
  const Assignment page_none{page_scope(page), std::nullopt, 2}, page_missing{page_scope(page), "lost", 2};
  const struct {
    const char* name;
    std::vector<Assignment> assignments;
    bool with_section;
    const char* expected;
  } cases[] = {
      {"page's own", {on_notebook, on_section, on_page}, true, "A"},
      {"section's", {on_notebook, on_section}, true, "B"},
      {"section not given", {on_notebook, on_section}, false, "modern"},
      {"notebook's", {on_notebook}, true, "modern"},
      {"none at all", {}, true, "-"},
      {"page without theme", {page_none, on_section, on_notebook}, true, "B"},
      {"page naming a lost theme", {page_missing, on_notebook}, true, "modern"},
      {"deleted theme still holds", {{page_scope(page), "D", 1}, on_section}, true, "D"},
  };
  ThemeSet set{{stored("A"), stored("B"), stored("D", true)}, {}};
  for (const auto& c : cases) {
    set.assignments = c.assignments;
    const auto theme = resolve_theme(set, c.with_section ? std::optional(section) : std::nullopt, page);
    EXPECT_EQ(theme ? theme->id : "-", c.expected) << c.name;
  }
  set.assignments = {on_notebook, on_page};
  EXPECT_EQ(resolve_theme(set, std::nullopt, std::nullopt)->id, "modern");
  EXPECT_EQ(assigned_theme(set, page_scope(page))->id, "A");
  EXPECT_FALSE(assigned_theme(set, section_scope(section)));
}

TEST(StyleDefinitions, ColourTexts) {
  const struct {
    std::optional<std::string> text;
    std::uint32_t expected;
  } cases[] = {
      {"#17365D", 0x005D3617},  {"#17365d", 0x005D3617}, {"#+17365D", 0x005D3617}, {"#FF", 0x00FF0000},
      {"#00000017365D", 0x005D3617}, {"#FFFFFFFF", 0x00FFFFFF}, {"#100000000", 0xFF000000},
      {std::nullopt, 0xFF000000}, {"", 0xFF000000}, {"17365D", 0xFF000000}, {"#", 0xFF000000},
      {"#+", 0xFF000000},       {"#-1", 0xFF000000},      {"#++1", 0xFF000000},      {"#12G456", 0xFF000000},
      {"# 12345", 0xFF000000},
  };
  for (const auto& c : cases) EXPECT_EQ(style_color(c.text), c.expected) << c.text.value_or("(none)");
}

TEST(StyleDefinitions, WhatAStyleSets) {
  ThemeStyle h3{"Georgia", 13.0f, true, true, "#17365D", 8.0f, 2.0f};
  onestore::Format format;
  format.font = "Georgia";
  format.font_size = 13.0f;
  format.color = 0x005D3617;
  format.highlight = 0xFF000000;
  format.space_before = 8.0f;
  format.space_after = 2.0f;
  format.line_spacing = 0.0f;
  format.bold = true;
  format.italic = true;
  format.underline = format.strike = format.superscript = format.subscript = false;
  const onestore::Definition expected{onestore::Kind(onestore::kind::Style{"h3", "p"}), format};
  EXPECT_EQ(style_definition("h3", h3), expected);

  const struct {
    float size;
    float expected;
  } sizes[] = {{10.3f, 10.5f}, {10.2f, 10.0f}, {10.25f, 10.5f}, {10.75f, 11.0f}, {11.0f, 11.0f}, {0.2f, 0.0f}};
  for (const auto& c : sizes) {
    EXPECT_EQ(style_definition("p", style("F", c.size)).format.font_size, c.expected) << c.size;
  }

  Theme theme = builtin_themes()[0];
  theme.styles.emplace("x1", style("F", 9, "#000000"));
  const auto definitions = theme_definitions(theme);
  ASSERT_EQ(definitions.size(), 12u);
  for (const auto& [key, definition] : definitions) {
    const auto& kind = std::get<onestore::kind::Style>(definition.kind);
    EXPECT_EQ(kind.name, key);
    const bool heading = key.size() == 2 && key[0] == 'h';
    EXPECT_EQ(kind.next, heading ? std::optional<std::string>("p") : std::nullopt) << key;
  }
  EXPECT_EQ(definitions.at("x1").format.color, 0u);
  EXPECT_EQ(definitions.at("p").format.color, 0xFF000000u);
  EXPECT_EQ(definitions.at("PageTitle").format.font_size, 17.0f);
}

}  // namespace
}  // namespace notebook
