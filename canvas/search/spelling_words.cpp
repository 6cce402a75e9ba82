#include "canvas/search/spelling_words.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "canvas/layout/text_layout.hpp"
#include "canvas/outline/queries.hpp"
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


// --- Scanning ---

bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

// The format of the first run ending past the byte; none past the last run.
const onestore::Format* format_at(const FormattedText& paragraph, std::uint64_t at) {
  const auto run = std::upper_bound(paragraph.spans.begin(), paragraph.spans.end(), at,
                                    [](std::uint64_t offset, const onestore::Span& span) { return offset < span.end; });
  return run == paragraph.spans.end() ? nullptr : &run->format;
}

bool separates(const onestore::Format* format) {
  return format && (format->hidden.value_or(false) || format->math.value_or(false));
}

bool ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool word_character(char32_t c) {
  if (is_space(c)) return false;
  const bool ascii_punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                                 (c >= 0x7B && c <= 0x7E);
  if (ascii_punctuation) return c == U'_';
  const std::pair<char32_t, char32_t> excluded[] = {{0x80, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},
                                                    {0xFF00, 0xFF0F}, {0x2000, 0x2BFF}, {0x3000, 0x303F},
                                                    {0xFE30, 0xFE4F}, {0x1F000, 0x1FAFF}};
  return std::none_of(std::begin(excluded), std::end(excluded),
                      [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Digits, numbers and ideographs make a word no word to check.
bool leaves_word_out(char32_t c) {
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) return true;
  const std::pair<char32_t, char32_t> ideographs[] = {
      {0x3040, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x3FFFF}};
  return std::any_of(std::begin(ideographs), std::end(ideographs),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool lowercase_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= 0xAA && u_isULowercase(static_cast<UChar32>(c)) != 0);
}

// Whether a chunk is an address of some kind rather than words.
bool address_chunk(std::string_view chunk) {
  if (chunk.find("://") != std::string_view::npos) return true;
  if (chunk.size() >= 4 && onestore::ascii_iequal(chunk.substr(0, 4), "www.")) return true;
  if (chunk.find('\\') != std::string_view::npos) return true;
  const std::size_t at = chunk.find('@');
  return at != std::string_view::npos && at != 0 && chunk.find('.', at + 1) != std::string_view::npos;
}

// The kept words of one chunk [begin, end) of the paragraph's text.
void chunk_words(const FormattedText& paragraph, std::size_t begin, std::size_t end, std::vector<SpellingWord>& out) {
  const std::string_view text = paragraph.text;
  std::size_t at = begin;
  while (at < end) {
    const onestore::Utf8Character first = onestore::utf8_character(text, at);
    if (!word_character(first.code_point)) {
      at += first.bytes;
      continue;
    }
    SpellingWord word{at, at, kDefaultLanguage, false};
    bool kept = true;
    while (at < end) {
      const onestore::Utf8Character c = onestore::utf8_character(text, at);
      if (c.code_point == U'\'' || c.code_point == U'\u2019') {
        // An apostrophe goes on with the word only into a letter.
        const std::size_t next = at + c.bytes;
        if (next >= end) break;
        const char32_t after = onestore::utf8_character(text, next).code_point;
        if (!ascii_letter(after) && u_isUAlphabetic(static_cast<UChar32>(after)) == 0) break;
      } else if (!word_character(c.code_point)) {
        break;
      }
      kept = kept && !leaves_word_out(c.code_point);
      word.has_lowercase = word.has_lowercase || lowercase_letter(c.code_point);
      at += c.bytes;
    }
    word.end = at;
    if (!kept) continue;
    const onestore::Format* format = format_at(paragraph, word.start);
    word.language = format && format->language ? *format->language : kDefaultLanguage;
    out.push_back(word);
  }
}

}  // namespace spelling_words_detail

std::vector<SpellingWord> scan_words(const FormattedText& paragraph) {
  using namespace spelling_words_detail;
  const std::string_view text = paragraph.text;
  std::vector<SpellingWord> out;
  std::size_t chunk = 0;
  bool in_chunk = false;
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    const bool separator = is_space(c.code_point) || separates(format_at(paragraph, at));
    if (separator && in_chunk && !address_chunk(text.substr(chunk, at - chunk))) chunk_words(paragraph, chunk, at, out);
    if (!separator && !in_chunk) chunk = at;
    in_chunk = !separator;
    at += c.bytes;
  }
  if (in_chunk && !address_chunk(text.substr(chunk))) chunk_words(paragraph, chunk, text.size(), out);
  return out;
}

