#include "onestore/page/json/edit.hpp"

#include "onestore/support/json.hpp"

namespace onestore {

json::JsonResult<json::Value> edit_to_value(const Edit& edit) { return json::to_value(edit); }

json::JsonResult<Edit> read_edit(const json::Value& value) { return json::from_value<Edit>(value); }

}  // namespace onestore

namespace onestore::json {

template struct Record<Edit>;
template struct Record<op::Page>;
template struct Record<Utf16Range>;
template struct Record<page_op::Text>;
template struct Record<page_op::Format>;
template struct Record<page_op::Link>;
template struct Record<page_op::Equation>;
template struct Record<page_op::Date>;
template struct Record<page_op::Insert>;
template struct Record<page_op::Split>;
template struct Record<page_op::Join>;
template struct Record<page_op::Move>;
template struct Record<page_op::Delete>;
template struct Record<page_op::Level>;
template struct Record<page_op::Outline>;
template struct Record<page_op::Paragraph>;
template struct Record<page_op::Style>;
template struct Record<page_op::Unstyle>;
template struct Record<page_op::Restyle>;
template struct Record<page_op::Media>;
template struct Record<page_op::List>;
template struct Record<page_op::Tags>;
template struct Record<page_op::Add>;
template struct Record<page_op::Picture>;
template struct Record<page_op::Attachment>;
template struct Record<page_op::Strokes>;
template struct Record<page_op::Table>;
template struct Record<outline_edit::Position>;
template struct Record<outline_edit::Width>;
template struct Record<table_edit::Rows>;
template struct Record<table_edit::Column>;
template struct Record<table_edit::Cell>;
template struct Record<PageCreation>;
template struct Record<PageEdit>;
template struct Record<PageEdits>;
template struct Record<PageIntent>;
template struct Record<section_op::Import>;
template struct Record<section_op::Conflict>;
template struct Record<section_op::RestoreVersion>;
template struct Record<section_op::DeleteVersions>;
template struct Enum<Op>;
template struct Enum<PageOp>;
template struct Enum<FormatValue>;
template struct Enum<FormatAttribute>;
template struct Enum<OutlineEdit>;
template struct Enum<TableEdit>;
template struct Enum<SectionOp>;
template struct Enum<PagePosition>;

}  // namespace onestore::json
