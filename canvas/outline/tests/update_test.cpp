#include "canvas/outline/update.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace update_test {

using namespace canvas;
using namespace canvas::testing;

TEST(LayoutReuse, RulesOfReuse) {
  Ids ids;
  Definitions definitions;
  const std::string format = kFffd + std::string(1, '\0') + ".";
  const ExGuid counted = add_list(ids, definitions, format);
  const ExGuid restarted = add_list(ids, definitions, format, 5);
  PageParagraph plain = text_paragraph(ids, "plain", 1);
  PageParagraph numbered = text_paragraph(ids, "numbered", 1);
  numbered.lists = {counted};
  PageParagraph restart = text_paragraph(ids, "restart", 1);
  restart.lists = {restarted};
  PageParagraph twin = plain;
  twin.id = ids.next();
  const ListCounter two{std::make_shared<const std::string>(format), 2, CounterOrigin::Counted};
  const auto layout_of = [&](const PageParagraph& p, const ListCounter* counter, float width) {
    return *lay_out_paragraph(shared_context(), p, counter, std::vector<float>{0, 18}, definitions, width);
  };
  const ParagraphLayout plain_layout = layout_of(plain, nullptr, 300);
  const ParagraphLayout numbered_layout = layout_of(numbered, &two, 300);  // number 3
  const ParagraphLayout restart_layout = layout_of(restart, nullptr, 300);
  PreviousLayouts previous = {{plain.id, {&plain, &plain_layout}},
                              {numbered.id, {&numbered, &numbered_layout}},
                              {restart.id, {&restart, &restart_layout}}};
  PageParagraph deeper = plain;
  deeper.level = 2;
  const struct {
    const char* name;
    const PageParagraph& paragraph;
    const ListCounter* counter;
    std::vector<float> indents;
    float width;
    bool reused;
  } cases[] = {
      {"unchanged, same width", plain, nullptr, {0, 18}, 300, true},
      {"unchanged, a list state passed", plain, &two, {0, 18}, 300, true},
      {"moved to another level", deeper, nullptr, {0, 18}, 300, false},
      {"another indent, the same width left", plain, nullptr, {0, 28}, 310, true},
      {"another width", plain, nullptr, {0, 18}, 320, false},
      {"its number would change", numbered, nullptr, {0, 18}, 300, false},
      {"its number stays", numbered, &two, {0, 18}, 300, true},
      {"a restart number", restart, nullptr, {0, 18}, 300, true},
      {"a restart number, a marker at another width", restart, nullptr, {0, 28}, 310, false},
      {"an equal paragraph of another identity", twin, nullptr, {0, 18}, 300, false},
  };
  for (const auto& c : cases) {
    auto reused = reuse_paragraph_layout(previous, c.paragraph, c.counter, c.indents, c.width);
    EXPECT_EQ(reused.has_value(), c.reused) << c.name;
    if (reused) {
      EXPECT_EQ(reused->text_layout.layout, previous.at(c.paragraph.id).second->text_layout.layout) << c.name;
      EXPECT_EQ(reused->x, c.indents[1]) << c.name;
    } else {
      EXPECT_EQ(reused.error(), LayoutError::UnsupportedContent) << c.name;
    }
  }
  EXPECT_EQ(reuse_paragraph_layout(previous, plain, nullptr, std::vector<float>{0, 300}, 300).error(),
            LayoutError::InvalidIndentation);
}

TEST(LayoutUpdates, ASpliceShiftsTheCountsAfterIt) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  for (int i = 0; i < 3; ++i) paragraphs.push_back(text_paragraph(ids, "p" + std::to_string(i)));
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "cell"))}}));
  paragraphs.push_back(text_paragraph(ids, "after"));
  OutlineLayout layout = laid_out(outline_of(paragraphs));
  // Records [2, 3) become two paragraphs.
  std::vector<PageParagraph> two = {text_paragraph(ids, "x"), text_paragraph(ids, "y")};
  const WalkInputs inputs{shared_context(), {}, {}};
  auto partial_layout = walk_outline(plain_runs(two), {}, false, 0, inputs, 400);
  ASSERT_TRUE(partial_layout);
  PartialLayout partial{std::move(*partial_layout), 2, 3, {}, layout.width, layout.height};
  const std::uint64_t table_first = layout.tables[0].cells[0].first_paragraph;
  const std::uint64_t after_count = layout.elements[4].paragraphs_before;
  splice_outline_layout(layout, std::move(partial));
  EXPECT_EQ(layout.elements.size(), 6u);
  EXPECT_EQ(layout.elements[2].paragraphs_before, 2u);
  EXPECT_EQ(layout.elements[3].paragraphs_before, 3u);
  EXPECT_EQ(layout.elements[5].paragraphs_before, after_count + 1);
  EXPECT_EQ(layout.tables[0].cells[0].first_paragraph, table_first + 1);
  EXPECT_EQ(layout.paragraphs.size(), 6u);
}

