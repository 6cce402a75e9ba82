#include "canvas/search/index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/search/tests/search_fixture.hpp"

namespace {
namespace index_test {

using canvas::PageIndexEntry;
using canvas::SearchSnippet;
using canvas::TagIndexEntry;
using canvas::testing::hidden;

constexpr std::uint64_t kPageTime = 1'400'000'000;

TEST(IndexPage, TextAndTitleFoldedOnce) {
  canvas::testing::Ids ids;
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "Crème BRÛLÉE"));
  paragraphs.push_back(
      canvas::testing::text_paragraph(ids, canvas::testing::pieces({{"Stra", {}}, {"x", hidden()}, {"ße", {}}})));
  onestore::Page page = canvas::testing::page_of({canvas::testing::body_outline(ids, std::move(paragraphs))});
  page.title = "Œuvres Complètes";
  const canvas::ExGuid identity = ids.next();
  const canvas::PageIndexing indexed = canvas::index_page("Notebook\nSection.one", identity, page, kPageTime);
  const PageIndexEntry& entry = indexed.entry;
  EXPECT_EQ(entry.key, "Notebook\nSection.one");
  EXPECT_EQ(entry.title, "Œuvres Complètes");
  EXPECT_EQ(entry.text, "Crème BRÛLÉE\nStraße");
  EXPECT_EQ(entry.folded_title, "oeuvres completes");
  EXPECT_EQ(entry.folded_text, "creme brulee\nstrasse");
  EXPECT_TRUE(entry.tags.empty());
  EXPECT_EQ(entry.time, kPageTime);
  EXPECT_EQ(entry.page, identity);
  EXPECT_TRUE(indexed.skipped.empty());

  page.title.clear();
  const PageIndexEntry untitled = canvas::index_page("k", identity, page, 0).entry;
  EXPECT_EQ(untitled.title, "");
  EXPECT_EQ(untitled.folded_title, "");
}

// Tags follow the outlines and paragraphs in document order; within a paragraph its text's tags come
// last first, then its own, last first. Only tags whose definition is a labelled tag definition count.
TEST(IndexPage, TagEntriesInDocumentOrder) {
  canvas::testing::Ids ids;
  onestore::Page page;
  canvas::Definitions& definitions = page.definitions;
  const canvas::ExGuid todo = canvas::testing::add_tag(ids, definitions, 3, std::nullopt, "To Do");
  const canvas::ExGuid important = canvas::testing::add_tag(ids, definitions, 13, std::nullopt, "Important");
  const canvas::ExGuid shapeless = canvas::testing::add_tag(ids, definitions, std::nullopt, std::nullopt, "Idea");
  const canvas::ExGuid unlabelled = canvas::testing::add_tag(ids, definitions, 5);
  std::get<onestore::kind::TagDefinition>(definitions[unlabelled].kind).label.reset();
  const canvas::ExGuid list = canvas::testing::add_list(ids, definitions, "1.");
  const canvas::ExGuid missing = ids.next();

  auto tagged = [](onestore::Tag tag, std::optional<std::uint32_t> created) {
    tag.created = created;
    return tag;
  };
  canvas::PageParagraph first =
      canvas::testing::text_paragraph(ids, canvas::testing::pieces({{"Call ", {}}, {"x", hidden()}, {"Ann", {}}}));
  std::get<onestore::TextObject>(first.content).tags = {tagged(canvas::testing::tag_of(todo, 1), 100),
                                                        tagged(canvas::testing::tag_of(important), std::nullopt)};
  first.tags = {canvas::testing::tag_of(shapeless),  onestore::Tag{},
                canvas::testing::tag_of(missing),    canvas::testing::tag_of(list),
                canvas::testing::tag_of(unlabelled), tagged(canvas::testing::tag_of(todo, 2), 7)};
  canvas::PageParagraph in_cell = canvas::testing::text_paragraph(ids, "cell text");
  in_cell.tags = {canvas::testing::tag_of(important, 3)};
  const canvas::ExGuid cell_paragraph = in_cell.id;
  canvas::PageParagraph table = canvas::testing::table_paragraph(ids, {{canvas::testing::one(std::move(in_cell))}});
  table.tags = {canvas::testing::tag_of(shapeless)};
  const canvas::ExGuid table_paragraph = table.id;
  const canvas::ExGuid first_paragraph = first.id;
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(std::move(first));
  paragraphs.push_back(std::move(table));
  onestore::Outline second = canvas::testing::text_outline(ids, {"second"});
  second.paragraphs[0].tags = {canvas::testing::tag_of(todo)};
  const canvas::ExGuid second_paragraph = second.paragraphs[0].id;
  // Tags on paragraphs outside outlines (a title's) are not walked.
  onestore::Title title = canvas::testing::title_object(ids, "Plans");
  title.outlines[0].paragraphs[0].tags = {canvas::testing::tag_of(todo)};
  page.title = "Plans";
  page.objects = {std::move(title), canvas::testing::body_outline(ids, std::move(paragraphs)), std::move(second)};

  const canvas::ExGuid identity = ids.next();
  const PageIndexEntry entry = canvas::index_page("k", identity, page, kPageTime).entry;
  auto expected = [&](std::string label, std::string text, std::uint64_t time, const canvas::ExGuid& paragraph,
                      std::uint16_t shape, bool completed) {
    return TagIndexEntry{"k", "Plans", std::move(label), std::move(text), time, identity, paragraph, shape, completed};
  };
  EXPECT_EQ(entry.tags, (std::vector<TagIndexEntry>{
                            expected("Important", "Call Ann", kPageTime, first_paragraph, 13, false),
                            expected("To Do", "Call Ann", 100, first_paragraph, 3, true),
                            expected("To Do", "Call Ann", 7, first_paragraph, 3, false),
                            expected("Idea", "Call Ann", kPageTime, first_paragraph, 0, false),
                            expected("Idea", "", kPageTime, table_paragraph, 0, false),
                            expected("Important", "cell text", kPageTime, cell_paragraph, 13, true),
                            expected("To Do", "second", kPageTime, second_paragraph, 3, false),
                        }));

  // Without definitions no tag counts, though the paragraphs are still read.
  page.definitions.clear();
  const PageIndexEntry bare = canvas::index_page("k", identity, page, kPageTime).entry;
  EXPECT_TRUE(bare.tags.empty());
  EXPECT_EQ(bare.text, "Call Ann\ncell text\nsecond");
}

