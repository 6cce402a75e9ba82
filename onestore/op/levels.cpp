#include "onestore/op/levels.hpp"

namespace onestore {

Expected<std::uint32_t, OpFailure> content_level(const PageOpContext&, const ExGuid&) { return 0u; }

OpResult set_child_levels(const PageOpContext&, const ExGuid&, std::span<const std::pair<ExGuid, std::uint32_t>>) {
  return {};
}

OpResult apply_level(const PageOpContext&, const page_op::Level&) {
  return refuse("Paragraph levels cannot be changed on a stored page yet");
}

}  // namespace onestore
