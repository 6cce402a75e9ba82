#include "onestore/op/lower/paragraph_properties.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_paragraph_properties_test {

using namespace testing;

using Phase = std::function<Result<void>(LoweringContext&, const IndexedPage&)>;

Page one_outline(std::vector<PageParagraph> paragraphs) { return page_of({outline_of(1, std::move(paragraphs))}); }

PageParagraph at_level(PageParagraph p, std::uint32_t level) {
  p.level = level;
  return p;
}

Paragraph runs(std::vector<std::pair<std::string, Format>> parts) {
  Paragraph text;
  for (auto& [words, format] : parts) {
    text.text += words;
    text.spans.push_back(Span{text.text.size(), format});
  }
  return text;
}

PageParagraph runs_para(std::uint32_t id, Paragraph text) {
  PageParagraph p = text_para(id, "");
  std::get<TextObject>(p.content).text = std::move(text);
  return p;
}

Format with(std::function<void(Format&)> set) {
  Format f;
  set(f);
  return f;
}

const Format kBold = with([](Format& f) { f.bold = true; });

Definition style_definition(std::string name) { return Definition{kind::Style{std::move(name), std::nullopt}, {}}; }
Definition list_definition(std::string format) {
  return Definition{kind::List{std::nullopt, std::move(format), std::nullopt, std::nullopt}, {}};
}

const ExGuid kStyle = lid(500), kOtherStyle = lid(501), kList = lid(510), kOtherList = lid(511);

struct Case {
  const char* name;
  Page before;
  Page after;
  std::vector<PageOp> ops;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(c.before, c.after, c.ops);
  }
}

TEST(LowerParagraphLevels, ChangedLevelsInDocumentOrder) {
  Case deeper{"one level deeper", one_outline({text_para(2, "a"), at_level(text_para(3, "b", 2), 2), text_para(4, "c")}),
              {}, {page_op::Level{lid(3), 3}}};
  deeper.after = deeper.before;
  first_paragraphs(deeper.after)[1].level = 3;

  Case subtree{"a parent takes its children along", one_outline({text_para(2, "a"), at_level(text_para(3, "b", 2), 2)}),
               one_outline({at_level(text_para(2, "a"), 2), at_level(text_para(3, "b", 2), 3)}),
               {page_op::Level{lid(2), 2}}};

  // Identity order would put paragraph 3 before the cell's paragraph 20.
  Case cells{"cells right after their table", one_outline({table_para(10, {text_para(20, "cell")}), text_para(3, "b")}),
             one_outline({table_para(10, {at_level(text_para(20, "cell"), 2)}), at_level(text_para(3, "b"), 2)}),
             {page_op::Level{lid(20), 2}, page_op::Level{lid(3), 2}}};

  Case outlines{"outlines in identity order",
                page_of({outline_of(9, {text_para(2, "first on the page")}), outline_of(1, {text_para(30, "second")})}),
                page_of({outline_of(9, {at_level(text_para(2, "first on the page"), 2)}),
                         outline_of(1, {at_level(text_para(30, "second"), 2)})}),
                {page_op::Level{lid(30), 2}, page_op::Level{lid(2), 2}}};

  expect_cases({deeper, subtree, cells, outlines});
}

TEST(LowerParagraphStyles, StylesGivenChangedAndRemoved) {
  Page plain = one_outline({text_para(2, "a"), text_para(3, "b")});
  Page styled = plain;
  first_paragraphs(styled)[0].style = kStyle;
  styled.definitions = {{kStyle, style_definition("Heading 1")}};
  Page restyled = plain;
  first_paragraphs(restyled)[0].style = kOtherStyle;
  restyled.definitions = {{kOtherStyle, style_definition("Heading 2")}};

  expect_cases({
      {"a style given", plain, styled, {page_op::Style{lid(2), kStyle, style_definition("Heading 1")}}},
      {"a style removed", styled, plain, {page_op::Unstyle{lid(2)}}},
      {"another style", styled, restyled, {page_op::Style{lid(2), kOtherStyle, style_definition("Heading 2")}}},
  });
}

