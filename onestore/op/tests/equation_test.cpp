// Equations on a writer-made page: the stored text, run index, run formats and run data a written
// equation leaves, the refusals with nothing changed, the way through the dispatcher and the insertion
// command, the committed page read back into the same equation, and the linear form of math nodes.
#include "onestore/op/equation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/page/linear/linear.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace equation_test {

using testing::Changes;
using testing::EditSection;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::le32;
using testing::property_in;
using testing::references_in;
using testing::TextPage;
using Bytes = std::vector<std::uint8_t>;

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

MathNode L(char32_t c) { return MathNode{math_node::Letter{c}}; }
MathNode N(std::string digits) { return MathNode{math_node::Number{std::move(digits)}}; }
MathNode C(char32_t c) { return MathNode{math_node::Character{c}}; }
MathNode W(std::string text) { return MathNode{math_node::Word{std::move(text)}}; }
MathNode O(std::uint32_t kind, std::vector<char32_t> symbols, std::vector<MathArgument> arguments,
           std::optional<std::uint8_t> columns = std::nullopt) {
  return MathNode{math_node::Object{kind, std::move(arguments), columns, std::move(symbols)}};
}

// An equation's runs: each piece's text in its format, one after another.
Paragraph runs_of(std::vector<std::pair<std::u32string, Format>> pieces) {
  Paragraph out;
  for (auto& [text, format] : pieces) {
    out.text += utf8(text);
    out.spans.push_back(Span{out.text.size(), std::move(format)});
  }
  return out;
}

Format math_run(std::optional<MathObject> object = std::nullopt) {
  Format f = math_format(Format{});
  f.math_object = std::move(object);
  return f;
}

const MathObject kPlain{kMathTextKind, std::nullopt, std::nullopt, {}};

// The elements of a stored property-set array, each as its properties (identifier and bytes).
using RunData = std::vector<std::vector<std::pair<std::uint32_t, Bytes>>>;
RunData array_elements(const EditableObject& object, std::uint32_t pid) {
  RunData out;
  auto parsed = parse_property_set(object.bytes);
  if (!parsed) {
    ADD_FAILURE() << to_string(parsed.error());
    return out;
  }
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (property_key(entry.id) != property_key(pid)) continue;
    const auto* sets = std::get_if<property_value::Sets>(&entry.value);
    if (!sets) continue;
    for (std::uint32_t i = sets->first; i < sets->end; ++i) {
      auto& element = out.emplace_back();
      for (const PropertyEntry& p : parsed->sets[i]) {
        Bytes value;
        if (const auto* b = std::get_if<property_value::Bytes>(&p.value)) value.assign(b->bytes.begin(), b->bytes.end());
        element.emplace_back(p.id, std::move(value));
      }
    }
  }
  return out;
}

std::string message_of(const OpFailure& failure) {
  if (const auto* error = std::get_if<Error>(&failure)) return error->message;
  return to_string(std::get<PageEditError>(failure));
}

// The page the tests write into, its body text also carrying a stored text language and an 8-bit text.
TextPage equation_page() {
  TextPage page;
  page.layout.set(page.text, PropertyUpdate{kTextLanguagePid, {0x09, 0x04}});
  page.layout.set(page.text, PropertyUpdate{kTextAsciiPid, {'a', 'b', 'c', 'd', 'e', 'f'}});
  return page;
}

// write_equation_text on the body text of a newly opened equation page, at the edit time.
Result<ObjectChanges> written_on_new_page(const Paragraph& math, const RandomSource& random = random_guid) {
  const TextPage page = equation_page();
  auto s = page.open();
  if (!s) return fail("The page does not open", 0);
  ScopedEditTimeOverride time(kEditFiletime);
  return write_equation_text(*s->working, page.text, math, random);
}

