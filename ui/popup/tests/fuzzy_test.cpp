// The fuzzy scorer: which labels a query's words find, how its words are split, and the order of
// scores the ranking relies on.
#include "ui/popup/fuzzy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {
namespace fuzzy_test {

using ui::fuzzy_pattern;
using ui::fuzzy_score;

bool matches(std::string_view query, std::string_view label) {
  return fuzzy_score(fuzzy_pattern(query), label).has_value();
}

TEST(FuzzyPattern, SplitsAtSpacesAndKeepsEscapedOnes) {
  struct Case {
    std::string_view query;
    std::vector<std::u32string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" ", {}},
      {"fo", {U"fo"}},
      {"  Fo  ba ", {U"fo", U"ba"}},
      {"a\\ b c", {U"a b", U"c"}},
      {"ÉTÉ", {U"été"}},
  };
  for (const Case& c : cases) {
    const ui::FuzzyPattern pattern = fuzzy_pattern(c.query);
    ASSERT_EQ(pattern.atoms.size(), c.words.size()) << c.query;
    for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(pattern.atoms[i].folded, c.words[i]) << c.query;
  }
  EXPECT_FALSE(fuzzy_pattern("cafe").atoms[0].exact);
  EXPECT_TRUE(fuzzy_pattern("café").atoms[0].exact);
}

TEST(FuzzyScore, WhatMatches) {
  struct Case {
    std::string_view query;
    std::string_view label;
    bool expected;
  };
  const Case cases[] = {
      {"fo", "Format", true},
      {"fo", "Font", true},
      {"fo", "Info", true},
      {"fo", "of", false},             // order counts
      {"FMT", "format", true},         // case is ignored
      {"fmt x", "Format", false},      // every word must match
      {"fmt at", "Format", true},
      {"cafe", "Café crème", true},    // accents come off the label
      {"creme", "CAFÉ CRÈME", true},
      {"café", "Cafe", false},         // an accented word matches exactly
      {"café", "CAFÉ", true},
      {"e", "e\u0301", true},          // a combining accent goes too
      {"a b", "a b", true},
      {"a\\ b", "ab", false},          // the escaped space must be there
      {"a\\ b", "xa by", true},
      {"σ", "Σίσυφος", true},          // case folding beyond ASCII
      {"", "anything", true},
      {"x", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.query, c.label), c.expected) << c.query << " / " << c.label;
}

TEST(FuzzyScore, BetterMatchesScoreHigher) {
  // Each pair: the first label matches the query better than the second.
  struct Case {
    std::string_view query;
    std::string_view better;
    std::string_view worse;
  };
  const Case cases[] = {
      {"fo", "Format", "Info"},               // at the word's start
      {"fo", "Font", "Info"},
      {"nb", "New Book", "Unbind"},            // word starts beat a run inside a word
      {"np", "newPage", "snap"},               // a case change is a word start
      {"page", "Page setup", "P-a-g-e"},       // a run beats scattered letters
      {"ins", "Insert table", "Print settings"},
  };
  for (const Case& c : cases) {
    const ui::FuzzyPattern pattern = fuzzy_pattern(c.query);
    const std::optional<std::int64_t> better = fuzzy_score(pattern, c.better);
    const std::optional<std::int64_t> worse = fuzzy_score(pattern, c.worse);
    ASSERT_TRUE(better && worse) << c.query;
    EXPECT_GT(*better, *worse) << c.query << ": " << c.better << " against " << c.worse;
  }
  // Format and Font start the same way and score the same: the ranking keeps their order.
  const ui::FuzzyPattern fo = fuzzy_pattern("fo");
  EXPECT_EQ(fuzzy_score(fo, "Format"), fuzzy_score(fo, "Font"));
}

TEST(FuzzyScore, WordScoresAdd) {
  const std::optional<std::int64_t> both = fuzzy_score(fuzzy_pattern("new page"), "New page");
  const std::optional<std::int64_t> first = fuzzy_score(fuzzy_pattern("new"), "New page");
  const std::optional<std::int64_t> second = fuzzy_score(fuzzy_pattern("page"), "New page");
  ASSERT_TRUE(both && first && second);
  EXPECT_EQ(*both, *first + *second);
}

TEST(FuzzyScore, AccentsElsewhereInTheLabelChangeNoScore) {
  // An ASCII label is read in place and one with accents is folded first: the two ways agree.
  struct Case {
    std::string_view query;
    std::string_view accented;
    std::string_view plain;
  };
  const Case cases[] = {
      {"page", "Weekly page Caf\u00e9", "Weekly page Cafe"},
      {"page", "Caf\u00e9 page", "Cafe page"},
      {"cafe pa", "Caf\u00e9 page", "Cafe page"},
      {"wp", "\u00dcber weekly page", "Uber weekly page"},
  };
  for (const Case& c : cases) {
    const ui::FuzzyPattern pattern = fuzzy_pattern(c.query);
    const std::optional<std::int64_t> accented = fuzzy_score(pattern, c.accented);
    ASSERT_TRUE(accented) << c.accented;
    EXPECT_EQ(accented, fuzzy_score(pattern, c.plain)) << c.accented;
  }
}

}  // namespace fuzzy_test
}  // namespace