TEST(LayoutUpdates, APageAttachment) {
  Ids ids;
  onestore::Attachment file;
  file.id = ids.next();
  file.filename = "/tmp/report.pdf";
  const Definitions definitions;
  auto object = lay_out_page_attachment(shared_context(), definitions, file);
  ASSERT_TRUE(object);
  // The icon is centred in the 54-point cell; its height is the default icon's.
  EXPECT_EQ(object->icon, (Box{15, 0, 39, 24}));
  EXPECT_EQ(object->id, file.id);
  const auto& label = object->label;
  EXPECT_EQ(label.text.text.text, "report.pdf");
  EXPECT_EQ(label.text.text.spans[0].format.alignment, 1);
  EXPECT_FALSE(label.text_layout.lines.empty());
  file.filename = "plain name";
  file.size = onestore::Point{40, 20};
  object = lay_out_page_attachment(shared_context(), definitions, file);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->label.text.text.text, "plain name");
  EXPECT_EQ(object->icon, (Box{7, 0, 47, 20}));
}

TEST(LayoutUpdates, ObjectTagIcons) {
  Ids ids;
  Definitions definitions;
  const ExGuid box = add_tag(ids, definitions, 1);
  EXPECT_FALSE(object_tag_icon(tag_of(ids.next()), definitions, 0, 10, 12));
  auto ticked = object_tag_icon(tag_of(box, 1), definitions, 0, 40, 12);
  ASSERT_TRUE(ticked);
  EXPECT_EQ(ticked->ticked, 1);
  EXPECT_EQ(ticked->y, 14);
  EXPECT_EQ(ticked->label, "Tag");
  onestore::Tag own;
  own.status = 4;
  auto kept = object_tag_icon(own, definitions, 0, 10, 12);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->own_shape, 1);
  EXPECT_EQ(kept->shape, 0);
}

TEST(LayoutUpdates, HiddenParents) {
  Ids ids;
  PageParagraph shown = text_paragraph(ids, "shown");
  PageParagraph folded = text_paragraph(ids, "folded");
  folded.collapsed = true;
  PageParagraph under_shown = text_paragraph(ids, "a", 2, shown.id);
  PageParagraph under_folded = text_paragraph(ids, "b", 2, folded.id);
  const std::vector<PageParagraph> elements = {shown, folded, under_shown, under_folded};
  const OutlineLayout layout = laid_out(outline_of(elements));
  EXPECT_EQ(hidden_parent(under_shown, {}, elements, layout.elements, 2), std::nullopt);
  EXPECT_EQ(hidden_parent(under_folded, {}, elements, layout.elements, 3), folded.id);
  EXPECT_EQ(hidden_parent(under_folded, {folded.id}, elements, layout.elements, 3), std::nullopt);
  EXPECT_EQ(hidden_parent(shown, {}, elements, layout.elements, 0), std::nullopt);
}

TEST(LayoutUpdates, TheClusterAtATextPosition) {
  Ids ids;
  // The same shown text "ab\u00E9", once alone and once after two hidden characters, which stored
  // offsets count and the layout does not hold.
  FormattedText after_hidden = onestore::rich_text_with_format("hhab\xC3\xA9", {});
  onestore::Format hidden;
  hidden.hidden = true;
  after_hidden.spans = {{2, hidden}, {6, {}}};
  const OutlineLayout plain = laid_out(outline_of(one(text_paragraph(ids, "ab\xC3\xA9"))));
  const OutlineLayout with_hidden = laid_out(outline_of(one(text_paragraph(ids, after_hidden))));
  using Cluster = std::pair<std::uint64_t, std::uint8_t>;
  const struct {
    const char* name;
    const OutlineLayout* layout;
    std::uint32_t offset;
    std::uint8_t affinity;
    std::optional<Cluster> cluster;
  } cases[] = {
      {"the text's start", &plain, 0, 1, Cluster{0, 0}},
      {"a two-byte character's start", &plain, 2, 1, Cluster{2, 1}},
      {"the text's end", &plain, 3, 0, Cluster{4, 1}},
      {"past the text", &plain, 9, 0, std::nullopt},
      {"inside the hidden text", &with_hidden, 1, 1, Cluster{0, 0}},
      {"the first shown character", &with_hidden, 2, 1, Cluster{0, 0}},
      {"after hidden text", &with_hidden, 4, 1, Cluster{2, 1}},
      {"the end after hidden text", &with_hidden, 5, 0, Cluster{4, 1}},
      {"past the text after hidden text", &with_hidden, 6, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const ParagraphLayout& p = c.layout->paragraphs.at(0);
    const auto found = cluster_at_text_position(p.text, p.text_layout, c.offset, c.affinity);
    EXPECT_EQ(found ? std::optional<Cluster>(*found) : std::nullopt, c.cluster) << c.name;
  }
}

}  // namespace update_test
}  // namespace