struct Written {
  Changes changes;
  ExGuid text;
  const EditableObject& rich() const { return changes.at(text); }
  std::optional<Bytes> value(std::uint32_t pid) const {
    auto p = property_in(rich(), pid);
    if (!p) return std::nullopt;
    return p->value;
  }
  std::vector<ExGuid> formats() const { return references_in(rich(), kTextRunFormattingPid); }
  std::optional<Bytes> format_value(std::size_t run, std::uint32_t pid) const {
    auto p = property_in(changes.at(formats().at(run)), pid);
    if (!p) return std::nullopt;
    return p->value;
  }
  RunData run_data() const { return array_elements(rich(), kTextRunDataPid); }
};

TEST(WriteEquationText, StoresTheTextWithItsRuns) {
  struct Case {
    std::string name;
    Paragraph math;
    std::function<void(const Written&)> check;
  };
  const MathObject fraction{16, 2, std::nullopt, {U'/'}};
  Format bold = math_run(kPlain);
  bold.bold = true;
  Format plain_text;  // no math flag, no language
  Format german = plain_text;
  german.language = 0x0407;
  const std::vector<Case> cases = {
      {"one math run: no run ends, the all-math language and alignments",
       runs_of({{U"\U0001D465", math_run(kPlain)}}),
       [](const Written& w) {
         EXPECT_EQ(w.value(kTextUnicodePid), (Bytes{0x35, 0xD8, 0x65, 0xDC}));
         EXPECT_EQ(w.value(kTextRunIndexPid), Bytes{});
         EXPECT_EQ(w.formats().size(), 1u);
         EXPECT_EQ(w.value(kModifiedPid), le32(kEditTime32));
         EXPECT_EQ(w.value(kTextLanguagePid), (Bytes{0x7F, 0x00}));
         EXPECT_EQ(w.value(kAlignmentInParentPid), le32(1));
         EXPECT_EQ(w.value(kAlignmentSelfPid), le32(1));
         EXPECT_FALSE(w.value(kTextAsciiPid));
         EXPECT_EQ(w.run_data(), (RunData{{{kMathKindPid, le32(kMathTextKind)}}}));
         // The run format is the character format, language included.
         EXPECT_EQ(w.format_value(0, kLanguagePid), le32(0x1007F));
         EXPECT_EQ(w.format_value(0, kFontPid), utf16le_value("Cambria Math"));
         EXPECT_EQ(property_in(w.changes.at(w.formats()[0]), kMathPid)->id, kMathPid | 0x80000000u);
         EXPECT_EQ(w.changes.at(w.formats()[0]).jcid, kStyleJcid);
         EXPECT_EQ(w.formats()[0].n, 1u);
       }},
      {"three runs: two run ends in UTF-16 units",
       runs_of({{U"\U0001D465", math_run(kPlain)}, {U"+", bold}, {U"1", math_run(kPlain)}}),
       [](const Written& w) {
         Bytes ends = le32(2);
         for (std::uint8_t b : le32(3)) ends.push_back(b);
         EXPECT_EQ(w.value(kTextRunIndexPid), ends);
         EXPECT_EQ(w.formats().size(), 3u);
         EXPECT_EQ(w.run_data().size(), 3u);
       }},
      {"equal character formats share one run-format object",
       runs_of({{U"\uFDD0", math_run(fraction)}, {U"\U0001D44E\uFDEE", math_run(MathObject{16, std::nullopt, std::nullopt, {}})},
                {U"2\uFDEF", math_run(MathObject{16, 1, std::nullopt, {}})}}),
       [&](const Written& w) {
         const std::vector<ExGuid> formats = w.formats();
         ASSERT_EQ(formats.size(), 3u);
         EXPECT_EQ(formats[0], formats[1]);
         EXPECT_EQ(formats[1], formats[2]);
         EXPECT_EQ(w.changes.size(), 2u);  // the text and one run format
         EXPECT_EQ(w.run_data(), (RunData{
                                     {{kMathKindPid, le32(16)}, {kMathArgumentsPid, le32(2)}, {kMathSymbolPids[0], {'/', 0}}},
                                     {{kMathKindPid, le32(16)}},
                                     {{kMathKindPid, le32(16)}, {kMathArgumentsPid, le32(1)}}}));
       }},
      {"a run without the math flag leaves language and alignments as they were",
       runs_of({{U"\U0001D465", math_run(kPlain)}, {U" and", plain_text}}),
       [](const Written& w) {
         EXPECT_EQ(w.value(kTextLanguagePid), (Bytes{0x09, 0x04}));
         EXPECT_FALSE(w.value(kAlignmentInParentPid));
         EXPECT_FALSE(w.value(kAlignmentSelfPid));
         // The run without a math object has an empty element.
         EXPECT_EQ(w.run_data(), (RunData{{{kMathKindPid, le32(kMathTextKind)}}, {}}));
       }},
      {"a run without a language is stored as 0x0409, one with 0x0407 keeps it; no math object, no run data",
       runs_of({{U"one", plain_text}, {U"zwei", german}}),
       [](const Written& w) {
         EXPECT_EQ(w.format_value(0, kLanguagePid), le32(0x0409));
         EXPECT_EQ(w.format_value(1, kLanguagePid), le32(0x0407));
         EXPECT_FALSE(w.value(kTextRunDataPid));
         EXPECT_EQ(w.value(kTextUnicodePid), utf16le_value("onezwei"));
       }},
      {"columns, and of four symbols the first three",
       runs_of({{U"\uFDD0", math_run(MathObject{20, 4, 2, {U'a', U'b', U'c', U'd'}})}}),
       [](const Written& w) {
         EXPECT_EQ(w.run_data(), (RunData{{{kMathKindPid, le32(20)},
                                                                            {kMathArgumentsPid, le32(4)},
                                                                            {kMathColumnsPid, {2}},
                                                                            {kMathSymbolPids[0], {'a', 0}},
                                                                            {kMathSymbolPids[1], {'b', 0}},
                                                                            {kMathSymbolPids[2], {'c', 0}}}}));
       }},
      {"no runs at all counts as all math", Paragraph{"", {}},
       [](const Written& w) {
         EXPECT_EQ(w.value(kTextUnicodePid), Bytes{});
         EXPECT_EQ(w.formats().size(), 0u);
         EXPECT_EQ(w.value(kTextLanguagePid), (Bytes{0x7F, 0x00}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto changes = written_on_new_page(c.math);
    ASSERT_TRUE(changes) << to_string(changes.error());
    c.check(Written{std::move(*changes), equation_page().text});
  }
}

TEST(WriteEquationText, RefusesWhatItCannotStore) {
  struct Case {
    std::string name;
    Paragraph math;
    const char* message;
    RandomSource random = random_guid;
  };
  const Paragraph x = runs_of({{U"\U0001D465", math_run(kPlain)}});
  Paragraph beyond = x;
  beyond.spans.front().end = 5;
  Paragraph inside = x;
  inside.spans.front().end = 2;
  Paragraph backwards = runs_of({{U"ab", math_run(kPlain)}, {U"c", math_run()}});
  backwards.spans.front().end = 2;
  backwards.spans.back().end = 1;
  const std::vector<Case> cases = {
      {"an embedded object", runs_of({{U"a\uFFFCb", math_run(kPlain)}}), "Equations cannot hold embedded objects"},
      {"a run end past the text", beyond, "Text range is outside the paragraph or splits a surrogate pair"},
      {"a run end inside a character", inside, "Text range is outside the paragraph or splits a surrogate pair"},
      {"run ends out of order", backwards, "Equation runs end in text order"},
      {"a symbol beyond one unit",
       runs_of({{U"\uFDD0", math_run(MathObject{10, 1, std::nullopt, {U'a', U'\U0001D44E'}})}}),
       "Math symbols are single UTF-16 units"},
      {"a surrogate symbol", runs_of({{U"\uFDD0", math_run(MathObject{10, 1, std::nullopt, {char32_t{0xD835}}})}}),
       "Math symbols are single UTF-16 units"},
      {"the random source fails", x, "System random source failed",
       []() -> Result<Guid> { return fail("System random source failed", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto changes = written_on_new_page(c.math, c.random);
    ASSERT_FALSE(changes);
    EXPECT_STREQ(changes.error().message, c.message);
    EXPECT_EQ(changes.error().offset, 0u);
  }
  // A symbol after the third is not stored, so it is not looked at either.
  EXPECT_TRUE(written_on_new_page(
      runs_of({{U"\uFDD0", math_run(MathObject{10, 1, std::nullopt, {U'a', U'b', U'c', U'\U0001D44E'}})}})));
}

// The fraction (a + b) / 2 followed by " = " and the root of x, as the display builder makes it.
std::vector<MathNode> sample_nodes() {
  return {O(16, {U'/'}, {{L(U'a'), C(U'+'), L(U'b')}, {N("2")}}), C(U' '), C(U'='), C(U' '),
          O(25, {U'√'}, {{}, {L(U'x')}})};
}

Edit equation_edit(const ExGuid& text, Paragraph math) {
  return Edit{kEditFiletime, {op::Page{testing::PageLayout::space(), page_op::Equation{text, std::move(math)}}}};
}

TEST(ApplyEquation, TheCommittedPageReadsBackTheEquation) {
  const TextPage page = equation_page();
  auto s = page.open();
  ASSERT_TRUE(s);
  const Paragraph math = equation_text(sample_nodes(), Format{});
  auto applied = apply_ops(s->section, "Ann", equation_edit(page.text, math));
  ASSERT_TRUE(applied) << to_string(applied.error());
  {
    auto working = working_revision(s->section, testing::PageLayout::space());
    ASSERT_TRUE(working);
    const auto& objects = (*working)->view.decoded.objects;
    EXPECT_EQ(objects.at(page.text).modified, kEditTime32);
    EXPECT_EQ(objects.at(page.paragraph).modified, testing::kLayoutTime);  // nothing above is stamped
  }

  OpenSection reopened = testing::committed_and_reopened(s->section);
  auto model = open_page_model(reopened, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  const PageParagraph* paragraph = find_paragraph(*model, page.paragraph);
  ASSERT_TRUE(paragraph);
  const Paragraph& stored = std::get<TextObject>(paragraph->content).text;
  EXPECT_EQ(stored.text, math.text);
  EXPECT_EQ(stored.spans, math.spans);
  auto nodes = equation_objects(stored);
  ASSERT_TRUE(nodes) << to_string(nodes.error());
  EXPECT_EQ(*nodes, sample_nodes());
}

TEST(ApplyEquation, OnlyAnEditableRichTextTakesAnEquation) {
  const Paragraph math = equation_text(sample_nodes(), Format{});
  struct Case {
    std::string name;
    std::function<ExGuid(const TextPage&)> target;
    Paragraph math;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a paragraph", [](const TextPage& p) { return p.paragraph; }, math, "Select a rich-text object"},
      {"an object not on the page", [](const TextPage&) { return ExGuid{testing::fixture_guid(1), 99}; }, math,
       ex_guid_text(ExGuid{testing::fixture_guid(1), 99}) + " is not on the page"},
      {"an embedded object", [](const TextPage& p) { return p.text; }, runs_of({{U"\uFFFC", math_run(kPlain)}}),
       "Equations cannot hold embedded objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page = equation_page();
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto applied = apply_ops(s->section, "Ann", equation_edit(c.target(page), c.math));
    ASSERT_FALSE(applied);
    EXPECT_EQ(to_string(applied.error()), c.message);
    auto working = working_revision(s->section, testing::PageLayout::space());
    ASSERT_TRUE(working);
    s->working = *working;
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

TEST(ApplyEquation, ANewParagraphGetsTheSameEquationAsAnExistingText) {
  const Paragraph math = equation_text(sample_nodes(), Format{});
  const ExGuid paragraph{testing::fixture_guid(1), 150};
  const ExGuid text{testing::fixture_guid(1), 151};
  PageParagraph inserted;
  inserted.id = paragraph;
  inserted.content = TextObject{text, std::nullopt, math, {}};

  const TextPage page = equation_page();
  auto s = page.open();
  ASSERT_TRUE(s);
  {
    ScopedEditTimeOverride time(kEditFiletime);
    const PageOpContext context{s->section, "Ann", testing::PageLayout::space()};
    auto added = insert_at_anchor(context, page.outline, insert_anchor::AtEnd{}, inserted, std::nullopt);
    ASSERT_TRUE(added) << message_of(added.error());
  }
  auto applied = apply_ops(s->section, "Ann", equation_edit(page.text, math));
  ASSERT_TRUE(applied) << to_string(applied.error());

  OpenSection reopened = testing::committed_and_reopened(s->section);
  auto model = open_page_model(reopened, testing::PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());
  const PageParagraph* inserted_back = find_paragraph(*model, paragraph);
  const PageParagraph* existing = find_paragraph(*model, page.paragraph);
  ASSERT_TRUE(inserted_back && existing);
  const Paragraph& new_text = std::get<TextObject>(inserted_back->content).text;
  EXPECT_EQ(new_text, std::get<TextObject>(existing->content).text);
  auto nodes = equation_objects(new_text);
  ASSERT_TRUE(nodes) << to_string(nodes.error());
  EXPECT_EQ(*nodes, sample_nodes());

  auto working = working_revision(reopened, testing::PageLayout::space());
  ASSERT_TRUE(working);
  auto language = own_property_bytes((*working)->objects.revision.objects.at(text), kTextLanguagePid);
  ASSERT_TRUE(language && *language);
  EXPECT_EQ(Bytes((*language)->begin(), (*language)->end()), (Bytes{0x7F, 0x00}));
}

TEST(LinearEquation, WritesTheNotationTheParserReads) {
  struct Case {
    std::string name;
    std::vector<MathNode> nodes;
    std::optional<std::u32string> expected;
    bool parses_back = true;  // the parser reads the same nodes from the text
  };
  const std::vector<Case> cases = {
      {"letters in italics, operators and numbers as they are", {L(U'x'), C(U'+'), N("1")}, U"\U0001D465+1"},
      {"h, capitals and Greek", {L(U'h'), L(U'A'), L(U'α'), L(U'ω'), W("sin")}, U"\u210E\U0001D434\U0001D6FC\U0001D714sin",
       false},  // italic Greek reads back as itself
      {"a fraction of bare operands", {O(16, {U'/'}, {{L(U'a')}, {N("2")}})}, U"\U0001D44E/2"},
      {"a numerator with an operator in parentheses", {O(16, {U'/'}, {{L(U'a'), C(U'+'), L(U'b')}, {N("2")}})},
       U"(\U0001D44E+\U0001D44F)/2"},
      {"a cube root", {O(25, {U'√'}, {{N("3")}, {L(U'x')}})}, U"\u221B\U0001D465"},
      {"a fourth root", {O(25, {U'√'}, {{N("4")}, {L(U'x')}})}, U"\u221C\U0001D465"},
      {"a root of another degree", {O(25, {U'√'}, {{N("5")}, {L(U'x')}})}, U"\u221A(5&\U0001D465)"},
      {"a square root of a sum", {O(25, {U'√'}, {{}, {L(U'x'), C(U'+'), N("1")}})}, U"\u221A(\U0001D465+1)"},
      {"a 2 by 2 matrix", {O(20, {U'■'}, {{N("1")}, {N("2")}, {N("3")}, {N("4")}}, 2)}, U"\u25A0(1&2@3&4)"},
      {"a matrix without columns", {O(20, {U'■'}, {{N("1")}})}, std::nullopt},
      {"a sum over a letter", {O(21, {U'∑'}, {{}, {}, {L(U'i')}})}, U"\u2211\u2592\U0001D456"},
      {"an n-ary without its symbol is a sum", {O(21, {}, {{}, {}, {L(U'i')}})}, U"\u2211\u2592\U0001D456", false},
      {"a sum over a sum", {O(21, {U'∑'}, {{}, {}, {L(U'i'), C(U'+'), N("1")}})},
       U"\u2211\u2592\u3016\U0001D456+1\u3017"},
      {"an integral with limits", {O(21, {U'∫'}, {{N("0")}, {N("1")}, {L(U'x')}})}, U"\u222B_0^1\u2592\U0001D465"},
      {"a space after a fraction is doubled", {O(16, {U'/'}, {{L(U'a')}, {N("2")}}), C(U' '), L(U'b')},
       U"\U0001D44E/2  \U0001D44F"},
      {"scripts", {O(30, {U'_'}, {{L(U'x')}, {L(U'i')}, {N("2")}}), O(31, {U'^'}, {{L(U'e')}, {L(U'x'), C(U'+'), N("1")}})},
       U"\U0001D465_\U0001D456^2\U0001D452^(\U0001D465+1)"},
      {"brackets, accent, box, overbar", {O(13, {U'[', U']'}, {{L(U'a')}}), O(10, {U'\u0302'}, {{L(U'a')}}),
                                          O(11, {U'□'}, {{L(U'a')}}), O(23, {U'¯'}, {{L(U'a')}})},
       U"[\U0001D44E]\U0001D44E\u00A0\u0302\u25A1\U0001D44E\u00AF\U0001D44E"},
      {"limits below and above", {O(19, {U'_'}, {{W("lim")}, {L(U'n')}}), O(19, {U'┬'}, {{L(U'a')}, {L(U'b')}}),
                                  O(33, {U'┴'}, {{L(U'a')}, {L(U'b')}})},
       U"lim_\U0001D45B\U0001D44E\u252C\U0001D44F\U0001D44E\u2534\U0001D44F"},
      {"an equation array", {O(15, {U'█'}, {{L(U'a')}, {L(U'b')}}, 1)}, U"\u2588(\U0001D44E@\U0001D44F)"},
      {"a box without its symbol", {O(11, {}, {{L(U'a')}})}, std::nullopt},
      {"a fraction of one argument", {O(16, {U'/'}, {{L(U'a')}})}, std::nullopt},
      {"a structure of kind 14", {O(14, {}, {{L(U'a')}})}, std::nullopt},
      {"a kind 14 deep inside", {O(16, {U'/'}, {{O(14, {}, {{}})}, {N("2")}})}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = write_linear_equation(c.nodes);
    if (!c.expected) {
      EXPECT_FALSE(written);
      EXPECT_FALSE(linear_equation_runs(c.nodes, Format{}));
      continue;
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, utf8(*c.expected));
    if (c.parses_back) {
      EXPECT_EQ(parse_linear_equation(*written, false), c.nodes);
    }
  }
}

TEST(LinearEquation, RunsCoverTheLinearTextInOneFormat) {
  Format base;
  base.bold = true;
  base.hyperlink_label = true;
  auto runs = linear_equation_runs(std::vector<MathNode>{L(U'x'), C(U'+'), N("1")}, base);
  ASSERT_TRUE(runs);
  Format expected = math_format(base);
  expected.math_object = kPlain;
  EXPECT_EQ(linear_math_format(base), expected);
  EXPECT_EQ(*runs, rich_text_with_format(utf8(U"\U0001D465+1"), expected));
  EXPECT_EQ(expected.bold, true);
  EXPECT_FALSE(expected.hyperlink_label);
}

}  // namespace equation_test
}  // namespace
}  // namespace onestore
