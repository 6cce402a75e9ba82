// The journal's refusals, one table per family of operations: the exact message of the first fault in
// reading order, read by both readers alike. "ok" marks the texts that read.
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "notebook/json/edit.hpp"
#include "notebook/json/tests/edit_support.hpp"
#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace edit_refusals_test {

using namespace onestore;
using testing::outcome;
using testing::page_id;
using testing::read_both;
using testing::refusal;

const std::string kId = R"("{11111111-2222-3333-4444-555555555555},1")";
const std::string kGuid = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]";
const std::string kDefinition = R"({"kind":{"type":"Style","name":"Normal"},"format":{}})";
const std::string kCreation = R"({"guid":)" + kGuid + R"(,"series_guid":)" + kGuid +
                              R"(,"before":null,"title":null,"author":"Ann","created":5})";
// The page that holds nothing, as the writer writes it.
const std::string kPage = *to_cache_json(Page{});

struct Case {
  std::string text;
  std::string expected;
};

template <class T>
void expect_refusals(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(refusal<T>(c.text), c.expected) << c.text;
}

TEST(EditJournalRefusals, TextLinkEquationDateInsertSplitJoinMove) {
  expect_refusals<PageOp>({
      {R"({"Text":{"text":)" + kId + R"(,"range":{"start":2,"end":5},"with":""}})", "ok"},
      {R"({"Text":[)" + kId + R"(,[2,5],""]})", "ok"},
      {R"({"Text":{"text":)" + kId + R"(,"range":{"start":2},"with":""}})", "missing field `end`"},
      {R"({"Text":{"text":)" + kId + R"(,"range":{"start":5,"end":2},"with":""}})", "ok"},
      {R"({"Text":{"text":)" + kId + R"(,"range":{"start":2,"end":5,"length":3},"with":""}})",
       "unknown field `length`, expected `start` or `end`"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[2],"with":""}})", "invalid length 1, expected struct Range with 2 elements"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[2,5,6],"with":""}})", "trailing characters"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[4294967296,5],"with":""}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[-1,5],"with":""}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[1.5,5],"with":""}})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"Text":{"text":)" + kId + R"(,"range":[2,5]}})", "missing field `with`"},
      {R"({"Text":null})", "invalid type: null, expected struct variant PageOp::Text"},
      {R"({"Text":[)" + kId + R"(,[2,5]]})", "invalid length 2, expected struct variant PageOp::Text with 3 elements"},
      {R"({})", "expected value"},
      {R"({"Join":{"left":)" + kId + R"(,"right":)" + kId + R"(},"Move":{}})", "expected value"},
      {R"({"Link":{"text":)" + kId + R"(,"range":[0,4]}})", "ok"},
      {R"({"Link":[)" + kId + R"(,[0,4]]})", "invalid length 2, expected struct variant PageOp::Link with 3 elements"},
      {R"({"Link":{"text":)" + kId + R"(,"range":[0,4],"target":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"Equation":{"text":)" + kId + R"(,"math":{"text":"x","spans":[]}}})", "ok"},
      {R"({"Equation":{"text":)" + kId + R"(}})", "missing field `math`"},
      {R"({"Date":{"created":0,"fields":[]}})", "ok"},
      {R"({"Date":{"created":-1,"fields":[]}})", "invalid value: integer `-1`, expected u64"},
      {R"({"Date":{"created":1.5,"fields":[]}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"Date":{"created":0,"fields":[[)" + kId + R"(,"Monday"]]}})", "ok"},
      {R"({"Date":{"created":0,"fields":[{"a":1}]}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"Date":{"created":0,"fields":[[)" + kId + R"(]]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"Date":{"created":0,"fields":[[)" + kId + R"(,"a","b"]]}})", "trailing characters"},
      {R"({"Color":null})", "ok"},
      {R"({"Color":16777215})", "ok"},
      {R"({"Color":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"Color":"red"})", "invalid type: string \"red\", expected u32"},
      {R"({"RuleLines":null})", "ok"},
      {R"({"Insert":{"container":)" + kId + R"(,"paragraphs":[]}})", "ok"},
      {R"({"Insert":{"container":)" + kId + R"(,"before":null}})", "missing field `paragraphs`"},
      {R"({"Split":{"text":)" + kId + R"(,"at":0,"paragraph":)" + kId + R"(,"right":)" + kId + R"(,"lists":[]}})", "ok"},
      {R"({"Split":{"text":)" + kId + R"(,"at":4294967296,"paragraph":)" + kId + R"(,"right":)" + kId +
           R"(,"lists":[]}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Split":{"text":)" + kId + R"(,"at":0,"paragraph":)" + kId + R"(,"right":)" + kId + R"(,"lists":null}})",
       "invalid type: null, expected a sequence"},
      {R"({"Join":{"left":)" + kId + R"(,"right":)" + kId + R"(,"extra":1}})",
       "unknown field `extra`, expected `left` or `right`"},
      {R"({"Join":{"left":)" + kId + R"(,"left":)", "duplicate field `left`"},
      {R"({"Move":{"object":)" + kId + "}}", "ok"},
      {R"({"Move":{"parent":null}})", "missing field `object`"},
      {R"({"Move":[)" + kId + R"(,null]})", "invalid length 2, expected struct variant PageOp::Move with 3 elements"},
  });
  auto link = read_both<PageOp>(R"({"Link":{"text":)" + kId + R"(,"range":[0,4]}})");
  ASSERT_TRUE(link);
  EXPECT_FALSE(std::get<page_op::Link>(*link).target);
  auto move = read_both<PageOp>(R"({"Move":{"object":)" + kId + "}}");
  ASSERT_TRUE(move);
  EXPECT_EQ(std::get<page_op::Move>(*move), (page_op::Move{page_id(1), std::nullopt, std::nullopt}));
  auto text = read_both<PageOp>(R"({"Text":[)" + kId + R"(,[2,5],""]})");
  ASSERT_TRUE(text);
  EXPECT_EQ(*to_cache_json(*text),
            R"({"Text":{"text":)" + kId + R"(,"range":{"start":2,"end":5},"with":""}})");
}

