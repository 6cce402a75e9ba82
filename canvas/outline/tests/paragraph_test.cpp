#include "canvas/outline/paragraph.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace paragraph_test {

using namespace canvas;
using namespace canvas::testing;

std::expected<ParagraphLayout, LayoutError> lay_out(const PageParagraph& paragraph, std::vector<float> indents,
                                                    const Definitions& definitions = {}, float width = 400,
                                                    const ListCounter* previous = nullptr) {
  return lay_out_paragraph(shared_context(), paragraph, previous, indents, definitions, width);
}

TEST(ParagraphLayout, IndentsByLevel) {
  const struct {
    std::vector<float> indents;
    std::uint32_t level;
    float indent;
  } cases[] = {
      {{0, 18}, 1, 18},          {{0, 18}, 2, 45},          {{}, 1, 27},           {{}, 3, 81},
      {{5}, 2, 54},              {{9, 18, 18, 36}, 1, 18},  {{9, 18, 18, 36}, 3, 72}, {{9, 18, 18, 36}, 5, 126},
      {{18, 0, 27, 27}, 1, 0},   {{18, 0, 27, 27}, 2, 27},  {{18, 0, 27, 27}, 5, 108},
  };
  Ids ids;
  for (const auto& c : cases) {
    auto layout = lay_out(text_paragraph(ids, "x", c.level), c.indents);
    ASSERT_TRUE(layout) << c.level;
    EXPECT_EQ(layout->x, c.indent) << c.level;
    EXPECT_EQ(layout->laid_out_for, 400 - c.indent);
  }
}

TEST(ParagraphLayout, Refusals) {
  Ids ids;
  Definitions definitions;
  const ExGuid no_format = ids.next();
  definitions[no_format] = onestore::Definition{onestore::kind::List{}, {}};
  const ExGuid bad_style = add_list(ids, definitions, kFffd + "\x08");
  const ExGuid second_fffd = add_list(ids, definitions, kFffd + std::string(1, '\0') + kFffd);
  const auto with_list = [&](ExGuid list) {
    PageParagraph p = text_paragraph(ids, "x");
    p.lists = {list};
    return p;
  };
  onestore::Format negative;
  negative.list_spacing = -1;
  onestore::Format nan_spacing;
  nan_spacing.line_spacing = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    PageParagraph paragraph;
    std::vector<float> indents;
    float width;
    LayoutError error;
  } cases[] = {
      {"width 0", text_paragraph(ids, "x"), {}, 0, LayoutError::InvalidWidth},
      {"width NaN", text_paragraph(ids, "x"), {}, std::nanf(""), LayoutError::InvalidWidth},
      {"width infinite", text_paragraph(ids, "x"), {}, inf, LayoutError::InvalidWidth},
      {"level 0", text_paragraph(ids, "x", 0), {}, 400, LayoutError::InvalidIndentation},
      {"level 4 billion", text_paragraph(ids, "x", 4000000000u), {}, 400, LayoutError::InvalidIndentation},
      {"indent = width", text_paragraph(ids, "x", 1), {0, 100}, 100, LayoutError::InvalidIndentation},
      {"indent past width", text_paragraph(ids, "x", 1), {0, 150}, 100, LayoutError::InvalidIndentation},
      {"negative indent", text_paragraph(ids, "x", 1), {0, -1}, 100, LayoutError::InvalidIndentation},
      {"NaN indent", text_paragraph(ids, "x", 1), {std::nanf(""), 1}, 100, LayoutError::InvalidIndentation},
      {"huge indents", text_paragraph(ids, "x", 3), {0, 3e38f, 3e38f, 3e38f}, 400, LayoutError::InvalidIndentation},
      {"a picture", picture_paragraph(ids), {}, 400, LayoutError::UnsupportedContent},
      {"negative list spacing", sized_text(ids, "x", negative), {}, 400, LayoutError::InvalidSpacing},
      {"NaN line spacing", sized_text(ids, "x", nan_spacing), {}, 400, LayoutError::InvalidSpacing},
      {"missing list", with_list(ids.next()), {}, 400, LayoutError::InvalidList},
      {"list without format", with_list(no_format), {}, 400, LayoutError::InvalidList},
      {"unknown number style", with_list(bad_style), {}, 400, LayoutError::UnsupportedContent},
      {"U+FFFD in the marker", with_list(second_fffd), {}, 400, LayoutError::UnsupportedContent},
  };
  for (const auto& c : cases) {
    auto layout = lay_out(c.paragraph, c.indents, definitions, c.width);
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error(), c.error) << c.name;
  }
}

