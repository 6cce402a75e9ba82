#include "canvas/editor/note_tags.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "canvas/outline/drawing.hpp"

namespace {
namespace note_tags_test {

using namespace canvas;

struct Flags {
  bool mail_task = false;
  bool completed = false;
  bool disabled = false;
};

TagIcon tag(std::string label, std::uint16_t shape, Flags flags = {}, float x = 0, float y = 0, float size = 12) {
  TagIcon out;
  out.label = std::move(label);
  out.x = x;
  out.y = y;
  out.own_shape = flags.mail_task ? 1 : 0;
  out.ticked = flags.completed ? 1 : 0;
  out.shape = shape;
  out.size = size;
  out.dimmed = flags.disabled ? 1 : 0;
  return out;
}

TEST(NoteTagDescriptions, OneTextPerTag) {
  struct Case {
    const char* name;
    TagIcon tag;
    std::string text;
  };
  const Case cases[] = {
      {"an unfinished check box", tag("", 3), "Blue Check Box, incomplete"},
      {"a completed check box", tag("", 3, {.completed = true}), "Blue Check Box, completed"},
      {"not a check box", tag("", 13), "Yellow Star"},
      {"labelled, completed and disabled", tag("To Do", 3, {.completed = true, .disabled = true}),
       "To Do, completed, disabled"},
      {"a labelled mail task", tag("Follow up", 3, {.mail_task = true, .completed = true}), "Follow up"},
      {"an unlabelled mail task", tag("", 106, {.mail_task = true}), "Mail task"},
      {"a disabled mail task", tag("", 0, {.mail_task = true, .disabled = true}), "Mail task, disabled"},
      {"no shape", tag("", 0), "Tag"},
      {"a shape past the names", tag("", 144), "Tag"},
      {"the last shape", tag("", 143), "Flower"},
      {"a check box read by its rule, not its name", tag("", 73), "Yellow Check Box 3, incomplete"},
      {"next to it, not a check box", tag("", 74), "Yellow Circle 3"},
      {"the first follow-up box", tag("", 89), "Follow Up Today Flag, incomplete"},
      {"the last to-do box", tag("", 99), "To Do Green Flag, incomplete"},
      {"before them", tag("", 88), "Yellow X"},
      {"after them", tag("", 100), "Red Square (Project A)"},
      {"a completed tag that is not a box", tag("Idea", 21, {.completed = true}), "Idea, completed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe_tags(std::span(&c.tag, 1)), std::vector<std::string>{c.text}) << c.name;
  }
  const std::vector<TagIcon> paragraph = {tag("", 13), tag("Later", 0, {.disabled = true}), tag("", 28)};
  EXPECT_EQ(describe_tags(paragraph),
            (std::vector<std::string>{"Yellow Star", "Later, disabled", "Blue Check Box 1, incomplete"}));
  EXPECT_TRUE(describe_tags({}).empty());
}

TEST(NoteTagDescriptions, ShapeNames) {
  std::set<std::string_view> names;
  for (std::uint16_t shape = 1; shape <= 143; ++shape) {
    const auto name = note_tag_shape_name(shape);
    ASSERT_TRUE(name) << shape;
    EXPECT_FALSE(name->empty()) << shape;
    names.insert(*name);
  }
  EXPECT_EQ(names.size(), 143u);  // no name given twice, so none is shifted onto its neighbour's code
  struct Case {
    std::uint16_t shape;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {{0, std::nullopt},
                        {1, "Green Check Box"},
                        {12, "Blue Arrow Check Box"},
                        {47, "Blue X"},
                        {68, "Green X"},
                        {94, "To Do Blue Person"},
                        {118, "Contact (like a mail app's)"},
                        {125, "Link Globe"},
                        {136, "Marker"},
                        {137, "Dollar sign $"},
                        {143, "Flower"},
                        {144, std::nullopt},
                        {65535, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(note_tag_shape_name(c.shape), c.name) << c.shape;
}

// Two paragraphs, the second 30 points down: a star and a to-do box in the first, a mail task with a
// check-box shape and a to-do box in the second. Squares of 12 points.
std::vector<ParagraphLayout> tagged_paragraphs() {
  std::vector<ParagraphLayout> paragraphs(2);
  paragraphs[0].id = onestore::ExGuid{{}, 1};
  paragraphs[0].tags = {tag("", 13, {}, -30, 2), tag("", 3, {}, -18, 2)};
  paragraphs[1].id = onestore::ExGuid{{}, 2};
  paragraphs[1].y = 30;
  paragraphs[1].tags = {tag("", 3, {.mail_task = true}, -30, 1), tag("", 1, {}, -18, 1)};
  return paragraphs;
}
// Where the outline's content starts on the page.
constexpr draw::Point kOrigin{100, 50};

TEST(NoteTagSearches, CheckBoxUnderAPoint) {
  OutlineLayout layout;
  layout.paragraphs = tagged_paragraphs();
  // The boxes are found where they are drawn: the outline stands the tag column's width right of its
  // content's start.
  const float k = tag_column_width(layout);
  ASSERT_EQ(k, 12);
  struct Case {
    const char* name;
    draw::Point point;
    std::optional<std::uint64_t> paragraph;  // its identity's number
    float x = 0;
    float top = 0;
  };
  const Case cases[] = {
      {"a star is not a box", {76, 58}, std::nullopt},
      {"the first box's middle", {88, 58}, 1, -18, 2},
      {"its top-left corner", {82, 52}, 1, -18, 2},
      {"its right and bottom edges", {94, 64}, 1, -18, 2},
      {"past its right edge", {94.01f, 58}, std::nullopt},
      {"past its bottom edge", {88, 64.01f}, std::nullopt},
      {"a mail task with a box shape", {76, 87}, std::nullopt},
      {"the second paragraph's box", {88, 87}, 2, -18, 31},
  };
  for (const Case& c : cases) {
    const auto hit = check_box_at(layout, {kOrigin.x + k, kOrigin.y}, c.point);
    ASSERT_EQ(hit.has_value(), c.paragraph.has_value()) << c.name;
    if (!hit) continue;
    EXPECT_EQ(hit->owner.n, *c.paragraph) << c.name;
    EXPECT_EQ(hit->x, c.x) << c.name;
    EXPECT_EQ(hit->y, c.top) << c.name;
    EXPECT_EQ(hit->tag.shape, c.paragraph == 1u ? 3 : 1) << c.name;
  }
}

TEST(NoteTagSearches, MailTaskUnderAPoint) {
  const std::vector<ParagraphLayout> paragraphs = tagged_paragraphs();
  struct Case {
    const char* name;
    draw::Point point;
    std::optional<draw::Rectangle> rect;
  };
  // The square from (70, 81) to (82, 93), at zoom 2 and scrolled by (-10, 5).
  const draw::Rectangle square{130, 167, 154, 191};
  const Case cases[] = {
      {"the mail task", {76, 87}, square},
      {"its bottom-right corner", {82, 93}, square},
      {"beyond it", {82.01f, 87}, std::nullopt},
      {"a to-do box is no mail task", {88, 58}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mail_task_at(paragraphs, kOrigin, c.point, 2, {-10, 5}), c.rect) << c.name;
}

}  // namespace note_tags_test
}  // namespace
