// Listed names in lower-case order, the word-start rule of search terms, search scopes, and the search
// results list: which entries are hits, their order, and what a row carries.
#include "notebook/commands/names.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace notebook {
namespace {

TEST(NameOrder, LowerCaseFormsInCodePointOrder) {
  const struct {
    std::string a, b;
    bool a_less, b_less;
  } cases[] = {
      {"apple", "Banana", true, false},  // capital B precedes small a as bytes
      {"Notes", "notes", false, false},
      {"note", "Notebook", true, false},  // a prefix first
      {"", "a", true, false},
      {"", "", false, false},
      {"AbC", "abd", true, false},
      {"Zebra", "\u00C9clair", true, false},  // é follows z; accents are not folded
      {"\u00C9CLAIR", "\u00E9clair", false, false},
      {"ae", "a\u00E9", true, false},
      {"a", "a\u00E9", true, false},
      {"X\u00E9", "ya", true, false},  // decided by the ASCII letters before any other
      // ΣΑΣ and σας: capital sigma is final at the end of a word.
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", false, false},
      // After a cased letter and at the end, final sigma (U+03C2) sorts before the ordinary one.
      {"A\u03A3", "a\u03C3", true, false},
      {"\u03A3a", "\u03C3a", false, false},
      // Capital I with dot above becomes i and a combining dot above.
      {"i", "\u0130", true, false},
      {"i\u0307", "\u0130", false, false},
      // Code-point order, not UTF-16 order: U+FF41 (from fullwidth A) before U+1F600.
      {"a\uFF21", "a\U0001F600", true, false},
      // Ill-formed bytes read as U+FFFD alike.
      {"a\xFF", "A\xFE", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(compare_names_lowercase(c.a, c.b), c.a_less);
    EXPECT_EQ(compare_names_lowercase(c.b, c.a), c.b_less);
  }
}

TEST(NameOrder, StableSortKeepsEquivalentNamesAsListed) {
  std::vector<std::string> names = {"notes", "Zoo", "Notes", "\u00C9t\u00E9", "apple", "NOTES", "Banana", "b"};
  std::stable_sort(names.begin(), names.end(), compare_names_lowercase);
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "b", "Banana", "notes", "Notes", "NOTES", "Zoo",
                                             "\u00C9t\u00E9"}));
}

TEST(SearchTerms, CountOnlyAtWordStarts) {
  const struct {
    std::string term, text;
    bool found;
  } cases[] = {
      {"book", "bookshelf", true},
      {"book", "my book", true},
      {"book", "notebook", false},
      {"book", "notebook and book", true},  // a later occurrence counts
      {"book", "note-book", true},
      {"book", "2book", false},              // digits join words
      {"book", "\u00E9book", false},         // so do letters beyond ASCII
      {"book", "\u00ABbook\u00BB", true},    // punctuation beyond ASCII does not
      {"\u672C", "\u65E5\u672C", true},      // after an ideograph
      {"\u30AB", "\u30A2\u30AB", true},      // after kana
      {"\u672C", "a\u672C", true},           // the term's own first character is an ideograph
      {"\U00020000", "x\U00020000", true},   // beyond the basic plane
      {"book", "_book", true},               // ASCII punctuation
      {"book", "Xbook", false},
      {"\u00E9t\u00E9", "x\u00E9t\u00E9", false},
      {"\u00E9t\u00E9", "(\u00E9t\u00E9", true},
      {"book", "", false},
      {"book", "boo", false},
      // Terms longer than their first word: found where that word begins, then in the text.
      {"my book", "in my bookcase", true},
      {"my book", "in my, book", false},
      {"e-mail", "e-mails sent", true},
      {"e-mail", "email", false},
      {"book2", "the book2", true},
      {"été x", "l'été x", true},
      {"a本", "xa本", false},
      {"a本", "日a本", true},
      // Terms beginning with no letter or digit are searched for in the text.
      {"#tag", "a #tag", true},
      {"#tag", "a#tag", false},
      {" book", "a. book", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term + " in " + c.text);
    EXPECT_EQ(text_has_term(c.term, c.text), c.found);
    // The index's words find what the text does.
    SearchEntry e;
    e.folded_body = c.text;
    e.body_words = search_words(c.text);
    const std::vector<std::string> terms = {c.term};
    const auto rows = collect_search_results(std::span(&e, 1), terms, {}, SearchScope::All,
                                             {.find_text_matches = [](auto, auto) { return std::vector<ByteRange>{}; },
                                              .search_snippet = [](auto&, auto) { return SearchSnippet{}; }});
    EXPECT_EQ(rows.size(), c.found ? 1U : 0U);
    // So do the index's postings, in a title as in a text.
    std::vector<SearchEntry> posted(2);
    posted[0].folded_title = c.text;
    posted[0].body_words = search_words("");
    posted[1] = e;
    SearchPostings postings;
    postings.post(posted);
    const auto posted_rows = collect_search_results(posted, postings, terms, {}, SearchScope::All,
                                                    {.find_text_matches = [](auto, auto) { return std::vector<ByteRange>{}; },
                                                     .search_snippet = [](auto&, auto) { return SearchSnippet{}; }});
    ASSERT_EQ(posted_rows.size(), c.found ? 2U : 0U);
    if (c.found) {
      EXPECT_TRUE(posted_rows[0].title_match && !posted_rows[1].title_match);
    }
  }
  const std::vector<std::string> terms = {"note", "book"};
  EXPECT_TRUE(text_has_all_terms(terms, "book of notes"));
  EXPECT_FALSE(text_has_all_terms(terms, "notebook"));
  EXPECT_TRUE(text_has_all_terms({}, "anything"));
}

