#include "onestore/op/equation.hpp"

namespace onestore {

OpResult add_equation_content(const PageOpContext&, const ExGuid&, const TextObject&) {
  return refuse("Equations cannot be inserted into a stored page yet");
}

OpResult apply_equation(const PageOpContext&, const page_op::Equation&) {
  return refuse("Equations cannot be changed on a stored page yet");
}

}  // namespace onestore
