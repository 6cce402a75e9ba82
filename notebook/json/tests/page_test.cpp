// The page and its objects in the cache JSON: every record written and read back by both readers in both
// forms, generated pages, and one table of refusals per record.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"
#include "onestore/page/tests/full_page.hpp"

namespace notebook {
namespace {
namespace page_test {

using namespace onestore;
using onestore::testing::full_attachment;
using onestore::testing::full_image;
using onestore::testing::full_ink;
using onestore::testing::full_layout;
using onestore::testing::full_page;
using onestore::testing::full_table;
using onestore::testing::page_id;
using onestore::testing::text_paragraph_of;
using testing::expect_round_trip;
using testing::read_both;
using testing::refusal;

TEST(CacheJsonPage, FullPageRoundTrips) {
  const Page page = full_page();
  const std::string text = expect_round_trip(page);
  EXPECT_NE(text.find(R"("margin_origin":[36.0,14.4],"rtl":true,"color":1193046,)"), std::string::npos);
  EXPECT_NE(text.find(R"("bytes":"iVBORwD/")"), std::string::npos);
  EXPECT_NE(text.find(R"("display":"")"), std::string::npos);
}

TEST(CacheJsonPage, EveryRecordRoundTrips) {
  const Page page = full_page();
  for (const PageObject& object : page.objects) expect_round_trip(object);
  for (const auto& [key, definition] : page.definitions) expect_round_trip(definition);
  expect_round_trip(*page.rule_lines);
  expect_round_trip(RuleLines{1.0f, 2, vertical_rule::Margin{0xFF}});
  expect_round_trip(full_layout(9.0f));
  expect_round_trip(Layout{});
  expect_round_trip(full_table());
  expect_round_trip(full_image(page_id(1)));
  expect_round_trip(full_attachment(page_id(2)));
  expect_round_trip(full_ink(3, ink_shape::Line{{1.0f, 2.0f}, {3.0f, 4.0f}}));
  expect_round_trip(Image{});
  expect_round_trip(Attachment{});
  expect_round_trip(Ink{});
  expect_round_trip(Page{});
  expect_round_trip(onestore::testing::full_format());
  expect_round_trip(Format{});
  expect_round_trip(onestore::testing::full_tag(page_id(4)));
  expect_round_trip(Recording{onestore::testing::numbered_guid(1), 2, std::nullopt});
  expect_round_trip(MediaIndex{});
}

TEST(CacheJsonPage, EmptyPageIsWrittenWithNulls) {
  Page page;
  page.title = "t";
  page.margin_origin = {0.0f, 0.0f};
  EXPECT_EQ(*to_cache_json(page),
            R"({"title":"t","identity":null,"created":null,"margin_origin":[0.0,0.0],"rtl":false,"color":null,)"
            R"("rule_lines":null,"objects":[],"definitions":{}})");
  auto back = read_both<Page>(R"({"title":"t","margin_origin":[0,0],"objects":[],"definitions":{}})");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, page);
}

TEST(CacheJsonPage, DefinitionKeysAreReadInEitherCaseAndWrittenUpper) {
  const std::string lower = R"({"title":"","margin_origin":[0,0],"objects":[],"definitions":{)"
                            R"("{1a2b3c4d-0001-0002-0a0b-0c0d0e0f1011},7":{"kind":{"type":"Title"},"format":{}}}})";
  auto page = read_both<Page>(lower);
  ASSERT_TRUE(page) << testing::outcome(page);
  EXPECT_NE(to_cache_json(*page)->find("{1A2B3C4D-0001-0002-0A0B-0C0D0E0F1011},7"), std::string::npos);
}

// A table whose cells hold tables, `depth` levels, and ink whose groups hold ink.
Table nested_table(int depth) {
  Table table = full_table();
  if (depth > 1) {
    PageParagraph inner;
    inner.id = page_id(1000 + static_cast<std::uint32_t>(depth));
    inner.level = 1;
    inner.content = nested_table(depth - 1);
    table.rows[0].cells[0].paragraphs.push_back(inner);
  }
  return table;
}

TEST(CacheJsonPage, GeneratedPagesRoundTrip) {
  for (int variant = 0; variant < 4; ++variant) {
    Page page = full_page();
    Outline outline;
    outline.id = page_id(500);
    PageParagraph table;
    table.id = page_id(501);
    table.level = 1;
    table.content = nested_table(3);
    outline.paragraphs.push_back(table);
    Ink ink = full_ink(600, ink_shape::Line{{0.0f, 1.0f}, {2.0f, 3.0f}});
    for (int level = 0; level < variant + 2; ++level) {
      Ink outer = full_ink(700 + static_cast<std::uint32_t>(level) * 10, ink_shape::Line{});
      outer.shape.reset();
      outer.groups.push_back(ink);
      ink = outer;
    }
    PageParagraph drawing;
    drawing.id = page_id(502);
    drawing.level = 1;
    drawing.content = ink;
    outline.paragraphs.push_back(drawing);
    Unsupported unsupported{page_id(503), 0x12345, full_layout(1.0f)};
    outline.unsupported.push_back(unsupported);
    page.objects.push_back(outline);
    page.objects.push_back(unsupported);
    page.rtl = variant % 2 == 0;
    if (variant == 3) page.rule_lines.reset();
    expect_round_trip(page);
  }
}

struct Case {
  const char* text;
  const char* expected;
};

template <class T>
void expect_refusals(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(refusal<T>(c.text), c.expected) << c.text;
}

constexpr const char* kId = R"("{11111111-2222-3333-4444-555555555555},1")";

TEST(CacheJsonRefusals, Page) {
  expect_refusals<Page>({
      {R"({"margin_origin":[0,0],"objects":[],"definitions":{}})", "missing field `title`"},
      {R"({"title":null,"margin_origin":[0,0],"objects":[],"definitions":{}})", "invalid type: null, expected a string"},
      {R"({"title":"","objects":[],"definitions":{}})", "missing field `margin_origin`"},
      {R"({"title":"","margin_origin":[0,0],"definitions":{}})", "missing field `objects`"},
      {R"({"title":"","margin_origin":[0,0],"objects":[]})", "missing field `definitions`"},
      {R"({"title":"","margin_origin":[0,0],"rtl":null,"objects":[],"definitions":{}})",
       "invalid type: null, expected a boolean"},
      {R"({"title":"","margin_origin":[0],"objects":[],"definitions":{}})",
       "invalid length 1, expected an array of length 2"},
      {R"({"title":"","margin_origin":[0,0,0],"objects":[],"definitions":{}})", "trailing characters"},
      {R"({"title":"","margin_origin":[0,0],"objects":[],"definitions":{"x":{}}})", "Invalid extended GUID"},
      {R"({"title":"","margin_origin":[0,0],"objects":[],"definitions":{},"title":""})", "duplicate field `title`"},
      {R"(["",null,null,[0,0],false,null,null,[],{}])", "ok"},
      {R"(["",null,null,[0,0],false,null,null,[]])", "invalid length 8, expected struct Page with 9 elements"},
      {R"(["",null,null,[0,0]])", "invalid length 7, expected struct Page with 9 elements"},
      {R"(["",null,null,[0,0],false,null,null,[],{},1])", "trailing characters"},
      {R"({"title":"","margin_origin":[0,0],"objects":[{"Paragraph":{}}],"definitions":{}})",
       "unknown variant `Paragraph`, expected one of `Outline`, `Title`, `Image`, `Attachment`, `Ink`, `Unsupported`"},
  });
}

TEST(CacheJsonRefusals, PageObject) {
  const std::string outline = std::string(R"({"id":)") + kId +
                              R"(,"title":false,"min_width":null,"layout":{},"indents":[],"paragraphs":[],"unsupported":[]})";
  expect_refusals<PageObject>({
      {"\"Outline\"", "invalid type: unit variant, expected struct variant"},
      {"[]", "expected value"},
      {R"({"Paragraph":{}})",
       "unknown variant `Paragraph`, expected one of `Outline`, `Title`, `Image`, `Attachment`, `Ink`, `Unsupported`"},
  });
  EXPECT_EQ(refusal<PageObject>(R"({"Outline":)" + outline + "}"), "ok");
  EXPECT_EQ(refusal<PageObject>(R"({"Outline":)" + outline + R"(,"Title":{}})"), "expected value");
  EXPECT_EQ(refusal<PageObject>(R"({"Outline":)" + outline), "EOF while parsing an object");
}

TEST(CacheJsonRefusals, Definition) {
  expect_refusals<Definition>({
      {R"({"format":{}})", "missing field `kind`"},
      {R"({"kind":{"type":"Title"}})", "missing field `format`"},
      {R"([{"type":"Title"}])", "invalid length 1, expected struct Definition with 2 elements"},
      {R"({"kind":null,"format":{}})", "invalid type: null, expected internally tagged enum Kind"},
      {R"({"kind":{"type":"Title"},"format":{"bold":1}})", "invalid type: integer `1`, expected a boolean"},
  });
}

TEST(CacheJsonRefusals, RuleLines) {
  expect_refusals<RuleLines>({
      {R"({"spacing":1,"color":2,"vertical":{"Margin":3}})", "ok"},
      {R"({"color":2,"vertical":{"Margin":3}})", "missing field `spacing`"},
      {R"({"spacing":1,"vertical":{"Margin":3}})", "missing field `color`"},
      {R"({"spacing":1,"color":2})", "missing field `vertical`"},
      {R"({"spacing":null,"color":2,"vertical":{"Margin":3}})", "invalid type: null, expected f32"},
      {R"({"spacing":1,"color":4294967296,"vertical":{"Margin":3}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"spacing":1,"color":2,"vertical":{"Grid":{"spacing":1}}})", "missing field `color`"},
      {R"({"spacing":1,"color":2,"vertical":"Margin"})", "invalid type: unit variant, expected newtype variant"},
      {R"([1,2])", "invalid length 2, expected struct RuleLines with 3 elements"},
  });
}

TEST(CacheJsonRefusals, Layout) {
  expect_refusals<Layout>({
      {R"({"width_set_by_user":1})", "invalid type: integer `1`, expected a boolean"},
      {R"([null,null,null,null,null])", "invalid length 5, expected struct Layout with 6 elements"},
      {R"({"reserved_width":"1"})", "invalid type: string \"1\", expected f32"},
  });
}

TEST(CacheJsonRefusals, Attachment) {
  expect_refusals<Attachment>({
      {std::string(std::string("[") + kId + R"(,"f",null,null])").c_str(),
       "invalid length 5, expected struct Attachment with 9 elements"},
      {std::string(std::string("[") + kId + R"(,"f",null,null,{},null,null,null])").c_str(), "ok"},
      {std::string(std::string(R"({"id":)") + kId + R"(,"filename":"f","bytes":"AAA","preview":null})").c_str(),
       "invalid Base64 text of 3 characters: the standard alphabet with \"=\" padding is expected"},
      {std::string(std::string(R"({"id":)") + kId + R"(,"filename":"f","bytes":"","preview":null})").c_str(), "ok"},
      {std::string(std::string(R"({"id":)") + kId + R"(,"filename":"f","preview":null})").c_str(),
       "missing field `bytes`"},
  });
}

TEST(CacheJsonRefusals, Identities) {
  const struct {
    const char* id;
    const char* expected;
  } cases[] = {
      {"{00000000-0000-0000-0000-000000000000},0", "ok"},
      {"{00000000-0000-0000-0000-000000000000},1", "Invalid extended GUID"},
      {"{1a2b3c4d-0001-0002-0a0b-0c0d0e0f1011},7", "ok"},
      {"{1A2B3C4D-0001-0002-0A0B-0C0D0E0F1011},07", "Invalid extended GUID"},
      {"{1A2B3C4D-0001-0002-0A0B-0C0D0E0F1011},+7", "Invalid extended GUID"},
      {"1A2B3C4D-0001-0002-0A0B-0C0D0E0F1011,7", "Invalid extended GUID"},
      {"{1A2B3C4D-0001-0002-0A0B-0C0D0E0F1011},4294967296", "Invalid extended GUID"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"id":")") + c.id + R"(","jcid":1,"layout":{}})";
    EXPECT_EQ(refusal<Unsupported>(text), c.expected) << text;
  }
}

}  // namespace page_test
}  // namespace
}  // namespace notebook