TEST(EditJournalRefusals, FormatAttributes) {
  const std::string head = R"({"Format":{"text":)" + kId + R"(,"range":[0,1],)";
  expect_refusals<PageOp>({
      {head + R"("set":[],"clear":[]}})", "ok"},
      {head + R"("set":[{"FontSize":11.0}],"clear":[]}})", "ok"},
      {head + R"("set":[{"FontSize":11}],"clear":[]}})", "ok"},
      {head + R"("set":[{"FontSize":null}],"clear":[]}})", "invalid type: null, expected f32"},
      {head + R"("set":[{"Color":null},{"Color":[255,0,0]},{"Highlight":[0,0,0]}],"clear":[]}})", "ok"},
      {head + R"("set":[{"Color":[255,0]}],"clear":[]}})", "invalid length 2, expected an array of length 3"},
      {head + R"("set":[{"Color":[255,0,0,0]}],"clear":[]}})", "trailing characters"},
      {head + R"("set":[{"Color":[256,0,0]}],"clear":[]}})", "invalid value: integer `256`, expected u8"},
      {head + R"("set":[{"Color":[-1,0,0]}],"clear":[]}})", "invalid value: integer `-1`, expected u8"},
      {head + R"("set":[{"Color":[1.5,0,0]}],"clear":[]}})", "invalid type: floating point `1.5`, expected u8"},
      {head + R"("set":["Bold"],"clear":[]}})", "invalid type: unit variant, expected newtype variant"},
      {head + R"("set":[],"clear":["Bold"]}})", "ok"},
      {head + R"("set":[],"clear":[{"Bold":null}]}})", "ok"},
      {head + R"("set":[{"Bold":null}],"clear":[]}})", "invalid type: null, expected a boolean"},
      {head + R"("set":[{"Bold":1}],"clear":[]}})", "invalid type: integer `1`, expected a boolean"},
      {head + R"("set":[],"clear":[{"Bold":true}]}})", "invalid type: boolean `true`, expected unit"},
      {head + R"("set":[],"clear":["Language"]}})",
       "unknown variant `Language`, expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Superscript`, "
       "`Subscript`, `Hidden`, `Hyperlink`, `HyperlinkLabel`, `Math`, `Font`, `FontSize`, `Color`, `Highlight`"},
      {head + R"("set":[{"bold":true}],"clear":[]}})",
       "unknown variant `bold`, expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Superscript`, "
       "`Subscript`, `Font`, `FontSize`, `Color`, `Highlight`, `Language`, `Hidden`, `Hyperlink`, "
       "`HyperlinkLabel`, `Math`"},
      {head + R"("set":[],"clear":["bold"]}})",
       "unknown variant `bold`, expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Superscript`, "
       "`Subscript`, `Hidden`, `Hyperlink`, `HyperlinkLabel`, `Math`, `Font`, `FontSize`, `Color`, `Highlight`"},
      {head + R"("set":[{"Bold":true,"Italic":true}],"clear":[]}})", "expected value"},
      {head + R"("set":[{"Language":4294967296}],"clear":[]}})", "invalid value: integer `4294967296`, expected u32"},
      {head + R"("set":null,"clear":[]}})", "invalid type: null, expected a sequence"},
      {head + R"("set":[],"clear":{}}})", "invalid type: map, expected a sequence"},
      {head + R"("set":[]}})", "missing field `clear`"},
      {R"({"Format":[)" + kId + R"(,[0,1],[]]})", "invalid length 3, expected struct variant PageOp::Format with 4 elements"},
  });
  auto size = read_both<PageOp>(head + R"("set":[{"FontSize":11}],"clear":[]}})");
  ASSERT_TRUE(size);
  EXPECT_EQ(std::get<page_op::Format>(*size).set, (std::vector<FormatValue>{format_value::FontSize{11.0f}}));
}

