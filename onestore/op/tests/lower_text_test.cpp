#include "onestore/op/lower/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_text_test {

using namespace testing;
namespace fv = format_value;

// Runs as the page model holds them once stored: every run has a language.
Format plain() {
  Format f;
  f.language = 1033;
  return f;
}

Format with(auto Format::*field, auto value) {
  Format f = plain();
  f.*field = value;
  return f;
}

// The page with the title its outlines give it, as the resolver keeps it after a text edit.
Page titled(Page page) {
  refresh_page_title(page, std::nullopt);
  return page;
}

Paragraph runs(std::vector<TextPiece> pieces) { return formatted_text_from_pieces(pieces); }

PageParagraph formatted_para(std::uint32_t id, Paragraph text) {
  PageParagraph p = text_para(id, "");
  std::get<TextObject>(p.content).text = std::move(text);
  return p;
}

Page one_paragraph(Paragraph text) { return titled(page_of({outline_of(1, {formatted_para(2, std::move(text))})})); }

// An equation below a heading, which gives the page its title.
Page equation_page(Paragraph text) {
  return titled(page_of({outline_of(1, {text_para(3, "Heading"), formatted_para(2, std::move(text))})}));
}

// Runs one phase on a working page, as the driver would after the earlier phases.
struct PhaseRun {
  Page working;
  Page after;
  Page before;
  LoweringContext context;

  Result<void> run(Result<void> (*phase)(LoweringContext&, const IndexedPage&)) {
    context.page = working;
    auto index = index_page_model(after, false);
    if (!index) return std::unexpected(index.error());
    return phase(context, *index);
  }
  Result<void> formatting() {
    context.page = working;
    auto before_index = index_page_model(before, false);
    if (!before_index) return std::unexpected(before_index.error());
    auto after_index = index_page_model(after, false);
    if (!after_index) return std::unexpected(after_index.error());
    return lower_text_formatting(context, *before_index, *after_index);
  }
};

TEST(LowerText, ChangedTextsBecomeOneReplacementOfTheirMiddle) {
  struct Case {
    std::string before;
    std::string after;
    Utf16Range range;
    std::string with;
  };
  const std::vector<Case> cases = {
      {"abc", "abXc", {2, 2}, "X"},
      {"aXa", "aYa", {1, 2}, "Y"},
      {"ab", "b", {0, 1}, ""},
      {"aa", "aaa", {2, 2}, "a"},  // the prefix is taken first
      {"aaa", "aa", {2, 3}, ""},
      {"ab", "abab", {2, 2}, "ab"},
      {"abab", "ab", {2, 4}, ""},
      {"xabc", "abc", {0, 1}, ""},
      {"abcbc", "abc", {3, 5}, ""},  // the suffix never reaches back into the prefix
      {"hello", "", {0, 5}, ""},
      {"", "new", {0, 0}, "new"},
      {"a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x81" "b", {1, 3}, "\xF0\x9F\x98\x81"},  // two units each
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80yx", {2, 2}, "y"},
      {"a\xC3\xA9" "b", "a\xC3\xAA" "b", {1, 2}, "\xC3\xAA"},  // same lead byte, other character
      {"caf\xC3\xA9", "cafe", {3, 4}, "e"},
      {"x\xC3\xA9", "y\xC3\xA9", {0, 1}, "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + " -> " + c.after);
    const Page before = titled(page_of({outline_of(1, {text_para(2, c.before)})}));
    const Page after = titled(page_of({outline_of(1, {text_para(2, c.after)})}));
    expect_lowering(before, after, {page_op::Text{lid(1002), c.range, c.with}});
  }
}

TEST(LowerText, OnlyChangedParagraphsAreReplacedInIdentityOrder) {
  const Page before = titled(page_of({outline_of(1, {text_para(5, "five"), text_para(2, "two"), text_para(3, "three")})}));
  const Page after = titled(page_of({outline_of(1, {text_para(5, "fife"), text_para(2, "two"), text_para(3, "thee")})}));
  expect_lowering(before, after,
                  {page_op::Text{lid(1003), {2, 3}, ""}, page_op::Text{lid(1005), {2, 3}, "f"}});
}

TEST(LowerText, TextChangeRefusals) {
  const Page before = page_of({outline_of(1, {text_para(2, "same")})});
  Page renamed = before;
  std::get<TextObject>(first_paragraphs(renamed)[0].content).id = lid(77);
  expect_refused(before, renamed, "Text object identities cannot change");  // even with the text unchanged
  // What the stored page never takes is refused as the operation is recorded.
  expect_refused(before, page_of({outline_of(1, {text_para(2, "two\nlines")})}), "Use ordinary paragraph text");

  struct Case {
    Page working;
    std::string_view message;
  };
  PageParagraph picture;
  picture.id = lid(2);
  picture.content = Image{lid(1002), {}, {}, {}, {}, {}, false, {}, {}, {}, {}};
  const std::vector<Case> cases = {
      {page_of({outline_of(1, {text_para(3, "other")})}), "A paragraph is missing after structural edits"},
      {page_of({outline_of(1, {picture})}), "A paragraph is missing after structural edits"},
  };
  for (const auto& c : cases) {
    PhaseRun phase{c.working, before, before, {}};
    auto result = phase.run(lower_text_changes);
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string_view(result.error().message), c.message);
    EXPECT_TRUE(phase.context.ops.empty());
  }
}

