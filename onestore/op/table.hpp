// Tables on a stored page: the table, row and cell objects written from the table's shape, new tables in
// new paragraphs, and the table edits.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Creates `table` (rows, cells and their paragraphs) as the content of the new paragraph `paragraph`.
OpResult add_table_content(const PageOpContext& context, const Table& table, const ExGuid& paragraph);

OpResult apply_table(const PageOpContext& context, const page_op::Table& op);

}  // namespace onestore
