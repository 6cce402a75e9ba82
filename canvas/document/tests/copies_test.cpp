#include "canvas/document/copies.hpp"

#include <gtest/gtest.h>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace copies_test {

using namespace canvas;
using namespace canvas::testing;

TEST(ParagraphCopies, ChildrenMoveWithTheirParents) {
  Ids ids;
  PageParagraph a = text_paragraph(ids, "A", 3);
  PageParagraph b = text_paragraph(ids, "B", 4, a.id);
  const std::vector<PageParagraph> run = {a, b};
  std::map<ExGuid, std::int32_t> shifts;
  std::vector<PageParagraph> out;
  rebase_paragraphs(run, {{a.id, Rebase{std::nullopt, -1}}}, {}, {}, shifts, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].level, 2u);
  EXPECT_EQ(out[0].parent, std::nullopt);
  EXPECT_EQ(out[1].level, 3u);
  EXPECT_EQ(out[1].parent, a.id);
  EXPECT_EQ(shifts.at(b.id), -1);
  EXPECT_EQ(run[0].level, 3u);  // the input is left as it is
}

TEST(ParagraphCopies, LevelsStayWithinOneAndTheLargestU32) {
  Ids ids;
  const struct {
    std::uint32_t level;
    std::int32_t shift;
    std::uint32_t result;
  } cases[] = {
      {2, -5, 1},  // never level 0, which no layout takes
      {1, -1, 1},
      {2, -1, 1},
      {4294967290u, 100, 4294967295u},
      {1, std::numeric_limits<std::int32_t>::min(), 1},
      {5, 2, 7},
  };
  for (const auto& c : cases) {
    PageParagraph p = text_paragraph(ids, "p", c.level);
    std::map<ExGuid, std::int32_t> shifts;
    std::vector<PageParagraph> out;
    rebase_paragraphs(one(p), {{p.id, Rebase{std::nullopt, c.shift}}}, {}, {}, shifts, out);
    EXPECT_EQ(out.at(0).level, c.result) << c.level << " " << c.shift;
  }
}

TEST(ParagraphCopies, SubstitutedParentsTakeNoShift) {
  Ids ids;
  PageParagraph parent = text_paragraph(ids, "parent", 1);
  PageParagraph child = text_paragraph(ids, "child", 2, parent.id);
  PageParagraph kept = text_paragraph(ids, "kept", 2, parent.id);
  const ExGuid other = ids.next();
  std::map<ExGuid, std::int32_t> shifts = {{parent.id, 3}};
  std::vector<PageParagraph> out;
  rebase_paragraphs(std::vector<PageParagraph>{child, kept}, {}, {kept.id}, {{parent.id, other}}, shifts, out);
  EXPECT_EQ(out[0].parent, other);
  EXPECT_EQ(out[0].level, 2u);
  EXPECT_EQ(out[1].parent, parent.id);  // never substituted
  EXPECT_EQ(out[1].level, 5u);          // moves with its parent's recorded shift
}

TEST(ParagraphCopies, Reparenting) {
  Ids ids;
  PageParagraph a = text_paragraph(ids, "a");
  PageParagraph b = text_paragraph(ids, "b", 2, a.id);
  std::vector<PageParagraph> out;
  reparent_paragraphs(std::vector<PageParagraph>{a, b}, {{b.id, std::nullopt}}, out);
  EXPECT_EQ(out[1].parent, std::nullopt);
  EXPECT_EQ(out[0], a);
}

TEST(ParagraphCopies, ObjectSkeletonsKeepOutlinesIdentityOnly) {
  Ids ids;
  onestore::Outline outline;
  outline.id = ids.next();
  outline.title = true;
  outline.min_width = 100;
  outline.indents = {1, 2};
  outline.layout.x = 5;
  for (int i = 0; i < 3; ++i) outline.paragraphs.push_back(text_paragraph(ids, "p"));
  onestore::Title title;
  title.id = ids.next();
  title.date = outline.id;
  title.layout.y = 3;
  title.outlines.push_back(outline);
  onestore::Image picture;
  picture.id = ids.next();
  picture.size = onestore::Point{4, 5};
  const std::vector<onestore::PageObject> objects = {outline, title, picture};
  std::vector<onestore::PageObject> out;
  object_skeletons(objects, out);
  ASSERT_EQ(out.size(), 3u);
  onestore::Outline bare;
  bare.id = outline.id;
  EXPECT_EQ(std::get<onestore::Outline>(out[0]), bare);
  const auto& title_copy = std::get<onestore::Title>(out[1]);
  EXPECT_EQ(title_copy.date, title.date);
  EXPECT_EQ(title_copy.layout, title.layout);
  EXPECT_EQ(title_copy.outlines, std::vector<onestore::Outline>{bare});
  EXPECT_EQ(std::get<onestore::Image>(out[2]), picture);
}

}  // namespace copies_test
}  // namespace
