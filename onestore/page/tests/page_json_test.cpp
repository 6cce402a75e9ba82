#include "onestore/page/json/page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/page/tests/full_page.hpp"
#include "onestore/page/tests/json_support.hpp"

namespace onestore {
namespace {
namespace page_json_test {

using json::Value;
using testing::expect_round_trip;
using testing::full_page;
using testing::outcome;
using testing::page_id;
using testing::parse_json;
using testing::read_outcome;

const Outline& full_outline(const Page& page) { return std::get<Outline>(page.objects[1]); }
template <class T>
const T& content_of(const Page& page, std::size_t paragraph) {
  return std::get<T>(full_outline(page).paragraphs[paragraph].content);
}

TEST(PageJson, EveryRecordRoundTripsInEveryForm) {
  const Page page = full_page();
  const Outline& outline = full_outline(page);
  const Table& table = content_of<Table>(page, 2);
  const Image& image = content_of<Image>(page, 3);
  const Attachment& attachment = content_of<Attachment>(page, 4);
  const Ink& ink = content_of<Ink>(page, 5);
  const TextObject& text = content_of<TextObject>(page, 0);
  const Title& title = std::get<Title>(page.objects[0]);

  expect_round_trip(page, "full page");
  expect_round_trip(Page{}, "empty page");
  for (const auto& [key, definition] : page.definitions) expect_round_trip(definition, "definition");
  expect_round_trip(Definition{}, "empty definition");
  expect_round_trip(*page.rule_lines, "grid rule lines");
  expect_round_trip(RuleLines{0.5f, 0, vertical_rule::Margin{0xFF0000}}, "margin rule lines");
  expect_round_trip(title, "title");
  expect_round_trip(Title{}, "empty title");
  expect_round_trip(outline, "outline");
  expect_round_trip(Outline{}, "empty outline");
  expect_round_trip(Unsupported{page_id(70), 0x00060001, testing::full_layout(1.0f)}, "unsupported");
  for (const PageParagraph& p : outline.paragraphs) expect_round_trip(p, "paragraph");
  expect_round_trip(PageParagraph{}, "empty paragraph");
  expect_round_trip(outline.paragraphs[0].media, "media index");
  expect_round_trip(MediaIndex{}, "empty media index");
  expect_round_trip(text, "text object");
  expect_round_trip(std::get<TextObject>(title.outlines[1].paragraphs[1].content), "time field");
  expect_round_trip(text.text, "formatted text");
  expect_round_trip(Paragraph{}, "empty formatted text");
  expect_round_trip(text.text.spans[0], "span");
  expect_round_trip(table, "table");
  expect_round_trip(Table{}, "empty table");
  expect_round_trip(table.columns[0], "column");
  expect_round_trip(table.rows[0], "row");
  expect_round_trip(table.rows[0].cells[0], "cell");
  expect_round_trip(TableCell{}, "empty cell");
  expect_round_trip(image, "image");
  expect_round_trip(Image{}, "empty image");
  expect_round_trip(*image.printout, "printout");
  expect_round_trip(*image.text, "recognized text");
  expect_round_trip(attachment, "attachment");
  expect_round_trip(Attachment{}, "empty attachment");
  expect_round_trip(*attachment.recording, "recording");
  expect_round_trip(ink, "ink with groups and a line");
  expect_round_trip(std::get<Ink>(page.objects[4]), "ink with a closed shape");
  expect_round_trip(Ink{}, "empty ink");
  expect_round_trip(ink.strokes[0], "stroke");
  expect_round_trip(InkStroke{}, "empty stroke");
  expect_round_trip(testing::full_layout(1.0f), "layout");
  expect_round_trip(testing::full_format(), "format");
  expect_round_trip(*testing::full_format().math_object, "math object");
  expect_round_trip(testing::full_tag(page_id(1)), "tag");
  expect_round_trip(TextRun{1, 2, page_id(1), 3}, "text run");
}

// The text written straight from the declarations (keys in declaration order, floats in their shortest f32
// digits) reads back through the tree as the page, and the page read back writes the same text.
TEST(PageJson, TextWrittenWithoutTheTree) {
  for (const Page& page : {full_page(), Page{}}) {
    auto text = page_to_text(page);
    ASSERT_TRUE(text) << text.error().message;
    auto back = read_page(testing::parse_json(*text));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_TRUE(*back == page);
    EXPECT_EQ(page_to_text(*back), text);
  }
}

TEST(PageJson, EveryVariantRoundTrips) {
  const Page page = full_page();
  for (const PageObject& object : page.objects) expect_round_trip(object, "page object");
  expect_round_trip(PageObject(Unsupported{page_id(70), 7, {}}), "unsupported page object");
  for (const PageParagraph& p : full_outline(page).paragraphs) expect_round_trip(p.content, "paragraph content");
  expect_round_trip(ParagraphContent(Unsupported{page_id(71), 8, {}}), "unsupported content");
  expect_round_trip(VerticalRule(vertical_rule::Margin{0}), "margin");
  expect_round_trip(VerticalRule(vertical_rule::Grid{12.0f, 0xFFFFFF}), "grid");
  expect_round_trip(DateField::Date, "date");
  expect_round_trip(DateField::Time, "time");
  expect_round_trip(InkShape(ink_shape::Line{{1.0f, 2.0f}, {3.0f, 4.0f}}), "line");
  expect_round_trip(InkShape(ink_shape::Closed{{1, 2, 3, 4, 5, 6}, {}}), "closed without anchors");
}

TEST(PageJson, WrittenForms) {
  struct Case {
    const char* what;
    json::JsonResult<Value> written;
    const char* json;
  };
  Image image;
  image.id = page_id(1);
  image.display = SharedBytes();
  image.bytes = SharedBytes(std::vector<std::uint8_t>{1, 2, 3, 4});
  TextObject text;
  text.id = page_id(2);
  text.date_field = DateField::Time;
  Page created;
  created.created = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"empty page", page_to_value(Page{}),
       R"({"color":null,"created":null,"definitions":{},"identity":null,"margin_origin":[36.0,14.399999618530273],)"
       R"("objects":[],"rtl":false,"rule_lines":null,"title":""})"},
      {"payloads: empty, absent, four bytes", json::to_value(image),
       R"({"alt":null,"background":false,"bytes":"AQIDBA==","display":"","id":"{11111111-2222-3333-4444-555555555555},1",)"
       R"("layout":{"max_height":null,"max_width":null,"reserved_width":null,"width_set_by_user":null,"x":null,"y":null},)"
       R"("link":null,"printout":null,"size":null,"tags":[],"text":null})"},
      {"date field", json::to_value(text),
       R"({"date_field":"Time","id":"{11111111-2222-3333-4444-555555555555},2","tags":[],"text":{"spans":[],"text":""}})"},
      {"margin", json::to_value(VerticalRule(vertical_rule::Margin{0})), R"({"Margin":0})"},
      {"grid", json::to_value(VerticalRule(vertical_rule::Grid{12.5f, 7})), R"({"Grid":{"color":7,"spacing":12.5}})"},
      {"line", json::to_value(InkShape(ink_shape::Line{{0, 0}, {10, 5}})), R"({"Line":[[0.0,0.0],[10.0,5.0]]})"},
      {"closed", json::to_value(InkShape(ink_shape::Closed{{1, 0, 0, 1, 5, 6}, {{1, 2}}})),
       R"({"Closed":{"anchors":[[1.0,2.0]],"transform":[1.0,0.0,0.0,1.0,5.0,6.0]}})"},
      {"unsupported object", json::to_value(PageObject(Unsupported{page_id(3), 9, {}})),
       R"({"Unsupported":{"id":"{11111111-2222-3333-4444-555555555555},3","jcid":9,"layout":{"max_height":null,)"
       R"("max_width":null,"reserved_width":null,"width_set_by_user":null,"x":null,"y":null}}})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.written) << c.what;
    EXPECT_EQ(c.written->dump(), c.json) << c.what;
  }
  EXPECT_EQ((*page_to_value(created))["created"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE((*page_to_value(created))["created"].is_number_unsigned());
  EXPECT_EQ(ex_guids_to_value(std::vector<ExGuid>{page_id(1), page_id(1)}).dump(),
            R"(["{11111111-2222-3333-4444-555555555555},1","{11111111-2222-3333-4444-555555555555},1"])");
  EXPECT_EQ(*read_ex_guids(ex_guids_to_value(std::vector<ExGuid>{page_id(4)})), std::vector<ExGuid>{page_id(4)});
}

// A float that is not finite has no number to be written as: where the field is optional it is written as
// null and reads back as absent; anywhere else the write fails, rather than write what cannot be read back.
TEST(PageJson, FloatsThatAreNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string refused_nan = "invalid value: floating point `NaN`, expected a finite f32";
  const std::string refused_inf = "invalid value: floating point `inf`, expected a finite f32";
  struct Case {
    const char* what;
    std::function<void(Page&)> change;
    std::string written;  // "ok" or the write's failure
    std::function<void(Page&)> read_back = {};  // what the page reads back as, from the changed page
  };
  const Case cases[] = {
      {"column width", [&](Page& p) { std::get<Table>(std::get<Outline>(p.objects[1]).paragraphs[2].content).columns[0].width = nan; },
       refused_nan},
      {"outline indents", [&](Page& p) { std::get<Outline>(p.objects[1]).indents[1] = inf; }, refused_inf},
      {"stroke point", [&](Page& p) { std::get<Ink>(p.objects[4]).strokes[0].points[1].second = nan; }, refused_nan},
      {"stroke pressure", [&](Page& p) { std::get<Ink>(p.objects[4]).strokes[0].pressure[0] = -inf; },
       "invalid value: floating point `-inf`, expected a finite f32"},
      {"rule spacing inside optional rule lines", [&](Page& p) { p.rule_lines->spacing = inf; }, refused_inf},
      {"one number of an optional size", [&](Page& p) { std::get<Image>(p.objects[2]).size->first = nan; }, refused_nan},
      {"margin origin", [&](Page& p) { p.margin_origin.first = nan; }, refused_nan},
      {"optional minimum width", [&](Page& p) { std::get<Outline>(p.objects[1]).min_width = nan; }, "ok",
       [](Page& p) { std::get<Outline>(p.objects[1]).min_width.reset(); }},
      {"optional layout offset", [&](Page& p) { std::get<Image>(p.objects[2]).layout.x = inf; }, "ok",
       [](Page& p) { std::get<Image>(p.objects[2]).layout.x.reset(); }},
      {"optional font size", [&](Page& p) { std::get<Outline>(p.objects[1]).paragraphs[0].format.font_size = -inf; }, "ok",
       [](Page& p) { std::get<Outline>(p.objects[1]).paragraphs[0].format.font_size.reset(); }},
  };
  for (const Case& c : cases) {
    Page page = full_page();
    c.change(page);
    auto written = page_to_value(page);
    EXPECT_EQ(outcome(written), c.written) << c.what;
    if (!written || !c.read_back) continue;
    c.read_back(page);
    auto back = read_page(*written);
    ASSERT_TRUE(back) << c.what;
    EXPECT_TRUE(*back == page) << c.what;
  }
}

// The first faulty member in key order is reported; a faulty member before a missing key; of several missing
// keys the first in declaration order.
TEST(PageJson, FailurePrecedence) {
  const std::string valid_tail = R"("margin_origin": [1, 2], "objects": [], "definitions": {})";
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", "missing field `title`"},
      {R"({"rtl": true})", "missing field `title`"},
      {R"({"title": "", "objects": [], "definitions": {}})", "missing field `margin_origin`"},
      {R"({"title": "", "margin_origin": [1, 2], "objects": []})", "missing field `definitions`"},
      {R"({"color": "x"})", "invalid type: string \"x\", expected u32"},
      {R"({"title": 5, "color": "x"})", "invalid type: string \"x\", expected u32"},
      {R"({"title": 5, "rtl": null})", "invalid type: null, expected a boolean"},
      {R"({"title": "", "rtl": null, "objects": 7, "definitions": {}})", "invalid type: integer `7`, expected a sequence"},
      {R"({"objects": [5], "definitions": {"x": {}}})",
       "Invalid extended GUID at byte 0"},
      {R"({"title": "", "identity": [1], )" + valid_tail + "}", "invalid length 1, expected an array of length 16"},
      {R"({"title": "", "objects": [{"Outline": 5}], "margin_origin": [1, 2], "definitions": {}})",
       "invalid type: integer `5`, expected struct Outline"},
      {R"({"title": "", "objects": [{"Outline": {"id": "{11111111-2222-3333-4444-555555555555},1", "title": 1}}], )"
       R"("margin_origin": [1, 2], "definitions": {}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"Title": "x", )" + valid_tail + "}", "missing field `title`"},
      {R"({"title ": "x", )" + valid_tail + "}", "missing field `title`"},
      {R"({"title": "", "unknown": {"anything": [1, null]}, )" + valid_tail + "}", "ok"},
      {R"(["", null, null, [1, 2], false, null, null, [], {}])", "ok"},
      {R"(["", null, null, [1, 2], false, null, null])", "invalid length 7, expected struct Page with 9 elements"},
      {R"(["", null, null, [1, 2], false, null, null, [], {}, 1])", "invalid length 10, expected fewer elements in array"},
      {R"(["", null, null, [1], false, null, null, [], {}])", "invalid length 1, expected an array of length 2"},
      {"5", "invalid type: integer `5`, expected struct Page"},
      {"null", "invalid type: null, expected struct Page"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read_page(parse_json(c.input))), c.expected) << c.input;
}

TEST(PageJson, ReadingRules) {
  const std::string id = R"("{11111111-2222-3333-4444-555555555555},1")";
  const std::string layout = R"("layout": {})";
  const std::string image_head = "{\"id\": " + id + ", " + layout + ", \"size\": null";
  const std::string outline_fields =
      "\"id\": " + id + ", \"min_width\": null, " + layout + ", \"indents\": [], \"paragraphs\": [], \"unsupported\": []";
  using Read = std::string (*)(std::string_view);
  struct Case {
    const char* what;
    Read read;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      // Numbers.
      {"u32 past its range", read_outcome<MediaIndex>, R"({"recordings": [], "time_ms": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"negative u32", read_outcome<MediaIndex>, R"({"recordings": [], "time_ms": -1})",
       "invalid value: integer `-1`, expected u32"},
      {"u32 given a float", read_outcome<MediaIndex>, R"({"recordings": [], "time_ms": 1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"u64 largest", read_outcome<Span>, R"({"end": 18446744073709551615, "format": {}})", "ok"},
      {"u64 negative", read_outcome<Span>, R"({"end": -5, "format": {}})", "invalid value: integer `-5`, expected u64"},
      {"f32 from an integer", read_outcome<TableColumn>, R"({"width": 10, "locked": false})", "ok"},
      {"required f32 null", read_outcome<TableColumn>, R"({"width": null, "locked": false})",
       "invalid type: null, expected f32"},
      {"u8 255", read_outcome<Format>, R"({"alignment": 255})", "ok"},
      {"u8 256", read_outcome<Format>, R"({"alignment": 256})", "invalid value: integer `256`, expected u8"},
      {"optional boolean given 1", read_outcome<Format>, R"({"bold": 1})", "invalid type: integer `1`, expected a boolean"},
      {"nulls read as absent", read_outcome<Format>, R"({"bold": null, "font": null, "Bold": 1})", "ok"},
      // Fixed groups.
      {"unknown key holding anything", read_outcome<TableCell>,
       "{\"id\": " + id + ", " + layout + R"(, "indents": [], "shading": null, "paragraphs": [], "unsupported": [], "x": [1]})", "ok"},
      {"point of one number", read_outcome<Attachment>,
       "{\"id\": " + id + R"(, "filename": "", "source_path": null, "size": [1], "bytes": null, "preview": null, "recording": null})",
       "invalid length 1, expected an array of length 2"},
      {"point of three numbers", read_outcome<Attachment>,
       "{\"id\": " + id + R"(, "filename": "", "source_path": null, "size": [1, 2, 3], "bytes": null, "preview": null, "recording": null})",
       "invalid length 3, expected fewer elements in array"},
      {"point holding a string", read_outcome<Attachment>,
       "{\"id\": " + id + R"(, "filename": "", "source_path": null, "size": ["1", 2], "bytes": null, "preview": null, "recording": null})",
       "invalid type: string \"1\", expected f32"},
      {"GUID of fifteen bytes", read_outcome<Recording>, R"({"id": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14], "kind": 1, "duration_ms": null})",
       "invalid length 15, expected an array of length 16"},
      {"GUID byte 256", read_outcome<Recording>, R"({"id": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256], "kind": 1, "duration_ms": null})",
       "invalid value: integer `256`, expected u8"},
      {"stored pair", read_outcome<Recognized>, R"({"text": "", "stored": [[7, [1, 2, 3]]]})", "ok"},
      {"stored pair of one value", read_outcome<Recognized>, R"({"text": "", "stored": [[7]]})",
       "invalid length 1, expected a tuple of size 2"},
      {"stored pair of three values", read_outcome<Recognized>, R"({"text": "", "stored": [[7, [], 1]]})",
       "invalid length 3, expected fewer elements in array"},
      {"stored pair of a string", read_outcome<Recognized>, R"({"text": "", "stored": [[7, "ab"]]})",
       "invalid type: string \"ab\", expected a sequence"},
      {"stored byte 256", read_outcome<Recognized>, R"({"text": "", "stored": [[7, [256]]]})",
       "invalid value: integer `256`, expected u8"},
      {"transform of five", read_outcome<InkShape>, R"({"Closed": {"transform": [1, 2, 3, 4, 5], "anchors": []}})",
       "invalid length 5, expected an array of length 6"},
      // Identities.
      {"identity with a sign", read_outcome<Unsupported>,
       R"({"id": "{11111111-2222-3333-4444-555555555555},+1", "jcid": 1, "layout": {}})", "Invalid extended GUID at byte 0"},
      {"identity with a leading zero", read_outcome<Unsupported>,
       R"({"id": "{11111111-2222-3333-4444-555555555555},01", "jcid": 1, "layout": {}})", "Invalid extended GUID at byte 0"},
      {"nil identity numbered", read_outcome<Unsupported>,
       R"({"id": "{00000000-0000-0000-0000-000000000000},1", "jcid": 1, "layout": {}})", "Invalid extended GUID at byte 0"},
      {"identity in lower case", read_outcome<Unsupported>,
       R"({"id": "{aaaaaaaa-2222-3333-4444-555555555555},1", "jcid": 1, "layout": {}})", "ok"},
      {"identity as a number", read_outcome<Unsupported>, R"({"id": 5, "jcid": 1, "layout": {}})",
       "invalid type: integer `5`, expected a string"},
      // Payloads.
      {"payload null", read_outcome<Attachment>, "{\"id\": " + id + R"(, "filename": "", "bytes": null, "preview": ""})", "ok"},
      {"payload with a line break", read_outcome<Attachment>,
       "{\"id\": " + id + R"(, "filename": "", "bytes": "AQID\nBA==", "preview": null})",
       "invalid Base64 text of 9 characters: the standard alphabet with \"=\" padding is expected"},
      {"payload without padding", read_outcome<Attachment>,
       "{\"id\": " + id + R"(, "filename": "", "bytes": "AQIDBA", "preview": null})",
       "invalid Base64 text of 6 characters: the standard alphabet with \"=\" padding is expected"},
      {"payload as a number", read_outcome<Attachment>, "{\"id\": " + id + R"(, "filename": "", "bytes": 5, "preview": null})",
       "invalid type: integer `5`, expected a Base64 string"},
      {"attachment without bytes", read_outcome<Attachment>, "{\"id\": " + id + R"(, "filename": "", "preview": null})",
       "missing field `bytes`"},
      {"attachment without preview", read_outcome<Attachment>, "{\"id\": " + id + R"(, "filename": "", "bytes": null})",
       "missing field `preview`"},
      {"attachment array of four", read_outcome<Attachment>, "[" + id + R"(, "", null, null])",
       "invalid length 5, expected struct Attachment with 9 elements"},
      {"image without bytes", read_outcome<Image>, image_head + R"(, "alt": null, "background": false})", "missing field `bytes`"},
      {"image with the least", read_outcome<Image>, image_head + R"(, "bytes": null, "alt": null, "background": false})", "ok"},
      {"image array up to background", read_outcome<Image>, "[" + id + R"(, {}, null, null, null, null, true])", "ok"},
      {"image array of four", read_outcome<Image>, "[" + id + R"(, {}, null, null])",
       "invalid length 5, expected struct Image with 11 elements"},
      {"text object without tags", read_outcome<TextObject>,
       "{\"id\": " + id + R"(, "date_field": null, "text": {"text": "", "spans": []}})", "missing field `tags`"},
      {"media null", read_outcome<PageParagraph>,
       "{\"id\": " + id + R"(, "parent": null, "level": 1, "style": null, "format": {}, )" +
           R"("content": {"Unsupported": [)" + id + R"(, 1, {}]}, "lists": [], "tags": [], "media": null, "collapsed": false})",
       "invalid type: null, expected struct MediaIndex"},
      {"outline title of 0", read_outcome<Outline>, "{" + outline_fields + R"(, "title": 0})",
       "invalid type: integer `0`, expected a boolean"},
      {"outline", read_outcome<Outline>, "{" + outline_fields + R"(, "title": true})", "ok"},
      {"stroke array up to pen tip", read_outcome<InkStroke>, "[" + id + R"(, [], 1, 2, null, null, null])", "ok"},
      {"stroke array of six", read_outcome<InkStroke>, "[" + id + R"(, [], 1, 2, null, null])",
       "invalid length 6, expected struct InkStroke with 9 elements"},
      {"stroke without height", read_outcome<InkStroke>, "{\"id\": " + id + R"(, "points": [], "width": 1})",
       "missing field `height`"},
      {"ink array of four", read_outcome<Ink>, "[" + id + R"(, {}, [], []])", "ok"},
      {"ink array of three", read_outcome<Ink>, "[" + id + R"(, {}, []])", "invalid length 3, expected struct Ink with 5 elements"},
      {"symbols of two characters", read_outcome<MathObject>, R"({"kind": 3, "symbols": ["ab"]})",
       "invalid value: string \"ab\", expected a character"},
      {"symbol empty", read_outcome<MathObject>, R"({"kind": 3, "symbols": [""]})",
       "invalid value: string \"\", expected a character"},
      {"math object with the least", read_outcome<MathObject>, R"({"kind": 3, "symbols": []})", "ok"},
      {"recognized array", read_outcome<Recognized>, R"(["text", []])", "ok"},
      {"recognized array of one", read_outcome<Recognized>, R"(["text"])",
       "invalid length 1, expected struct Recognized with 2 elements"},
      {"tag without status", read_outcome<Tag>, R"({})", "missing field `status`"},
      {"tag task of fifteen", read_outcome<Tag>, R"({"status": 1, "extra_set": 0, "task_id": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]})",
       "invalid length 15, expected an array of length 16"},
      {"span without format", read_outcome<Span>, R"({"end": 3})", "missing field `format`"},
      // Enumerations.
      {"date field by name", read_outcome<DateField>, R"("Date")", "ok"},
      {"date field as an object of null", read_outcome<DateField>, R"({"Date": null})", "ok"},
      {"date field holding 0", read_outcome<DateField>, R"({"Date": 0})", "invalid type: integer `0`, expected unit"},
      {"date field in lower case", read_outcome<DateField>, R"("date")", "unknown variant `date`, expected `Date` or `Time`"},
      {"empty object", read_outcome<DateField>, R"({})", "invalid value: map, expected map with a single key"},
      {"two members", read_outcome<DateField>, R"({"Date": null, "Time": null})",
       "invalid value: map, expected map with a single key"},
      {"a number", read_outcome<DateField>, "5", "invalid type: integer `5`, expected string or map"},
      {"an array", read_outcome<DateField>, "[]", "invalid type: sequence, expected string or map"},
      {"page object by name alone", read_outcome<PageObject>, R"("Outline")",
       "invalid type: unit variant, expected newtype variant"},
      {"page object of null", read_outcome<PageObject>, R"({"Outline": null})", "invalid type: null, expected struct Outline"},
      {"page object", read_outcome<PageObject>, "{\"Outline\": {" + outline_fields + ", \"title\": false}}", "ok"},
      {"two page objects", read_outcome<PageObject>, "{\"Image\": {}, \"Title\": {}}",
       "invalid value: map, expected map with a single key"},
      {"unknown page object", read_outcome<PageObject>, R"({"Table": {}})",
       "unknown variant `Table`, expected one of `Outline`, `Title`, `Image`, `Attachment`, `Ink`, `Unsupported`"},
      {"grid without color", read_outcome<VerticalRule>, R"({"Grid": {"spacing": 12}})", "missing field `color`"},
      {"grid as an array", read_outcome<VerticalRule>, R"({"Grid": [12, 0]})",
       "invalid type: sequence, expected struct variant VerticalRule::Grid"},
      {"margin largest", read_outcome<VerticalRule>, R"({"Margin": 4294967295})", "ok"},
      {"margin past u32", read_outcome<VerticalRule>, R"({"Margin": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"margin float", read_outcome<VerticalRule>, R"({"Margin": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {"margin by name", read_outcome<VerticalRule>, R"("Margin")", "invalid type: unit variant, expected newtype variant"},
      {"line of one point", read_outcome<InkShape>, R"({"Line": [[0, 0]]})", "invalid length 1, expected an array of length 2"},
      {"line of three numbers", read_outcome<InkShape>, R"({"Line": [[0, 0, 0], [1, 1]]})",
       "invalid length 3, expected fewer elements in array"},
      {"line by name", read_outcome<InkShape>, R"("Line")", "invalid type: unit variant, expected newtype variant"},
      {"closed by name", read_outcome<InkShape>, R"("Closed")", "invalid type: unit variant, expected struct variant"},
      {"unknown shape", read_outcome<InkShape>, R"("Circle")", "unknown variant `Circle`, expected `Line` or `Closed`"},
      {"closed of null", read_outcome<InkShape>, R"({"Closed": null})",
       "invalid type: null, expected struct variant InkShape::Closed"},
      {"closed with an unknown key", read_outcome<InkShape>, R"({"Closed": {"transform": [1,2,3,4,5,6], "anchors": [], "x": {}}})",
       "ok"},
      // The kind of a definition.
      {"definition kind", read_outcome<Definition>, R"({"kind": {"type": "Style", "name": "h1"}, "format": {}})", "ok"},
      {"definition kind untagged", read_outcome<Definition>, R"({"kind": {"name": "h1"}, "format": {}})",
       "missing field `type`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.what << ": " << c.input;
}

TEST(PageJson, ValuesRead) {
  auto attachment = json::from_value<Attachment>(
      parse_json(R"({"id": "{11111111-2222-3333-4444-555555555555},1", "filename": "", "bytes": "", "preview": null})"));
  ASSERT_TRUE(attachment);
  EXPECT_EQ(attachment->layout, Layout{});
  EXPECT_TRUE(attachment->tags.empty());
  ASSERT_TRUE(attachment->bytes);
  EXPECT_EQ(attachment->bytes->size(), 0u);  // an empty payload, which is not no payload
  EXPECT_FALSE(attachment->preview);

  auto point = json::from_value<Attachment>(parse_json(
      R"({"id": "{11111111-2222-3333-4444-555555555555},1", "filename": "", "size": [1, 2.5], "bytes": null, "preview": null})"));
  ASSERT_TRUE(point);
  EXPECT_EQ(point->size, (Point{1.0f, 2.5f}));

  auto stroke = json::from_value<InkStroke>(parse_json(R"(["{11111111-2222-3333-4444-555555555555},1", [], 1, 2, null, null, 3])"));
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->pen_tip, 3);
  EXPECT_FALSE(stroke->raster_operation);
  EXPECT_TRUE(stroke->pressure.empty());

  auto minimal = read_page(parse_json(R"({"title": "", "margin_origin": [1, 2], "objects": [], "definitions": {}})"));
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->rtl);
  EXPECT_FALSE(minimal->identity || minimal->created || minimal->color || minimal->rule_lines);

  auto pair = json::from_value<Recognized>(parse_json(R"({"text": "t", "stored": [[7, [1, 2, 3]]]})"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->stored, (std::vector<StoredProperty>{{7, {1, 2, 3}}}));

  // Identities are not checked against one another.
  auto paragraphs = json::from_value<Outline>(parse_json(
      R"({"id": "{11111111-2222-3333-4444-555555555555},1", "title": false, "layout": {}, "indents": [], "unsupported": [],)"
      R"( "paragraphs": [[ "{11111111-2222-3333-4444-555555555555},2", "{11111111-2222-3333-4444-555555555555},99", 1, null, {},)"
      R"( {"Text": ["{11111111-2222-3333-4444-555555555555},2", null, ["", []], []]}, [], [], [[], null], false]]})"));
  ASSERT_TRUE(paragraphs) << paragraphs.error().message;
  EXPECT_EQ(paragraphs->paragraphs[0].parent, page_id(99));
}

TEST(PageJson, DefinitionsKeyedByIdentity) {
  const std::string value = R"({"kind": {"type": "Style", "name": "%"}, "format": {}})";
  const auto definition = [&value](const char* name) {
    std::string text = value;
    return text.replace(text.find('%'), 1, name);
  };
  // One identity in upper and lower case: both are read, the later in byte order (lower case) wins.
  auto page = read_page(parse_json(R"({"title": "", "margin_origin": [1, 2], "objects": [], "definitions": {)"
                                   R"("{AAAAAAAA-2222-3333-4444-555555555555},1": )" + definition("upper") + "," +
                                   R"("{aaaaaaaa-2222-3333-4444-555555555555},1": )" + definition("lower") + "}}"));
  ASSERT_TRUE(page) << page.error().message;
  ASSERT_EQ(page->definitions.size(), 1u);
  EXPECT_EQ(std::get<kind::Style>(page->definitions.begin()->second.kind).name, "lower");
  EXPECT_EQ(outcome(read_page(parse_json(R"({"title": "", "margin_origin": [1, 2], "objects": [], "definitions": {)"
                                         R"("style": )" + definition("x") + "}}"))),
            "Invalid extended GUID at byte 0");
}

}  // namespace page_json_test
}  // namespace
}  // namespace onestore
