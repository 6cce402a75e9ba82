// Equations made of selected text and started at a caret, turned between their two forms, each one undo
// step that undoes and redoes exactly.
#include "canvas/editor/equations.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/format/state.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/math/math_layout.hpp"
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

// --- Typing, Enter and the objects around a position ---

const std::string kStart = "\xEF\xB7\x90";      // U+FDD0

// The top-level math objects of the paragraph's one equation.
std::vector<onestore::MathNode> objects_of(const PageEditor& editor) {
  auto nodes = onestore::equation_objects(leaf(editor, 0));
  EXPECT_TRUE(nodes) << "the paragraph does not read as an equation";
  return nodes ? *nodes : std::vector<onestore::MathNode>{};
}
const onestore::math_node::Object* object_at(const std::vector<onestore::MathNode>& nodes, std::size_t i) {
  return i < nodes.size() ? std::get_if<onestore::math_node::Object>(&nodes[i].value) : nullptr;
}

TEST(InsertTypedText, ASpaceAtTheEndOfAnEquationBuildsItUp) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Sum "});
  select(editor, caret_at(0, 4));
  ASSERT_TRUE(insert_equation(editor, editor_context()));  // the next typed text starts an equation
  for (const char* typed : {"a", "/", "b"}) ASSERT_TRUE(insert_typed_text(editor, editor_context(), typed));
  EXPECT_EQ(leaf(editor, 0).text.find(kStart), std::string::npos) << "still linear while typing";
  ASSERT_TRUE(insert_typed_text(editor, editor_context(), " "));
  const auto nodes = objects_of(editor);
  ASSERT_EQ(nodes.size(), 3u);  // the word before it, a space, then the fraction
  ASSERT_TRUE(object_at(nodes, 2));
  EXPECT_EQ(object_at(nodes, 2)->kind, 16u);  // a fraction
  EXPECT_EQ(active_outline(editor).selection, caret_at(0, leaf_length(leaf(editor, 0))));
  EXPECT_EQ(math_marker_balance(leaf(editor, 0).text), 0);
}

TEST(InsertTypedText, ASpaceInsideAnEquationOrAfterAnAddressInOneConvertsNothing) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"Sum "});
  select(editor, caret_at(0, 4));
  ASSERT_TRUE(insert_equation(editor, editor_context()));
  for (const char* typed : {"a", "/", "b"}) ASSERT_TRUE(insert_typed_text(editor, editor_context(), typed));
  select(editor, caret_at(0, 5));
  ASSERT_TRUE(insert_typed_text(editor, editor_context(), " "));  // "/b" follows: not at the end
  EXPECT_EQ(leaf(editor, 0).text.find(kStart), std::string::npos);

  Ids more;
  PageEditor address = opened_texts(more, {"Sum "});
  select(address, caret_at(0, 4));
  ASSERT_TRUE(insert_equation(address, editor_context()));
  ASSERT_TRUE(insert_typed_text(address, editor_context(), "www.a.example"));
  { auto st = insert_typed_text(address, editor_context(), " "); ASSERT_TRUE(st) << status_text(st); }
  auto links = paragraph_links(leaf(address, 0), 0);
  ASSERT_TRUE(links);
  EXPECT_TRUE(links->empty()) << "math characters are not linked";
}

// A paragraph holding the equation of the linear text, the caret at the UTF-16 offset.
PageEditor equation_paragraph(Ids& ids, const std::string& linear, std::uint32_t caret) {
  PageEditor editor = opened_paragraphs(ids, one(text_paragraph(ids, professional(linear))));
  select(editor, caret_at(0, caret));
  return editor;
}