TEST(EditJournalRefusals, ParagraphsOutlinesAndStyles) {
  const std::string p = R"({"Paragraph":{"paragraph":)" + kId;
  expect_refusals<PageOp>({
      {p + "}}", "ok"},
      {p + R"(,"alignment":3}})", "ok"},
      {p + R"(,"alignment":256}})", "invalid value: integer `256`, expected u8"},
      {p + R"(,"alignment":-1}})", "invalid value: integer `-1`, expected u8"},
      {p + R"(,"space_before":null,"space_after":1,"line_spacing":1.5,"rtl":false,"language":1033}})", "ok"},
      {p + R"(,"zoom":1}})",
       "unknown field `zoom`, expected one of `paragraph`, `alignment`, `rtl`, `space_before`, `space_after`, "
       "`line_spacing`, `language`"},
      {R"({"Paragraph":[)" + kId + R"(,null,null,null,null,null]})",
       "invalid length 6, expected struct variant PageOp::Paragraph with 7 elements"},
      {R"({"Paragraph":[)" + kId + R"(,null,null,null,null,null,null]})", "ok"},
      {R"({"Level":{"paragraph":)" + kId + R"(,"level":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"Level":{"paragraph":)" + kId + R"(,"level":2.0}})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"Delete":{"object":)" + kId + R"(,"paragraph":)" + kId + "}}", "unknown field `paragraph`, expected `object`"},
      {R"({"Delete":[]})", "invalid length 0, expected struct variant PageOp::Delete with 1 element"},
      {R"({"Unstyle":"x"})", "invalid type: string \"x\", expected struct variant PageOp::Unstyle"},
      {R"({"Restyle":{"style":)" + kId + R"(,"style":)", "duplicate field `style`"},
      {R"({"Style":{"paragraph":)" + kId + R"(,"style":)" + kId + R"(,"definition":)" + kDefinition + "}}", "ok"},
      {R"({"Restyle":[)" + kId + "," + kId + "," + kDefinition + "]}", "ok"},
      {R"({"Media":{"paragraph":)" + kId + R"(,"media":{"recordings":[],"time_ms":null}}})", "ok"},
      {R"({"Media":{"paragraph":)" + kId + "}}", "missing field `media`"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":"Collapsed"}})", "invalid type: unit variant, expected newtype variant"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":"Position"}})", "invalid type: unit variant, expected struct variant"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Collapsed":true}}})", "ok"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Position":{"x":10,"y":-2.5}}}})", "ok"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Position":{"x":null,"y":0}}}})", "invalid type: null, expected f32"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Position":{"x":1,"y":2,"z":3}}}})",
       "unknown field `z`, expected `x` or `y`"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Position":[1]}}})",
       "invalid length 1, expected struct variant OutlineEdit::Position with 2 elements"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Width":{"points":1}}}})", "missing field `user_set`"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Width":5}}})",
       "invalid type: integer `5`, expected struct variant OutlineEdit::Width"},
      {R"({"Outline":{"object":)" + kId + R"(,"edit":{"Folded":true}}})",
       "unknown variant `Folded`, expected one of `Position`, `Width`, `Collapsed`"},
  });
  auto bare = read_both<PageOp>(p + "}}");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*to_cache_json(*bare), p + R"(,"alignment":null,"rtl":null,"space_before":null,"space_after":null,)"
                                       R"("line_spacing":null,"language":null}})");
  auto position = read_both<PageOp>(R"({"Outline":{"object":)" + kId + R"(,"edit":{"Position":{"x":10,"y":-2.5}}}})");
  ASSERT_TRUE(position);
  EXPECT_EQ(std::get<page_op::Outline>(*position).edit, OutlineEdit(outline_edit::Position{10.0f, -2.5f}));
}

