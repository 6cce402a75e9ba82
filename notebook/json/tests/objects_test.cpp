// One table of refusals per page-object record: exact texts in first-fault order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace objects_test {

using namespace onestore;
using testing::read_both;
using testing::refusal;

struct Case {
  std::string text;
  std::string expected;
};

template <class T>
void expect_refusals(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(refusal<T>(c.text), c.expected) << c.text;
}

const std::string kId = R"("{11111111-2222-3333-4444-555555555555},1")";
const std::string kGuid = "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";

TEST(CacheJsonRefusals, OutlineTitleParagraphUnsupported) {
  const std::string outline_rest = R"("title":false,"layout":{},"indents":[],"paragraphs":[],"unsupported":[])";
  expect_refusals<Outline>({
      {R"({"id":)" + kId + "," + outline_rest + "}", "ok"},
      {R"({"Id":)" + kId + "," + outline_rest + "}", "missing field `id`"},
      {"[" + kId + R"(,false,null,{},[],[]])", "invalid length 6, expected struct Outline with 7 elements"},
      {R"({"id":)" + kId + R"(,"title":1,"layout":{},"indents":[],"paragraphs":[],"unsupported":[]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"id":)" + kId + R"(,"title":false,"layout":{},"indents":[null],"paragraphs":[],"unsupported":[]})",
       "invalid type: null, expected f32"},
      {R"({"id":)" + kId + R"(,"id":{"bad)", "duplicate field `id`"},
      {R"({"id":"{11111111-2222-3333-4444-55555555555},1",)" + outline_rest + "}", "Invalid extended GUID"},
  });
  auto outline = read_both<Outline>(R"({"id":)" + kId + R"(,"min_width":120,)" + outline_rest + "}");
  ASSERT_TRUE(outline);
  EXPECT_EQ(*outline->min_width, 120.0f);
  EXPECT_NE(to_cache_json(*outline)->find(R"("min_width":120.0)"), std::string::npos);
  expect_refusals<Title>({
      {"[" + kId + R"(,null,{},[]])", "ok"},
      {"[" + kId + R"(,null,{}])", "invalid length 3, expected struct Title with 4 elements"},
      {R"({"id":)" + kId + R"(,"date":null,"date":null,"layout":{},"outlines":[]})", "duplicate field `date`"},
  });
  expect_refusals<PageParagraph>({
      {R"({"id":)" + kId + "}", "missing field `level`"},
      {R"({"id":)" + kId + R"(,"level":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":)" + kId + R"(,"level":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id":)" + kId + R"(,"level":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id":)" + kId +
           R"(,"level":1,"format":{},"content":{"Unsupported":[)" + kId + R"(,1,{}]},"lists":[],"tags":[],"media":null,"collapsed":false})",
       "invalid type: null, expected struct MediaIndex"},
      {R"({"id":)" + kId + R"(,"level":1,"format":{},"content":{"TextObject":{}}})",
       "unknown variant `TextObject`, expected one of `Text`, `Table`, `Image`, `Attachment`, `Ink`, `Unsupported`"},
      {R"({"id":)" + kId + R"(,"level":1,"format":{},"content":"Text"})", "invalid type: unit variant, expected struct variant"},
  });
  expect_refusals<Unsupported>({
      {"[" + kId + ",4294967295,{}]", "ok"},
      {"[" + kId + ",0,{},1]", "trailing characters"},
  });
}

