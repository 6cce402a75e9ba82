#include "onestore/op/paragraph_format.hpp"

namespace onestore {

OpResult apply_paragraph_format(const PageOpContext&, const page_op::Paragraph&) {
  return refuse("Paragraph formats cannot be changed on a stored page yet");
}

}  // namespace onestore
