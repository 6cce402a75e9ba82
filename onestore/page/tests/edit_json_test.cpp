#include "onestore/page/json/edit.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "onestore/page/tests/full_page.hpp"
#include "onestore/page/tests/json_support.hpp"

namespace onestore {
namespace {
namespace edit_json_test {

using json::Value;
using testing::expect_round_trip;
using testing::full_page;
using testing::numbered_guid;
using testing::outcome;
using testing::page_id;
using testing::parse_json;
using testing::read_outcome;

PageCreation full_creation() {
  PageCreation creation;
  creation.guid = numbered_guid(1);
  creation.series_guid = numbered_guid(2);
  creation.before = page_id(500);
  creation.title = "New page";
  creation.author = "Ann";
  creation.created = 4294967295u;
  creation.date = std::pair<std::string, std::string>{"Monday", "09:00"};
  creation.kept = std::pair<Guid, std::uint64_t>{numbered_guid(3), std::numeric_limits<std::uint64_t>::max()};
  creation.title_font = "Calibri Light";
  creation.title_color = 0x00FF00;
  return creation;
}

std::vector<PageOp> every_page_op() {
  const Page page = full_page();
  const Outline& outline = std::get<Outline>(page.objects[1]);
  const Table& table = std::get<Table>(outline.paragraphs[2].content);
  const Definition& style = page.definitions.at(testing::kFullStyle);
  const Definition& list = page.definitions.at(testing::kFullList);
  return {
      page_op::Text{page_id(3), {2, 5}, "with \"quotes\"\n"},
      page_op::Format{page_id(3),
                      {0, 4},
                      {format_value::Bold{true}, format_value::Italic{false}, format_value::Underline{true},
                       format_value::Strike{false}, format_value::Superscript{true}, format_value::Subscript{false},
                       format_value::Font{"Consolas"}, format_value::FontSize{10.5f}, format_value::Color{Rgb{255, 0, 1}},
                       format_value::Color{}, format_value::Highlight{Rgb{0, 255, 0}}, format_value::Highlight{},
                       format_value::Language{1031}, format_value::Hidden{true}, format_value::Hyperlink{false},
                       format_value::HyperlinkLabel{true}, format_value::Math{false}},
                      {FormatAttribute::Bold, FormatAttribute::Italic, FormatAttribute::Underline, FormatAttribute::Strike,
                       FormatAttribute::Superscript, FormatAttribute::Subscript, FormatAttribute::Hidden,
                       FormatAttribute::Hyperlink, FormatAttribute::HyperlinkLabel, FormatAttribute::Math,
                       FormatAttribute::Font, FormatAttribute::FontSize, FormatAttribute::Color,
                       FormatAttribute::Highlight}},
      page_op::Link{page_id(3), {0, 4}, "https://example.org"},
      page_op::Link{page_id(3), {0, 4}, std::nullopt},
      page_op::Equation{page_id(3), std::get<TextObject>(outline.paragraphs[0].content).text},
      page_op::Date{std::numeric_limits<std::uint64_t>::max(), {{page_id(36), "Tuesday"}, {page_id(38), "10:00"}}},
      page_op::Color{0xFFFFFF},
      page_op::Color{},
      page_op::RuleLines{page.rule_lines},
      page_op::RuleLines{},
      page_op::Insert{testing::kFullOutline, page_id(9), {outline.paragraphs[0], outline.paragraphs[1]}},
      page_op::Insert{testing::kFullOutline, std::nullopt, {}},
      page_op::Split{page_id(3), 4, page_id(600), page_id(601), {page_id(602)}},
      page_op::Join{page_id(3), page_id(5)},
      page_op::Move{page_id(4), page_id(1), page_id(9)},
      page_op::Move{page_id(50), std::nullopt, std::nullopt},
      page_op::Delete{page_id(4)},
      page_op::Level{page_id(4), 3},
      page_op::Outline{page_id(1), outline_edit::Position{10.0f, -2.5f}},
      page_op::Outline{page_id(1), outline_edit::Width{400.0f, true}},
      page_op::Outline{page_id(2), outline_edit::Collapsed{true}},
      page_op::Paragraph{page_id(2), 2, true, 6.0f, 0.5f, 14.0f, 1033},
      page_op::Paragraph{page_id(2), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      page_op::Style{page_id(2), testing::kFullStyle, style},
      page_op::Unstyle{page_id(2)},
      page_op::Restyle{testing::kFullStyle, page_id(603), style},
      page_op::Media{page_id(2), outline.paragraphs[0].media},
      page_op::List{page_id(2), {{testing::kFullList, list}}},
      page_op::Tags{page_id(2), {testing::full_tag(testing::kFullTagDefinition)},
                    {{testing::kFullTagDefinition, page.definitions.at(testing::kFullTagDefinition)}}},
      page_op::Add{page.objects[4], page_id(50)},
      page_op::Add{page.objects[2], std::nullopt},
      page_op::Picture{page_id(50), testing::full_layout(8.0f), "alt"},
      page_op::Attachment{page_id(51), "notes.txt", "/tmp/notes.txt", Point{32.0f, 40.0f}},
      page_op::Attachment{page_id(51), "notes.txt", std::nullopt, std::nullopt},
      page_op::Strokes{page_id(52), {testing::full_stroke(page_id(604))}, {page_id(53)}},
      page_op::Table{page_id(10), table_edit::Rows{page_id(11), table.rows}},
      page_op::Table{page_id(10), table_edit::Rows{std::nullopt, {}}},
      page_op::Table{page_id(10), table_edit::Column{1, 50.0f, {table.rows[0].cells[1]}}},
      page_op::Table{page_id(10), table_edit::DeleteRow{page_id(11)}},
      page_op::Table{page_id(10), table_edit::DeleteColumn{4294967295u}},
      page_op::Table{page_id(10), table_edit::Columns{table.columns}},
      page_op::Table{page_id(10), table_edit::Borders{false}},
      page_op::Table{page_id(10), table_edit::Cell{page_id(12), 0xABCDEF, {1.0f, 2.0f}}},
      page_op::Table{page_id(10), table_edit::Cell{page_id(12), std::nullopt, {}}},
  };
}

std::vector<SectionOp> every_section_op() {
  PageCreation minimal;
  minimal.guid = numbered_guid(10);
  minimal.series_guid = numbered_guid(20);
  minimal.author = "Bo";
  return {
      section_op::Create{full_creation()},
      section_op::Create{minimal},
      section_op::Import{full_creation(), full_page()},
      section_op::Conflict{page_id(700), minimal, full_page(), {page_id(2), page_id(3)}},
      section_op::Pages{{PageEdit{numbered_guid(30), page_id(701), 2, page_position::Keep{}},
                         PageEdit{numbered_guid(31), page_id(702), 1, page_position::Before{page_id(701)}},
                         PageEdit{numbered_guid(32), page_id(703), 3, page_position::Before{}}}},
      section_op::Delete{{page_id(701), page_id(702)}},
      section_op::Delete{{}},
      section_op::Color{0xFF00FF},
      section_op::Color{},
      section_op::RestoreVersion{page_id(701), page_id(704), numbered_guid(40)},
      section_op::DeleteVersions{page_id(701), {page_id(705)}},
  };
}

Edit every_op_edit() {
  Edit edit;
  edit.at = 133'000'000'000'000'000ull;
  for (PageOp& op : every_page_op()) edit.ops.push_back(op::Page{page_id(800), std::move(op)});
  for (SectionOp& op : every_section_op()) edit.ops.push_back(op::Section{std::move(op)});
  return edit;
}

// The variant and, when its payload is a record of its own, that record in its every form.
template <class V>
void expect_variant_round_trip(const V& value, std::string_view what) {
  expect_round_trip(value, what);
  std::visit(
      [&](const auto& alternative) {
        if constexpr (json::Declared<std::decay_t<decltype(alternative)>>) expect_round_trip(alternative, what);
      },
      value);
}

TEST(EditJson, EveryRecordAndVariantRoundTripsInEveryForm) {
  const std::vector<PageOp> page_ops = every_page_op();
  std::vector<bool> seen(std::variant_size_v<PageOp>, false);
  for (const PageOp& op : page_ops) {
    seen[op.index()] = true;
    expect_variant_round_trip(op, json::Variants<PageOp>::names[op.index()]);
    if (const auto* format = std::get_if<page_op::Format>(&op)) {
      for (const FormatValue& v : format->set) expect_round_trip(v, "format value");
      for (FormatAttribute a : format->clear) expect_round_trip(a, "format attribute");
    }
    if (const auto* outline = std::get_if<page_op::Outline>(&op)) expect_variant_round_trip(outline->edit, "outline edit");
    if (const auto* table = std::get_if<page_op::Table>(&op)) expect_variant_round_trip(table->edit, "table edit");
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << json::Variants<PageOp>::names[i];

  const std::vector<SectionOp> section_ops = every_section_op();
  std::vector<bool> seen_sections(std::variant_size_v<SectionOp>, false);
  for (const SectionOp& op : section_ops) {
    seen_sections[op.index()] = true;
    expect_variant_round_trip(op, json::Variants<SectionOp>::names[op.index()]);
  }
  for (std::size_t i = 0; i < seen_sections.size(); ++i) EXPECT_TRUE(seen_sections[i]) << json::Variants<SectionOp>::names[i];

  const Edit edit = every_op_edit();
  expect_round_trip(edit, "edit");
  expect_round_trip(Edit{}, "empty edit");
  expect_variant_round_trip(edit.ops.front(), "page operation");
  expect_variant_round_trip(edit.ops.back(), "section operation");
  expect_round_trip(full_creation(), "creation");
  expect_round_trip(std::get<section_op::Create>(section_ops[1]).creation, "minimal creation");
  for (const PageEdit& page_edit : std::get<section_op::Pages>(section_ops[4]).edits) {
    expect_round_trip(page_edit, "page edit");
    expect_variant_round_trip(page_edit.position, "page position");
  }
  expect_round_trip(PageEdits{std::get<section_op::Pages>(section_ops[4]).edits, {page_id(1)}}, "page edits");
  expect_round_trip(PageIntent{full_page(), Page{}, "Ann"}, "page intent");
  expect_round_trip(Utf16Range{7, 3}, "range");
}

TEST(EditJson, WrittenForms) {
  struct Case {
    const char* what;
    json::JsonResult<Value> written;
    const char* json;
  };
  PageCreation minimal;
  minimal.author = "Bo";
  PageCreation kept = minimal;
  kept.kept = std::pair<Guid, std::uint64_t>{Guid{}, 5};
  Edit edit;
  edit.at = 5;
  edit.ops = {op::Page{page_id(1), page_op::Text{page_id(2), {2, 5}, ""}}};
  const Case cases[] = {
      {"edit", edit_to_value(edit),
       R"({"at":5,"ops":[{"Page":{"op":{"Text":{"range":{"end":5,"start":2},"text":"{11111111-2222-3333-4444-555555555555},2",)"
       R"("with":""}},"space":"{11111111-2222-3333-4444-555555555555},1"}}]})"},
      {"absent keys of a creation left out", json::to_value(minimal),
       R"({"author":"Bo","before":null,"created":0,"guid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
       R"("series_guid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"title":null})"},
      {"kept alone", json::to_value(kept),
       R"({"author":"Bo","before":null,"created":0,"guid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
       R"("kept":[[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],5],"series_guid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"title":null})"},
      {"keep", json::to_value(PagePosition(page_position::Keep{})), R"("Keep")"},
      {"before no page", json::to_value(PagePosition(page_position::Before{})), R"({"Before":null})"},
      {"no colour", json::to_value(FormatValue(format_value::Color{})), R"({"Color":null})"},
      {"colour", json::to_value(FormatValue(format_value::Color{Rgb{255, 0, 1}})), R"({"Color":[255,0,1]})"},
      {"cleared", json::to_value(FormatAttribute::HyperlinkLabel), R"("HyperlinkLabel")"},
      {"page colour removed", json::to_value(PageOp(page_op::Color{})), R"({"Color":null})"},
      {"collapsed", json::to_value(OutlineEdit(outline_edit::Collapsed{true})), R"({"Collapsed":true})"},
      {"paragraph attributes untouched", json::to_value(PageOp(page_op::Paragraph{page_id(1), {}, {}, {}, {}, {}, {}})),
       R"({"Paragraph":{"alignment":null,"language":null,"line_spacing":null,"paragraph":)"
       R"("{11111111-2222-3333-4444-555555555555},1","rtl":null,"space_after":null,"space_before":null}})"},
      {"section delete", json::to_value(SectionOp(section_op::Delete{{page_id(1)}})),
       R"({"Delete":["{11111111-2222-3333-4444-555555555555},1"]})"},
      {"date text", json::to_value(PageOp(page_op::Date{0, {{page_id(1), "Mo"}}})),
       R"({"Date":{"created":0,"fields":[["{11111111-2222-3333-4444-555555555555},1","Mo"]]}})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.written) << c.what;
    EXPECT_EQ(c.written->dump(), c.json) << c.what;
  }
  // A float that no reader could take back is refused; an optional one is written as null.
  EXPECT_EQ(outcome(json::to_value(PageOp(page_op::Outline{page_id(1), outline_edit::Position{std::nanf(""), 0}}))),
            "invalid value: floating point `NaN`, expected a finite f32");
  auto spaced = json::to_value(
      PageOp(page_op::Paragraph{page_id(1), {}, {}, std::numeric_limits<float>::infinity(), {}, {}, {}}));
  ASSERT_TRUE(spaced);
  EXPECT_TRUE((*spaced)["Paragraph"]["space_before"].is_null());
}

TEST(EditJson, ReadingRules) {
  const std::string id = R"("{11111111-2222-3333-4444-555555555555},1")";
  const std::string guid = "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";
  const std::string creation_head = R"({"guid": )" + guid + R"(, "series_guid": )" + guid;
  using Read = std::string (*)(std::string_view);
  struct Case {
    const char* what;
    Read read;
    std::string input;
    std::string expected;
  };
  const std::string page_op_names =
      "`Text`, `Format`, `Link`, `Equation`, `Date`, `Color`, `RuleLines`, `Insert`, `Split`, `Join`, `Move`, "
      "`Delete`, `Level`, `Outline`, `Paragraph`, `Style`, `Unstyle`, `Restyle`, `Media`, `List`, `Tags`, `Add`, "
      "`Picture`, `Attachment`, `Strokes`, `Table`";
  const Case cases[] = {
      // Edits and operations.
      {"edit array of one", read_outcome<Edit>, "[1]", "invalid length 1, expected struct Edit with 2 elements"},
      {"edit array", read_outcome<Edit>, "[1, []]", "ok"},
      {"edit with a third key", read_outcome<Edit>, R"({"at": 1, "ops": [], "x": null})",
       "unknown field `x`, expected `at` or `ops`"},
      {"edit key in capitals", read_outcome<Edit>, R"({"At": 1, "ops": []})", "unknown field `At`, expected `at` or `ops`"},
      {"edit time as a float", read_outcome<Edit>, R"({"at": 1.0, "ops": []})", "invalid type: floating point `1.0`, expected u64"},
      {"edit time negative", read_outcome<Edit>, R"({"at": -1, "ops": []})", "invalid value: integer `-1`, expected u64"},
      {"two operation kinds", read_outcome<Op>, R"({"Page": {}, "Section": {}})",
       "invalid value: map, expected map with a single key"},
      {"page operation by name", read_outcome<Op>, R"("Page")", "invalid type: unit variant, expected struct variant"},
      {"page operation array", read_outcome<Op>, "{\"Page\": [" + id + R"(, {"Delete": {"object": )" + id + "}}]}", "ok"},
      {"page operation array of one", read_outcome<Op>, "{\"Page\": [" + id + "]}",
       "invalid length 1, expected struct variant Op::Page with 2 elements"},
      // Page operations.
      {"text by name", read_outcome<PageOp>, R"("Text")", "invalid type: unit variant, expected struct variant"},
      {"colour by name", read_outcome<PageOp>, R"("Color")", "invalid type: unit variant, expected newtype variant"},
      {"lower-case name", read_outcome<PageOp>, R"({"text": {}})", "unknown variant `text`, expected one of " + page_op_names},
      {"text array", read_outcome<PageOp>, "{\"Text\": [" + id + R"(, [2, 5], ""]})", "ok"},
      {"range without end", read_outcome<PageOp>, "{\"Text\": {\"text\": " + id + R"(, "range": {"start": 2}, "with": ""}})",
       "missing field `end`"},
      {"range with another key", read_outcome<Utf16Range>, R"({"start": 2, "end": 5, "length": 3})",
       "unknown field `length`, expected `start` or `end`"},
      {"range array of one", read_outcome<Utf16Range>, "[2]", "invalid length 1, expected struct Range with 2 elements"},
      {"range reversed", read_outcome<Utf16Range>, R"({"start": 5, "end": 2})", "ok"},
      {"range past u32", read_outcome<Utf16Range>, R"({"start": 4294967296, "end": 2})",
       "invalid value: integer `4294967296`, expected u32"},
      {"link without target", read_outcome<PageOp>, "{\"Link\": {\"text\": " + id + R"(, "range": [0, 1]}})", "ok"},
      {"link array of two", read_outcome<PageOp>, "{\"Link\": [" + id + ", [0, 1]]}",
       "invalid length 2, expected struct variant PageOp::Link with 3 elements"},
      {"join with a third key", read_outcome<PageOp>, "{\"Join\": {\"left\": " + id + ", \"right\": " + id + R"(, "extra": 1}})",
       "unknown field `extra`, expected `left` or `right`"},
      {"delete with another key", read_outcome<PageOp>, "{\"Delete\": {\"paragraph\": " + id + "}}",
       "unknown field `paragraph`, expected `object`"},
      {"date text as an object", read_outcome<PageOp>, R"({"Date": {"created": 0, "fields": [{"a": 1}]}})",
       "invalid type: map, expected a tuple of size 2"},
      {"date text of one", read_outcome<PageOp>, "{\"Date\": {\"created\": 0, \"fields\": [[" + id + "]]}}",
       "invalid length 1, expected a tuple of size 2"},
      {"paragraph alone", read_outcome<PageOp>, "{\"Paragraph\": {\"paragraph\": " + id + "}}", "ok"},
      {"paragraph array of six", read_outcome<PageOp>, "{\"Paragraph\": [" + id + ", null, null, null, null, null]}",
       "invalid length 6, expected struct variant PageOp::Paragraph with 7 elements"},
      {"alignment 256", read_outcome<PageOp>, "{\"Paragraph\": {\"paragraph\": " + id + R"(, "alignment": 256}})",
       "invalid value: integer `256`, expected u8"},
      {"colour past u32", read_outcome<PageOp>, R"({"Color": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"no rule lines", read_outcome<PageOp>, R"({"RuleLines": null})", "ok"},
      {"move without object", read_outcome<PageOp>, R"({"Move": {"parent": null}})", "missing field `object`"},
      {"add of a page object skipping a key", read_outcome<PageOp>,
       "{\"Add\": {\"object\": {\"Unsupported\": {\"id\": " + id + R"(, "jcid": 1, "layout": {}, "extra": [1]}}}})", "ok"},
      {"attachment array of two", read_outcome<PageOp>, "{\"Attachment\": [" + id + R"(, "a.txt"]})",
       "invalid length 2, expected struct variant PageOp::Attachment with 4 elements"},
      // Formats.
      {"colour of two", read_outcome<FormatValue>, R"({"Color": [255, 0]})", "invalid length 2, expected an array of length 3"},
      {"colour byte 256", read_outcome<FormatValue>, R"({"Color": [256, 0, 0]})", "invalid value: integer `256`, expected u8"},
      {"bold set by name", read_outcome<FormatValue>, R"("Bold")", "invalid type: unit variant, expected newtype variant"},
      {"bold set to null", read_outcome<FormatValue>, R"({"Bold": null})", "invalid type: null, expected a boolean"},
      {"font size from an integer", read_outcome<FormatValue>, R"({"FontSize": 11})", "ok"},
      {"bold cleared by name", read_outcome<FormatAttribute>, R"("Bold")", "ok"},
      {"bold cleared with null", read_outcome<FormatAttribute>, R"({"Bold": null})", "ok"},
      {"language cleared", read_outcome<FormatAttribute>, R"("Language")",
       "unknown variant `Language`, expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Superscript`, `Subscript`, "
       "`Hidden`, `Hyperlink`, `HyperlinkLabel`, `Math`, `Font`, `FontSize`, `Color`, `Highlight`"},
      // Outline and table edits.
      {"collapsed by name", read_outcome<OutlineEdit>, R"("Collapsed")", "invalid type: unit variant, expected newtype variant"},
      {"position x null", read_outcome<OutlineEdit>, R"({"Position": {"x": null, "y": 1}})", "invalid type: null, expected f32"},
      {"width with another key", read_outcome<OutlineEdit>, R"({"Width": {"points": 1, "user_set": true, "set": 1}})",
       "unknown field `set`, expected `points` or `user_set`"},
      {"borders by name", read_outcome<TableEdit>, R"("Borders")", "invalid type: unit variant, expected newtype variant"},
      {"rows by name", read_outcome<TableEdit>, R"("Rows")", "invalid type: unit variant, expected struct variant"},
      {"rows without anchor", read_outcome<TableEdit>, R"({"Rows": {"rows": []}})", "ok"},
      {"rows array of one", read_outcome<TableEdit>, R"({"Rows": [null]})",
       "invalid length 1, expected struct variant TableEdit::Rows with 2 elements"},
      {"cell without indents", read_outcome<TableEdit>, "{\"Cell\": {\"cell\": " + id + "}}", "missing field `indents`"},
      {"column with another key", read_outcome<TableEdit>, R"({"Column": {"at": 0, "width": 1, "cells": [], "x": 0}})",
       "unknown field `x`, expected one of `at`, `width`, `cells`"},
      {"delete column -1", read_outcome<TableEdit>, R"({"DeleteColumn": -1})", "invalid value: integer `-1`, expected u32"},
      // Section operations and their records.
      {"section colour by name", read_outcome<SectionOp>, R"("Color")", "invalid type: unit variant, expected newtype variant"},
      {"delete null", read_outcome<SectionOp>, R"({"Delete": null})", "invalid type: null, expected a sequence"},
      {"import array of one", read_outcome<SectionOp>, "{\"Import\": [" + creation_head + R"(, "author": "", "created": 0}]})",
       "invalid length 1, expected struct variant SectionOp::Import with 2 elements"},
      {"conflict without objects", read_outcome<SectionOp>,
       "{\"Conflict\": {\"of\": " + id + ", \"creation\": " + creation_head +
           R"(, "author": "", "created": 0}, "page": {"title": "", "margin_origin": [0, 0], "objects": [], "definitions": {}}}})",
       "missing field `objects`"},
      {"restored GUID of three", read_outcome<SectionOp>, "{\"RestoreVersion\": {\"page\": " + id + ", \"version\": " + id +
                                                              R"(, "guid": [1, 2, 3]}})",
       "invalid length 3, expected an array of length 16"},
      {"versions with another key", read_outcome<SectionOp>,
       "{\"DeleteVersions\": {\"page\": " + id + R"(, "versions": [], "all": true}})",
       "unknown field `all`, expected `page` or `versions`"},
      {"position kept", read_outcome<PagePosition>, R"("Keep")", "ok"},
      {"position kept as null", read_outcome<PagePosition>, R"({"Keep": null})", "ok"},
      {"position kept holding 0", read_outcome<PagePosition>, R"({"Keep": 0})", "invalid type: integer `0`, expected unit"},
      {"position before by name", read_outcome<PagePosition>, R"("Before")",
       "invalid type: unit variant, expected newtype variant"},
      {"position before no page", read_outcome<PagePosition>, R"({"Before": null})", "ok"},
      {"page edit without position", read_outcome<PageEdit>, "{\"guid\": " + guid + ", \"space\": " + id + R"(, "level": 7})",
       "missing field `position`"},
      {"page edit with another key", read_outcome<PageEdit>, "{\"guid\": " + guid + ", \"page\": " + id + "}",
       "unknown field `page`, expected one of `guid`, `space`, `level`, `position`"},
      {"creation with the least", read_outcome<PageCreation>, creation_head + R"(, "author": "", "created": 0})", "ok"},
      {"creation without author", read_outcome<PageCreation>, creation_head + R"(, "created": 0})", "missing field `author`"},
      {"creation without series and author", read_outcome<PageCreation>, R"({"guid": )" + guid + R"(, "created": 0})",
       "missing field `series_guid`"},
      {"creation with another key", read_outcome<PageCreation>, creation_head + R"(, "author": "", "created": 0, "x": null})",
       "unknown field `x`, expected one of `guid`, `series_guid`, `before`, `title`, `author`, `created`, `date`, `kept`, "
       "`title_font`, `title_color`"},
      {"creation array of six", read_outcome<PageCreation>, "[" + guid + ", " + guid + R"(, null, null, "", 0])", "ok"},
      {"creation array of five", read_outcome<PageCreation>, "[" + guid + ", " + guid + R"(, null, null, ""])",
       "invalid length 5, expected struct PageCreation with 10 elements"},
      {"creation array of eleven", read_outcome<PageCreation>,
       "[" + guid + ", " + guid + R"(, null, null, "", 0, null, null, null, null, null])",
       "invalid length 11, expected fewer elements in array"},
      {"date of one text", read_outcome<PageCreation>, creation_head + R"(, "author": "", "created": 0, "date": ["Mo"]})",
       "invalid length 1, expected an array of length 2"},
      {"kept largest time", read_outcome<PageCreation>,
       creation_head + R"(, "author": "", "created": 0, "kept": [)" + guid + R"(, 18446744073709551615]})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.what << ": " << c.input;
}

}  // namespace edit_json_test
}  // namespace
}  // namespace onestore
