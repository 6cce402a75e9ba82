#include "canvas/search/matching.hpp"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canvas::fold_for_search(c.text).text, c.folded);
  }
}

TEST(SearchFold, MapsEveryFoldedByteToItsSourceCharacter) {
  const canvas::FoldedText folded = canvas::fold_for_search("Aß\u00E9Œ");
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search + " in " + c.text);
    EXPECT_EQ(canvas::find_text_matches(canvas::search_terms(c.search), c.text), c.ranges);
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

TEST(PageSearchText, LinesOfEveryTextParagraphTablesIncluded) {
  canvas::testing::Ids ids;
  auto cell = [&](std::string text) { return canvas::testing::one(canvas::testing::text_paragraph(ids, text)); };
  std::vector<canvas::PageParagraph> paragraphs = canvas::testing::text_paragraphs(ids, {"A", "", "  ", "x\n \ny"});
  paragraphs.push_back(
      canvas::testing::table_paragraph(ids, {{cell("r1c1"), cell(" ")}, {cell("r2c1"), cell("r2c2")}}));
  paragraphs.push_back(canvas::testing::picture_paragraph(ids));
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "\u00A0\u3000"));
  paragraphs.push_back(canvas::testing::text_paragraph(ids, " last "));
  onestore::Page page = canvas::testing::page_of({canvas::testing::title_object(ids, "Title words"),
                                                  canvas::testing::body_outline(ids, std::move(paragraphs)),
                                                  canvas::testing::text_outline(ids, {"second outline"})});
  EXPECT_EQ(canvas::page_search_text(page), "A\nx\ny\nr1c1\nr2c1\nr2c2\n last \nsecond outline");

  canvas::testing::Ids more;
  EXPECT_EQ(canvas::page_search_text(canvas::testing::page_of({canvas::testing::text_outline(more, {"A", "", "  "})})),
            "A");
}

TEST(ParagraphSelection, WholeTextOfTheParagraph) {
  canvas::testing::Ids ids;
  auto cell = [&](std::string text) { return canvas::testing::one(canvas::testing::text_paragraph(ids, text)); };
  std::vector<canvas::PageParagraph> first = canvas::testing::text_paragraphs(ids, {"one", "two"});
  first.push_back(canvas::testing::table_paragraph(ids, {{cell("cell"), cell("caf\u00E9 \U0001F600")}}));
  const canvas::ExGuid emoji_cell = std::get<onestore::Table>(first.back().content).rows[0].cells[1].paragraphs[0].id;
  onestore::Outline one = canvas::testing::body_outline(ids, std::move(first));
  onestore::Outline two = canvas::testing::text_outline(ids, {"alpha", "beta"}, 36.0f, 300.0f);
  const canvas::ExGuid beta = two.paragraphs[1].id;
  const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({one, two}));

  const auto in_table = canvas::paragraph_selection(editor, emoji_cell);
  ASSERT_TRUE(in_table);
  EXPECT_EQ(in_table->outline, one.id);
  EXPECT_EQ(in_table->selection, (canvas::OutlineSelection{3, 0, 3, 7}));

  const auto second = canvas::paragraph_selection(editor, beta);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outline, two.id);
  EXPECT_EQ(second->selection, (canvas::OutlineSelection{1, 0, 1, 4}));

  EXPECT_FALSE(canvas::paragraph_selection(editor, ids.next()));
  EXPECT_FALSE(canvas::paragraph_selection(editor, one.id));
}

}  // namespace matching_test
}  // namespace
