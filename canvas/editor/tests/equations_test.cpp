// Equations made of selected text and started at a caret, turned between their two forms, each one undo
// step that undoes and redoes exactly.
#include "canvas/editor/equations.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/format/state.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"

namespace {
namespace equations_test {

using namespace canvas;
using namespace canvas::testing;

// The equation the store's linear parser makes of the text, in the equation format of an unset format.
FormattedText professional(const std::string& linear) {
  return onestore::equation_text(onestore::parse_linear_equation(linear, false), Format{});
}

const FormattedText& leaf(const PageEditor& editor, std::uint64_t element) {
  return *paragraph_text(active_outline(editor).document, element);
}

// The equation stretches of a paragraph, by their UTF-16 ends.
std::vector<onestore::Utf16Range> equations_of(const FormattedText& text) {
  std::vector<onestore::Utf16Range> out;
  for (std::uint32_t offset = 0; offset <= leaf_length(text); ++offset) {
    const auto found = equation_at(text, offset);
    if (found && *found && (out.empty() || !(out.back() == **found))) out.push_back(**found);
  }
  return out;
}

void expect_undo_redo_exact(PageEditor& editor, const EditorSnapshot& before) {
  const EditorSnapshot after = snapshot(editor);
  ASSERT_EQ(editor.undo.size(), 1u) << "more than one undo step";
  undo_once(editor);
  expect_restored(editor, before);
  EXPECT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  expect_restored(editor, after);
}

TEST(InsertEquation, SelectedTextBecomesOneEquationPerParagraphInOneStep) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::vector<std::vector<onestore::Utf16Range>> equations;  // per paragraph
  };
  // "Hello", "a/b", "World"; letters of equations take two UTF-16 units each.
  const Case cases[] = {
      {"a whole paragraph", range_of(1, 0, 1, 3), {{}, {{0, 7}}, {}}},  // U+FDD0 a U+FDEE b U+FDEF
      {"the middle of one paragraph to the middle of the next", range_of(0, 3, 1, 1), {{{3, 7}}, {{0, 2}}, {}}},
      {"backwards", range_of(1, 1, 0, 3), {{{3, 7}}, {{0, 2}}, {}}},
      {"ending at the start of a paragraph", range_of(0, 0, 1, 0), {{{0, 10}}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = opened_texts(ids, {"Hello", "a/b", "World"});
    select(editor, c.selection);
    const EditorSnapshot before = snapshot(editor);
    const EditorStatus status = insert_equation(editor, editor_context());
    ASSERT_TRUE(status) << status_text(status);
    for (std::uint64_t element = 0; element < c.equations.size(); ++element) {
      EXPECT_EQ(equations_of(leaf(editor, element)), c.equations[element]) << "paragraph " << element;
    }
    expect_undo_redo_exact(editor, before);
  }
}

TEST(InsertEquation, TheLinearTextIsParsedWithItsLineFeedsAsSpaces) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"x^2\ny"});
  select(editor, range_of(0, 0, 0, 5));
  ASSERT_TRUE(insert_equation(editor, editor_context()));
  FormattedText expected = professional("x^2 y");
  for (onestore::Span& span : expected.spans) span.format.language = 0x1007F;
  EXPECT_EQ(leaf(editor, 0), expected);
  const auto length = leaf_length(expected);
  EXPECT_EQ(active_outline(editor).selection, caret_at(0, length)) << "the caret stands after the equation";
}

TEST(InsertEquation, TheRestOfTheParagraphTakesTheLanguageTheStoreGivesIt) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, range_of(0, 3, 0, 5));
  ASSERT_TRUE(insert_equation(editor, editor_context()));
  const FormattedText& text = leaf(editor, 0);
  ASSERT_GE(text.spans.size(), 2u);
  EXPECT_EQ(text.spans.front().format.language, 0x0409u);
  EXPECT_EQ(text.spans.back().format.language, 0x1007Fu);
}

TEST(InsertEquation, AtACaretOnlyTheTypingFormatChanges) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  select(editor, caret_at(0, 2));
  const EditorSnapshot before = snapshot(editor);
  ASSERT_TRUE(insert_equation(editor, editor_context()));
  expect_restored(editor, before);
  EXPECT_TRUE(editor.undo.empty());
  const auto here = typing_format_at(editor, 0, 2);
  ASSERT_TRUE(here);
  EXPECT_EQ(here->math, true);
  EXPECT_EQ(here->math_object, onestore::MathObject{});
  const auto elsewhere = typing_format_at(editor, 0, 3);
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(elsewhere->math, true);
}

