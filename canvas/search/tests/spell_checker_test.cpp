// The checker over a backend: the dictionary chosen once per language and kept, words of a language
// without one never misspelled, suggestions and added words; and the system's enchant library, where it
// and a US English dictionary are installed.
#include "canvas/search/spell_checker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "canvas/search/tests/enchant_fixture.hpp"
#include "canvas/search/tests/search_fixture.hpp"
#include "canvas/search/tests/spelling_backend_fixture.hpp"

namespace {
namespace spell_checker_test {

using namespace canvas;
using namespace canvas::testing;

TEST(SpellChecker, TagsListedOnce) {
  SpellChecker checker(std::make_unique<FakeBackend>(
      std::vector<FakeDictionary>{{"en_US", {}, {}, true}, {"de_DE", {}, {}, true}, {"en_US", {}, {}, true}},
      std::make_shared<SpellingCalls>()));
  EXPECT_EQ(checker.tags(), (std::vector<std::string>{"en_US", "de_DE"}));
}

TEST(SpellChecker, EachWordInItsLanguagesDictionary) {
  struct Case {
    const char* name;
    std::vector<CheckedWord> words;
    std::vector<std::uint8_t> misspelled;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"no words", {}, {}, {}},
      {"US English by default", {{"teh", 1033}, {"the", 1033}}, {1, 0}, {"en_US"}},
      {"German in its own", {{"Hasu", 1031}, {"teh", 1031}}, {1, 0}, {"de_DE"}},
      {"a language without a dictionary is never misspelled", {{"teh", 1036}, {"teh", 1036}}, {0, 0}, {}},
      {"an identifier outside the table", {{"teh", 7}}, {0}, {}},
      {"a dictionary that does not open", {{"fel", 1053}, {"fel", 1053}}, {0, 0}, {"sv_SE"}},
      {"two languages, one dictionary each, opened once",
       {{"teh", 1033}, {"Hasu", 1031}, {"teh", 1033}, {"Hasu", 1031}},
       {1, 1, 1, 1},
       {"en_US", "de_DE"}},
  };
  for (const Case& c : cases) {
    auto calls = std::make_shared<SpellingCalls>();
    auto checker = fake_checker(
        {{"en_US", {"teh"}, {}, true}, {"de_DE", {"Hasu"}, {}, true}, {"sv_SE", {"fel"}, {}, false}}, calls);
    EXPECT_EQ(checker->check_words(c.words), c.misspelled) << c.name;
    EXPECT_EQ(calls->opened, c.opened) << c.name;
  }
}

TEST(SpellChecker, SuggestionsAndAddedWords) {
  auto calls = std::make_shared<SpellingCalls>();
  auto checker = fake_checker({{"en_US", {"teh"}, {"the", "tech"}, true}, {"de_DE", {}, {"Haus"}, true}}, calls);
  EXPECT_EQ(checker->suggest("teh", 1033), (std::vector<std::string>{"the", "tech"}));
  EXPECT_TRUE(checker->suggest("teh", 1036).empty());
  // Only the dictionaries opened so far take a word; US and UK English here share one.
  const std::vector<CheckedWord> words = {{"x", 2057}};
  (void)checker->check_words(words);
  checker->add_word("Quillmere");
  EXPECT_EQ(calls->added, (std::vector<std::pair<std::string, std::string>>{{"en_US", "Quillmere"}}));
}

TEST_F(Enchant, ChecksSuggestsAndAdds) {
  SpellChecker checker(std::move(backend_));
  const std::vector<CheckedWord> words = {{"spelling", 1033}, {"speling", 1033}, {"zqwxvbk", 1033},
                                          {"speling", 9999},  {"recieve", 1033}, {"receive", 1033}};
  EXPECT_EQ(checker.check_words(words), (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 0}));
  for (const auto& [word, meant] : {std::pair{"speling", "spelling"}, std::pair{"recieve", "receive"}}) {
    const std::vector<std::string> suggestions = checker.suggest(word, 1033);
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), meant), suggestions.end()) << word;
  }
  checker.add_word("zqwxvbk");
  const std::vector<CheckedWord> added = {{"zqwxvbk", 1033}};
  EXPECT_EQ(checker.check_words(added), (std::vector<std::uint8_t>{0}));
  // A zero byte inside a word: never misspelled, offered nothing.
  const std::string zero("spe\0ling", 8);
  const std::vector<CheckedWord> odd = {{zero, 1033}, {"", 1033}};
  EXPECT_EQ(checker.check_words(odd), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_TRUE(checker.suggest(zero, 1033).empty());
}

TEST_F(Enchant, ThroughTheParagraphCheck) {
  SpellChecker checker(std::move(backend_));
  const FormattedText paragraph = plain_text("Teh cat sat sat on the mat, NASA said.");
  const auto findings = spell_check_text(std::span(&paragraph, 1), [&checker](std::span<const CheckedWord> words) {
    return checker.check_words(words);
  });
  EXPECT_EQ(findings[0], (std::vector<SpellingMark>{{0, 3, kMisspelledWord}, {12, 15, kRepeatedWord}}));
}

}  // namespace spell_checker_test
}  // namespace
