#include "canvas/search/spelling_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "canvas/outline/queries.hpp"
#include "canvas/search/tests/search_fixture.hpp"

namespace {
namespace spelling_words_test {

using namespace canvas;
using namespace canvas::testing;

// A paragraph of runs, each a text and its format.
FormattedText runs(std::vector<std::pair<std::string, onestore::Format>> parts) {
  FormattedText out;
  for (auto& [text, format] : parts) {
    out.text += text;
    out.spans.push_back({out.text.size(), std::move(format)});
  }
  return out;
}

onestore::Format in_language(std::uint32_t language) {
  onestore::Format format;
  format.language = language;
  return format;
}

onestore::Format math() {
  onestore::Format format;
  format.math = true;
  return format;
}

// The words scanned, as their texts.
std::vector<std::string> word_texts(const FormattedText& paragraph) {
  std::vector<std::string> out;
  for (const SpellingWord& word : scan_words(paragraph)) out.push_back(paragraph.text.substr(word.start, word.end - word.start));
  return out;
}

TEST(ScanWords, WordsOfAText) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    Words words;
  };
  const Case cases[] = {
      {"words between spaces", "see the  the cat", {"see", "the", "the", "cat"}},
      {"punctuation separates", "one,two.three!(four)", {"one", "two", "three", "four"}},
      {"a low line is a word character", "snake_case", {"snake_case"}},
      {"an apostrophe inside a word", "don't", {"don't"}},
      {"a closing apostrophe ends the word", "dogs' bones", {"dogs", "bones"}},
      {"two apostrophes inside", "rock'n'roll", {"rock'n'roll"}},
      {"a right single quotation mark inside", "don\u2019t", {"don\u2019t"}},
      {"an apostrophe before a non-letter", "it'5 ok", {"it", "ok"}},
      {"an opening apostrophe is no word character", "'tis", {"tis"}},
      {"an apostrophe before an accented letter", "l'\u00E9t\u00E9", {"l'\u00E9t\u00E9"}},
      {"a modifier letter apostrophe is a letter", "ha\u02BCa", {"ha\u02BCa"}},
      {"digits leave a word out", "abc123 3rd fine", {"fine"}},
      {"other numbers leave it out", "x\u0663y a\u16EEb c\u0BF0d ok", {"ok"}},
      {"a superscript two separates", "x\u00B2y", {"x", "y"}},
      {"an ideograph leaves it out", "ab\u4E2D cd", {"cd"}},
      {"kana leaves it out", "\u3042a b", {"b"}},
      {"the supplementary ideographic plane", "a\U00020000 b", {"b"}},
      {"a web address", "see https://example.org now", {"see", "now"}},
      {"an address in capitals", "HTTP://X.ORG", {}},
      {"www. starts an address", "WWW.example.org www", {"www"}},
      {"a backslash", "C:\\Users x", {"x"}},
      {"an e-mail address", "name@host.org mail", {"mail"}},
      {"an at sign first", "@handle.org", {"handle", "org"}},
      {"an at sign with no full stop after it", "a.b@host", {"a", "b", "host"}},
      {"symbols and dashes separate", "a\u2014b\u00D7c\u00A7d\u3001e\U0001F600f", {"a", "b", "c", "d", "e", "f"}},
      {"no-break and ideographic spaces separate", "a\u00A0b\u3000c", {"a", "b", "c"}},
      {"full-width punctuation separates", "a\uFF01b", {"a", "b"}},
      {"marks and other letters stay in the word", "\u0915\u093F\u0924\u093E\u092C", {"\u0915\u093F\u0924\u093E\u092C"}},
      {"nothing", "", {}},
      {"only separators", " ,.; ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(word_texts(plain_text(c.text)), c.words) << c.name;
}

TEST(ScanWords, OffsetsLanguagesAndLowerCase) {
  struct Case {
    const char* name;
    FormattedText paragraph;
    std::vector<SpellingWord> words;
  };
  const Case cases[] = {
      {"offsets by bytes", plain_text("\u00E9t\u00E9 ok"), {{0, 5, 1033, true}, {6, 8, 1033, true}}},
      {"the language of the first byte's run",
       runs({{"Haus", in_language(1031)}, {"tür x", in_language(1036)}}),
       {{0, 8, 1031, true}, {9, 10, 1036, true}}},
      {"a run without a language is US English", runs({{"a ", in_language(1036)}, {"b", {}}}),
       {{0, 1, 1036, true}, {2, 3, 1033, true}}},
      {"capitals only", plain_text("NASA iPhone \u00C9T\u00C9"),
       {{0, 4, 1033, false}, {5, 11, 1033, true}, {12, 17, 1033, false}}},
      {"a lower-case letter beyond ASCII", plain_text("\u00C9\u00E9"), {{0, 4, 1033, true}}},
      {"a script without case", plain_text("\u05E9\u05DC\u05D5\u05DD"), {{0, 8, 1033, false}}},
      {"a hidden run separates", runs({{"ab", {}}, {"x", hidden()}, {"cd", {}}}),
       {{0, 2, 1033, true}, {3, 5, 1033, true}}},
      {"a math run separates", runs({{"ab", {}}, {"xy", math()}, {"cd", {}}}), {{0, 2, 1033, true}, {4, 6, 1033, true}}},
      {"a hidden run cuts an address in two", runs({{"a@b", {}}, {" ", hidden()}, {"c.d", {}}}),
       {{0, 1, 1033, true}, {2, 3, 1033, true}, {4, 5, 1033, true}, {6, 7, 1033, true}}},
      {"text past the last run", raw_runs("ab cd", {2}), {{0, 2, 1033, true}, {3, 5, 1033, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_words(c.paragraph), c.words) << c.name;
}

// Findings as (word, repeated) pairs for reading.
using Found = std::vector<std::pair<std::string, bool>>;
Found found_in(const FormattedText& paragraph, const std::vector<SpellingMark>& marks) {
  Found out;
  for (const SpellingMark& m : marks) {
    out.emplace_back(paragraph.text.substr(m.start, m.end - m.start), m.kind == kRepeatedWord);
  }
  return out;
}

TEST(SpellCheckText, RepeatedAndMisspelledWords) {
  struct Case {
    const char* name;
    std::string text;
    Found found;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"a repeated word", "see the the cat", {{"the", true}}, {"see", "the", "cat"}},
      {"a comma between", "see the, the cat", {}, {"see", "the", "the", "cat"}},
      {"another case repeats", "The the end", {{"the", true}}, {"The", "end"}},
      {"a misspelled word", "teh cat", {{"teh", false}}, {"teh", "cat"}},
      {"capitals are never sent", "NASA iPhone teh", {{"teh", false}}, {"iPhone", "teh"}},
      {"a repeated misspelling is reported once as repeated", "teh teh", {{"teh", false}, {"teh", true}}, {"teh"}},
      {"repeated capitals", "OK OK", {{"OK", true}}, {}},
      {"three in a row", "a a a", {{"a", true}, {"a", true}}, {"a"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> sent;
    const WordCheck check = [&sent](std::span<const CheckedWord> words) {
      std::vector<std::uint8_t> flags;
      for (const CheckedWord& w : words) {
        sent.emplace_back(w.text);
        flags.push_back(w.text == "teh" ? 1 : 0);
      }
      return flags;
    };
    const FormattedText paragraph = plain_text(c.text);
    const auto findings = spell_check_text(std::span(&paragraph, 1), check);
    ASSERT_EQ(findings.size(), 1u) << c.name;
    EXPECT_EQ(found_in(paragraph, findings[0]), c.found) << c.name;
    EXPECT_EQ(sent, c.sent) << c.name;
  }
}

TEST(SpellCheckText, OneCallForAllParagraphsInOrder) {
  const std::vector<FormattedText> paragraphs = {plain_text("wrod one"), plain_text(""),
                                                 runs({{"zwei ", in_language(1031)}, {"wrod", {}}})};
  int calls = 0;
  std::vector<std::pair<std::string, std::uint32_t>> sent;  // copies: the words view the check's own texts
  const auto findings = spell_check_text(paragraphs, [&](std::span<const CheckedWord> words) {
    ++calls;
    for (const CheckedWord& w : words) sent.emplace_back(w.text, w.tag);
    std::vector<std::uint8_t> flags;
    for (const CheckedWord& w : words) flags.push_back(w.text == "wrod" ? 1 : 0);
    return flags;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::uint32_t>>{
                      {"wrod", 1033}, {"one", 1033}, {"zwei", 1031}, {"wrod", 1033}}));
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0], (std::vector<SpellingMark>{{0, 4, kMisspelledWord}}));
  EXPECT_TRUE(findings[1].empty());
  EXPECT_EQ(findings[2], (std::vector<SpellingMark>{{5, 9, kMisspelledWord}}));
}

TEST(SpellCheckText, AWordIsNeverARepeatOfThePreviousParagraphsLast) {
  const std::vector<FormattedText> paragraphs = {plain_text("see the"), plain_text("the cat")};
  const auto findings = spell_check_text(
      paragraphs, [](std::span<const CheckedWord> words) { return std::vector<std::uint8_t>(words.size()); });
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_TRUE(findings[0].empty());
  EXPECT_TRUE(findings[1].empty());
}

TEST(SpellCheckTextDeathTest, ACheckAnsweringForOtherWordsEnds) {
  const FormattedText paragraph = plain_text("two words");
  const WordCheck short_answer = [](std::span<const CheckedWord>) { return std::vector<std::uint8_t>{0}; };
  EXPECT_DEATH((void)spell_check_text(std::span(&paragraph, 1), short_answer), "spelling word check");
}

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

TEST(LanguageTable, EveryRowFoundFromItsTagAndChoosingItsDictionary) {
  for (const Row& row : kRows) {
    const std::string tag = row.tag;
    SCOPED_TRACE(tag);
    const std::string_view unknown_first[] = {"qq", tag};
    EXPECT_EQ(lcid_for_tags(unknown_first), row.identifier);
    // The first row of the identifier chooses, its tag installed with a low line for the hyphen.
    const auto installed = [](std::string name) {
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    };
    const Row* first = &row;
    for (const Row& other : kRows) {
      if (other.identifier == row.identifier) {
        first = &other;
        break;
      }
    }
    const std::vector<std::string> names = {"qq_QQ", installed(tag), installed(first->tag)};
    EXPECT_EQ(choose_dictionary(row.identifier, names), installed(first->tag));
  }
}

TEST(LanguageTable, LcidForTags) {
  using Tags = std::vector<std::string_view>;
  struct Case {
    const char* name;
    Tags candidates;
    std::optional<std::uint32_t> language;
  };
  const Case cases[] = {
      {"the first candidate found", {"de-AT", "de"}, 3079},
      {"letters of either case", {"EN-gb"}, 2057},
      {"no, which nb shares", {"no"}, 1044},
      {"none found", {"xx-YY", "xx"}, std::nullopt},
      {"a later candidate", {"xx-YY", "fr-CA"}, 3084},
      {"a low line is no hyphen", {"en_GB"}, std::nullopt},
      {"no candidates", {}, std::nullopt},
      {"a longer tag does not match", {"fil-PH"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lcid_for_tags(c.candidates), c.language) << c.name;
}

TEST(LanguageTable, DictionaryChoice) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    std::uint32_t language;
    Names installed;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"US English first", 1033, {"en_GB", "en", "en_US"}, "en_US"},
      {"then English alone", 1033, {"en_GB", "en"}, "en"},
      {"then the first English of a region", 1033, {"de_DE", "en_GB", "en_AU"}, "en_GB"},
      {"a region's own tag", 2057, {"en_US", "en_GB"}, "en_GB"},
      {"a hyphen in an installed name", 2057, {"en-GB"}, "en-GB"},
      {"the language for a region missing", 2057, {"en_US", "en"}, "en"},
      {"the first of the language otherwise", 2057, {"en_US", "en_AU"}, "en_US"},
      {"de becomes de_DE", 1031, {"de_AT", "de_DE"}, "de_DE"},
      {"fil becomes fil_FIL", 1124, {"fil", "fil_FIL"}, "fil_FIL"},
      {"nb through its prefix", 1044, {"nn_NO", "nb_NO"}, "nb_NO"},
      {"zh-Hant before zh-TW", 1028, {"zh_TW", "zh_Hant"}, "zh_Hant"},
      {"a script as the region", 9242, {"sr", "sr_Latn"}, "sr_Latn"},
      {"the language alone beats a prefix", 3082, {"es_MX", "es"}, "es"},
      {"names compare exactly", 1031, {"DE_de", "DE"}, std::nullopt},
      {"a prefix needs the low line", 1031, {"deu", "de-CH"}, "de-CH"},
      {"nothing installed", 1033, {}, std::nullopt},
      {"no dictionary of the language", 1036, {"en_US"}, std::nullopt},
      {"an identifier outside the table", 9999, {"en_US"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_dictionary(c.language, c.installed), c.chosen) << c.name;
}

}  // namespace spelling_words_test
}  // namespace
