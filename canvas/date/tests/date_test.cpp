#include "canvas/date/date.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace date_test {

using namespace canvas;
using namespace canvas::testing;
using onestore::DateField;

PageParagraph line(Ids& ids, std::string text, std::optional<DateField> field) {
  PageParagraph p = text_paragraph(ids, std::move(text));
  std::get<onestore::TextObject>(p.content).date_field = field;
  return p;
}

TEST(PageDate, Blocks) {
  Ids ids;
  PageParagraph two_runs = text_paragraph(ids, pieces({{"Monday ", {}}, {"1 June", bold()}}));
  PageParagraph listed = line(ids, "Monday", std::nullopt);
  listed.lists = {ids.next()};
  PageParagraph collapsed = line(ids, "Monday", std::nullopt);
  collapsed.collapsed = true;
  const std::optional<EditorError> refused = EditorError{editor_error::Edit{EditError::UnsupportedContent}};
  const struct {
    const char* name;
    std::vector<PageParagraph> lines;
    bool title;
    std::optional<EditorError> error;
  } cases[] = {
      {"one line without a mark", {line(ids, "Monday", std::nullopt)}, false, std::nullopt},
      {"two lines without marks", {line(ids, "Monday", std::nullopt), line(ids, "09:00", std::nullopt)}, false,
       std::nullopt},
      {"first marked time", {line(ids, "09:00", DateField::Time), line(ids, "Monday", std::nullopt)}, false,
       std::nullopt},
      {"both marked time", {line(ids, "09:00", DateField::Time), line(ids, "10:00", DateField::Time)}, false, refused},
      {"second marked date, first unmarked",
       {line(ids, "09:00", std::nullopt), line(ids, "Monday", DateField::Date)}, false, std::nullopt},
      {"first unmarked, second marked time? both date",
       {line(ids, "Monday", DateField::Date), line(ids, "Tuesday", DateField::Date)}, false, refused},
      {"two runs", {std::move(two_runs)}, false, refused},
      {"a list", {std::move(listed)}, false, refused},
      {"collapsed", {std::move(collapsed)}, false, refused},
      {"a picture", {picture_paragraph(ids)}, false, refused},
      {"three lines", {line(ids, "a", {}), line(ids, "b", {}), line(ids, "c", {})}, false, refused},
      {"no line", {}, false, refused},
      {"the title's outline", {line(ids, "Monday", std::nullopt)}, true, refused},
  };
  for (const auto& c : cases) {
    onestore::Outline outline = outline_of(c.lines);
    outline.title = c.title;
    auto block = lay_out_page_date(42, outline, shared_context(), {});
    if (c.error) {
      ASSERT_FALSE(block) << c.name;
      EXPECT_EQ(block.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(block) << c.name << " " << debug_text(block.error());
      EXPECT_EQ(block->created, 42u);
      EXPECT_EQ(block->layout.paragraphs.size(), c.lines.size());
    }
  }
}

TEST(PageDate, ALayoutFailureIsTheEditorsLayoutError) {
  Ids ids;
  onestore::Format bad;
  bad.space_before = -1;
  PageParagraph p = sized_text(ids, "Monday", bad);
  auto block = lay_out_page_date(1, outline_of(one(std::move(p))), shared_context(), {});
  ASSERT_FALSE(block);
  EXPECT_EQ(block.error(), EditorError{editor_error::Layout{LayoutError::InvalidSpacing}});
}

TEST(PageDate, TheDateOperation) {
  Ids ids;
  EXPECT_TRUE(page_date_ops(std::nullopt).empty());
  onestore::Outline outline = outline_of({line(ids, "Monday", std::nullopt), line(ids, "09:00", std::nullopt)});
  auto block = lay_out_page_date(133000000000000000ull, outline, shared_context(), {});
  ASSERT_TRUE(block);
  const auto ops = page_date_ops(*block);
  ASSERT_EQ(ops.size(), 1u);
  const auto& date = std::get<onestore::page_op::Date>(ops[0]);
  EXPECT_EQ(date.created, 133000000000000000ull);
  ASSERT_EQ(date.fields.size(), 2u);
  EXPECT_EQ(date.fields[0].first, std::get<onestore::TextObject>(outline.paragraphs[0].content).id);
  EXPECT_EQ(date.fields[1].second, "09:00");
}

}  // namespace date_test
}  // namespace