TEST(SearchTerms, WordsOfATextEachOnceInOrder) {
  const struct {
    std::string text, words;
  } cases[] = {
      {"", ""},
      {"the cat, the hat", "cat hat the"},
      {"e-mail 2nd", "2nd e mail"},
      {"été-book", "book été"},
      {"日本abc本d", "abc d"},  // ideographs are not kept, but part the words beside them
      {"tail", "tail"},
      {"a b a a b", "a b"},
      // Words of eight bytes and longer ones that share them, in byte order.
      {"abcdefghij abcdefgh abcdefghi abcdefgh abcdefghij", "abcdefgh abcdefghi abcdefghij"},
      {"abcdefgz abcdefghzz abcdefgh", "abcdefgh abcdefghzz abcdefgz"},
      // Words beyond ASCII sort after it by their bytes; kana, ideographs and emoji part words.
      {"δοκιμη team δοκ δοκιμη", "team δοκ δοκιμη"},
      {"ete été etes", "ete etes été"},
      {"🙂team🙂data 🙂", "data team"},
      {"テストtest テスト", "test"},
      {"x2 2024 ٣٤ 2024", "2024 x2 ٣٤"},  // digits of any script are word characters
      {"zürich, zurich; Zürich", "Zürich zurich zürich"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SearchWords words = search_words(c.text);
    EXPECT_TRUE(words.built);
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) listed += (i ? " " : "") + std::string(words.word(i));
    EXPECT_EQ(listed, c.words);
  }
  // A text of many words, each twice and out of order: each once, sorted.
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) expected.push_back("w" + std::to_string(i * 7919 % 3000));
  for (const std::string& w : expected) text += w + " ";
  for (auto w = expected.rbegin(); w != expected.rend(); ++w) text += *w + ",";
  std::ranges::sort(expected);
  const SearchWords many = search_words(text);
  ASSERT_EQ(many.size(), expected.size());
  for (std::size_t i = 0; i < many.size(); ++i) EXPECT_EQ(many.word(i), expected[i]);

  const SearchWords words = search_words("alpha alphabet beta");
  EXPECT_TRUE(words.has_prefix("alph"));
  EXPECT_TRUE(words.has_prefix("alphabe"));
  EXPECT_TRUE(words.has_prefix("b"));
  EXPECT_FALSE(words.has_prefix("c"));
  EXPECT_FALSE(words.has_prefix("alphax"));
  EXPECT_FALSE(words.has_prefix("lpha"));
}

TEST(SearchScopes, AroundTheCurrentSection) {
  const SearchPlace nested{"Work", "Team/Notes.one"};
  const SearchPlace top{"Work", "Plans.one"};
  const SearchPlace none{std::nullopt, ""};
  const struct {
    const SearchPlace* place;
    SearchScope scope;
    std::string key;
    bool inside;
  } cases[] = {
      {&nested, SearchScope::Section, "Work\nTeam/Notes.one", true},
      {&nested, SearchScope::Section, "Work\nTeam/Notes.one2", false},
      {&nested, SearchScope::Section, "Work\nTeam/Other.one", false},
      {&nested, SearchScope::Group, "Work\nTeam/Other.one", true},
      {&nested, SearchScope::Group, "Work\nTeam/Sub/Deeper.one", true},
      {&nested, SearchScope::Group, "Work\nTeamwork/Other.one", false},
      {&nested, SearchScope::Group, "Work\nPlans.one", false},
      {&top, SearchScope::Group, "Work\nTeam/Other.one", true},  // no folder: the whole notebook
      {&top, SearchScope::Group, "Home\nPlans.one", false},
      {&nested, SearchScope::Notebook, "Work\nPlans.one", true},
      {&nested, SearchScope::Notebook, "Workshop\nPlans.one", false},
      {&nested, SearchScope::Notebook, "Home\nPlans.one", false},
      {&nested, SearchScope::Notebook, "Work", false},
      {&nested, SearchScope::All, "Home\nPlans.one", true},
      {&nested, static_cast<SearchScope>(4), "Work\nTeam/Notes.one", false},  // not a scope
      {&none, SearchScope::Section, "\n", false},
      {&none, SearchScope::Group, "Work\nPlans.one", false},
      {&none, SearchScope::Notebook, "Work\nPlans.one", false},
      {&none, SearchScope::All, "Work\nPlans.one", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " scope " + std::to_string(static_cast<int>(c.scope)));
    EXPECT_EQ(search_scope_contains(*c.place, c.scope, c.key), c.inside);
  }
}

