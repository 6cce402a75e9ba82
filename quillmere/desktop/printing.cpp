#include "quillmere/desktop/printing.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

std::string_view locale_territory(std::string_view locale) {
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view territory = locale.substr(underscore + 1);
  territory = territory.substr(0, territory.find_first_of(".@"));
  return territory;
}

PaperSize paper_size_for_locale(std::string_view locale) {
  // As the C library's own paper tables have them.
  static constexpr std::array<std::string_view, 14> kLetter{"US", "CA", "MX", "PR", "PH", "CL", "CO",
                                                            "CR", "DO", "GT", "NI", "PA", "SV", "VE"};
  const std::string_view territory = locale_territory(locale);
  return std::ranges::find(kLetter, territory) != kLetter.end() ? kLetterPaper : kA4Paper;
}

PaperSize default_paper_size() {
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return paper_size_for_locale(value);
  return paper_size_for_locale({});
}

std::string file_name_for_title(std::string_view title) {
  std::string name = title_file_name(title);
  const auto trimmed = [](char c) { return c == ' ' || c == '.'; };
  const auto first = std::ranges::find_if_not(name, trimmed);
  name.erase(name.begin(), first);
  while (!name.empty() && trimmed(name.back())) name.pop_back();
  constexpr std::size_t kLongest = 200;
  if (name.size() > kLongest) {
    std::size_t cut = kLongest;
    // Back to the first byte of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    while (!name.empty() && trimmed(name.back())) name.pop_back();
  }
  return name;
}

std::string print_file_title(std::string_view title) {
  std::string name = file_name_for_title(title);
  return name.empty() ? std::string("Untitled") : name;
}

std::filesystem::path with_default_extension(std::filesystem::path path, std::string_view extension) {
  if (!path.has_extension()) path += "." + std::string(extension);
  return path;
}

}  // namespace quillmere