std::vector<std::vector<SpellingMark>> spell_check_text(std::span<const FormattedText> paragraphs,
                                                        const WordCheck& check) {
  struct Scanned {
    std::vector<SpellingWord> words;
    std::vector<std::uint8_t> repeated;
  };
  std::vector<Scanned> scanned;
  std::vector<SpellingPiece> pieces;
  scanned.reserve(paragraphs.size());
  pieces.reserve(paragraphs.size());
  for (const FormattedText& paragraph : paragraphs) {
    Scanned s{scan_words(paragraph), {}};
    std::vector<WordRange> ranges;
    SpellingPiece piece{paragraph.text, {}, {}};
    for (const SpellingWord& word : s.words) {
      ranges.push_back({word.start, word.end});
      piece.spans.push_back({word.start, word.end, word.language, true});
    }
    s.repeated = repeated_words(paragraph.text, ranges, same_word);
    for (std::size_t i = 0; i < s.words.size(); ++i) {
      piece.skip.push_back(s.repeated[i] == 1 || !s.words[i].has_lowercase ? 1 : 0);
    }
    scanned.push_back(std::move(s));
    pieces.push_back(std::move(piece));
  }
  const std::vector<CheckedWord> words = words_to_check(pieces);
  const std::vector<std::uint8_t> misspelled = check(words);
  if (misspelled.size() != words.size()) {
    onestore::end_on_broken("spelling word check", "the check answered for another number of words");
  }
  std::vector<std::vector<SpellingMark>> out(paragraphs.size());
  std::size_t answer = 0;
  for (std::size_t p = 0; p < scanned.size(); ++p) {
    for (std::size_t i = 0; i < scanned[p].words.size(); ++i) {
      const SpellingWord& word = scanned[p].words[i];
      if (scanned[p].repeated[i] == 1) {
        out[p].push_back({word.start, word.end, kRepeatedWord});
      } else if (pieces[p].skip[i] == 0 && misspelled[answer++] != 0) {
        out[p].push_back({word.start, word.end, kMisspelledWord});
      }
    }
  }
  return out;
}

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
  return language_id_for_primary(primary).value_or(kDefaultLanguage);
}

std::optional<std::uint32_t> lcid_for_tags(std::span<const std::string_view> candidates) {
  for (const std::string_view candidate : candidates) {
    if (const auto found = language_id_for_primary(candidate)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> choose_dictionary(std::uint32_t language, std::span<const std::string> installed) {
  const auto& rows = spelling_words_detail::kLanguages;
  const auto row = std::find_if(rows.begin(), rows.end(), [language](const auto& r) { return r.identifier == language; });
  if (row == rows.end()) return std::nullopt;
  const auto underscored = [](std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', '_');
    return out;
  };
  const std::string tag = underscored(row->tag);
  const std::size_t low_line = tag.find('_');
  const std::string primary = tag.substr(0, low_line);
  std::string full = tag;
  if (low_line == std::string::npos || low_line + 1 == tag.size()) {
    full = primary == "en" ? std::string("en_US") : primary + "_" + primary;
    std::transform(full.begin() + static_cast<std::ptrdiff_t>(primary.size()) + 1, full.end(),
                   full.begin() + static_cast<std::ptrdiff_t>(primary.size()) + 1,
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  }
  for (const std::string& wanted : {full, primary}) {
    for (const std::string& name : installed) {
      if (underscored(name) == wanted) return name;
    }
  }
  const std::string prefix = primary + "_";
  for (const std::string& name : installed) {
    if (underscored(name).starts_with(prefix)) return name;
  }
  return std::nullopt;
}

}  // namespace canvas
