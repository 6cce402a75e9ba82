#include "onestore/op/styles.hpp"

namespace onestore {

OpResult apply_style(const PageOpContext&, const page_op::Style&) {
  return refuse("Paragraph styles cannot be changed on a stored page yet");
}

OpResult apply_unstyle(const PageOpContext&, const page_op::Unstyle&) {
  return refuse("Paragraph styles cannot be changed on a stored page yet");
}

OpResult apply_restyle(const PageOpContext&, const page_op::Restyle&) {
  return refuse("Paragraph styles cannot be changed on a stored page yet");
}

}  // namespace onestore
