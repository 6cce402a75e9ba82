#include "canvas/document/walk.hpp"

#include <gtest/gtest.h>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace walk_test {

using namespace canvas;
using namespace canvas::testing;

struct Step {
  std::optional<ExGuid> cell;
  std::uint64_t index = 0;
  std::string what;
  friend bool operator==(const Step&, const Step&) = default;
};

std::vector<Step> walked(ElementWalk walk) {
  std::vector<Step> out;
  while (auto element = next_element(walk)) {
    const auto* cell = std::get_if<container::Cell>(&element->container);
    const PageParagraph& p = *element->paragraph;
    out.push_back({cell ? std::optional<ExGuid>(cell->id) : std::nullopt, element->position,
                   text_object(p) ? text_object(p)->text.text : "<table>"});
  }
  EXPECT_FALSE(next_element(walk));  // a finished walk stays finished
  return out;
}

// [A, T (C1: P0 P1 P2, C2: C, and a cell holding nothing when asked), D]; a document refuses the
// empty cell, a walk over the list passes it.
struct Fixture {
  Ids ids;
  std::vector<PageParagraph> list;
  ExGuid c1, c2;
  explicit Fixture(bool empty_cell) {
    list.push_back(text_paragraph(ids, "A"));
    std::vector<std::vector<PageParagraph>> cells;
    cells.push_back({text_paragraph(ids, "P0"), text_paragraph(ids, "P1"), text_paragraph(ids, "P2")});
    cells.push_back(one(text_paragraph(ids, "C")));
    if (empty_cell) cells.emplace_back();
    list.push_back(table_paragraph(ids, {std::move(cells)}));
    list.push_back(text_paragraph(ids, "D"));
    c1 = cell_id(list[1], 0, 0);
    c2 = cell_id(list[1], 0, 1);
  }
};

TEST(ElementWalk, OrderCellsAndSplices) {
  Fixture f(true);
  const auto top = std::nullopt;
  EXPECT_EQ(walked(paragraph_elements(f.list)),
            (std::vector<Step>{{top, 0, "A"}, {top, 1, "<table>"}, {f.c1, 0, "P0"}, {f.c1, 1, "P1"}, {f.c1, 2, "P2"},
                               {f.c2, 0, "C"}, {top, 2, "D"}}));
  const DocumentSplice in_cell{{text_paragraph(f.ids, "X"), text_paragraph(f.ids, "Y")}, container::Cell{f.c1}, 1, 2, {}};
  EXPECT_EQ(walked(paragraph_elements(f.list, &in_cell)),
            (std::vector<Step>{{top, 0, "A"}, {top, 1, "<table>"}, {f.c1, 0, "P0"}, {f.c1, 1, "X"}, {f.c1, 2, "Y"},
                               {f.c1, 3, "P2"}, {f.c2, 0, "C"}, {top, 2, "D"}}));
  // A top-level splice never applies inside a table.
  const DocumentSplice at_top{{text_paragraph(f.ids, "Z")}, container::Top{}, 2, 3, {}};
  EXPECT_EQ(walked(paragraph_elements(f.list, &at_top)),
            (std::vector<Step>{{top, 0, "A"}, {top, 1, "<table>"}, {f.c1, 0, "P0"}, {f.c1, 1, "P1"}, {f.c1, 2, "P2"},
                               {f.c2, 0, "C"}, {top, 2, "Z"}}));
  EXPECT_TRUE(walked(paragraph_elements({})).empty());
}

TEST(ElementWalk, FlatIndicesFollowTheWalk) {
  Fixture f(false);
  const OutlineDocument document = built(f.list);
  EXPECT_EQ(leaf_texts(document), (std::vector<std::string>{"A", "P0", "P1", "P2", "C", "D"}));
  EXPECT_EQ(text_at(document, 4), "C");
  EXPECT_FALSE(find_element(document, 6));
  // Through a pending splice, element indices count the spliced list.
  const DocumentSplice in_cell{{text_paragraph(f.ids, "X"), text_paragraph(f.ids, "Y")}, container::Cell{f.c1}, 1, 2, {}};
  const auto x = element_after_splice(document, in_cell, 2);
  ASSERT_TRUE(x);
  EXPECT_TRUE(std::holds_alternative<spliced_element::New>(*x));
  const auto c = element_after_splice(document, in_cell, 5);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<spliced_element::Existing>(*c).index, 4u);
}

}  // namespace walk_test
}  // namespace
