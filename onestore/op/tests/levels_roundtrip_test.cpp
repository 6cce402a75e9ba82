// Levels asked of the operations read back from the committed page model: a new outline with paragraphs at
// levels 1, 2, 3 and 1, then nested paragraphs inserted into it and under one of its paragraphs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "onestore/op/tests/page_ops_fixture.hpp"
#include "onestore/page/build.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace onestore {
namespace {
namespace levels_roundtrip_test {

using testing::EditSection;
using testing::kEditFiletime;
using testing::OpenedPage;
using testing::PageLayout;
using testing::TextPage;
using testing::new_identity;
using testing::new_text_paragraph;

TEST(LevelsRoundTrip, AskedLevelsReadBackFromTheCommittedPage) {
  const TextPage page;
  OpenedPage o{page.open()};
  ASSERT_TRUE(o.s);
  const ExGuid outline_id = new_identity(200);
  Outline outline;
  outline.id = outline_id;
  outline.layout.x = 72;
  outline.layout.y = 144;
  outline.paragraphs = {new_text_paragraph(1, 1), new_text_paragraph(2, 2, new_identity(1)),
                        new_text_paragraph(3, 3, new_identity(2)), new_text_paragraph(4, 1)};
  // Before the last top paragraph: one at level 1 holding one at level 2, which holds one two deeper;
  // under the level-3 paragraph, one at level 5.
  const std::vector<PageParagraph> before_last{new_text_paragraph(5, 1), new_text_paragraph(6, 2, new_identity(5)),
                                               new_text_paragraph(7, 4, new_identity(6))};
  const std::vector<PageParagraph> under_third{new_text_paragraph(8, 5)};
  const auto on_page = [](PageOp op) { return op::Page{PageLayout::space(), std::move(op)}; };
  auto applied = apply_ops(o.s->section, "Ann",
                           Edit{kEditFiletime,
                                {on_page(page_op::Add{outline, page.outline}),
                                 on_page(page_op::Insert{outline_id, new_identity(4), before_last}),
                                 on_page(page_op::Insert{new_identity(3), std::nullopt, under_third})}});
  ASSERT_TRUE(applied) << to_string(applied.error());

  OpenedPage reopened{std::make_unique<EditSection>()};
  reopened.s->section = testing::committed_and_reopened(o.s->section);
  auto model = page_model(reopened.working().view.decoded, page.page);
  ASSERT_TRUE(model) << to_string(model.error());
  ASSERT_FALSE(model->objects.empty());
  const auto* built = std::get_if<Outline>(&model->objects[0]);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->id, outline_id);
  struct Wanted {
    std::uint32_t n, level;
    std::optional<std::uint32_t> parent;
  };
  const std::vector<Wanted> wanted{{1, 1, std::nullopt}, {2, 2, 1}, {3, 3, 2}, {8, 5, 3}, {5, 1, std::nullopt},
                                   {6, 2, 5},           {7, 4, 6}, {4, 1, std::nullopt}};
  ASSERT_EQ(built->paragraphs.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const PageParagraph& p = built->paragraphs[i];
    EXPECT_EQ(p.id, new_identity(wanted[i].n)) << i;
    EXPECT_EQ(p.level, wanted[i].level) << i;
    EXPECT_EQ(p.parent, wanted[i].parent ? std::optional{new_identity(*wanted[i].parent)} : std::nullopt) << i;
    // The stored walk upwards agrees with the model.
    EXPECT_EQ(reopened.level(p.id), wanted[i].level) << i;
  }
}

}  // namespace levels_roundtrip_test
}  // namespace
}  // namespace onestore