TEST(LowerText, EquationsAreReplacedWhole) {
  const Format math = with(&Format::math, true);
  const Format math_font = [&] {
    Format f = math;
    f.font = "Cambria Math";
    return f;
  }();
  struct Case {
    std::string name;
    Paragraph before;
    Paragraph after;
  };
  const std::vector<Case> cases = {
      {"runs changed, string kept", runs({{"x", math}}), runs({{"x", math_font}})},
      {"marked by U+FDD0", runs({{"a", plain()}}), runs({{"\xEF\xB7\x90" "a", plain()}})},
      {"the working text was the equation", runs({{"\xEF\xB7\x90" "a", plain()}}), runs({{"a", plain()}})},
      {"math runs added", runs({{"xy", plain()}}), runs({{"x", plain()}, {"y", math}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(equation_page(c.before), equation_page(c.after), {page_op::Equation{lid(1002), c.after}});
  }
  // An unchanged equation is left alone.
  expect_lowering(equation_page(runs({{"x", math}})), equation_page(runs({{"x", math}})), {});
}

TEST(LowerText, EquationRefusalsAndPlainTexts) {
  const Page after = one_paragraph(runs({{"x", with(&Format::math, true)}}));
  PhaseRun missing{page_of({outline_of(1, {text_para(3, "x")})}), after, after, {}};
  auto result = missing.run(lower_equations);
  ASSERT_FALSE(result);
  EXPECT_EQ(std::string_view(result.error().message), "An equation paragraph is missing after placement");
  EXPECT_TRUE(missing.context.ops.empty());

  // A changed plain text is the text phase's, not an equation.
  PhaseRun plain_text{one_paragraph(runs({{"x", plain()}})), one_paragraph(runs({{"y", plain()}})), {}, {}};
  ASSERT_TRUE(plain_text.run(lower_equations));
  EXPECT_TRUE(plain_text.context.ops.empty());
}

TEST(LowerText, FormattingBecomesRangesOfChangedAttributes) {
  const Format bold = with(&Format::bold, true);
  const Format italic = with(&Format::italic, true);
  const Format bold_italic = [&] {
    Format f = italic;
    f.bold = true;
    return f;
  }();
  const Format arial = with(&Format::font, std::string("Arial"));
  const Format italic_10 = [&] {
    Format f = italic;
    f.font_size = 10.0f;
    return f;
  }();
  const Format hidden_bold_font = [&] {
    Format f = with(&Format::font, std::string("Arial"));
    f.hidden = true;
    f.bold = true;
    return f;
  }();
  struct Case {
    std::string name;
    Paragraph before;
    Paragraph after;
    std::vector<PageOp> ops;
  };
  const auto format = [](Utf16Range range, std::vector<FormatValue> set, std::vector<FormatAttribute> clear) -> PageOp {
    return page_op::Format{lid(1002), range, std::move(set), std::move(clear)};
  };
  const std::vector<Case> cases = {
      {"bold middle word", runs({{"one two three", plain()}}),
       runs({{"one ", plain()}, {"two", bold}, {" three", plain()}}), {format({4, 7}, {fv::Bold{true}}, {})}},
      {"same change on neighbours merges", runs({{"one ", plain()}, {"two", italic}}),
       runs({{"one ", bold}, {"two", bold_italic}}), {format({0, 7}, {fv::Bold{true}}, {})}},
      {"unchanged stretch between", runs({{"abc", plain()}}), runs({{"a", bold}, {"b", plain()}, {"c", bold}}),
       {format({0, 1}, {fv::Bold{true}}, {}), format({2, 3}, {fv::Bold{true}}, {})}},
      {"font removed", runs({{"word", arial}}), runs({{"word", plain()}}), {format({0, 4}, {}, {FormatAttribute::Font})}},
      {"size set, italic removed", runs({{"word", italic}}), runs({{"word", with(&Format::font_size, 10.0f)}}),
       {format({0, 4}, {fv::FontSize{10.0f}}, {FormatAttribute::Italic})}},
      {"size changed", runs({{"word", italic_10}}), runs({{"word", [&] {
                                                             Format f = italic_10;
                                                             f.font_size = 12.0f;
                                                             return f;
                                                           }()}}),
       {format({0, 4}, {fv::FontSize{12.0f}}, {})}},
      {"attributes in table order", runs({{"word", plain()}}), runs({{"word", hidden_bold_font}}),
       {format({0, 4}, {fv::Bold{true}, fv::Hidden{true}, fv::Font{"Arial"}}, {})}},
      {"colour and no colour", runs({{"ab", plain()}}),
       runs({{"a", with(&Format::color, 0x00332211u)}, {"b", with(&Format::highlight, 0xFF000000u)}}),
       {format({0, 1}, {fv::Color{Rgb{0x11, 0x22, 0x33}}}, {}), format({1, 2}, {fv::Highlight{std::nullopt}}, {})}},
      // The paragraph's language is its format's first; the runs that already had one follow here.
      {"language changed", runs({{"mot", plain()}}), runs({{"mot", with(&Format::language, 1036u)}}),
       {page_op::Paragraph{lid(2), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1036u},
        format({0, 3}, {fv::Language{1036}}, {})}},
      {"empty paragraph", runs({{"", plain()}}), runs({{"", bold}}), {format({0, 0}, {fv::Bold{true}}, {})}},
      {"surrogate pair counts two", runs({{"\xF0\x9F\x98\x80x", plain()}}),
       runs({{"\xF0\x9F\x98\x80", bold}, {"x", plain()}}), {format({0, 2}, {fv::Bold{true}}, {})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(one_paragraph(c.before), one_paragraph(c.after), c.ops);
  }
}

TEST(LowerText, TextAndFormattingTogether) {
  const Format bold = with(&Format::bold, true);
  const Page before = one_paragraph(runs({{"one two", plain()}}));
  const Page after = one_paragraph(runs({{"one ", plain()}, {"twos", bold}}));
  expect_lowering(before, after,
                  {page_op::Text{lid(1002), {7, 7}, "s"}, page_op::Format{lid(1002), {4, 8}, {fv::Bold{true}}, {}}});
}

TEST(LowerText, FormattingRefusals) {
  const Page before = one_paragraph(runs({{"ab", plain()}}));
  Format centred = plain();
  centred.alignment = 1;
  Format spaced = plain();
  spaced.line_spacing = 1.5f;
  struct Case {
    std::string name;
    Page working;
    Page after;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"lost language", before, one_paragraph(runs({{"ab", Format{}}})),
       "Inherited character formatting cannot be restored"},
      {"alignment on some runs", before, one_paragraph(runs({{"a", plain()}, {"b", centred}})),
       "Fields and paragraph spacing cannot be edited through the page model"},
      {"line spacing on some runs", before, one_paragraph(runs({{"a", spaced}, {"b", plain()}})),
       "Fields and paragraph spacing cannot be edited through the page model"},
      {"texts differ", before, one_paragraph(runs({{"abc", plain()}})), "Text edits did not converge on the model"},
      {"paragraph missing", page_of({outline_of(1, {text_para(3, "ab")})}), before,
       "A paragraph is missing after text edits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseRun phase{c.working, c.after, before, {}};
    auto result = phase.formatting();
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string_view(result.error().message), c.message);
    EXPECT_TRUE(phase.context.ops.empty());
  }
}

TEST(LowerText, NewTextObjectsMayGoWithoutALanguage) {
  // The text object is not on the page before: it came in with this edit and has nothing to inherit.
  const Page working = one_paragraph(runs({{"ab", with(&Format::bold, true)}}));
  const Page after = one_paragraph(runs({{"ab", Format{}}}));
  PhaseRun phase{working, after, page_of({outline_of(1, {text_para(9, "")})}), {}};
  ASSERT_TRUE(phase.formatting());
  EXPECT_EQ(phase.context.ops,
            (std::vector<PageOp>{page_op::Format{lid(1002), {0, 2}, {}, {FormatAttribute::Bold}}}));
}

// The text stored_paragraph_text gives is the text the lowering's operations, resolved on the page before,
// leave; where the change asks for a language to go, it is the text of a change that keeps it.
TEST(StoredText, IsWhatTheResolvedOperationsLeave) {
  const Format italic = with(&Format::italic, true);
  const Format coloured = with(&Format::color, 0x00C000u);
  const Format bold = with(&Format::bold, true);
  Format open_italic;
  open_italic.italic = true;
  struct Case {
    std::string name;
    Paragraph before;
    Paragraph after;
    Paragraph reachable;  // what the lowering is asked for: `after`, its languages kept
  };
  const std::vector<Case> cases = {
      {"typed in the middle", runs({{"abc", plain()}}), runs({{"abXc", plain()}}), runs({{"abXc", plain()}})},
      // The typed space is read as the one that was there, so the next run's format is what is changed.
      {"a space typed before a space", runs({{"ab", italic}, {" cd", coloured}}),
       runs({{"ab ", italic}, {" cd", coloured}}), runs({{"ab ", italic}, {" cd", coloured}})},
      {"text and formatting", runs({{"one two", plain()}}), runs({{"one ", plain()}, {"twos", bold}}),
       runs({{"one ", plain()}, {"twos", bold}})},
      {"a language left out", runs({{"ab", italic}, {" cd", coloured}}),
       runs({{"ab ", open_italic}, {" cd", coloured}}), runs({{"ab ", italic}, {" cd", coloured}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Page before = one_paragraph(c.before);
    const Page reachable = one_paragraph(c.reachable);
    auto ops = lower_page_change(before, reachable);
    ASSERT_TRUE(ops) << ops.error().message;
    Page working = before;
    for (const PageOp& op : *ops) ASSERT_TRUE(resolve_page_op(working, op));
    auto stored = stored_paragraph_text(formatted_para(2, c.before), formatted_para(2, c.after), {}, false);
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(*stored, std::get<TextObject>(first_paragraphs(working).front().content).text);
  }
}

TEST(FormatServices, FormatAtTakesTheRunEndingAfterTheOffset) {
  const Format bold = with(&Format::bold, true);
  const Format italic = with(&Format::italic, true);
  const Paragraph text = runs({{"a", bold}, {"\xF0\x9F\x98\x80" "b", italic}});  // units: a 0, pair 1-2, b 3
  struct Case {
    std::uint32_t offset;
    std::optional<Format> format;
  };
  const std::vector<Case> cases = {{0, bold}, {1, italic}, {3, italic}, {4, italic}, {2, std::nullopt}, {5, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto found = format_at(text, c.offset);
    if (c.format) {
      ASSERT_TRUE(found) << found.error().message;
      EXPECT_EQ(*found, *c.format);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(std::string_view(found.error().message),
                "Text range is outside the paragraph or splits a surrogate pair");
    }
  }
}

TEST(FormatServices, RunEndsOffCharacterBoundariesAreRefused) {
  const Paragraph good = runs({{"\xC3\xA9", plain()}});
  Paragraph split = good;
  split.spans = {Span{1, plain()}, Span{2, with(&Format::bold, true)}};
  Paragraph past = good;
  past.spans = {Span{3, plain()}};
  for (const Paragraph* bad : {&split, &past}) {
    // The same bad run ends on both sides line up, and are refused all the same.
    for (const auto& [current, target] : {std::pair{bad, &good}, std::pair{&good, bad}, std::pair{bad, bad}}) {
      auto ranges = format_ranges(*current, *target, false);
      ASSERT_FALSE(ranges);
      EXPECT_EQ(std::string_view(ranges.error().message),
                "Text range is outside the paragraph or splits a surrogate pair");
    }
  }
}

TEST(FormatServices, DeltaOfEveryAttribute) {
  Format all = plain();
  all.bold = true;
  all.italic = false;
  all.underline = true;
  all.strike = true;
  all.superscript = true;
  all.subscript = false;
  all.hidden = true;
  all.hyperlink = true;
  all.hyperlink_label = true;
  all.math = true;
  all.font = "Arial";
  all.font_size = 9.0f;
  all.color = 0x0000FFu;
  all.highlight = 0x00FF00u;
  all.language = 1031;
  auto set = format_delta(Format{}, all, false);
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(set->set, (std::vector<FormatValue>{
                          fv::Bold{true}, fv::Italic{false}, fv::Underline{true}, fv::Strike{true},
                          fv::Superscript{true}, fv::Subscript{false}, fv::Hidden{true}, fv::Hyperlink{true},
                          fv::HyperlinkLabel{true}, fv::Math{true}, fv::Font{"Arial"}, fv::FontSize{9.0f},
                          fv::Color{Rgb{0xFF, 0, 0}}, fv::Highlight{Rgb{0, 0xFF, 0}}, fv::Language{1031}}));
  EXPECT_TRUE(set->clear.empty());
  auto cleared = format_delta(all, plain(), false);
  ASSERT_TRUE(cleared) << cleared.error().message;
  using A = FormatAttribute;
  EXPECT_EQ(cleared->set, (std::vector<FormatValue>{fv::Language{1033}}));
  EXPECT_EQ(cleared->clear, (std::vector<FormatAttribute>{A::Bold, A::Italic, A::Underline, A::Strike, A::Superscript,
                                                          A::Subscript, A::Hidden, A::Hyperlink, A::HyperlinkLabel,
                                                          A::Math, A::Font, A::FontSize, A::Color, A::Highlight}));
  auto same = format_delta(all, all, false);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, FormatDelta{});
}

TEST(FormatServices, ParagraphAttributesMustAgree) {
  struct Case {
    std::string name;
    Format before;
    Format after;
    bool agree;
  };
  const auto set = [](auto Format::*field, auto value) {
    Format f;
    f.*field = value;
    return f;
  };
  const std::vector<Case> cases = {
      {"unset alignment is 0", Format{}, set(&Format::alignment, std::uint8_t{0}), true},
      {"alignment", Format{}, set(&Format::alignment, std::uint8_t{2}), false},
      {"unset direction is left to right", Format{}, set(&Format::rtl, false), true},
      {"direction", Format{}, set(&Format::rtl, true), false},
      {"embedded object", set(&Format::embedded_object, true), Format{}, false},
      {"unset spacing is 0", Format{}, set(&Format::space_before, 0.0f), true},
      {"space before", Format{}, set(&Format::space_before, 6.0f), false},
      {"space after", Format{}, set(&Format::space_after, 6.0f), false},
      {"line spacing", Format{}, set(&Format::line_spacing, 1.0f), false},
      {"list spacing", Format{}, set(&Format::list_spacing, 1.0f), false},
      {"NaN never agrees", set(&Format::space_after, NAN), set(&Format::space_after, NAN), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto delta = format_delta(c.before, c.after, true);
    EXPECT_EQ(delta.has_value(), c.agree);
    if (!c.agree) {
      EXPECT_EQ(std::string_view(delta.error().message),
                "Fields and paragraph spacing cannot be edited through the page model");
    }
  }
}

}  // namespace lower_text_test
}  // namespace
}  // namespace onestore