TEST(LowerParagraphStyles, AKeptIdentityIsNotComparedByDefinition) {
  Page before = one_outline({text_para(2, "a")});
  first_paragraphs(before)[0].style = kStyle;
  before.definitions = {{kStyle, style_definition("Heading 1")}};
  Page after = before;
  after.definitions = {{kStyle, style_definition("Renamed")}};
  auto ops = run_phase(before, after, [&](LoweringContext& c, const IndexedPage& i) {
    return lower_paragraph_styles(c, after.definitions, i);
  });
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty()) << ops_text(*ops);
}

TEST(LowerParagraphLists, ListsGivenChangedReorderedAndDropped) {
  Page plain = one_outline({text_para(2, "a"), text_para(3, "b")});
  Page listed = plain;
  first_paragraphs(listed)[0].lists = {kList};
  listed.definitions = {{kList, list_definition("1.")}};
  Page redefined = listed;
  redefined.definitions = {{kList, list_definition("a)")}};
  Page two = plain;
  first_paragraphs(two)[0].lists = {kList, kOtherList};
  two.definitions = {{kList, list_definition("1.")}, {kOtherList, list_definition("i.")}};
  Page reordered = two;
  first_paragraphs(reordered)[0].lists = {kOtherList, kList};
  Page handed_on = plain;  // from paragraph 2 to paragraph 3
  first_paragraphs(handed_on)[1].lists = {kList};
  handed_on.definitions = listed.definitions;

  expect_cases({
      {"a list given", plain, listed, {page_op::List{lid(2), {{kList, list_definition("1.")}}}}},
      {"a definition changed under the same identity", listed, redefined,
       {page_op::List{lid(2), {{kList, list_definition("a)")}}}}},
      {"order matters", two, reordered,
       {page_op::List{lid(2), {{kOtherList, list_definition("i.")}, {kList, list_definition("1.")}}}}},
      {"lists dropped", listed, plain, {page_op::List{lid(2), {}}}},
      // Paragraph 2 lets go of the list first, so paragraph 3 takes the identity as it is.
      {"an identity no paragraph uses any more is kept", listed, handed_on,
       {page_op::List{lid(2), {}}, page_op::List{lid(3), {{kList, list_definition("1.")}}}}},
  });
}

TEST(LowerParagraphLists, AnIdentityAnotherParagraphUsesIsCopied) {
  Page before = one_outline({text_para(2, "a"), text_para(3, "b")});
  first_paragraphs(before)[0].lists = {kList};
  before.definitions = {{kList, list_definition("1.")}};
  Page after = before;
  first_paragraphs(after)[1].lists = {kList};
  auto ops = run_phase(before, after, [&](LoweringContext& c, const IndexedPage& i) {
    return lower_paragraph_lists(c, after.definitions, i);
  });
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 1u) << ops_text(*ops);
  const auto& list = std::get<page_op::List>(ops->front());
  EXPECT_EQ(list.paragraph, lid(3));
  ASSERT_EQ(list.lists.size(), 1u);
  EXPECT_NE(list.lists[0].first, kList);
  EXPECT_FALSE(list.lists[0].first.is_zero());
  EXPECT_EQ(list.lists[0].second, list_definition("1."));
}

TEST(LowerParagraphLists, AnIdentityDefinedOnNeitherPageIsUnchanged) {
  Page page = one_outline({text_para(2, "a")});
  first_paragraphs(page)[0].lists = {kList};
  auto ops = run_phase(page, page, [&](LoweringContext& c, const IndexedPage& i) {
    return lower_paragraph_lists(c, page.definitions, i);
  });
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty()) << ops_text(*ops);
}

TEST(LowerParagraphMedia, AChangedLinkCarriesTheWholeIndex) {
  const Guid recording = guid_constant("{99999999-8888-7777-6666-555555555555}");
  const Guid other = guid_constant("{99999999-8888-7777-6666-555555555556}");
  const auto linked = [&](std::vector<Guid> recordings, std::optional<std::uint32_t> time) {
    Page page = one_outline({text_para(2, "a"), text_para(3, "b")});
    first_paragraphs(page)[1].media = MediaIndex{std::move(recordings), time};
    return page;
  };
  expect_cases({
      {"a link added", linked({}, {}), linked({recording}, 100), {page_op::Media{lid(3), {{recording}, 100}}}},
      {"only the moment changes", linked({recording}, 100), linked({recording}, 200),
       {page_op::Media{lid(3), {{recording}, 200}}}},
      {"a second recording", linked({recording}, 100), linked({recording, other}, 100),
       {page_op::Media{lid(3), {{recording, other}, 100}}}},
      {"recordings reordered", linked({recording, other}, 100), linked({other, recording}, 100),
       {page_op::Media{lid(3), {{other, recording}, 100}}}},
      {"a link removed", linked({recording}, 100), linked({}, {}), {page_op::Media{lid(3), {}}}},
  });
}

