#include "onestore/op/table.hpp"

namespace onestore {

OpResult add_table_content(const PageOpContext&, const Table&, const ExGuid&) {
  return refuse("Tables cannot be inserted into a stored page yet");
}

OpResult apply_table(const PageOpContext&, const page_op::Table&) {
  return refuse("Tables cannot be changed on a stored page yet");
}

}  // namespace onestore
