#include "canvas/search/spelling_words.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "canvas/outline/queries.hpp"

namespace {
namespace spelling_words_test {

using namespace canvas;

TEST(SpellingWords, WordsToCheck) {
  struct Case {
    const char* name;
    std::vector<SpellingPiece> pieces;
    std::vector<CheckedWord> words;
  };
  const std::vector<WordSpan> three = {{0, 3, 7, true}, {3, 4, 7, false}, {4, 7, 9, true}};
  const Case cases[] = {
      {"an empty request", {}, {}},
      {"a piece without spans", {{"the cat", {}, {}}}, {}},
      {"every word skipped", {{"teh cat", three, {1, 0, 1}}}, {}},
      {"spans between words are not words", {{"teh cat", three, {0, 0, 0}}}, {{"teh", 7}, {"cat", 9}}},
      {"a skipped word left out", {{"teh cat", three, {0, 0, 1}}}, {{"teh", 7}}},
      {"only the byte 1 skips", {{"teh cat", three, {2, 0, 0}}}, {{"teh", 7}, {"cat", 9}}},
      {"pieces in order",
       {{"one", {{0, 3, 1, true}}, {0}}, {"\u00E9t\u00E9", {{0, 5, 2, true}}, {0}}},
       {{"one", 1}, {"\u00E9t\u00E9", 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_to_check(c.pieces), c.words) << c.name;
}

TEST(SpellingWordsDeathTest, ABrokenSpanEnds) {
  struct Case {
    const char* name;
    WordSpan span;
  };
  const Case cases[] = {
      {"past the text", {0, 9, 0, true}},
      {"running backwards", {3, 1, 0, true}},
      {"inside a character", {0, 2, 0, false}},
  };
  for (const Case& c : cases) {
    const std::vector<SpellingPiece> pieces = {{"s\u00E9ort", {c.span}, {0}}};
    EXPECT_DEATH((void)words_to_check(pieces), "spelling word spans") << c.name;
  }
}

TEST(SpellingWords, NormalizedWords) {
  struct Case {
    const char* name;
    std::string word;
    std::string normalized;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII letters", "HeLLo", "hello"},
      {"digits and marks stay", "A1-b_2!", "a1-b_2!"},
      {"a right single quotation mark", "It\u2019s", "it's"},
      {"a modifier letter apostrophe", "it\u02BCs", "it's"},
      {"a left single quotation mark stays", "\u2018t", "\u2018t"},
      {"accented capitals", "\u00C9T\u00C9", "\u00E9t\u00E9"},
      {"a mapping to two characters", "\u0130stanbul", "i\u0307stanbul"},
      {"sigma by character, with no final form", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},
      {"a capital sharp s", "\u1E9E", "\u00DF"},
      {"a title-case digraph", "\u01C5", "\u01C6"},
      {"full-width letters", "\uFF21\uFF22", "\uFF41\uFF42"},
      {"outside the basic plane", "\U00010400x", "\U00010428x"},
      {"no case", "\u65E5\u672C", "\u65E5\u672C"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_word(c.word), c.normalized) << c.name;
}

TEST(SpellingWords, SameWord) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"the", "THE", true},           {"It's", "it\u2019s", true},   {"it\u02BCs", "IT'S", true},
      {"its", "it's", false},         {"\u00C9t\u00E9", "\u00E9T\u00C9", true}, {"e", "\u00E9", false},
      {"stra\u00DFe", "STRASSE", false}, {"", "", true},           {"a", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_word(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(SpellingWords, RepeatedWordsBySameWord) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<WordRange> words;
    std::vector<std::uint8_t> repeated;
  };
  const Case cases[] = {
      {"a word after itself", "a b b", {{0, 1}, {2, 3}, {4, 5}}, {0, 0, 1}},
      {"a full stop between", "b. b", {{0, 1}, {3, 4}}, {0, 0}},
      {"an apostrophe variant and case", "It's it\u2019s", {{0, 4}, {5, 11}}, {0, 1}},
      {"a line feed between", "the\nthe", {{0, 3}, {4, 7}}, {0, 1}},
      {"a no-break space between", "the\u00A0the", {{0, 3}, {5, 8}}, {0, 1}},
      {"a comma between", "the, the", {{0, 3}, {5, 8}}, {0, 0}},
      {"nothing between", "thethe", {{0, 3}, {3, 6}}, {0, 1}},
      {"capitals of another script", "\u00C9T\u00C9 \u00E9t\u00E9", {{0, 5}, {6, 11}}, {0, 1}},
      {"the first word alone", "the", {{0, 3}}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(repeated_words(c.text, c.words, same_word), c.repeated) << c.name;
}

// The table, row by row, in its order.
struct Row {
  const char* tag;
  std::uint32_t identifier;
};
constexpr Row kRows[] = {
    {"af", 1078},     {"am", 1118},      {"ar", 1025},    {"ar-EG", 3073},   {"az", 1068},    {"be", 1059},
    {"bg", 1026},     {"bn", 1093},      {"bn-BD", 2117}, {"ca", 1027},      {"cs", 1029},    {"cy", 1106},
    {"da", 1030},     {"de", 1031},      {"de-AT", 3079}, {"de-CH", 2055},   {"de-LI", 5127}, {"de-LU", 4103},
    {"el", 1032},     {"en", 1033},      {"en-AU", 3081}, {"en-CA", 4105},   {"en-GB", 2057}, {"en-IE", 6153},
    {"en-IN", 16393}, {"en-NZ", 5129},   {"en-SG", 18441}, {"en-ZA", 7177},  {"es", 3082},    {"es-MX", 2058},
    {"es-US", 21514}, {"et", 1061},      {"eu", 1069},    {"fa", 1065},      {"fi", 1035},    {"fil", 1124},
    {"fr", 1036},     {"fr-BE", 2060},   {"fr-CA", 3084}, {"fr-CH", 4108},   {"gl", 1110},    {"gu", 1095},
    {"he", 1037},     {"hi", 1081},      {"hr", 1050},    {"hu", 1038},      {"hy", 1067},    {"id", 1057},
    {"is", 1039},     {"it", 1040},      {"it-CH", 2064}, {"ja", 1041},      {"ka", 1079},    {"kk", 1087},
    {"km", 1107},     {"kn", 1099},      {"ko", 1042},    {"lo", 1108},      {"lt", 1063},    {"lv", 1062},
    {"mk", 1071},     {"ml", 1100},      {"mn", 1104},    {"mr", 1102},      {"ms", 1086},    {"my", 1109},
    {"nb", 1044},     {"ne", 1121},      {"nl", 1043},    {"nl-BE", 2067},   {"nn", 2068},    {"no", 1044},
    {"pa", 1094},     {"pl", 1045},      {"pt", 1046},    {"pt-PT", 2070},   {"ro", 1048},    {"ru", 1049},
    {"si", 1115},     {"sk", 1051},      {"sl", 1060},    {"sq", 1052},      {"sr", 10266},   {"sr-Latn", 9242},
    {"sv", 1053},     {"sv-FI", 2077},   {"sw", 1089},    {"ta", 1097},      {"te", 1098},    {"th", 1054},
    {"tr", 1055},     {"uk", 1058},      {"ur", 1056},    {"vi", 1066},      {"zh", 2052},    {"zh-HK", 3076},
    {"zh-Hant", 1028}, {"zh-MO", 5124},  {"zh-SG", 4100}, {"zh-TW", 1028},
};
static_assert(std::size(kRows) == 100);

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(LanguageIdentifiers, EveryRow) {
  for (const Row& row : kRows) {
    const std::string tag = row.tag;
    EXPECT_EQ(language_id_for_primary(tag), row.identifier) << tag;
    EXPECT_EQ(language_id_for_primary(upper(tag)), row.identifier) << tag;
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos) continue;
    const std::string primary = tag.substr(0, dash);
    const std::optional<std::string_view> subtags[] = {std::string_view(tag).substr(dash + 1)};
    EXPECT_EQ(language_identifier(primary, subtags), row.identifier) << tag;
    EXPECT_EQ(language_identifier(upper(primary), subtags), row.identifier) << tag;
  }
}

TEST(LanguageIdentifiers, SubtagsInOrder) {
  using Subtags = std::vector<std::optional<std::string_view>>;
  struct Case {
    const char* name;
    const char* primary;
    Subtags subtags;
    std::optional<std::uint32_t> identifier;
  };
  const Case cases[] = {
      {"no script, then a region", "en", {std::nullopt, "GB"}, 2057},
      {"the script before the region", "zh", {"Hant", "TW"}, 1028},
      {"the script wins over the region", "zh", {"Hant", "HK"}, 1028},
      {"an unknown script, then a region", "zh", {"Hans", "HK"}, 3076},
      {"a region of lower-case letters", "pt", {std::nullopt, "pt"}, 2070},
      {"a script of another case", "sr", {"LATN", std::nullopt}, 9242},
      {"an unknown region", "en", {"XX"}, std::nullopt},
      {"no subtags: the caller tries the primary alone", "en", {std::nullopt, std::nullopt}, std::nullopt},
      {"an empty subtag", "en", {""}, std::nullopt},
      {"an unknown primary", "xx", {"GB"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(language_identifier(c.primary, c.subtags), c.identifier) << c.name;
}

TEST(LanguageIdentifiers, TagsOutsideTheTable) {
  for (const char* tag : {"", "e", "eng", "xx", "en-", "en_GB", "en-US", "zh-Hans", "-GB", "filx"}) {
    EXPECT_EQ(language_id_for_primary(tag), std::nullopt) << tag;
  }
}

TEST(LanguageIdForTag, RegionScriptAndPrimaryInThatOrder) {
  const std::vector<std::pair<std::string_view, std::uint32_t>> cases = {
      {"en-GB", 2057},       {"zh-Hant-TW", 1028}, {"de_CH", 2055},  {"xx", 1033},  {"xx-Hant-TW", 1033},
      {"en", 1033},          {"EN-gb", 2057},      {"de", 1031},     {"fr-XX", 1036}, {"de-CH-1996", 2055},
      {"en-AU-GB", 2057},    {"en-x-GB", 2057},    {"zh-SG", 4100},  {"", 1033},    {"-GB", 1033},
  };
  for (const auto& [tag, expected] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(language_id_for_tag(tag), expected);
  }
}

}  // namespace spelling_words_test
}  // namespace