TEST(EquationLineBreak, RowsArraysAndLineBreaks) {
  // Letters are two UTF-16 units, marks one: "a/b" is FDD0 a FDEE b FDEF.
  struct Case {
    const char* name;
    std::string linear;
    std::uint32_t caret;
    bool handled;
  };
  const Case not_handled[] = {
      {"at the equation's start", "a/b", 0, false},
      {"at its end", "a/b", 7, false},
      {"in an equation without objects", "x+y", 2, false},
  };
  for (const Case& c : not_handled) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageEditor editor = equation_paragraph(ids, c.linear, c.caret);
    const std::string before = leaf(editor, 0).text;
    auto handled = equation_line_break(editor, editor_context());
    ASSERT_TRUE(handled);
    EXPECT_FALSE(*handled);
    EXPECT_EQ(leaf(editor, 0).text, before);
    EXPECT_TRUE(editor.undo.empty());
  }

  // At the top level of an equation with objects: a carriage return, no new paragraph.
  {
    Ids ids;
    PageEditor editor = equation_paragraph(ids, "x+a/b", 2);
    auto handled = equation_line_break(editor, editor_context());
    ASSERT_TRUE(handled);
    EXPECT_TRUE(*handled);
    EXPECT_EQ(active_outline(editor).document.paragraphs.size(), 1u);
    EXPECT_EQ(leaf(editor, 0).text.substr(4, 1), "\r");
    EXPECT_EQ(active_outline(editor).selection, caret_at(0, 3));
  }

  // In a fraction's numerator: the numerator becomes an array of two rows; a further Enter in the
  // array adds a row.
  Ids ids;
  PageEditor editor = equation_paragraph(ids, "a/b", 3);
  auto handled = equation_line_break(editor, editor_context());
  ASSERT_TRUE(handled);
  ASSERT_TRUE(*handled);
  auto nodes = objects_of(editor);
  ASSERT_TRUE(object_at(nodes, 0));
  ASSERT_EQ(object_at(nodes, 0)->kind, 16u);
  const auto& numerator = object_at(nodes, 0)->arguments.at(0);
  ASSERT_TRUE(object_at(numerator, 0));
  EXPECT_EQ(object_at(numerator, 0)->kind, 15u);
  EXPECT_EQ(object_at(numerator, 0)->arguments.size(), 2u);
  handled = equation_line_break(editor, editor_context());
  ASSERT_TRUE(handled);
  ASSERT_TRUE(*handled);
  nodes = objects_of(editor);
  ASSERT_TRUE(object_at(nodes, 0));
  const auto* array = object_at(object_at(nodes, 0)->arguments.at(0), 0);
  ASSERT_TRUE(array);
  EXPECT_EQ(array->arguments.size(), 3u);
  EXPECT_EQ(math_marker_balance(leaf(editor, 0).text), 0);
  EXPECT_EQ(editor.undo.size(), 2u);
}

TEST(EquationLineBreak, MarksThatDoNotBalanceAreRefused) {
  Ids ids;
  Format math;
  math.math = true;
  Format start = math;
  start.math_object = onestore::MathObject{16, std::nullopt, std::nullopt, {U'/'}};
  PageEditor editor =
      opened_paragraphs(ids, one(text_paragraph(ids, pieces({{kStart, start}, {"ab", math}}))));
  select(editor, caret_at(0, 2));
  const std::string before = leaf(editor, 0).text;
  auto handled = equation_line_break(editor, editor_context());
  ASSERT_FALSE(handled);
  EXPECT_EQ(handled.error(), EditorError{editor_error::Edit{EditError::InvalidStructure}});
  EXPECT_EQ(leaf(editor, 0).text, before);
}

TEST(FormatAfterEquation, TheLastPlainRunOrTheEquationFontMadePlain) {
  Format plain;
  plain.bold = true;
  plain.font = "Tinos";
  const FormattedText mixed = pieces({{"x ", plain}, {"y", onestore::math_format(Format{})}});
  Format expected = plain;
  EXPECT_EQ(format_after_equation(mixed), expected);
  const Format all_math = format_after_equation(professional("a/b"));
  EXPECT_EQ(all_math.font, "Calibri");
  EXPECT_EQ(all_math.italic, false);
  EXPECT_EQ(all_math.math, false);
  EXPECT_EQ(all_math.language, 1033u);
  EXPECT_FALSE(all_math.math_object);
  EXPECT_FALSE(all_math.embedded_object);
}

TEST(EnclosingMathObjects, OutermostFirstWithTheirArguments) {
  // (a/b)/c: FDD0 FDD0 a FDEE b FDEF FDEE c FDEF; offsets 0 1 2-3 4 5-6 7 8 9-10 11.
  const FormattedText text = professional("(a/b)/c");
  EXPECT_TRUE(enclosing_math_objects(text, 0).empty());
  const std::vector<EnclosingMathObject> in_inner = enclosing_math_objects(text, 5);
  ASSERT_EQ(in_inner.size(), 2u);
  EXPECT_EQ(in_inner[0].start, 0u);
  EXPECT_EQ(in_inner[1].start, 1u);
  EXPECT_EQ(in_inner[1].argument, 1u);
  EXPECT_FALSE(in_inner[1].placeholder);
  const std::vector<EnclosingMathObject> in_outer = enclosing_math_objects(text, 9);
  ASSERT_EQ(in_outer.size(), 1u);
  EXPECT_EQ(in_outer[0].argument, 1u);
  EXPECT_EQ(enclosing_math_objects(text, 12).size(), 0u);
}

TEST(BuildUpEquation, TheSameRenderingChangesNothing) {
  Ids ids;
  PageEditor editor = equation_paragraph(ids, "a/b", 7);
  auto changed = build_up_equation(editor, editor_context(), 0, 0, 7, false, 0);
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, EquationChange::NothingToDo);
  EXPECT_TRUE(editor.undo.empty());
  auto linear = equation_to_linear(editor, editor_context());
  ASSERT_TRUE(linear);
  EXPECT_EQ(*linear, EquationChange::Converted);
  EXPECT_EQ(leaf(editor, 0).text.find(kStart), std::string::npos);
}

}  // namespace equations_test
}  // namespace
