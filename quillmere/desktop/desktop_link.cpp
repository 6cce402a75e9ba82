#include "quillmere/desktop/desktop_link.hpp"

#include <string>
#include <vector>

#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

std::string page_link_text(std::string_view section_file, std::string_view page_link) {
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
  if (page_link.size() > kStart.size() + kEnd.size() - 1 && page_link.starts_with(kStart) && page_link.ends_with(kEnd))
    out += page_link.substr(kStart.size(), page_link.size() - kStart.size() - kEnd.size());
  return out;
}

std::string normalize_link_address(std::string_view address) {
  // A UNC path names a server's share: \\host\share\… is smb://host/share/….
  const std::string texts[] = {std::string(address)};
  if (const std::vector<std::string> unc = paths_after_prefix(texts, "\\\\"); !unc.empty()) return "smb://" + unc.front();
  const std::size_t colon = address.find(':');
  const auto scheme_character = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  if (colon != std::string_view::npos && colon >= 2) {
    const std::string_view scheme = address.substr(0, colon);
    bool named = true;
    for (const char c : scheme) named = named && scheme_character(c);
    if (named) return std::string(address);
  }
  return "http://" + std::string(address);
}

}  // namespace quillmere
