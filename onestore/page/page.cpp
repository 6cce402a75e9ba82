#include "onestore/page/page.hpp"

#include "onestore/support/overloaded.hpp"

namespace onestore {

const ExGuid& page_object_id(const PageObject& object) {
  return std::visit([](const auto& record) -> const ExGuid& { return record.id; }, object);
}

std::optional<std::uint32_t> recording_kind(std::string_view filename) {
  const std::size_t dot = filename.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension(filename.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "wma" || extension == "mp3" || extension == "wav") return 1;
  if (extension == "wmv" || extension == "avi" || extension == "mpg") return 2;
  return std::nullopt;
}

}  // namespace onestore