// A paragraph whose runs are broken is left out of the text and named; its tags keep their entries with
// no paragraph text, and the rest of the page is indexed.
TEST(IndexPage, BrokenParagraphSkippedItsTagsKept) {
  canvas::testing::Ids ids;
  onestore::Page page;
  const canvas::ExGuid todo = canvas::testing::add_tag(ids, page.definitions, 3, std::nullopt, "To Do");
  canvas::PageParagraph broken = canvas::testing::text_paragraph(ids, "unreadable");
  std::get<onestore::TextObject>(broken.content).text.spans = {{5, {}}, {3, {}}, {10, {}}};
  broken.tags = {canvas::testing::tag_of(todo)};
  const canvas::ExGuid broken_id = broken.id;
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "first"));
  paragraphs.push_back(std::move(broken));
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "last"));
  page.objects = {canvas::testing::body_outline(ids, std::move(paragraphs))};
  const canvas::PageIndexing indexed = canvas::index_page("k", ids.next(), page, kPageTime);
  EXPECT_EQ(indexed.entry.text, "first\nlast");
  EXPECT_EQ(indexed.entry.folded_text, "first\nlast");
  EXPECT_EQ(indexed.skipped,
            (std::vector<canvas::SkippedParagraph>{{broken_id, canvas::SearchTextError::RunsOutOfOrder}}));
  ASSERT_EQ(indexed.entry.tags.size(), 1u);
  EXPECT_EQ(indexed.entry.tags[0].paragraph, broken_id);
  EXPECT_EQ(indexed.entry.tags[0].paragraph_text, "");
}

