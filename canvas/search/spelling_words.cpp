#include "canvas/search/spelling_words.hpp"

#include <algorithm>
#include <array>

#include "canvas/layout/text_layout.hpp"
#include "onestore/onestore.hpp"

namespace canvas {
namespace spelling_words_detail {

struct LanguageRow {
  std::string_view tag;
  std::uint32_t identifier = 0;
};

// Searched in this order.
constexpr std::array<LanguageRow, 100> kLanguages{{
    {"af", 1078},      {"am", 1118},    {"ar", 1025},      {"ar-EG", 3073},   {"az", 1068},    {"be", 1059},
    {"bg", 1026},      {"bn", 1093},    {"bn-BD", 2117},   {"ca", 1027},      {"cs", 1029},    {"cy", 1106},
    {"da", 1030},      {"de", 1031},    {"de-AT", 3079},   {"de-CH", 2055},   {"de-LI", 5127}, {"de-LU", 4103},
    {"el", 1032},      {"en", 1033},    {"en-AU", 3081},   {"en-CA", 4105},   {"en-GB", 2057}, {"en-IE", 6153},
    {"en-IN", 16393},  {"en-NZ", 5129}, {"en-SG", 18441},  {"en-ZA", 7177},   {"es", 3082},    {"es-MX", 2058},
    {"es-US", 21514},  {"et", 1061},    {"eu", 1069},      {"fa", 1065},      {"fi", 1035},    {"fil", 1124},
    {"fr", 1036},      {"fr-BE", 2060}, {"fr-CA", 3084},   {"fr-CH", 4108},   {"gl", 1110},    {"gu", 1095},
    {"he", 1037},      {"hi", 1081},    {"hr", 1050},      {"hu", 1038},      {"hy", 1067},    {"id", 1057},
    {"is", 1039},      {"it", 1040},    {"it-CH", 2064},   {"ja", 1041},      {"ka", 1079},    {"kk", 1087},
    {"km", 1107},      {"kn", 1099},    {"ko", 1042},      {"lo", 1108},      {"lt", 1063},    {"lv", 1062},
    {"mk", 1071},      {"ml", 1100},    {"mn", 1104},      {"mr", 1102},      {"ms", 1086},    {"my", 1109},
    {"nb", 1044},      {"ne", 1121},    {"nl", 1043},      {"nl-BE", 2067},   {"nn", 2068},    {"no", 1044},
    {"pa", 1094},      {"pl", 1045},    {"pt", 1046},      {"pt-PT", 2070},   {"ro", 1048},    {"ru", 1049},
    {"si", 1115},      {"sk", 1051},    {"sl", 1060},      {"sq", 1052},      {"sr", 10266},   {"sr-Latn", 9242},
    {"sv", 1053},      {"sv-FI", 2077}, {"sw", 1089},      {"ta", 1097},      {"te", 1098},    {"th", 1054},
    {"tr", 1055},      {"uk", 1058},    {"ur", 1056},      {"vi", 1066},      {"zh", 2052},    {"zh-HK", 3076},
    {"zh-Hant", 1028}, {"zh-MO", 5124}, {"zh-SG", 4100},   {"zh-TW", 1028},
}};

// The code points of a UTF-16 text that ICU produced (so its surrogates are paired), appended as UTF-8
// with the apostrophes made one.
void append_normalized(const std::u16string& units, std::string& out) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (c == U'\u02BC' || c == U'\u2019') c = U'\'';
    onestore::append_utf8(out, static_cast<std::uint32_t>(c));
  }
}

}  // namespace spelling_words_detail

std::vector<CheckedWord> words_to_check(std::span<const SpellingPiece> pieces) {
  std::vector<CheckedWord> out;
  for (const SpellingPiece& piece : pieces) {
    const std::string_view text = piece.text;
    for (std::size_t i = 0; i < piece.spans.size(); ++i) {
      const WordSpan& span = piece.spans[i];
      if (span.start > span.end || span.end > text.size() || !character_boundary(text, span.start) ||
          !character_boundary(text, span.end)) {
        onestore::end_on_broken("spelling word spans", "a span outside its text or inside a character");
      }
      if (!span.word || (i < piece.skip.size() && piece.skip[i] == 1)) continue;
      out.push_back({text.substr(span.start, span.end - span.start), span.tag});
    }
  }
  return out;
}

std::string normalize_word(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t at = 0; at < word.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(word, at);
    if (c.code_point < 0x80) {
      // The lower-case mapping of ASCII stays ASCII; the apostrophe is already the one kept.
      const char byte = word[at];
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte);
    } else {
      // One character at a time: the mapping of each stands alone, with no context from its neighbours.
      spelling_words_detail::append_normalized(onestore::full_lower_case(word.substr(at, c.bytes)), out);
    }
    at += c.bytes;
  }
  return out;
}

bool same_word(std::string_view a, std::string_view b) { return normalize_word(a) == normalize_word(b); }

std::optional<std::uint32_t> language_id_for_primary(std::string_view primary) {
  for (const spelling_words_detail::LanguageRow& row : spelling_words_detail::kLanguages) {
    if (onestore::ascii_iequal(row.tag, primary)) return row.identifier;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> language_identifier(std::string_view primary,
                                                 std::span<const std::optional<std::string_view>> subtags) {
  std::string tag;
  for (const std::optional<std::string_view>& subtag : subtags) {
    if (!subtag) continue;
    tag.assign(primary).append("-").append(*subtag);
    if (const auto found = language_id_for_primary(tag)) return found;
  }
  return std::nullopt;
}

std::uint32_t language_id_for_tag(std::string_view tag) {
  std::string_view primary;
  std::optional<std::string_view> script;
  std::optional<std::string_view> region;
  bool first = true;
  for (std::size_t at = 0; at <= tag.size();) {
    const std::size_t next = std::min(tag.find_first_of("-_", at), tag.size());
    const std::string_view piece = tag.substr(at, next - at);
    if (first) {
      primary = piece;
      first = false;
    } else if (piece.size() == 4) {
      script = piece;
    } else if (piece.size() == 2 || piece.size() == 3) {
      region = piece;
    }
    at = next + 1;
  }
  const std::array<std::optional<std::string_view>, 2> subtags{script, region};
  if (const auto found = language_identifier(primary, subtags)) return *found;
  return language_id_for_primary(primary).value_or(1033);
}

}  // namespace canvas