// An equation in linear form, as the linear command leaves it.
FormattedText linear_equation(const std::string& linear) {
  auto runs = onestore::linear_equation_runs(onestore::parse_linear_equation(linear, false), Format{});
  EXPECT_TRUE(runs);
  return runs ? *runs : FormattedText{};
}

TEST(EquationForm, LinearAndProfessionalFormsTurnIntoEachOther) {
  struct Case {
    const char* name;
    FormattedText equation;
    EquationForm form;
    FormattedText expected;
  };
  const FormattedText built = professional("a/(b+c)");
  const FormattedText typed = linear_equation("a/(b+c)");
  const Case cases[] = {
      {"professional to linear", built, EquationForm::Linear, typed},
      {"linear to professional", typed, EquationForm::Professional, built},
  };
  for (const Case& c : cases) {
    for (std::uint32_t caret : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + (caret == 0 ? " at the start" : " at the end"));
      Ids ids;
      PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, c.equation)));
      select(editor, caret_at(0, caret == 0 ? 0 : leaf_length(c.equation)));
      const EditorSnapshot before = snapshot(editor);
      const auto changed = set_equation_form(editor, editor_context(), c.form);
      ASSERT_TRUE(changed) << debug_text(changed.error());
      EXPECT_EQ(*changed, EquationChange::Converted);
      EXPECT_EQ(leaf(editor, 0).text, c.expected.text);
      EXPECT_EQ(equations_of(leaf(editor, 0)), (std::vector<onestore::Utf16Range>{{0, leaf_length(c.expected)}}));
      expect_undo_redo_exact(editor, before);
    }
  }
}

TEST(EquationForm, NothingToDoOutsideAnEquationOrInTheFormItHas) {
  Ids ids;
  PageEditor editor = opened_paragraphs(ids, {text_paragraph(ids, "plain"), text_paragraph(ids, professional("x^2"))});
  select(editor, caret_at(0, 2));
  auto outside = set_equation_form(editor, editor_context(), EquationForm::Linear);
  ASSERT_TRUE(outside);
  EXPECT_EQ(*outside, EquationChange::NothingToDo);
  select(editor, caret_at(1, 0));
  auto again = set_equation_form(editor, editor_context(), EquationForm::Professional);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, EquationChange::NothingToDo);
  EXPECT_TRUE(editor.undo.empty());
}

TEST(EquationForm, InsertingAtACaretInAnEquationMakesItProfessional) {
  Ids ids;
  const FormattedText typed = linear_equation("x^2");
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, typed)));
  select(editor, caret_at(0, leaf_length(typed)));
  ASSERT_TRUE(insert_equation(editor, editor_context()));
  EXPECT_EQ(leaf(editor, 0).text, professional("x^2").text);
  EXPECT_TRUE(selection_in_equation(editor));
}

TEST(EquationForm, StructureMarksThatDoNotPairAreRefused) {
  Ids ids;
  FormattedText broken = professional("x^2");
  broken.text += "\xEF\xB7\xAF";  // a closing mark with no structure open
  broken.spans.back().end = broken.text.size();
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, broken)));
  select(editor, caret_at(0, 0));
  const EditorSnapshot before = snapshot(editor);
  const auto changed = set_equation_form(editor, editor_context(), EquationForm::Linear);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), EditorError{editor_error::Edit{EditError::UnsupportedContent}});
  expect_restored(editor, before);
}

TEST(ReplaceParagraphRange, ARangeOutsideTheTextChangesNothing) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Hello"});
  const EditorSnapshot before = snapshot(editor);
  const EditorStatus status = replace_paragraph_range(editor, editor_context(), 0, 3, 9, onestore::rich_text_with_format("x", Format{}), 4);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), EditorError{editor_error::Edit{EditError::InvalidRange}});
  EXPECT_EQ(replace_paragraph_range(editor, editor_context(), 7, 0, 0, onestore::rich_text_with_format("x", Format{}), 1).error(),
            EditorError{editor_error::Edit{EditError::InvalidRange}});
  expect_restored(editor, before);
}

}  // namespace equations_test
}  // namespace