TEST(ParagraphLayout, MarkersOfTwoListsStandSideBySide) {
  Ids ids;
  Definitions definitions;
  const ExGuid bullets = add_list(ids, definitions, "\xE2\x80\xA2");
  const ExGuid numbers = add_list(ids, definitions, kFffd + std::string(1, '\0') + ".");
  PageParagraph p = text_paragraph(ids, "item", 2);
  p.lists = {bullets, numbers};
  auto layout = lay_out(p, {0, 18}, definitions);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->markers.size(), 2u);
  const ListMarker& nearest = layout->markers[0];  // the last list's, nearest the text
  const ListMarker& farther = layout->markers[1];
  EXPECT_GT(nearest.width, 0);
  EXPECT_FLOAT_EQ(nearest.x, 45 - 3.9f - 7.2f - nearest.width);
  EXPECT_FLOAT_EQ(farther.x, nearest.x - 7.2f - farther.width);
  EXPECT_EQ(layout->list_state.origin, CounterOrigin::Counted);
  EXPECT_EQ(layout->list_state.number, 1u);
  // Each marker's first baseline lies on the text's.
  EXPECT_FLOAT_EQ(nearest.y + nearest.layout.lines[0].baseline, layout->text_layout.lines[0].baseline);
}

TEST(ParagraphLayout, NumbersCountOnAndRestart) {
  Ids ids;
  Definitions definitions;
  const std::string format = kFffd + std::string(1, '\x01') + ".";
  const ExGuid counted = add_list(ids, definitions, format);
  const ExGuid restarted = add_list(ids, definitions, format, 7);
  const ListCounter previous{std::make_shared<const std::string>(format), 3, CounterOrigin::Counted};
  const ListCounter other{std::make_shared<const std::string>("other"), 3, CounterOrigin::Counted};
  const struct {
    ExGuid list;
    const ListCounter* previous;
    std::uint32_t number;
    CounterOrigin origin;
  } cases[] = {
      {counted, nullptr, 1, CounterOrigin::Counted},
      {counted, &previous, 4, CounterOrigin::Counted},
      {counted, &other, 1, CounterOrigin::Counted},
      {restarted, &previous, 7, CounterOrigin::Restart},
  };
  for (const auto& c : cases) {
    PageParagraph p = text_paragraph(ids, "x");
    p.lists = {c.list};
    auto layout = lay_out(p, {}, definitions, 400, c.previous);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->list_state.number, c.number);
    EXPECT_EQ(layout->list_state.origin, c.origin);
  }
  const ListCounter last{std::make_shared<const std::string>(format), 4294967295u, CounterOrigin::Counted};
  EXPECT_EQ(next_list_number(&last, format), 4294967295u);
}

TEST(ParagraphLayout, AnEmptyNumberedParagraphShowsItsNumberInGrey) {
  Ids ids;
  Definitions definitions;
  onestore::Format red;
  red.color = 0x0000FF;
  const ExGuid list = add_list(ids, definitions, kFffd + std::string(1, '\0') + ".", std::nullopt, red);
  for (const char* text : {"", "x"}) {
    PageParagraph p = text_paragraph(ids, text);
    p.lists = {list};
    auto layout = lay_out(p, {}, definitions);
    ASSERT_TRUE(layout);
    const auto& styles = layout->markers.at(0).layout.layout->styles();
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles[0].brush.color, *text ? 0x0000FFu : 0x808080u) << text;
  }
}