std::string ascii_folded(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

SearchEntry entry(std::string key, std::string title, std::string body, std::uint64_t modified, std::uint32_t n) {
  SearchEntry e;
  e.folded_title = ascii_folded(title);
  e.folded_body = ascii_folded(body);
  e.body_words = search_words(e.folded_body);
  e.key = std::move(key);
  e.title = std::move(title);
  e.body = std::move(body);
  e.modified = modified;
  e.page.n = n;
  return e;
}

// Stand-ins for the page search's own matching, folding ASCII letters only; they count their calls and
// keep the texts they were asked to match.
struct TextStandIn {
  int snippets = 0;
  std::vector<std::string> matched;

  SearchTextServices services() {
    return {
        .find_text_matches =
            [this](std::span<const std::string> terms, std::string_view text) {
              matched.emplace_back(text);
              const std::string folded = ascii_folded(std::string(text));
              std::vector<ByteRange> ranges;
              for (const std::string& t : terms) {
                for (auto at = folded.find(t); at != std::string::npos; at = folded.find(t, at + 1)) {
                  ranges.push_back({at, at + t.size()});
                }
              }
              std::sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.start < b.start; });
              return ranges;
            },
        .search_snippet =
            [this](const SearchEntry& e, std::span<const std::string>) {
              ++snippets;
              return SearchSnippet{"about " + e.title.str(), {{0, 5}}};
            },
    };
  }
};

// Each row as its position and T (title match) or B.
std::string summary(const std::vector<SearchResultRow>& rows) {
  std::string out;
  for (const SearchResultRow& row : rows) {
    out += (out.empty() ? "" : " ") + std::to_string(row.position) + (row.title_match ? "T" : "B");
  }
  return out;
}

TEST(SearchResults, HitsInScopeListedTitleMatchesFirstThenNewestFirst) {
  const std::vector<SearchEntry> index = {
      entry("Work\nPlans.one", "Alpha Beta", "", 10, 1),
      entry("Work\nPlans.one", "Alpha", "line one\nbeta here", 50, 2),
      entry("Work\nTeam/Notes.one", "Notebook", "notebook notes", 20, 3),
      entry("Home\nRecipes.one", "Alpha beta gamma", "", 30, 4),
      entry("Work\nTeam/Minutes.one", "Beta", "alpha", 50, 5),
      entry("Work\nTeam/Notes.one", "Bookshelf", "my book", 5, 6),
      entry("Home\nRecipes.one", "Zeta", "omega", (std::uint64_t{1} << 63) + 1, 7),
      entry("Home\nRecipes.one", "Zeta two", "omega", 7, 8),
  };
  const SearchPlace plans{"Work", "Plans.one"};
  const SearchPlace notes{"Work", "Team/Notes.one"};
  const SearchPlace none{std::nullopt, ""};
  const struct {
    std::vector<std::string> terms;
    const SearchPlace* place;
    SearchScope scope;
    std::string rows;
  } cases[] = {
      {{}, &plans, SearchScope::All, ""},
      // An older entry with both terms in its title before one with beta only in its text; equal times
      // keep index order.
      {{"alpha", "beta"}, &plans, SearchScope::All, "3T 0T 1B 4B"},
      {{"beta", "alpha"}, &plans, SearchScope::Notebook, "0T 1B 4B"},
      {{"alpha", "beta"}, &plans, SearchScope::Section, "0T 1B"},
      {{"alpha", "beta"}, &none, SearchScope::Notebook, ""},
      {{"alpha", "beta"}, &none, SearchScope::All, "3T 0T 1B 4B"},
      {{"alpha"}, &notes, SearchScope::Group, "4B"},
      {{"alpha"}, &plans, SearchScope::Group, "1T 0T 4B"},
      {{"book"}, &notes, SearchScope::Section, "5T"},  // not in notebook
      {{"alpha", "delta"}, &plans, SearchScope::All, ""},
      {{"gamma", "alpha"}, &plans, SearchScope::All, "3T"},
      {{"omega"}, &plans, SearchScope::All, "6B 7B"},  // times compared unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.terms) + " scope " + std::to_string(static_cast<int>(c.scope)));
    TextStandIn text;
    const auto rows = collect_search_results(index, c.terms, *c.place, c.scope, text.services());
    EXPECT_EQ(summary(rows), c.rows);
    // Snippets and title ranges are made for the hits alone.
    EXPECT_EQ(text.snippets, static_cast<int>(rows.size()));
    EXPECT_EQ(text.matched.size(), rows.size());
    std::vector<SearchEntry> posted = index;
    SearchPostings postings;
    postings.post(posted);
    EXPECT_EQ(summary(collect_search_results(posted, postings, c.terms, *c.place, c.scope, text.services())), c.rows);
  }
}

