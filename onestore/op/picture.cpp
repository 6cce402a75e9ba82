#include "onestore/op/picture.hpp"

namespace onestore {

OpResult add_picture(const PageOpContext&, const Image&, const std::optional<ExGuid>&) {
  return refuse("Pictures cannot be inserted into a stored page yet");
}

OpResult apply_picture(const PageOpContext&, const page_op::Picture&) {
  return refuse("Pictures cannot be changed on a stored page yet");
}

}  // namespace onestore