namespace notebook {
namespace {
namespace page_test {

using namespace onestore;

template <class T>
std::string_view array_expectation_of() {
  return onestore::json::text_shape_of<T>().positional_expectation;
}

TEST(CacheJsonRecords, ArrayFormExpectations) {
  const struct {
    std::string_view found;
    std::string_view expected;
  } cases[] = {
      {array_expectation_of<Page>(), "struct Page with 9 elements"},
      {array_expectation_of<Definition>(), "struct Definition with 2 elements"},
      {array_expectation_of<RuleLines>(), "struct RuleLines with 3 elements"},
      {array_expectation_of<Layout>(), "struct Layout with 6 elements"},
      {array_expectation_of<Title>(), "struct Title with 4 elements"},
      {array_expectation_of<Outline>(), "struct Outline with 7 elements"},
      {array_expectation_of<Unsupported>(), "struct Unsupported with 3 elements"},
      {array_expectation_of<PageParagraph>(), "struct PageParagraph with 10 elements"},
      {array_expectation_of<MediaIndex>(), "struct MediaIndex with 2 elements"},
      {array_expectation_of<TextObject>(), "struct TextObject with 4 elements"},
      {array_expectation_of<Paragraph>(), "struct Paragraph with 2 elements"},
      {array_expectation_of<Span>(), "struct Span with 2 elements"},
      {array_expectation_of<Table>(), "struct Table with 6 elements"},
      {array_expectation_of<TableColumn>(), "struct TableColumn with 2 elements"},
      {array_expectation_of<TableRow>(), "struct TableRow with 2 elements"},
      {array_expectation_of<TableCell>(), "struct TableCell with 6 elements"},
      {array_expectation_of<Image>(), "struct Image with 11 elements"},
      {array_expectation_of<Printout>(), "struct Printout with 2 elements"},
      {array_expectation_of<Recognized>(), "struct Recognized with 2 elements"},
      {array_expectation_of<Attachment>(), "struct Attachment with 9 elements"},
      {array_expectation_of<Recording>(), "struct Recording with 3 elements"},
      {array_expectation_of<Ink>(), "struct Ink with 5 elements"},
      {array_expectation_of<InkStroke>(), "struct InkStroke with 9 elements"},
      {array_expectation_of<ink_shape::Closed>(), "struct variant InkShape::Closed with 2 elements"},
      {array_expectation_of<Format>(), "struct Format with 23 elements"},
      {array_expectation_of<MathObject>(), "struct MathObject with 4 elements"},
      {array_expectation_of<TextRun>(), "struct TextRun with 4 elements"},
      {array_expectation_of<Tag>(), "struct Tag with 11 elements"},
      {array_expectation_of<PageCreation>(), "struct PageCreation with 10 elements"},
      {array_expectation_of<PageEdit>(), "struct PageEdit with 4 elements"},
      {array_expectation_of<PageEdits>(), "struct PageEdits with 2 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected);
}

}  // namespace page_test
}  // namespace
}  // namespace notebook
