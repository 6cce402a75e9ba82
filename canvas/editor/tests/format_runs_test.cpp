// The per-run format changes: a run following its paragraph's style change (plain, math), each character
// command on one run against the format at the selection, and the default paragraph style.
#include "canvas/editor/format/runs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace format_runs_test {

using namespace canvas;
using onestore::Format;
namespace fc = canvas::format_command;

Format old_style() {
  Format f;
  f.font = "Calibri";
  f.font_size = 11.0f;
  f.bold = false;
  return f;
}
Format new_style() {
  Format f;
  f.font = "Georgia";
  f.font_size = 16.0f;
  f.color = 0x00663300;
  f.bold = true;
  f.space_before = 6.0f;
  return f;
}

TEST(RestyleRunFormat, APlainRunTakesTheNewStyleAndKeepsItsOwnParagraphAndLinkFields) {
  Format run;
  run.font = "Arial";
  run.font_size = 9.0f;
  run.italic = true;
  run.hyperlink = true;
  run.hidden = false;
  run.language = 1033;
  run.alignment = 1;
  run.rtl = true;
  run.list_spacing = 3.0f;
  Format expected = new_style();
  expected.hyperlink = true;
  expected.hidden = false;
  expected.language = 1033;
  expected.alignment = 1;
  expected.rtl = true;
  expected.list_spacing = 3.0f;
  restyle_run_format(old_style(), new_style(), run);
  EXPECT_EQ(run, expected) << "italic goes unset as the new style leaves it; the link stays";
}

TEST(RestyleRunFormat, AMathRunFollowsOnlyWhatFollowedTheOldStyle) {
  struct Case {
    const char* name;
    std::function<void(Format&)> own;
    std::function<void(Format&)> expected;
  };
  const std::vector<Case> cases{
      {"a size equal to the old style's follows", [](Format& f) { f.font_size = 11.0f; },
       [](Format& f) { f.font_size = 16.0f; }},
      {"a size of its own stays", [](Format& f) { f.font_size = 12.0f; }, [](Format& f) { f.font_size = 12.0f; }},
      {"an unset font takes the new one", [](Format&) {}, [](Format& f) { f.font = "Georgia"; }},
      {"its own font stays", [](Format& f) { f.font = "Cambria Math"; }, [](Format& f) { f.font = "Cambria Math"; }},
      {"bold equal to the old style's follows", [](Format& f) { f.bold = false; }, [](Format& f) { f.bold = true; }},
      {"italic of its own stays", [](Format& f) { f.italic = true; }, [](Format& f) { f.italic = true; }},
  };
  for (const Case& c : cases) {
    Format run;
    run.math = true;
    c.own(run);
    Format expected = run;
    // What every case shares: the fields left unset follow the new style.
    if (!expected.font) expected.font = "Georgia";
    if (!expected.font_size) expected.font_size = 16.0f;
    if (!expected.bold) expected.bold = true;
    expected.color = 0x00663300;
    expected.space_before = 6.0f;
    c.expected(expected);
    restyle_run_format(old_style(), new_style(), run);
    EXPECT_EQ(run, expected) << c.name;
  }
  Format object;
  object.embedded_object = true;
  object.font_size = 20.0f;
  restyle_run_format(old_style(), new_style(), object);
  EXPECT_EQ(object.font_size, 20.0f) << "an embedded object keeps its own size";
}

Format with(const std::function<void(Format&)>& set, Format f = Format{}) {
  set(f);
  return f;
}

TEST(ApplyCharacterCommand, EachCommandOnOneRun) {
  struct Case {
    const char* name;
    FormatCommand command;
    bool on;
    Format selection;
    Format run;
    Format expected;
  };
  Format pasted;
  pasted.italic = true;
  pasted.alignment = 2;
  Format styled;
  styled.font = "Georgia";
  styled.font_size = 16.0f;
  styled.color = 0x00112233;
  styled.bold = true;
  styled.subscript = false;
  const std::vector<Case> cases{
      {"superscript on over subscript, the partner unset at the selection", fc::Toggle{FormatToggle::Superscript}, true,
       Format{}, with([](Format& f) { f.subscript = true; }), with([](Format& f) { f.superscript = true; })},
      {"superscript on over subscript, the partner set at the selection", fc::Toggle{FormatToggle::Superscript},
       true, styled, with([](Format& f) { f.subscript = true; }), with([](Format& f) {
         f.superscript = true;
         f.subscript = false;
       })},
      {"bold off where the selection leaves bold unset", fc::Toggle{FormatToggle::Bold}, false, Format{},
       with([](Format& f) { f.bold = true; }), Format{}},
      {"bold off where the selection sets it", fc::Toggle{FormatToggle::Bold}, false, styled,
       with([](Format& f) { f.bold = true; }), with([](Format& f) { f.bold = false; })},
      {"a font", fc::Font{"Verdana"}, false, Format{}, Format{}, with([](Format& f) { f.font = "Verdana"; })},
      {"a size", fc::FontSize{9.0f}, false, Format{}, Format{}, with([](Format& f) { f.font_size = 9.0f; })},
      {"a colour", fc::FontColor{0x000000FF}, false, styled, Format{}, with([](Format& f) { f.color = 0x000000FF; })},
      {"no colour where the selection has one", fc::FontColor{}, false, styled,
       with([](Format& f) { f.color = 0x000000FF; }), with([](Format& f) { f.color = kAutomaticColor; })},
      {"no colour where the selection has none", fc::FontColor{}, false, Format{},
       with([](Format& f) { f.color = 0x000000FF; }), Format{}},
      {"no highlight where the selection has none", fc::Highlight{}, false, Format{},
       with([](Format& f) { f.highlight = 0x0000FFFF; }), Format{}},
      {"a pasted format setting only italic", fc::PasteFormat{pasted}, false, styled,
       with([](Format& f) {
         f.underline = true;
         f.alignment = 1;
       }),
       with(
           [](Format& f) {
             f.italic = true;
             f.alignment = 1;
           },
           styled)},
      {"clear formatting takes the selection's character fields", fc::ClearFormatting{}, false, styled,
       with([](Format& f) {
         f.italic = true;
         f.hyperlink = true;
         f.language = 1033;
       }),
       with(
           [](Format& f) {
             f.hyperlink = true;
             f.language = 1033;
           },
           styled)},
  };
  for (const Case& c : cases) {
    Format run = c.run;
    apply_character_command(c.command, c.on, c.selection, run);
    EXPECT_EQ(run, c.expected) << c.name;
  }
}

TEST(DefaultStyleDefinition, ThePStyleOfTheDefaultFont) {
  const DefaultFont font = default_font();
  EXPECT_EQ(font, (DefaultFont{"Calibri", std::nullopt, 11.0f}));
  const onestore::Definition p = default_style_definition(font);
  Format expected;
  expected.font = "Calibri";
  expected.font_size = 11.0f;
  expected.color = kAutomaticColor;
  expected.highlight = kAutomaticColor;
  expected.space_before = 0.0f;
  expected.space_after = 0.0f;
  expected.line_spacing = 0.0f;
  expected.bold = expected.italic = expected.underline = expected.strike = false;
  expected.superscript = expected.subscript = false;
  EXPECT_EQ(p.format, expected);
  EXPECT_EQ(p.kind, (onestore::Kind{onestore::kind::Style{"p", std::nullopt}}));
  EXPECT_EQ(default_style_definition(DefaultFont{"Georgia", 0x00FF0000, 14.0f}).format.color, 0x00FF0000u);
}

}  // namespace format_runs_test
}  // namespace
