#include "canvas/search/page_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/search/tests/search_fixture.hpp"

namespace {
namespace page_text_test {

using canvas::SearchTextError;
using canvas::SkippedParagraph;
using canvas::testing::hidden;
using canvas::testing::plain_text;
using canvas::testing::raw_runs;

TEST(ParagraphSearchText, TheTextWithoutItsHiddenRuns) {
  onestore::Format shown;
  shown.hidden = false;
  struct Case {
    std::string name;
    canvas::FormattedText text;
    std::string search;
    std::vector<std::uint64_t> offsets;
  };
  const Case cases[] = {
      {"hidden end", canvas::testing::pieces({{"Hel", {}}, {"lo", hidden()}}), "Hel", {0, 1, 2}},
      {"hidden middle",
       canvas::testing::pieces({{"a", {}}, {"zz", hidden()}, {"b", canvas::testing::bold()}}),
       "ab",
       {0, 3}},
      {"all hidden", canvas::testing::pieces({{"gone", hidden()}}), "", {}},
      {"hidden set false", canvas::testing::pieces({{"x", shown}, {"\u00E9", {}}}), "x\u00E9", {0, 1, 2}},
      {"empty", plain_text(""), "", {}},
      {"text past the last run", raw_runs("abcdef", {3}), "abc", {0, 1, 2}},
      {"an empty run between", raw_runs("abcd", {2, 2, 4}), "abcd", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept|";
    std::vector<std::uint64_t> offsets{99};
    ASSERT_TRUE(canvas::paragraph_search_text(c.text, out, &offsets));
    EXPECT_EQ(out, "kept|" + c.search);
    std::vector<std::uint64_t> expected{99};
    expected.insert(expected.end(), c.offsets.begin(), c.offsets.end());
    EXPECT_EQ(offsets, expected);
  }
}

// Run ends that go backwards, split a character or pass the text's end are refused, and nothing of the
// paragraph is appended; the program goes on.
TEST(ParagraphSearchText, BrokenRunsAreRefusedWithNothingAppended) {
  struct Case {
    std::string name;
    canvas::FormattedText text;
    SearchTextError error;
  };
  const Case cases[] = {
      {"backwards", raw_runs("abcdef", {3, 1, 6}), SearchTextError::RunsOutOfOrder},
      {"backwards after text", raw_runs("abc", {2, 3, 0}), SearchTextError::RunsOutOfOrder},
      {"inside a character", raw_runs("a\u00E9b", {2, 4}), SearchTextError::RunOffCharacter},
      {"inside a four-byte character", raw_runs("\U0001F600", {3, 4}), SearchTextError::RunOffCharacter},
      {"past the end", raw_runs("abc", {2, 7}), SearchTextError::RunOffCharacter},
      {"far past the end", raw_runs("abc", {~std::uint64_t{0}}), SearchTextError::RunOffCharacter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    std::vector<std::uint64_t> offsets{7};
    const auto read = canvas::paragraph_search_text(c.text, out, &offsets);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
    EXPECT_FALSE(canvas::display_text(read.error()).empty());
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{7}));
  }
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
  EXPECT_EQ(canvas::page_text(page).text, "A\nx\ny\nr1c1\nr2c1\nr2c2\n last \nsecond outline");

  canvas::testing::Ids more;
  EXPECT_EQ(canvas::page_text(canvas::testing::page_of({canvas::testing::text_outline(more, {"A", "", "  "})})).text,
            "A");
}

TEST(PageSearchText, HiddenRunsLeftOutAndOtherObjectsTextsAfterTheOutlines) {
  canvas::testing::Ids ids;
  onestore::Attachment file = canvas::testing::attachment_object(ids, "Budget 2026.xlsx", 300.0f, 40.0f);
  onestore::Image picture = canvas::testing::picture_object(ids, 10.0f, 10.0f, 50.0f, 50.0f);
  picture.text = onestore::Recognized{"Scanned\n \nreceipt", {}};
  onestore::Image bare = canvas::testing::picture_object(ids, 10.0f, 80.0f, 50.0f, 50.0f);
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(canvas::testing::text_paragraph(
      ids, canvas::testing::pieces({{"see ", {}}, {"HYPERLINK x", hidden()}, {"here", {}}})));
  paragraphs.push_back(
      canvas::testing::text_paragraph(ids, canvas::testing::pieces({{"  ", {}}, {"secret", hidden()}})));
  onestore::Page page =
      canvas::testing::page_of({std::move(file), std::move(picture),
                                canvas::testing::body_outline(ids, std::move(paragraphs)), std::move(bare)});
  const canvas::PageSearchText text = canvas::page_text(page);
  EXPECT_EQ(text.text, "see here\nBudget 2026.xlsx\nScanned\nreceipt");
  EXPECT_TRUE(text.skipped.empty());
}

// A broken paragraph, even one in a table cell, is left out and named; the paragraphs after it are read.
TEST(PageSearchText, BrokenParagraphsSkippedTheRestRead) {
  canvas::testing::Ids ids;
  canvas::PageParagraph backwards = canvas::testing::text_paragraph(ids, raw_runs("broken text", {6, 2, 11}));
  canvas::PageParagraph split = canvas::testing::text_paragraph(ids, raw_runs("caf\u00E9", {4, 5}));
  const canvas::ExGuid first = backwards.id;
  const canvas::ExGuid second = split.id;
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "before"));
  paragraphs.push_back(std::move(backwards));
  paragraphs.push_back(canvas::testing::table_paragraph(
      ids,
      {{canvas::testing::one(std::move(split)), canvas::testing::one(canvas::testing::text_paragraph(ids, "cell"))}}));
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "after"));
  onestore::Page page = canvas::testing::page_of({canvas::testing::body_outline(ids, std::move(paragraphs)),
                                                  canvas::testing::text_outline(ids, {"next outline"})});
  const canvas::PageSearchText text = canvas::page_text(page);
  EXPECT_EQ(text.text, "before\ncell\nafter\nnext outline");
  EXPECT_EQ(text.skipped, (std::vector<SkippedParagraph>{{first, SearchTextError::RunsOutOfOrder},
                                                         {second, SearchTextError::RunOffCharacter}}));
}

}  // namespace page_text_test
}  // namespace