// The rows through the postings and through each entry's own words, for every term of a mixed index.
void expect_postings_agree(const std::vector<SearchEntry>& index, const SearchPostings& postings) {
  const std::vector<std::vector<std::string>> queries = {
      {"alpha"}, {"al"}, {"a"}, {"beta", "alpha"}, {"alphabet"}, {"e-mail"}, {"e"}, {"#tag"}, {"my book"},
      {"\u00E9t\u00E9"}, {"\u00E9"}, {"\u672C"}, {"x"}, {"zzz"}, {"book", "gamma"}, {"2nd"}, {"omega"},
  };
  for (const auto& terms : queries) {
    SCOPED_TRACE(::testing::PrintToString(terms));
    TextStandIn text;
    EXPECT_EQ(summary(collect_search_results(index, postings, terms, {}, SearchScope::All, text.services())),
              summary(collect_search_results(index, terms, {}, SearchScope::All, text.services())));
  }
}

TEST(SearchResults, PostingsAgreeWithTheEntriesWordsAsTheIndexChanges) {
  std::vector<SearchEntry> index = {
      entry("Work\nPlans.one", "Alpha Beta", "", 10, 1),
      entry("Work\nPlans.one", "Alphabet soup", "an e-mail sent\nthe 2nd alpha", 50, 2),
      entry("Work\nTeam.one", "\u00C9t\u00E9 notes", "\u00E9t\u00E9 x #tag \u65E5\u672C", 20, 3),
      entry("Home\nRecipes.one", "Email", "my bookcase of gamma", 30, 4),
      entry("Home\nRecipes.one", "Zeta", "omega alpha beta", 7, 5),
  };
  index[2].folded_title = "\u00E9t\u00E9 notes";
  index[4].body_words = {};  // words not kept: its text is searched through
  SearchPostings postings;
  postings.post(index);
  EXPECT_FALSE(postings.covers(index[4]));
  EXPECT_TRUE(postings.covers(index[3]));
  expect_postings_agree(index, postings);

  // A page indexed again, one gone, one added: the old postings stay unread behind them.
  index[1] = entry("Work\nPlans.one", "Plans", "betamax only", 60, 2);
  index.erase(index.begin() + 3);
  index.push_back(entry("Home\nRecipes.one", "Alpha again", "book", 40, 6));
  expect_postings_agree(index, postings);  // the new ones searched through their own words until posted
  postings.post(index);
  EXPECT_TRUE(postings.covers(index[1]));
  expect_postings_agree(index, postings);

  // Entries of another index, or copies posted elsewhere, are not taken for this one's.
  SearchPostings other;
  std::vector<SearchEntry> copied = index;
  other.post(copied);
  EXPECT_FALSE(postings.covers(copied[0]));
  expect_postings_agree(index, other);

  // The same page indexed again and again: once dead postings outnumber the live ones, all are posted
  // afresh, and the results stay the same.
  const SearchEntry first = index[0];
  for (int i = 0; i < 5000; ++i) {
    index[0] = entry("Work\nPlans.one", "Alpha Beta", "", 10, 1);
    postings.post(index);
  }
  EXPECT_FALSE(postings.covers(first));
  EXPECT_TRUE(postings.covers(index[0]));
  expect_postings_agree(index, postings);
}