TEST(EditJournalRefusals, TableEdits) {
  expect_refusals<TableEdit>({
      {R"({"Rows":{"rows":[]}})", "ok"},
      {R"({"Rows":{"before":null,"rows":[]}})", "ok"},
      {R"({"Rows":[null,[]]})", "ok"},
      {R"({"Rows":[null]})", "invalid length 1, expected struct variant TableEdit::Rows with 2 elements"},
      {R"({"Rows":[null,[],1]})", "trailing characters"},
      {R"({"Rows":{"before":null}})", "missing field `rows`"},
      {R"({"Rows":5})", "invalid type: integer `5`, expected struct variant TableEdit::Rows"},
      {R"({"Cell":{"cell":)" + kId + R"(,"indents":[]}})", "ok"},
      {R"({"Cell":{"cell":)" + kId + R"(,"shading":null}})", "missing field `indents`"},
      {R"({"Cell":{"cell":)" + kId + R"(,"shading":4294967296,"indents":[]}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Cell":{"cell":)" + kId + R"(,"indents":[1,null]}})", "invalid type: null, expected f32"},
      {R"({"Column":{"at":0,"width":1.5,"cells":[],"height":2}})",
       "unknown field `height`, expected one of `at`, `width`, `cells`"},
      {R"({"Column":{"at":0,"width":null,"cells":[]}})", "invalid type: null, expected f32"},
      {R"({"Column":[0,1]})", "invalid length 2, expected struct variant TableEdit::Column with 3 elements"},
      {R"({"Borders":true})", "ok"},
      {R"({"Borders":true,"Rows":{}})", "expected value"},
      {R"({"Borders":null})", "invalid type: null, expected a boolean"},
      {R"({"DeleteColumn":4294967295})", "ok"},
      {R"({"DeleteColumn":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"DeleteColumn":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"DeleteColumn":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"DeleteRow":"row"})", "Invalid extended GUID"},
      {R"({"Columns":[{"width":1,"locked":false}]})", "ok"},
      {R"({"Columns":null})", "invalid type: null, expected a sequence"},
  });
}

TEST(EditJournalRefusals, ListsTagsObjectsPicturesAttachmentsStrokes) {
  const std::string layout = "{}";
  expect_refusals<PageOp>({
      {R"({"List":{"paragraph":)" + kId + R"(,"lists":[[)" + kId + "," + kDefinition + "]]}}", "ok"},
      {R"({"List":{"paragraph":)" + kId + R"(,"paragraph":)", "duplicate field `paragraph`"},
      {R"({"List":{"paragraph":)" + kId + R"(,"lists":[{"id":)" + kId + "}]}}",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"List":{"paragraph":)" + kId + R"(,"lists":[[)" + kId + "," + kDefinition + ",null]]}}",
       "trailing characters"},
      {R"({"Tags":{"target":)" + kId + R"(,"tags":[],"definitions":[]}})", "ok"},
      {R"({"Tags":{"target":)" + kId + R"(,"tags":[],"definitions":[],"more":[]}})",
       "unknown field `more`, expected one of `target`, `tags`, `definitions`"},
      {R"({"Add":{"object":{"Unsupported":{"id":)" + kId + R"(,"jcid":1,"layout":{}}}}})", "ok"},
      {R"({"Add":{"before":null}})", "missing field `object`"},
      {R"({"Add":{"object":"Ink"}})", "invalid type: unit variant, expected struct variant"},
      {R"({"Picture":{"picture":)" + kId + R"(,"layout":)" + layout + "}}", "ok"},
      {R"({"Picture":[)" + kId + "," + layout + "]}",
       "invalid length 2, expected struct variant PageOp::Picture with 3 elements"},
      {R"({"Attachment":[)" + kId + R"(,"a.txt"]})",
       "invalid length 2, expected struct variant PageOp::Attachment with 4 elements"},
      {R"({"Attachment":[)" + kId + R"(,"a.txt",null,null]})", "ok"},
      {R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[10,20]}})", "ok"},
      {R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[10.5,2e1]}})", "ok"},
      {R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[10]}})",
       "invalid length 1, expected an array of length 2"},
      {R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[10,20,30]}})", "trailing characters"},
      {R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[null,20]}})",
       "invalid type: null, expected f32"},
      {R"({"Strokes":{"ink":)" + kId + R"(,"add":[],"remove":[]}})", "ok"},
      {R"({"Strokes":{"ink":)" + kId + R"(,"add":[]}})", "missing field `remove`"},
      {R"({"Table":{"table":)" + kId + R"(,"edit":{"Borders":false}}})", "ok"},
      {R"({"Table":{"table":)" + kId + R"(,"edit":"Borders"}})", "invalid type: unit variant, expected newtype variant"},
  });
  auto picture = read_both<PageOp>(R"({"Picture":{"picture":)" + kId + R"(,"layout":{}}})");
  ASSERT_TRUE(picture);
  EXPECT_NE(to_cache_json(*picture)->find(R"("alt":null)"), std::string::npos);
  auto size = read_both<PageOp>(R"({"Attachment":{"attachment":)" + kId + R"(,"filename":"a","size":[10,20]}})");
  ASSERT_TRUE(size);
  EXPECT_EQ(std::get<page_op::Attachment>(*size).size, (Point{10.0f, 20.0f}));
}

