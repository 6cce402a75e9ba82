// Identity indexes over a document with nested tables and over a page with titles, the element outside
// its set of cells, and the identities one list lacks.
#include "canvas/editor/identities.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "canvas/document/queries.hpp"
#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/insert.hpp"

namespace {
namespace identities_test {

using namespace canvas;
using canvas::testing::Ids;
using canvas::testing::table_paragraph;
using canvas::testing::text_paragraph;

// "a", a table whose one cell holds "b" and a table of one cell holding "c", then "d" under "a".
struct Nested {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  ExGuid inner_table, outer_table, outer_cell, inner_cell;
  Nested() {
    PageParagraph inner = table_paragraph(ids, {{{text_paragraph(ids, "c")}}});
    inner_table = canvas::testing::table_in(inner).id;
    inner_cell = canvas::testing::cell_id(inner, 0, 0);
    std::vector<PageParagraph> cell;
    cell.push_back(text_paragraph(ids, "b"));
    cell.push_back(std::move(inner));
    PageParagraph outer = table_paragraph(ids, {{std::move(cell)}});
    outer_table = canvas::testing::table_in(outer).id;
    outer_cell = canvas::testing::cell_id(outer, 0, 0);
    paragraphs.push_back(text_paragraph(ids, "a"));
    paragraphs.push_back(std::move(outer));
    paragraphs.push_back(text_paragraph(ids, "d"));
    paragraphs.back().parent = paragraphs.front().id;
  }
};

std::vector<std::string> texts_of(const std::vector<std::pair<ExGuid, const PageParagraph*>>& entries) {
  std::vector<std::string> out;
  for (const auto& [id, paragraph] : entries) {
    EXPECT_EQ(id, paragraph->id);
    out.push_back(leaf_text(*paragraph).text);
  }
  return out;
}

TEST(Identities, ParagraphsAndTablesInWalkOrderAtAnyDepth) {
  Nested n;
  ElementWalk paragraphs = paragraph_elements(n.paragraphs);
  EXPECT_EQ(texts_of(paragraph_entries(paragraphs)), (std::vector<std::string>{"a", "b", "c", "d"}));
  ElementWalk tables = paragraph_elements(n.paragraphs);
  const auto found = table_entries(tables);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, n.outer_table);
  EXPECT_EQ(found[1].first, n.inner_table);
  EXPECT_EQ(found[0].second->id, n.paragraphs[1].id) << "with the element that holds the table";
  EXPECT_EQ(unparented_identities(n.paragraphs), (std::vector<ExGuid>{n.paragraphs[0].id, n.paragraphs[1].id}));
}

TEST(Identities, AMemberOutsideItsCells) {
  Nested n;
  std::set<ExGuid> all;
  ElementWalk walk = paragraph_elements(n.paragraphs);
  std::vector<ElementRef> elements;
  while (const auto element = next_element(walk)) {
    all.insert(element->paragraph->id);
    elements.push_back(*element);
  }
  // Elements in walk order: a, the outer table, b, the inner table, c, d.
  ASSERT_EQ(elements.size(), 6u);
  struct Case {
    const char* name;
    std::size_t element;
    std::set<ExGuid> cells;
    bool outside;
  };
  const std::vector<Case> cases{
      {"a top-level element never is", 0, {}, false},
      {"an element of a cell with no cells given", 2, {}, true},
      {"an element of a listed cell", 2, {n.outer_cell}, false},
      {"a nested cell's element whose own cell is not listed", 4, {n.outer_cell}, true},
      {"a nested cell's element in its listed cell", 4, {n.inner_cell}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(member_outside_set(elements[c.element], all, c.cells), c.outside) << c.name;
  }
  EXPECT_FALSE(member_outside_set(elements[2], std::set<ExGuid>{}, {})) << "not in the first set";
}

TEST(Identities, TintsTheListedParagraphsAtAnyDepth) {
  Nested n;
  std::vector<PageParagraph> paragraphs = n.paragraphs;
  paragraphs.back().parent.reset();  // an outline document keeps a child right under its parent
  const OutlineDocument document = canvas::testing::built(std::move(paragraphs));
  // a, b (in the outer table's cell), c (in the inner table's cell), d, by paragraph identity.
  const auto entries = [&] {
    ElementWalk walk = outline_elements(document);
    return paragraph_entries(walk);
  }();
  ASSERT_EQ(entries.size(), 4u);
  const auto id = [&](std::size_t i) { return entries[i].second->id; };
  const auto text_id = [&](std::size_t i) { return text_object(*entries[i].second)->id; };
  constexpr std::uint32_t kOld = 0x0000FF;
  constexpr std::uint32_t kTint = 0x00FFEE;
  struct Case {
    const char* name;
    std::vector<ExGuid> listed;
    std::vector<std::optional<std::uint32_t>> tints;  // of a, b, c, d after
  };
  const std::vector<Case> cases{
      {"a paragraph by its identity, its old tint replaced", {id(0)}, {kTint, std::nullopt, std::nullopt, kOld}},
      {"a paragraph by its text object's identity", {text_id(3)}, {std::nullopt, std::nullopt, std::nullopt, kTint}},
      {"a paragraph of a cell inside a cell", {id(2)}, {std::nullopt, std::nullopt, kTint, kOld}},
      {"a table's identity tints no paragraph", {n.paragraphs[1].id, n.outer_table, n.outer_cell},
       {std::nullopt, std::nullopt, std::nullopt, kOld}},
      {"an identity that names nothing changes nothing", {n.ids.next()}, {std::nullopt, std::nullopt, std::nullopt, kOld}},
      {"several at once", {id(1), text_id(2), id(3)}, {std::nullopt, kTint, kTint, kTint}},
  };
  for (const Case& c : cases) {
    OutlineDocument tinted = document;
    tinted.tints[id(3)] = kOld;
    tint_paragraphs(tinted, c.listed, kTint);
    std::vector<std::optional<std::uint32_t>> tints;
    for (std::size_t i = 0; i < entries.size(); ++i) tints.push_back(paragraph_tint(tinted, id(i)));
    EXPECT_EQ(tints, c.tints) << c.name;
    EXPECT_EQ(tinted.paragraphs, document.paragraphs) << c.name << ": only the tints change";
  }
}

TEST(Identities, OutlinesOfThePageAndIdentitiesMissingElsewhere) {
  Ids ids;
  onestore::Outline body;
  body.id = ids.next();
  onestore::Outline title_text;
  title_text.id = ids.next();
  onestore::Outline date_text;
  date_text.id = ids.next();
  onestore::Title title;
  title.id = ids.next();
  title.outlines = {title_text, date_text};
  onestore::Outline extra;
  extra.id = ids.next();
  const std::vector<onestore::PageObject> objects{title, onestore::Image{}, body};
  const std::vector<onestore::Outline> more{extra};
  const auto entries = page_outline_entries(objects, more);
  std::vector<ExGuid> order;
  for (const auto& [id, outline] : entries) {
    EXPECT_EQ(id, outline->id);
    order.push_back(id);
  }
  EXPECT_EQ(order, (std::vector<ExGuid>{title_text.id, date_text.id, body.id, extra.id}));

  const std::vector<onestore::Outline> first{body, extra, title_text};
  const std::vector<onestore::Outline> second{extra};
  EXPECT_EQ(identities_not_in(std::span<const onestore::Outline>(first), std::span<const onestore::Outline>(second),
                              &onestore::Outline::id, &onestore::Outline::id),
            (std::vector<ExGuid>{body.id, title_text.id}));
  EXPECT_EQ(identities_not_in(std::span<const onestore::Outline>(first), std::span<const onestore::Outline>(),
                              &onestore::Outline::id, &onestore::Outline::id),
            (std::vector<ExGuid>{body.id, extra.id, title_text.id}))
      << "an empty second list lacks every identity";
}

TEST(NextStyleIfDifferent, OnlyANamedStyleOtherThanItself) {
  EXPECT_EQ(next_style_if_different(std::string("p"), std::string("h1")), "p");
  EXPECT_FALSE(next_style_if_different(std::string("h1"), std::string("h1"))) << "the split keeps the style";
  EXPECT_FALSE(next_style_if_different(std::nullopt, std::string("cite")));
}

}  // namespace identities_test
}  // namespace