TEST(SearchResults, PostingsAgreeOverAVocabularyOfThousandsOfWords) {
  // Titles repeat their words and share them with their texts; the vocabulary outgrows any first table.
  std::vector<SearchEntry> index;
  for (std::uint32_t n = 0; n < 40; ++n) {
    std::string body;
    for (std::uint32_t w = 0; w < 100; ++w) body += "word" + std::to_string(n * 100 + w) + " alpha ";
    const std::string title = "Alpha " + std::to_string(n) + " word" + std::to_string(n * 100) + " Alpha gamma";
    index.push_back(entry("Work\nPlans.one", title, body, n, n + 1));
  }
  SearchPostings postings;
  postings.post(index);
  EXPECT_EQ(postings.vocabulary_size(), 4000U + 40U + 2U);  // the numbered words, the numbers, alpha and gamma
  for (const std::vector<std::string>& terms : std::vector<std::vector<std::string>>{
           {"alpha"}, {"word3999"}, {"word100"}, {"word10"}, {"gamma"}, {"gamma", "word1234"}, {"7"}, {"word4000"}}) {
    SCOPED_TRACE(::testing::PrintToString(terms));
    TextStandIn text;
    EXPECT_EQ(summary(collect_search_results(index, postings, terms, {}, SearchScope::All, text.services())),
              summary(collect_search_results(index, terms, {}, SearchScope::All, text.services())));
  }
  expect_postings_agree(index, postings);
}

TEST(SearchResults, RowsCopyTheEntryAndMatchTheTitleAsStored) {
  std::vector<SearchEntry> index = {
      entry("Work\nPlans.one", "Old notes", "nothing", 3, 1),
      entry("Work\nTeam/Q3.one", "Roadmap: ALPHA and Alphabet", "first line\nthe alpha plan", 42, 9),
  };
  index[1].folded_title = "roadmap alpha and alphabet";  // a folding that drops the colon
  const std::vector<std::string> terms = {"alpha"};
  TextStandIn text;
  std::vector<SearchResultRow> rows =
      collect_search_results(index, terms, SearchPlace{"Work", "Plans.one"}, SearchScope::All, text.services());
  index.clear();  // the rows own what they show

  ASSERT_EQ(rows.size(), 1u);
  const SearchResultRow& row = rows[0];
  EXPECT_EQ(row.key, "Work\nTeam/Q3.one");
  EXPECT_EQ(row.title, "Roadmap: ALPHA and Alphabet");
  EXPECT_EQ(row.title_ranges, (std::vector<ByteRange>{{9, 14}, {19, 24}}));
  EXPECT_EQ(row.snippet, "about Roadmap: ALPHA and Alphabet");
  EXPECT_EQ(row.snippet_ranges, (std::vector<ByteRange>{{0, 5}}));
  EXPECT_EQ(row.page.n, 9u);
  EXPECT_EQ(row.modified, 42u);
  EXPECT_EQ(row.position, 1u);
  EXPECT_TRUE(row.title_match);
  EXPECT_EQ(text.matched, (std::vector<std::string>{"Roadmap: ALPHA and Alphabet"}));
}

TEST(SearchResults, TextsForTheFirstRowsOnlyAndTheRestFromTheirEntries) {
  std::vector<SearchEntry> index = {
      entry("Work\nPlans.one", "Alpha one", "", 30, 1),
      entry("Work\nPlans.one", "Alpha two", "", 20, 2),
      entry("Work\nPlans.one", "Alpha three", "", 10, 3),
  };
  const std::vector<std::string> terms = {"alpha"};
  TextStandIn text;
  std::vector<SearchResultRow> rows =
      collect_search_results(index, terms, SearchPlace{"Work", "Plans.one"}, SearchScope::All, text.services(), 1);
  ASSERT_EQ(summary(rows), "0T 1T 2T");
  EXPECT_EQ(text.snippets, 1);
  EXPECT_TRUE(rows[0].has_texts);
  EXPECT_FALSE(rows[1].has_texts);
  EXPECT_TRUE(rows[1].snippet.empty());

  // The index changed since: an entry gone ahead of a row moves its entry back one place.
  index.erase(index.begin());
  const SearchEntry* found = search_row_entry(index, rows[2]);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->page.n, 3u);
  give_search_row_texts(rows[2], *found, terms, text.services());
  EXPECT_TRUE(rows[2].has_texts);
  EXPECT_EQ(rows[2].snippet, "about Alpha three");
  EXPECT_EQ(rows[2].title_ranges, (std::vector<ByteRange>{{0, 5}}));
  // The same page under another section's key is another entry.
  index[0].key = "Work\nOther.one";
  EXPECT_EQ(search_row_entry(index, rows[1]), nullptr);
  EXPECT_EQ(search_row_entry(std::vector<SearchEntry>{}, rows[0]), nullptr);
}

}  // namespace
}  // namespace notebook