TEST(CacheJsonRefusals, ImageAttachmentRecording) {
  expect_refusals<Image>({
      {"[" + kId + R"(,{},null,null,null])", "invalid length 5, expected struct Image with 11 elements"},
      {"[" + kId + R"(,{},null,null,null,null,true])", "ok"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null})", "missing field `background`"},
      {R"({"id":)" + kId + R"(,"bytes":null,"background":true})", "missing field `layout`"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"background":null})", "invalid type: null, expected a boolean"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"background":true,"tags":null})",
       "invalid type: null, expected a sequence"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":"AA","background":true})",
       "invalid Base64 text of 2 characters: the standard alphabet with \"=\" padding is expected"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":"AA-_","background":true})",
       "invalid Base64 text of 4 characters: the standard alphabet with \"=\" padding is expected"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"alt":null,"alt":null,"background":true})", "duplicate field `alt`"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"width":3,"background":true})", "ok"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"background":true,"text":{"text":"","stored":[[1,[2],3]]}})",
       "trailing characters"},
      {R"({"id":)" + kId + R"(,"layout":{},"bytes":null,"background":true,"text":{"text":"","stored":[[1]]}})",
       "invalid length 1, expected a tuple of size 2"},
  });
  auto image = read_both<Image>(R"({"id":)" + kId + R"(,"layout":{},"bytes":"","size":[100,50],"background":true})");
  ASSERT_TRUE(image);
  EXPECT_NE(to_cache_json(*image)->find(R"("size":[100.0,50.0],"bytes":"",)"), std::string::npos);
  auto attachment = read_both<Attachment>(R"({"id":)" + kId + R"(,"filename":"f","bytes":null,"preview":null})");
  ASSERT_TRUE(attachment);
  EXPECT_EQ(*to_cache_json(*attachment),
            R"({"id":)" + kId + R"(,"filename":"f","source_path":null,"size":null,"layout":{"x":null,"y":null,)"
                R"("max_width":null,"width_set_by_user":null,"max_height":null,"reserved_width":null},"bytes":null,)"
                R"("preview":null,"recording":null,"tags":[]})");
  expect_refusals<Attachment>({
      {R"({"id":)" + kId + R"(,"filename":"f","bytes":null})", "missing field `preview`"},
      {R"({"id":)" + kId + R"(,"filename":"f"})", "missing field `bytes`"},
      {R"({"id":)" + kId + R"(,"filename":"f","layout":null,"bytes":null,"preview":null})",
       "invalid type: null, expected struct Layout"},
  });
  expect_refusals<Recording>({
      {"{\"id\":" + kGuid + ",\"kind\":3}", "ok"},
      {"{\"id\":" + kGuid + ",\"kind\":1.0}", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14],"kind":3})", "invalid length 15, expected an array of length 16"},
  });
  expect_refusals<MediaIndex>({
      {R"({"recordings":[]})", "ok"},
      {R"({"time_ms":0})", "missing field `recordings`"},
  });
}

TEST(CacheJsonRefusals, TableAndCells) {
  expect_refusals<Table>({
      {"[" + kId + ",[],[],null,{},[]]", "ok"},
      {"[" + kId + ",[],[],null,{}]", "invalid length 5, expected struct Table with 6 elements"},
      {R"({"id":)" + kId + R"(,"columns":[],"rows":[],"style":{"a":[1]},"layout":{},"tags":[]})", "ok"},
      {R"({"id":)" + kId + R"(,"columns":[{"width":null,"locked":false}],"rows":[],"layout":{},"tags":[]})",
       "invalid type: null, expected f32"},
  });
  expect_refusals<TableRow>({
      {R"({"id":)" + kId + R"(,"cells":[],"cells":[]})", "duplicate field `cells`"},
  });
  const std::string cell = R"({"id":)" + kId + R"(,"layout":{},"indents":[],"paragraphs":[],"unsupported":[],"shading":)";
  expect_refusals<TableCell>({
      {cell + "4294967295}", "ok"},
      {cell + "4294967296}", "invalid value: integer `4294967296`, expected u32"},
      {cell + "-1}", "invalid value: integer `-1`, expected u32"},
      {cell + "1.5}", "invalid type: floating point `1.5`, expected u32"},
  });
  expect_refusals<TextObject>({
      {R"({"id":)" + kId + R"(,"date_field":{"Date":null},"text":{"text":"","spans":[]},"tags":[]})", "ok"},
      {R"({"id":)" + kId + R"(,"date_field":"date","text":{"text":"","spans":[]},"tags":[]})",
       "unknown variant `date`, expected `Date` or `Time`"},
  });
  expect_refusals<ParagraphContent>({
      {R"({"Unsupported":[)" + kId + R"(,1,{}],"Text":{}})", "expected value"},
  });
}

TEST(CacheJsonRefusals, InkAndStrokes) {
  expect_refusals<Ink>({
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[]})", "missing field `groups`"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":null})", "invalid type: null, expected a sequence"},
      {"[" + kId + ",{},[],[]]", "ok"},
      {"[" + kId + ",{},[]]", "invalid length 3, expected struct Ink with 5 elements"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":[],"shape":"Line"})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":[],"shape":{"Closed":{"transform":[1,0,0,1,0,0]}}})",
       "missing field `anchors`"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":[],"shape":{"Closed":[[1,0,0,1,0,0],[[1,2]]]}})", "ok"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":[],"shape":{"Closed":[[1,0,0,1,0],[]]}})",
       "invalid length 5, expected an array of length 6"},
      {R"({"id":)" + kId + R"(,"layout":{},"strokes":[],"groups":[],"shape":{"Closed":{"transform":[1,0,0,1,0,0],"anchors":[],"transform":1}}})",
       "duplicate field `transform`"},
  });
  const std::string stroke = R"({"id":)" + kId + R"(,"width":1,"height":2,"points":)";
  expect_refusals<InkStroke>({
      {stroke + "[[1,2]]}", "ok"},
      {stroke + "[[1]]}", "invalid length 1, expected an array of length 2"},
      {stroke + "[[1,2,3]]}", "trailing characters"},
      {stroke + "[[1,2]],\"transparency\":256}", "invalid value: integer `256`, expected u8"},
      {stroke + "[[1,2]],\"color\":4294967295}", "ok"},
      {stroke + "[[1,2]],\"width\":null}", "duplicate field `width`"},
      {"[" + kId + ",[],1,2,null,null,null]", "ok"},
      {"[" + kId + ",[],1,2,null,null]", "invalid length 6, expected struct InkStroke with 9 elements"},
  });
}