TEST(LowerParagraphFormats, AgreedParagraphAttributesBecomeOneOperation) {
  const Format centred = with([](Format& f) { f.alignment = 1; });
  const Format centred_bold = with([](Format& f) {
    f.bold = true;
    f.alignment = 1;
  });
  const Format spaced = with([](Format& f) {
    f.rtl = true;
    f.space_before = 18.0f;
    f.line_spacing = 36.0f;
  });
  const Format spaced_bold = with([](Format& f) {
    f.bold = true;
    f.rtl = true;
    f.space_before = 18.0f;
    f.line_spacing = 36.0f;
  });
  const Format french = with([](Format& f) { f.language = 1036; });
  const Format french_bold = with([](Format& f) {
    f.bold = true;
    f.language = 1036;
  });
  const auto page = [](Paragraph text) { return one_outline({text_para(2, "a"), runs_para(3, std::move(text))}); };
  const Paragraph plain = runs({{"ab", kBold}, {"cd", Format{}}});

  expect_cases({
      {"centred", page(plain), page(runs({{"ab", centred_bold}, {"cd", centred}})),
       {page_op::Paragraph{lid(3), 1, {}, {}, {}, {}, {}}}},
      {"direction and spacing", page(plain), page(runs({{"ab", spaced_bold}, {"cd", spaced}})),
       {page_op::Paragraph{lid(3), {}, true, 18.0f, {}, 36.0f, {}}}},
      {"a language for the whole paragraph", page(plain), page(runs({{"ab", french_bold}, {"cd", french}})),
       {page_op::Paragraph{lid(3), {}, {}, {}, {}, {}, 1036u}}},
  });
}

TEST(ParagraphFormatChange, OnlyWhatEveryTargetRunAgreesOn) {
  const auto f = [](std::function<void(Format&)> set) { return with(std::move(set)); };
  const Format none;
  const Format left_explicit = f([](Format& x) { x.alignment = 0; });
  const Format right = f([](Format& x) { x.alignment = 2; });
  const Format english = f([](Format& x) { x.language = 1033; });
  const Format french = f([](Format& x) { x.language = 1036; });
  const Format ltr = f([](Format& x) { x.rtl = false; });
  const Format nan_after = f([](Format& x) { x.space_after = std::numeric_limits<float>::quiet_NaN(); });
  const Format zero_after = f([](Format& x) { x.space_after = 0.0f; });
  const auto change = [](auto set) {
    page_op::Paragraph c;
    set(c);
    return c;
  };
  struct FormatCase {
    const char* name;
    Paragraph current;
    Paragraph target;
    page_op::Paragraph expected;
  };
  const std::vector<FormatCase> cases = {
      {"nothing changes", runs({{"ab", right}}), runs({{"ab", right}}), {}},
      {"some runs only", runs({{"ab", none}, {"cd", none}}), runs({{"ab", right}, {"cd", none}}), {}},
      {"some current runs differ", runs({{"ab", right}, {"cd", none}}), runs({{"ab", right}, {"cd", right}}),
       change([](auto& c) { c.alignment = 2; })},
      {"no alignment is left", runs({{"ab", left_explicit}}), runs({{"ab", none}}), {}},
      {"back to no alignment", runs({{"ab", right}}), runs({{"ab", none}}), change([](auto& c) { c.alignment = 0; })},
      {"no direction is left to right", runs({{"ab", none}}), runs({{"ab", ltr}}), {}},
      {"an empty text goes by its last run", runs({{"", none}}), runs({{"", right}}),
       change([](auto& c) { c.alignment = 2; })},
      {"a language is not removed", runs({{"ab", french}}), runs({{"ab", none}}), {}},
      {"a language another run lacks", runs({{"ab", french}, {"cd", none}}), runs({{"ab", french}, {"cd", french}}),
       change([](auto& c) { c.language = 1036; })},
      {"a language replaced", runs({{"ab", english}}), runs({{"ab", french}}), change([](auto& c) { c.language = 1036; })},
      {"languages that disagree", runs({{"ab", english}}), runs({{"ab", french}, {"cd", english}}), {}},
      {"a current NaN always differs", runs({{"ab", nan_after}}), runs({{"ab", zero_after}}),
       change([](auto& c) { c.space_after = 0.0f; })},
      {"a target NaN agrees with nothing", runs({{"ab", none}}), runs({{"ab", nan_after}}), {}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paragraph_format_change(c.current, c.target), c.expected);
  }
}

