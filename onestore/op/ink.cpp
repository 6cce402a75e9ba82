#include "onestore/op/ink.hpp"

namespace onestore {

OpResult add_ink(const PageOpContext&, const Ink&, const std::optional<ExGuid>&) {
  return refuse("Ink cannot be inserted into a stored page yet");
}

OpResult apply_strokes(const PageOpContext&, const page_op::Strokes&) {
  return refuse("Ink cannot be changed on a stored page yet");
}

}  // namespace onestore