TEST(CacheJsonRefusals, FormatSpanTagTextRun) {
  std::string nulls = "[";
  for (int i = 0; i < 22; ++i) nulls += i ? ",null" : "null";
  expect_refusals<Format>({
      {"{}", "ok"},
      {nulls + "]", "invalid length 22, expected struct Format with 23 elements"},
      {nulls + ",null]", "ok"},
      {R"({"bold":null,"bold":true})", "duplicate field `bold`"},
      {R"({"Bold":"x"})", "ok"},
      {R"({"bold":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"color":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"alignment":256})", "invalid value: integer `256`, expected u8"},
      {R"({"math_object":{"kind":1}})", "missing field `symbols`"},
      {R"({"math_object":{"symbols":[]}})", "missing field `kind`"},
      {R"({"math_object":{"kind":1,"symbols":["ab"]}})", "invalid value: string \"ab\", expected a character"},
      {R"({"math_object":{"kind":1,"symbols":[""]}})", "invalid value: string \"\", expected a character"},
      {R"({"math_object":{"kind":1,"symbols":["𝐀"]}})", "ok"},
  });
  auto format = read_both<Format>(R"({"font_size":11})");
  ASSERT_TRUE(format);
  EXPECT_NE(to_cache_json(*format)->find(R"("font_size":11.0)"), std::string::npos);
  expect_refusals<Span>({
      {"[5,{}]", "ok"},
      {R"({"format":{}})", "missing field `end`"},
  });
  expect_refusals<Tag>({
      {"{}", "missing field `status`"},
      {R"({"status":1})", "missing field `extra_set`"},
      {R"({"status":1,"extra_set":2})", "ok"},
      {R"({"status":1,"extra_set":2,"task_id":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]})",
       "invalid length 15, expected an array of length 16"},
      {R"({"status":1,"extra_set":2,"task_id":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]})",
       "invalid value: integer `256`, expected u8"},
  });
  expect_refusals<TextRun>({
      {R"({"start":0,"end":1})", "ok"},
      {R"({"start":0,"end":1,"format":null,"style":[1]})", "ok"},
      {R"({"start":0})", "missing field `end`"},
  });
}

TEST(CacheJsonKindFields, KeysAreMatchedExactly) {
  expect_refusals<Kind>({
      {R"({"type":"Page","recordings":[],"zoom":2})", "ok"},
      {R"({"type":"Outline","Indents":[]})", "missing field `indents`"},
      {R"({"type":"RichText","text":"a","runs":[]})", "missing field `boilerplate`"},
      {R"({"type":"RichText","text":"a","runs":[],"boilerplate":null})", "invalid type: null, expected a boolean"},
      {R"({"type":"Cell","indents":[1,2.5],"indents":[]})", "duplicate field `indents`"},
      {R"({"type":"InkStroke","path":[],"bias":256})", "invalid value: integer `256`, expected u8"},
      {R"({"type":"List","restart":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"type":"InkData","strokes":[],"bounds":[1,2,3]})", "invalid length 3, expected an array of length 4"},
      {R"(["Cell",null,[]])", "ok"},
      {R"(["Cell",null])", "invalid length 1, expected struct variant Kind::Cell with 2 elements"},
  });
  auto page = read_both<Kind>(R"({"type":"Page","recordings":[],"r\u0074l":true,"LEVEL":3,"margin_origin_z":1})");
  ASSERT_TRUE(page);
  const auto& p = std::get<kind::Page>(*page);
  EXPECT_EQ(p.rtl, true);
  EXPECT_FALSE(p.level);
  EXPECT_FALSE(p.margin_origin_x || p.margin_origin_y);
  auto cell = read_both<Kind>(R"({"type":"Cell","indents":[1,2.5],"label":"x"})");
  ASSERT_TRUE(cell);
  EXPECT_EQ(std::get<kind::Cell>(*cell).indents, (std::vector<float>{1.0f, 2.5f}));
  for (const char* empty : {R"({"type":"Ink"})", R"({"type":"List"})", R"({"type":"Image"})", R"({"type":"Attachment"})",
                            R"({"type":"TagDefinition"})"}) {
    EXPECT_TRUE(read_both<Kind>(empty)) << empty;
  }
  EXPECT_EQ(*to_cache_json(*read_both<Kind>(R"({"type":"Ink"})")),
            R"({"type":"Ink","data":null,"scale_x":null,"scale_y":null,"shape_kind":null,"line":null,"anchors":null})");
}

}  // namespace objects_test
}  // namespace
}  // namespace notebook
