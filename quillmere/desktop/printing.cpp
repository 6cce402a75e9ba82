#include "quillmere/desktop/printing.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

std::optional<std::string_view> locale_territory(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view rest = locale.substr(underscore + 1);
  return rest.substr(0, rest.find('_'));
}

PaperSize paper_size_for_locale(std::string_view locale) {
  static constexpr std::array<std::string_view, 16> kLetter{"US", "CA", "MX", "PR", "PH", "CL", "CO", "VE",
                                                            "GT", "CR", "PA", "DO", "SV", "NI", "HN", "BZ"};
  // A locale that names no territory ("C", "POSIX", "en") prints as the United States do.
  const std::string_view territory = locale_territory(locale).value_or("US");
  if (territory.size() != 2) return kA4Paper;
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
