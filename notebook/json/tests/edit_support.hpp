// Operations of every kind for the journal tests: each of the 26 page operations and 8 section
// operations at least once, with their optional values present and absent, over the page that holds
// every object (onestore/page/tests/full_page.hpp).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "notebook/json/edit.hpp"
#include "onestore/page/tests/full_page.hpp"

namespace notebook::testing {

using onestore::testing::full_page;
using onestore::testing::numbered_guid;
using onestore::testing::page_id;

inline onestore::PageCreation full_creation() {
  onestore::PageCreation creation;
  creation.guid = numbered_guid(1);
  creation.series_guid = numbered_guid(2);
  creation.before = page_id(500);
  creation.title = "New page";
  creation.author = "Ann";
  creation.created = 4294967295u;
  creation.date = std::pair<std::string, std::string>{"Monday", "09:00"};
  creation.kept = std::pair<onestore::Guid, std::uint64_t>{numbered_guid(3), std::numeric_limits<std::uint64_t>::max()};
  creation.title_font = "Calibri Light";
  creation.title_color = 0x00FF00;
  return creation;
}

inline onestore::PageCreation minimal_creation() {
  onestore::PageCreation minimal;
  minimal.guid = numbered_guid(10);
  minimal.series_guid = numbered_guid(20);
  minimal.author = "Bo";
  return minimal;
}

inline std::vector<onestore::PageOp> every_page_op() {
  using namespace onestore;
  namespace t = onestore::testing;
  const Page page = full_page();
  const Outline& outline = std::get<Outline>(page.objects[1]);
  const Table& table = std::get<Table>(outline.paragraphs[2].content);
  const Definition& style = page.definitions.at(t::kFullStyle);
  const Definition& list = page.definitions.at(t::kFullList);
  return {
      page_op::Text{page_id(3), {2, 5}, "with \"quotes\"\n\u00e9\u4e2d"},
      page_op::Format{page_id(3),
                      {0, 4},
                      {format_value::Bold{true}, format_value::Italic{false}, format_value::Underline{true},
                       format_value::Strike{false}, format_value::Superscript{true}, format_value::Subscript{false},
                       format_value::Font{"Consolas \"x\"\x01"}, format_value::FontSize{10.5f},
                       format_value::Color{Rgb{255, 0, 1}}, format_value::Color{},
                       format_value::Highlight{Rgb{0, 255, 0}}, format_value::Highlight{},
                       format_value::Language{1031}, format_value::Hidden{true}, format_value::Hyperlink{false},
                       format_value::HyperlinkLabel{true}, format_value::Math{false}},
                      {FormatAttribute::Bold, FormatAttribute::Italic, FormatAttribute::Underline,
                       FormatAttribute::Strike, FormatAttribute::Superscript, FormatAttribute::Subscript,
                       FormatAttribute::Hidden, FormatAttribute::Hyperlink, FormatAttribute::HyperlinkLabel,
                       FormatAttribute::Math, FormatAttribute::Font, FormatAttribute::FontSize,
                       FormatAttribute::Color, FormatAttribute::Highlight}},
      page_op::Format{page_id(3), {0, 0}, {}, {}},
      page_op::Link{page_id(3), {0, 4}, "https://example.org"},
      page_op::Link{page_id(3), {0, 4}, std::nullopt},
      page_op::Equation{page_id(3), std::get<TextObject>(outline.paragraphs[0].content).text},
      page_op::Date{std::numeric_limits<std::uint64_t>::max(), {{page_id(36), "Tuesday"}, {page_id(38), "10:00"}}},
      page_op::Date{0, {}},
      page_op::Color{0xFFFFFF},
      page_op::Color{},
      page_op::RuleLines{page.rule_lines},
      page_op::RuleLines{},
      page_op::Insert{t::kFullOutline, page_id(9), {outline.paragraphs[0], outline.paragraphs[1]}},
      page_op::Insert{t::kFullOutline, std::nullopt, {}},
      page_op::Split{page_id(3), 4, page_id(600), page_id(601), {page_id(602)}},
      page_op::Join{page_id(3), page_id(5)},
      page_op::Move{page_id(4), page_id(1), page_id(9)},
      page_op::Move{page_id(50), std::nullopt, std::nullopt},
      page_op::Delete{page_id(4)},
      page_op::Level{page_id(4), 4294967295u},
      page_op::Outline{page_id(1), outline_edit::Position{10.0f, -2.5f}},
      page_op::Outline{page_id(1), outline_edit::Width{400.0f, true}},
      page_op::Outline{page_id(2), outline_edit::Collapsed{true}},
      page_op::Paragraph{page_id(2), 2, true, 6.0f, 0.5f, 14.0f, 1033},
      page_op::Paragraph{page_id(2), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt},
      page_op::Style{page_id(2), t::kFullStyle, style},
      page_op::Unstyle{page_id(2)},
      page_op::Restyle{t::kFullStyle, page_id(603), style},
      page_op::Media{page_id(2), outline.paragraphs[0].media},
      page_op::List{page_id(2), {{t::kFullList, list}}},
      page_op::Tags{page_id(2), {t::full_tag(t::kFullTagDefinition)},
                    {{t::kFullTagDefinition, page.definitions.at(t::kFullTagDefinition)}}},
      page_op::Add{page.objects[4], page_id(50)},
      page_op::Add{page.objects[2], std::nullopt},
      page_op::Picture{page_id(50), t::full_layout(8.0f), "alt"},
      page_op::Picture{page_id(50), Layout{}, std::nullopt},
      page_op::Attachment{page_id(51), "notes.txt", "/tmp/notes.txt", Point{32.0f, 40.0f}},
      page_op::Attachment{page_id(51), "notes.txt", std::nullopt, std::nullopt},
      page_op::Strokes{page_id(52), {t::full_stroke(page_id(604))}, {page_id(53)}},
      page_op::Strokes{page_id(52), {}, {}},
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

inline std::vector<onestore::SectionOp> every_section_op() {
  using namespace onestore;
  return {
      section_op::Create{full_creation()},
      section_op::Create{minimal_creation()},
      section_op::Import{full_creation(), full_page()},
      section_op::Conflict{page_id(700), minimal_creation(), full_page(), {page_id(2), page_id(3)}},
      section_op::Conflict{page_id(700), minimal_creation(), Page{}, {}},
      section_op::Pages{{PageEdit{numbered_guid(30), page_id(701), 2, page_position::Keep{}},
                         PageEdit{numbered_guid(31), page_id(702), 1, page_position::Before{page_id(701)}},
                         PageEdit{numbered_guid(32), page_id(703), 3, page_position::Before{}}}},
      section_op::Pages{{}},
      section_op::Delete{{page_id(701), page_id(702)}},
      section_op::Delete{{}},
      section_op::Color{0xFF00FF},
      section_op::Color{},
      section_op::RestoreVersion{page_id(701), page_id(704), numbered_guid(40)},
      section_op::DeleteVersions{page_id(701), {page_id(705)}},
  };
}

inline onestore::Edit every_op_edit() {
  using namespace onestore;
  Edit edit;
  edit.at = 133'000'000'000'000'000ull;
  for (PageOp& op : every_page_op()) edit.ops.push_back(op::Page{page_id(800), std::move(op)});
  for (SectionOp& op : every_section_op()) edit.ops.push_back(op::Section{std::move(op)});
  return edit;
}

}  // namespace notebook::testing
