#include "quillmere/app/state/failure_text.hpp"

#include "onestore/onestore.hpp"

namespace quillmere {

std::string failure_text(const canvas::CanvasFailure& failure) {
  return std::visit(
      [](const auto& error) -> std::string {
        using E = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<E, canvas::CanvasMessage>) {
          return error.text;
        } else if constexpr (std::is_same_v<E, canvas::EditError>) {
          return onestore::message(error);
        } else {
          return canvas::display_text(error);
        }
      },
      failure);
}

}  // namespace quillmere
