#include "canvas/search/matching.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace matching_test {

using canvas::MatchRange;
using canvas::SearchTerms;

TEST(SearchFold, FoldsCaseAccentsAndLetterForms) {
  struct Case {
    std::string text;
    std::string folded;
  };
  const Case cases[] = {
      {"Ærø", "aero"},
      {"Café", "cafe"},
      {"STRASSE", "strasse"},
      {"Straße", "strasse"},
      {"Œuvre Łódź", "oeuvre lodz"},
      {"Đakovo İstanbul ıi", "dakovo istanbul ii"},
      {"it\u2019s \u201Cquoted\u201D it\u02BCs \u2018x\u2019", "it's \"quoted\" it's 'x'"},
      {"a\tb\u000Bc\u000Cd\re", "a b c d e"},
      {"line\nnext", "line\nnext"},
      {"no\u00A0break\u2003em\u3000ideographic", "no break em ideographic"},
      {"e\u0301 a\u20D7 x\uFE20 y\u1DC0 z\u1AB0", "e a x y z"},
      {"ΣΑΣ Ångström Ǆ", "σασ angstrom ǆ"},
      {"Ünïcödé", "unicode"},
      {"\u0085", " "},
      {"[x]{y}~", "[x]{y}~"},
      {"ﬁ", "ﬁ"},
      // A capital sigma alone is never final; a final sigma stays one.
      {"ΟΔΟΣ οδος", "οδοσ οδος"},
      // The capital sharp s lower-cases to ß, which the letter table does not see again.
      {"\u1E9E", "ß"},
      {"İ", "i"},
      {"東京 カナ", "東京 カナ"},
      {"\uD55C\uAE00", "\u1112\u1161\u11AB\u1100\u1173\u11AF"},
      // Combining marks outside the five blocks stay: the kana voicing mark, a Hebrew accent.
      {"が \u05D0\u0591", "か\u3099 \u05D0\u0591"},
      // Compatibility forms are not decomposed.
      {"\uFF21\u00B2\u2460", "\uFF41\u00B2\u2460"},
      {"\x01\x1F\x7F\u0080", "\x01\x1F\x7F\u0080"},
      {"tab\t\t\u00A0end", "tab   end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canvas::fold_text(c.text), c.folded);
    EXPECT_EQ(canvas::fold_with_positions(c.text).text, c.folded);
  }
}

TEST(SearchFold, MapsEveryFoldedByteToItsSourceCharacter) {
  const canvas::FoldedText folded = canvas::fold_with_positions("Aß\u00E9Œ");
  EXPECT_EQ(folded.text, "asseoe");
  EXPECT_EQ(folded.source, (std::vector<std::uint64_t>{0, 1, 1, 3, 5, 5}));
}

TEST(SearchFold, CharacterByCharacterAppends) {
  std::string out = "x";
  canvas::fold_char(U'Æ', out);
  canvas::fold_char(U'Q', out);
  canvas::fold_char(U'\u00C5', out);
  EXPECT_EQ(out, "xaeqa");
}

TEST(SearchTerms, WordsAndQuotedPhrases) {
  struct Case {
    std::string search;
    SearchTerms terms;
  };
  const Case cases[] = {
      {"\"big cat\" dog", {"big cat", "dog"}},
      {"  ", {}},
      {"", {}},
      {"One  TWO\tthree", {"one", "two", "three"}},
      {"a \"  Big   CAT \" b", {"a", "big cat", "b"}},
      {"x \"unmatched Quote", {"x", "unmatched quote"}},
      {"\"\" \"  \" word", {"word"}},
      {"Café\u00A0Crème", {"cafe", "creme"}},
      {"\"a\"\"b\"", {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(canvas::search_terms(c.search), c.terms);
  }
}

TEST(SearchMatches, RangesOfTheUnfoldedText) {
  struct Case {
    std::string search;
    std::string text;
    std::vector<MatchRange> ranges;
  };
  const Case cases[] = {
      {"cafe", "Café au lait", {{0, 5}}},
      {"ss", "Straße", {{4, 6}}},
      {"ab bc", "abc", {{0, 3}}},
      {"ab c", "abc", {{0, 3}}},
      {"aa", "aaaaa", {{0, 4}}},
      {"CAT", "cat Cat cAT", {{0, 3}, {4, 7}, {8, 11}}},
      {"\"au lait\"", "Café au lait, au  lait", {{6, 13}}},
      {"ae", "Æther and aero", {{0, 2}, {11, 13}}},
      {"e", "é", {{0, 2}}},
      {"dog", "cat", {}},
      {"lait cafe", "Café au lait", {{0, 5}, {9, 13}}},
      // Characters whose folds differ in length, repeated (U+00DF and U+011F share their low six bits).
      {"g", "ßğßğ", {{2, 4}, {6, 8}}},
      {"x", "ßğß x", {{7, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + " in " + c.text);
    const canvas::SearchTerms terms = canvas::search_terms(c.search);
    EXPECT_EQ(canvas::find_text_matches(terms, c.text), c.ranges);
    // Given the text's fold, as a snippet gives its line's.
    EXPECT_EQ(canvas::find_text_matches(terms, c.text, canvas::fold_text(c.text)), c.ranges);
  }
}

// A paragraph of several runs is searched as its whole text, so a match may run over a run boundary and
// still lands on whole characters of the stored text.
TEST(SearchMatches, AcrossRunsOfAParagraph) {
  const onestore::Format bold = canvas::testing::bold();
  const canvas::FormattedText text =
      canvas::testing::pieces({{"Le Caf", {}}, {"é Noi", bold}, {"r ouvre à l\u2019aube", {}}});
  const auto ranges = canvas::find_text_matches(canvas::search_terms("\"cafe noir\" l'aube"), text.text);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(text.text.substr(ranges[0].start, ranges[0].end - ranges[0].start), "Café Noir");
  EXPECT_EQ(text.text.substr(ranges[1].start, ranges[1].end - ranges[1].start), "l\u2019aube");
  EXPECT_EQ(ranges[0].start, 3u);
  EXPECT_EQ(onestore::utf16_length(text.text.substr(0, ranges[1].start)), 21u);
}

TEST(SearchMatches, EveryTermAtAWordStart) {
  struct Case {
    std::string search;
    std::string text;
    bool all;
  };
  const Case cases[] = {
      {"", "anything", true},
      {"cat", "concatenate cat", true},
      {"cat", "concatenate", false},
      {"ate dog", "concatenate ate", false},
      {"rème", "café-crème", false},
      {"crème café", "Café-Crème", true},
      {"\"big cat\"", "a BIG CAT", true},
      {"big", "(big)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + " in " + c.text);
    EXPECT_EQ(canvas::contains_all_terms(canvas::search_terms(c.search), c.text), c.all);
  }
}

TEST(SearchMatches, ExcerptHitsCarriedIntoTheFullText) {
  const std::vector<MatchRange> hits{{0, 3}, {4, 9}, {8, 12}, {2, 1}};
  EXPECT_EQ(canvas::hits_in_full_text(hits, 10, 100, 200), (std::vector<MatchRange>{{100, 103}, {104, 109}}));
  EXPECT_EQ(canvas::hits_in_full_text(hits, 10, 100, 105), (std::vector<MatchRange>{{100, 103}}));
}

// One source character's fold maps back whole, however little of it a range covers.
TEST(SearchMatches, FoldedRangesBackToWholeSourceCharacters) {
  struct Case {
    std::string source;
    std::uint64_t start;
    std::uint64_t end;
    MatchRange range;
  };
  const Case cases[] = {
      {"Straße", 4, 5, {4, 6}},  // the first s of ß
      {"Straße", 5, 6, {4, 6}},  // the second
      {"Straße", 5, 7, {4, 7}},
      {"Straße", 0, 7, {0, 7}},
      {"Ærø", 1, 2, {0, 2}},  // the e of ae
      {"x\U0001D400y", 1, 5, {1, 5}},  // a four-byte letter folds to four bytes of its own
      {"İx", 0, 1, {0, 2}},  // i with its dot dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " " + std::to_string(c.start));
    const canvas::FoldedText folded = canvas::fold_with_positions(c.source);
    EXPECT_EQ(canvas::source_byte_range(c.source, folded.source, c.start, c.end), c.range);
  }
}

TEST(SearchMatches, OutsideThePositionMapStopsTheProgram) {
  const canvas::FoldedText folded = canvas::fold_with_positions("abc");
  EXPECT_DEATH((void)canvas::source_byte_range("abc", folded.source, 3, 3), "folded range bounds");
  EXPECT_DEATH((void)canvas::source_byte_range("abc", folded.source, 0, 0), "folded range bounds");
  EXPECT_DEATH((void)canvas::source_byte_range("abc", folded.source, 0, 4), "folded range bounds");
}

TEST(SearchMatches, FoldedMatchesAreRangesOfTheFoldedText) {
  struct Case {
    SearchTerms terms;
    std::string folded;
    std::vector<MatchRange> ranges;
  };
  const Case cases[] = {
      {{"ss"}, "strasse", {{4, 6}}},
      {{"aa"}, "aaaaa", {{0, 4}}},  // one term's occurrences never overlap
      {{"ab", "bc"}, "abc", {{0, 3}}},  // two terms' may, and are merged
      {{"ab", "c"}, "abc", {{0, 3}}},  // touching ranges are merged
      {{"b", "a"}, "ab ab", {{0, 2}, {3, 5}}},
      {{""}, "abc", {}},
      {{}, "abc", {}},
      {{"x"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folded);
    EXPECT_EQ(canvas::find_folded_matches(c.terms, c.folded), c.ranges);
    const std::optional<std::uint64_t> first =
        c.ranges.empty() ? std::nullopt : std::optional<std::uint64_t>(c.ranges.front().start);
    EXPECT_EQ(canvas::first_folded_match(c.terms, c.folded), first);
  }
}

TEST(SearchWhiteSpace, TheWhiteSpaceProperty) {
  const char32_t spaces[] = {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', 0x85,
                             0xA0, 0x1680, 0x2003, 0x2028, 0x202F, 0x3000};
  for (const char32_t c : spaces) EXPECT_TRUE(canvas::is_search_white_space(c)) << static_cast<std::uint32_t>(c);
  // Zero-width space, byte order mark, a letter, a control: none is white space.
  const char32_t others[] = {0x200B, 0xFEFF, U'a', 0x1F, 0x00, 0x1C};
  for (const char32_t c : others) EXPECT_FALSE(canvas::is_search_white_space(c)) << static_cast<std::uint32_t>(c);
}

TEST(SearchWordStart, WhereAWordBegins) {
  struct Case {
    std::string text;
    std::size_t offset;
    bool start;
  };
  const Case cases[] = {
      {"foo-bar", 4, true},
      {"foobar", 3, false},
      {"foobar", 0, true},
      {"", 0, true},
      {"abc", 3, false},  // the end after a letter
      {"ab ", 3, true},  // the end after a space
      {"東京", 3, true},  // between two ideographs
      {"東京", 6, true},  // the end after an ideograph
      {"a東", 1, true},  // before an ideograph
      {"東a", 3, true},  // after one
      {"カナ", 3, true},  // kana
      {"\U00020000x", 4, true},  // an ideograph of the extension planes
      {"a1", 1, false},
      {"x\u00B2y", 3, false},  // after a superscript digit (No)
      {"\u2167x", 3, false},  // after a Roman numeral (Nl)
      {"\u0436x", 2, false},  // after a Cyrillic letter
      {"caf\u00E9s", 5, false},
      {"a.b", 2, true},
      {"a'b", 2, true},
      {"\u00A0b", 2, true},
      {"\uAC00x", 3, false},  // Hangul is alphabetic and not among the scripts without spaces
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.offset));
    EXPECT_EQ(canvas::starts_at_word_boundary(c.text, c.offset), c.start);
  }
}

TEST(SearchWordStart, OffTheCharactersStopsTheProgram) {
  EXPECT_DEATH((void)canvas::starts_at_word_boundary("abc", 4), "word start bounds");
  EXPECT_DEATH((void)canvas::starts_at_word_boundary("\u00E9", 1), "word start bounds");
}

TEST(SearchWordStart, WordFoundAtAWordStart) {
  struct Case {
    std::string word;
    std::string folded;
    bool found;
  };
  const Case cases[] = {
      {"bar", "foobar", false},
      {"bar", "foo bar", true},
      {"bar", "foobar bar", true},
      {"京", "東京", true},
      {"京都", "東京都", true},
      {"bar", "", false},
      // Occurrences are searched on after the end of the last one: the word start at 3 lies inside the
      // first occurrence, so a-a is not found.
      {"a-a", "xa-a-a", false},
      {"a-a", "xa-a a-a", true},
      {"ss", "strasse", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " in " + c.folded);
    EXPECT_EQ(canvas::contains_at_word_start(c.word, c.folded), c.found);
  }
}

}  // namespace matching_test
}  // namespace