TEST(LowerParagraphProperties, Refusals) {
  const Page plain = one_outline({text_para(2, "a"), text_para(3, "b")});
  Page grown = plain;
  first_paragraphs(grown).push_back(text_para(4, "new"));

  Page styled_table = one_outline({table_para(10, {text_para(20, "cell")})});
  Page table_given_style = styled_table;
  first_paragraphs(table_given_style)[0].style = kStyle;
  table_given_style.definitions = {{kStyle, style_definition("Heading 1")}};
  Page undefined_style = plain;
  first_paragraphs(undefined_style)[0].style = kStyle;
  Page undefined_list = plain;
  first_paragraphs(undefined_list)[0].lists = {kList};
  Page half_link = plain;
  first_paragraphs(half_link)[0].media.recordings = {guid_constant("{99999999-8888-7777-6666-555555555555}")};
  Page table_link = styled_table;
  first_paragraphs(table_link)[0].media = MediaIndex{{guid_constant("{99999999-8888-7777-6666-555555555555}")}, 5};

  Page date_before = plain;
  std::get<TextObject>(first_paragraphs(date_before)[0].content).date_field = DateField::Date;
  Page date_after = date_before;
  std::get<TextObject>(first_paragraphs(date_after)[0].content).text.spans[0].format.alignment = 1;
  Page now_a_table = one_outline({table_para(2, {}), text_para(3, "b")});

  const auto styles = [](const Page& after) {
    return Phase([&after](LoweringContext& c, const IndexedPage& i) { return lower_paragraph_styles(c, after.definitions, i); });
  };
  const auto lists = [](const Page& after) {
    return Phase([&after](LoweringContext& c, const IndexedPage& i) { return lower_paragraph_lists(c, after.definitions, i); });
  };
  const Phase levels = lower_paragraph_levels;
  const Phase media = lower_paragraph_media;
  const Phase formats = lower_paragraph_formats;

  struct Refusal {
    const char* name;
    const Page& before;
    const Page& after;
    Phase phase;
    std::string_view message;
  };
  const std::vector<Refusal> refusals = {
      {"levels: a paragraph missing", plain, grown, levels, "A paragraph is missing after structural edits"},
      {"styles: a paragraph missing", plain, grown, styles(grown), "A paragraph is missing after text edits"},
      {"lists: a paragraph missing", plain, grown, lists(grown), "A paragraph is missing after text edits"},
      {"media: a paragraph missing", plain, grown, media, "A paragraph is missing after text edits"},
      {"formats: a paragraph missing", plain, grown, formats, "A paragraph is missing after text edits"},
      {"formats: no longer text", now_a_table, plain, formats, "A paragraph is missing after text edits"},
      {"a style for a table", styled_table, table_given_style, styles(table_given_style),
       "Only text paragraphs take a paragraph style"},
      {"a style without definition", plain, undefined_style, styles(undefined_style),
       "A paragraph references a missing style definition"},
      {"a list without definition", plain, undefined_list, lists(undefined_list),
       "A paragraph references a missing list definition"},
      {"a date field formatted", date_before, date_after, formats,
       "Generated title fields cannot be formatted as ordinary text"},
      // Refused by the working page, unchanged.
      {"recordings without a moment", plain, half_link, media, "A recording link names recordings and a moment in them"},
      {"a recording on a table", styled_table, table_link, media, "Link a paragraph of text or a file to a recording"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    auto ops = run_phase(r.before, r.after, r.phase);
    ASSERT_FALSE(ops) << ops_text(*ops);
    EXPECT_EQ(std::string_view(ops.error().message), r.message);
  }
  // Through the whole lowering, a refusal leaves no operations behind.
  expect_refused(plain, undefined_list, "A paragraph references a missing list definition");
}

}  // namespace lower_paragraph_properties_test
}  // namespace
}  // namespace onestore
