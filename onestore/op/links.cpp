#include "onestore/op/links.hpp"

namespace onestore {

OpResult check_new_paragraph(const PageParagraph&) { return {}; }

OpResult apply_link(const PageOpContext&, const page_op::Link&) {
  return refuse("Links cannot be changed on a stored page yet");
}

}  // namespace onestore