TEST(EditJournalRefusals, SectionOperations) {
  expect_refusals<SectionOp>({
      {R"({"Color":null})", "ok"},
      {R"({"Color":255})", "ok"},
      {R"({"Color":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"Color":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"Color":"blue"})", "invalid type: string \"blue\", expected u32"},
      {R"({"Delete":[]})", "ok"},
      {R"({"Pages":[]})", "ok"},
      {R"({"Delete":null})", "invalid type: null, expected a sequence"},
      {R"({"Create":)" + kCreation + "}", "ok"},
      {R"({"Import":{"page":)" + kPage + R"(,"creation":)" + kCreation + "}}", "ok"},
      {R"({"Import":[)" + kCreation + "," + kPage + "]}", "ok"},
      {R"({"Import":[)" + kCreation + "]}", "invalid length 1, expected struct variant SectionOp::Import with 2 elements"},
      {R"({"Conflict":{"of":)" + kId + R"(,"creation":)" + kCreation + R"(,"page":)" + kPage + "}}",
       "missing field `objects`"},
      {R"({"Conflict":{"of":)" + kId + R"(,"creation":)" + kCreation + R"(,"page":)" + kPage + R"(,"objects":[]}})", "ok"},
      {R"({"RestoreVersion":{"page":)" + kId + R"(,"version":)" + kId + R"(,"guid":)" + kGuid + "}}", "ok"},
      {R"({"RestoreVersion":{"page":)" + kId + R"(,"version":)" + kId + R"(,"guid":[1,2,3]}})",
       "invalid length 3, expected an array of length 16"},
      {R"({"RestoreVersion":{"page":)" + kId + R"(,"version":)" + kId +
           R"(,"guid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]}})",
       "trailing characters"},
      {R"({"RestoreVersion":{"page":)" + kId + R"(,"version":)" + kId +
           R"(,"guid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,256]}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"RestoreVersion":{"page":)" + kId + R"(,"version":)" + kId + R"(,"guid":{}}})",
       "invalid type: map, expected an array of length 16"},
      {R"({"DeleteVersions":{"page":)" + kId + R"(,"versions":[],"all":true}})",
       "unknown field `all`, expected `page` or `versions`"},
      {R"({"DeleteVersions":[)" + kId + "]}",
       "invalid length 1, expected struct variant SectionOp::DeleteVersions with 2 elements"},
      {R"({"Pages":[{"guid":)" + kGuid + R"(,"space":)" + kId + R"(,"level":7,"position":"Keep"}]})", "ok"},
      {R"({"Pages":[{"guid":)" + kGuid + R"(,"space":)" + kId + R"(,"level":0,"position":{"Before":null}}]})", "ok"},
      {R"({"Pages":[{"guid":)" + kGuid + R"(,"space":)" + kId + R"(,"level":1}]})", "missing field `position`"},
      {R"({"Create":)" + kCreation + R"(,"Delete":[]})", "expected value"},
      {R"({"Move":[]})",
       "unknown variant `Move`, expected one of `Create`, `Import`, `Conflict`, `Pages`, `Delete`, `Color`, "
       "`RestoreVersion`, `DeleteVersions`"},
  });
  auto imported = read_both<SectionOp>(R"({"Import":{"page":)" + kPage + R"(,"creation":)" + kCreation + "}}");
  auto positional = read_both<SectionOp>(R"({"Import":[)" + kCreation + "," + kPage + "]}");
  ASSERT_TRUE(imported && positional);
  EXPECT_EQ(*imported, *positional);
}