TEST(ParagraphLayout, SymbolBulletsShowTheirUnicodeCharacters) {
  Ids ids;
  Definitions definitions;
  const ExGuid list = add_list(ids, definitions, "\xC2\xB7", std::nullopt, {}, "Symbol");  // 0xB7: bullet
  PageParagraph p = text_paragraph(ids, "x");
  p.lists = {list};
  auto layout = lay_out(p, {}, definitions);
  ASSERT_TRUE(layout);
  EXPECT_EQ(*layout->markers.at(0).layout.text, "\xE2\x80\xA2");
}

TEST(ParagraphLayout, LineSpacingIsAMinimumLineHeight) {
  Ids ids;
  onestore::Format spaced = text_format(11);
  spaced.line_spacing = 40;
  auto plain = lay_out(sized_text(ids, "one two three four five six seven", text_format(11)), {}, {}, 80);
  auto layout = lay_out(sized_text(ids, "one two three four five six seven", spaced), {}, {}, 80);
  ASSERT_TRUE(plain && layout);
  ASSERT_GT(layout->text_layout.lines.size(), 1u);
  float top = 0;
  for (std::size_t i = 0; i < layout->text_layout.lines.size(); ++i) {
    const TextLine& line = layout->text_layout.lines[i];
    const TextLine& before = plain->text_layout.lines[i];
    EXPECT_EQ(line.height, 40);
    EXPECT_FLOAT_EQ(line.top, top);
    EXPECT_FLOAT_EQ(line.baseline - line.top, before.baseline - before.top);
    top += 40;
  }
}

TEST(ParagraphLayout, TagPictures) {
  Ids ids;
  Definitions definitions;
  const ExGuid box = add_tag(ids, definitions, 1);
  const ExGuid star = add_tag(ids, definitions, 13);
  const ExGuid nothing = add_tag(ids, definitions, 0);
  const ExGuid unset = add_tag(ids, definitions, std::nullopt);
  const struct {
    std::optional<float> font_size;
    std::vector<onestore::Tag> tags;
    std::vector<std::uint16_t> shapes;
    std::vector<std::uint8_t> ticked;
    float size;
  } cases[] = {
      {8, {tag_of(box)}, {1}, {0}, 9},
      {std::nullopt, {tag_of(box, 1)}, {1}, {1}, 12},
      {11, {tag_of(star, 1)}, {13}, {0}, 12},
      {20, {tag_of(nothing), tag_of(unset), tag_of(ids.next())}, {}, {}, 18},
      {30, {tag_of(box), tag_of(star)}, {13, 1}, {0, 0}, 24},
  };
  for (const auto& c : cases) {
    PageParagraph p = sized_text(ids, "x", text_format(c.font_size), 2);
    p.tags = c.tags;
    auto layout = lay_out(p, {0, 18}, definitions);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->tags.size(), c.shapes.size());
    for (std::size_t i = 0; i < c.shapes.size(); ++i) {
      const TagIcon& tag = layout->tags[i];
      EXPECT_EQ(tag.shape, c.shapes[i]);
      EXPECT_EQ(tag.ticked, c.ticked[i]);
      EXPECT_EQ(tag.size, c.size);
      EXPECT_FLOAT_EQ(tag.x, 45 - 8.25f - c.size + static_cast<float>(i) * c.size);
      const float font = c.font_size.value_or(11);
      EXPECT_FLOAT_EQ(tag.y, layout->text_layout.lines[0].baseline - 0.357f * font + 0.2f - c.size / 2);
    }
  }
}

TEST(ParagraphLayout, ATagsTextColourRestylesTheText) {
  Ids ids;
  Definitions definitions;
  const ExGuid red = add_tag(ids, definitions, 3, 0x0000FF);
  PageParagraph p = text_paragraph(ids, "important");
  p.tags = {tag_of(red)};
  auto layout = lay_out(p, {}, definitions);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->text_layout.layout->styles().at(0).brush.color, 0x0000FFu);
}

}  // namespace paragraph_test
}  // namespace