TEST(IndexEntries, FoundAndStoredByPageAndKey) {
  canvas::testing::Ids ids;
  const canvas::ExGuid one = ids.next();
  const canvas::ExGuid two = ids.next();
  auto entry = [](std::string key, const canvas::ExGuid& page, std::string title) {
    PageIndexEntry e;
    e.key = std::move(key);
    e.page = page;
    e.title = std::move(title);
    return e;
  };
  std::vector<PageIndexEntry> entries;
  canvas::store_index_entry(entries, entry("a", one, "first"));
  canvas::store_index_entry(entries, entry("a", two, "second"));
  canvas::store_index_entry(entries, entry("b", one, "other key"));
  canvas::store_index_entry(entries, entry("a", one, "first again"));
  canvas::store_index_entry(entries, entry("A", one, "keys are compared byte for byte"));
  std::vector<std::string> titles;
  for (const PageIndexEntry& e : entries) titles.push_back(e.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"first again", "second", "other key", "keys are compared byte for byte"}));

  struct Case {
    std::string key;
    canvas::ExGuid page;
    const char* title;  // none: not found
  };
  const Case cases[] = {
      {"a", one, "first again"},
      {"a", two, "second"},
      {"b", one, "other key"},
      {"b", two, nullptr},
      {"c", one, nullptr},
      {"a\n", one, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const PageIndexEntry* found = canvas::find_index_entry(entries, c.key, c.page);
    if (c.title == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->title, c.title);
    }
  }
  // Two entries of one page and key (a list not built by storing): the first is found.
  entries.push_back(entry("b", one, "a later duplicate"));
  EXPECT_EQ(canvas::find_index_entry(entries, "b", one)->title, "other key");
}

// Words of ten characters each (nine letters and a space), `count` of them.
std::string words(std::size_t count, char letter = 'x') {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::string(9, letter) + " ";
  return out;
}

PageIndexEntry entry_of(std::string title, std::string text) {
  PageIndexEntry entry;
  entry.folded_title = canvas::fold_text(title);
  entry.title = std::move(title);
  entry.folded_text = canvas::fold_text(text);
  entry.text = std::move(text);
  return entry;
}

TEST(SearchSnippet, LineOfTheFirstMatchCutAroundIt) {
  const std::string long_line = words(10) + "target " + std::string(9, 'y') + " " + words(19);
  const std::string no_spaces = std::string(50, 'x') + "WORD" + std::string(146, 'x');
  std::string accented;
  for (int i = 0; i < 30; ++i) accented += "\u00E9";
  accented += "word" + std::string(100, 'z');
  struct Case {
    std::string name;
    std::string title;
    std::string text;
    std::string query;
    SearchSnippet snippet;
  };
  const Case cases[] = {
      {"third line",
       "t",
       "first line\nsecond line\nthird has Word and word",
       "word",
       {"third has Word and word", {{10, 14}, {19, 23}}}},
      {"short line whole",
       "t",
       std::string(10, 'a') + "match" + std::string(35, 'b'),
       "match",
       {std::string(10, 'a') + "match" + std::string(35, 'b'), {{10, 15}}}},
      // The match at character 100 of 300: the window starts after the space at 79 and ends at the space
      // at 156, the last before character 166.
      {"long line", "t", long_line, "target", {"\u2026" + long_line.substr(80, 76) + "\u2026", {{23, 29}}}},
      {"no spaces", "t", no_spaces, "word", {"\u2026" + no_spaces.substr(26, 90) + "\u2026", {{27, 31}}}},
      // Characters are counted, not bytes: the window starts 24 characters (48 bytes) before the match.
      {"characters", "t", accented, "word", {"\u2026" + accented.substr(12, 48 + 66) + "\u2026", {{51, 55}}}},
      {"title only", "Gamma", "alpha beta\nsecond", "gamma", {"alpha beta", {}}},
      {"trailing space", "t", "word \t ", "word", {"word", {{0, 4}}}},
      {"empty text", "word", "", "word", {"", {}}},
      // A second match beyond the window is not highlighted.
      {"match past the window",
       "t",
       "word " + words(9) + "word",
       "word",
       {"word " + words(8).substr(0, 79) + "\u2026", {{0, 4}}}},
      {"folded match", "t", "x\nStraße", "strasse", {"Straße", {{0, 7}}}},
      // Highlights cover whole characters of the text where its fold and the text differ in length.
      {"part of a character's fold", "t", "Straße", "ss", {"Straße", {{4, 6}}}},
      {"after a dropped mark", "t", "Cafe\u0301 word", "word", {"Cafe\u0301 word", {{7, 11}}}},
      {"after a shorter fold", "t", "\u0130stanbul word", "word", {"\u0130stanbul word", {{10, 14}}}},
      {"phrase over a line feed", "t", "one two\nthree", "\"two three\"", {"one two", {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canvas::search_snippet(entry_of(c.title, c.text), canvas::search_terms(c.query)), c.snippet);
  }
}

}  // namespace index_test
}  // namespace