TEST(EditJournalRefusals, Version14Operations) {
  const auto read = [](const std::string& text) { return outcome(version14_operation_from_json_text(text)); };
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"DeletePages":[]})", "ok"},
      {R"({"DeletePages":[)" + kId + "]}", "ok"},
      {R"("DeletePages")", "invalid type: unit variant, expected newtype variant"},
      {R"("Page")", "invalid type: unit variant, expected newtype variant"},
      {R"({"CreatePage":)" + kCreation + "}", "ok"},
      {R"({"Pages":{"edits":[],"observed":[]}})", "ok"},
      {R"({"Pages":[[],[]]})", "ok"},
      {R"({"Pages":{"edits":[]}})", "missing field `observed`"},
      {R"({"Pages":[[]]})", "invalid length 1, expected struct PageEdits with 2 elements"},
      {R"({"Pages":{"edits":[],"observed":[[)" + kId + ",7]]}}", "ok"},
      {R"({"Pages":{"edits":[],"observed":[[)" + kId + ",7,8]]}}", "trailing characters"},
      {R"({"Pages":{"edits":[],"observed":[[)" + kId + "]]}}", "invalid length 1, expected a tuple of size 2"},
      {R"({"Pages":{"edits":[],"observed":[[)" + kId + ",4294967296]]}}",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Pages":{"edits":[],"observed":[)" + kId + "]}}",
       "invalid type: string \"{11111111-2222-3333-4444-555555555555},1\", expected a tuple of size 2"},
      {R"({"Page":{"before":)" + kPage + R"(,"after":)" + kPage + R"(,"author":""}})", "ok"},
      {"{\"Page\":[" + kPage + "," + kPage + R"(,"Ann"]})", "ok"},
      {"{\"Page\":[" + kPage + "," + kPage + "]}", "invalid length 2, expected struct PageIntent with 3 elements"},
      {R"({"Page":{"before":)" + kPage + R"(,"after":)" + kPage + R"(,"author":"","note":null}})",
       "unknown field `note`, expected one of `before`, `after`, `author`"},
      {R"({"Page":{"before":)" + kPage + R"(,"author":""}})", "missing field `after`"},
      {R"({"Page":5})", "invalid type: integer `5`, expected struct PageIntent"},
      {R"({"deletePages":[]})",
       "unknown variant `deletePages`, expected one of `Page`, `CreatePage`, `Pages`, `DeletePages`"},
      {R"({"DeletePages":[],"Pages":[]})", "expected value"},
      {R"({"DeletePages":[]} x)", "trailing characters"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;

  auto by_object = version14_operation_from_json_text(R"({"Pages":{"edits":[],"observed":[]}})");
  auto by_array = version14_operation_from_json_text(R"({"Pages":[[],[]]})");
  ASSERT_TRUE(by_object && by_array);
  EXPECT_EQ(*by_object, *by_array);

  // Whole operations as that cache held them: the numbers of `observed` are read and dropped.
  const Page page = testing::full_page();
  auto page_text = to_cache_json(page);
  ASSERT_TRUE(page_text);
  auto intent = version14_operation_from_json_text(R"({"Page":{"author":"Ann","after":)" + kPage + R"(,"before":)" + *page_text + "}}");
  ASSERT_TRUE(intent) << outcome(intent);
  EXPECT_EQ(std::get<version14::Page>(*intent).intent, (PageIntent{page, Page{}, "Ann"}));
  auto pages = version14_operation_from_json_text(R"({"Pages":{"observed":[[)" + kId + R"(,9]],"edits":[{"guid":)" +
                                                  kGuid + R"(,"space":)" + kId + R"(,"level":1,"position":"Keep"}]}})");
  ASSERT_TRUE(pages) << outcome(pages);
  EXPECT_EQ(std::get<version14::Pages>(*pages).edits.observed, (std::vector<ExGuid>{page_id(1)}));
  ASSERT_EQ(std::get<version14::Pages>(*pages).edits.edits.size(), 1u);
  auto created = version14_operation_from_json_text(R"({"CreatePage":)" + kCreation + "}");
  ASSERT_TRUE(created);
  EXPECT_EQ(std::get<version14::CreatePage>(*created).creation.author, "Ann");
}

}  // namespace edit_refusals_test
}  // namespace
}  // namespace notebook
