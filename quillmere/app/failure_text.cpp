#include "quillmere/app/failure_text.hpp"

namespace quillmere {

std::string failure_text(const canvas::CanvasFailure& failure) {
  return std::visit(
      [](const auto& error) -> std::string {
        using E = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<E, canvas::CanvasMessage>) {
          return error.text;
        } else if constexpr (std::is_same_v<E, canvas::EditError>) {
          static constexpr const char* kNames[] = {"Invalid range", "Text too long", "Invalid structure",
                                                   "Unsupported content", "Identity"};
          const auto index = static_cast<std::size_t>(error);
          return index < std::size(kNames) ? kNames[index] : "Page model failure";
        } else {
          return canvas::debug_text(error);
        }
      },
      failure);
}

}  // namespace quillmere
