#include "onestore/op/add.hpp"

namespace onestore {

OpResult apply_add(const PageOpContext&, const page_op::Add&) {
  return refuse("Objects cannot be added to a stored page yet");
}

}  // namespace onestore
