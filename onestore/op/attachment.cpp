#include "onestore/op/attachment.hpp"

namespace onestore {

OpResult add_attachment(const PageOpContext&, const Attachment&, const std::optional<ExGuid>&) {
  return refuse("Attached files cannot be inserted into a stored page yet");
}

OpResult apply_attachment(const PageOpContext&, const page_op::Attachment& ) {
  return refuse("Attached files cannot be changed on a stored page yet");
}

}  // namespace onestore
