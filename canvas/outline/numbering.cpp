#include "canvas/outline/numbering.hpp"

#include <array>
#include <optional>

namespace canvas {
namespace numbering_detail {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

constexpr std::array<std::string_view, 20> kUnits = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                     "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Roman {
  std::uint32_t value;
  std::string_view letters;
};
constexpr std::array<Roman, 13> kRoman = {{{1000, "M"},
                                           {900, "CM"},
                                           {500, "D"},
                                           {400, "CD"},
                                           {100, "C"},
                                           {90, "XC"},
                                           {50, "L"},
                                           {40, "XL"},
                                           {10, "X"},
                                           {9, "IX"},
                                           {5, "V"},
                                           {4, "IV"},
                                           {1, "I"}}};

void lower_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string below_thousand(std::uint32_t w) {
  const std::uint32_t h = w / 100, r = w % 100;
  std::string rest;
  if (r < 20) {
    if (r > 0) rest = kUnits[r];
  } else if (r % 10 == 0) {
    rest = kTens[r / 10];
  } else {
    rest = std::string(kTens[r / 10]) + "-" + std::string(kUnits[r % 10]);
  }
  if (h == 0) return rest;
  std::string out = std::string(kUnits[h]) + " hundred";
  if (r > 0) out += " " + rest;
  return out;
}

std::string words(std::uint32_t n) {
  if (n < 1000) return below_thousand(n);
  std::string out = below_thousand(n / 1000) + " thousand";
  if (n % 1000 > 0) out += " " + below_thousand(n % 1000);
  return out;
}

std::string ordinal_words(std::uint32_t n) {
  std::string text = words(n);
  const std::size_t cut = text.find_last_of(" -");
  const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  const std::string last = text.substr(start);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kIrregular = {{{"one", "first"},
                                                                                               {"two", "second"},
                                                                                               {"three", "third"},
                                                                                               {"five", "fifth"},
                                                                                               {"eight", "eighth"},
                                                                                               {"nine", "ninth"},
                                                                                               {"twelve", "twelfth"}}};
  for (const auto& [word, ordinal] : kIrregular) {
    if (last == word) return text.substr(0, start) + std::string(ordinal);
  }
  if (last.ends_with('y')) return text.substr(0, text.size() - 1) + "ieth";
  return text + "th";
}

// Every word the tables hold is ASCII, so the first character's upper case is ASCII's.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::expected<std::string, LayoutError> number_text(std::uint32_t style, std::uint32_t n) {
  switch (style) {
    case 0:
      return std::to_string(n);
    case 22: {
      std::string digits = std::to_string(n);
      return digits.size() < 2 ? "0" + digits : digits;
    }
    case 1:
    case 2: {
      if (n < 1 || n > 999999) return std::unexpected(LayoutError::UnsupportedContent);
      std::string out;
      std::uint32_t rest = n;
      for (const Roman& row : kRoman) {
        while (rest >= row.value) {
          out += row.letters;
          rest -= row.value;
        }
      }
      if (style == 2) lower_ascii(out);
      return out;
    }
    case 3:
    case 4: {
      if (n < 1) return std::unexpected(LayoutError::UnsupportedContent);
      const char letter = static_cast<char>((style == 3 ? 'A' : 'a') + (n - 1) % 26);
      return std::string(((n - 1) / 26) % 30 + 1, letter);
    }
    case 5: {
      const std::uint32_t tens = n % 100, units = n % 10;
      const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                           : units == 1               ? "st"
                           : units == 2               ? "nd"
                           : units == 3               ? "rd"
                                                      : "th";
      return std::to_string(n) + suffix;
    }
    case 6:
    case 7:
      if (n < 1 || n > 999999) return std::unexpected(LayoutError::UnsupportedContent);
      return capitalised(style == 6 ? words(n) : ordinal_words(n));
    default:
      return std::unexpected(LayoutError::UnsupportedContent);
  }
}

}  // namespace numbering_detail

std::optional<std::uint32_t> list_number_style(std::string_view format) {
  const std::size_t at = format.find(numbering_detail::kReplacement);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view after = format.substr(at + numbering_detail::kReplacement.size());
  if (after.empty()) return std::nullopt;
  return onestore::utf8_character(after, 0).code_point;
}

std::expected<std::string, LayoutError> list_number_text(std::string_view format, std::uint32_t number) {
  using namespace numbering_detail;
  const std::size_t at = format.find(kReplacement);
  if (at == std::string_view::npos) return std::unexpected(LayoutError::InvalidList);
  const std::string_view after = format.substr(at + kReplacement.size());
  if (after.empty()) return std::unexpected(LayoutError::UnsupportedContent);
  // A malformed style character reads as U+FFFD, which is no style.
  const onestore::Utf8Character code = onestore::utf8_character(after, 0);
  auto text = number_text(code.code_point, number);
  if (!text) return std::unexpected(text.error());
  std::string out(format.substr(0, at));
  out += *text;
  out += after.substr(code.bytes);
  return out;
}

}  // namespace canvas
