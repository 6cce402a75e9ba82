#include "quillmere/desktop/desktop_link.hpp"

namespace quillmere {

std::string desktop_page_link(std::string_view section_file, std::string_view page_link) {
  constexpr std::string_view kStart = "onenote:#";
  constexpr std::string_view kEnd = "&base-path=";
  std::string out = "onenote:///";
  for (const char c : section_file) {
    if (c == ' ')
      out += "%20";
    else
      out.push_back(c);
  }
  out.push_back('#');
  if (!page_link.starts_with(kStart)) return out;
  const std::string_view rest = page_link.substr(kStart.size());
  const std::size_t end = rest.find(kEnd);
  if (end != std::string_view::npos) out += rest.substr(0, end);
  return out;
}

}  // namespace quillmere
