#include "canvas/layout/errors.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {
namespace errors_test {

using canvas::EditError;
using canvas::EditorError;
using canvas::LayoutError;
using canvas::PageError;
namespace ee = canvas::editor_error;
namespace pe = canvas::page_error;

TEST(CanvasErrors, LayoutErrorsDisplayTheirNamesAfterThePrefix) {
  const struct {
    LayoutError error;
    const char* text;
  } cases[] = {
      {LayoutError::InvalidWidth, "Text layout failed: InvalidWidth"},
      {LayoutError::InvalidFontSize, "Text layout failed: InvalidFontSize"},
      {LayoutError::InvalidSourceRange, "Text layout failed: InvalidSourceRange"},
      {LayoutError::InvalidFontMetrics, "Text layout failed: InvalidFontMetrics"},
      {LayoutError::InvalidIndentation, "Text layout failed: InvalidIndentation"},
      {LayoutError::InvalidSpacing, "Text layout failed: InvalidSpacing"},
      {LayoutError::InvalidList, "Text layout failed: InvalidList"},
      {LayoutError::UnsupportedContent, "Text layout failed: UnsupportedContent"},
      {LayoutError::UnsupportedSubstituteFont, "Choose an Arimo, Carlito, Tinos or Cousine font file."},
  };
  std::uint8_t value = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint8_t>(c.error), value++);
    EXPECT_EQ(canvas::display_text(c.error), c.text);
    std::ostringstream stream;
    stream << c.error;
    EXPECT_EQ(stream.str(), c.text);
  }
}

TEST(CanvasErrors, NestedErrorsDisplayTheInnermostText) {
  const struct {
    PageError error;
    const char* text;
    const char* debug;
  } cases[] = {
      {pe::Layout{LayoutError::UnsupportedSubstituteFont}, "Choose an Arimo, Carlito, Tinos or Cousine font file.",
       "Layout(UnsupportedSubstituteFont)"},
      {pe::Editor{ee::Layout{LayoutError::UnsupportedSubstituteFont}},
       "Choose an Arimo, Carlito, Tinos or Cousine font file.", "Editor(Layout(UnsupportedSubstituteFont))"},
      {pe::Editor{ee::Layout{LayoutError::InvalidSourceRange}}, "Text layout failed: InvalidSourceRange",
       "Editor(Layout(InvalidSourceRange))"},
      {pe::Editor{ee::Edit{EditError::TextTooLong}}, "Text exceeds the UTF-16 offset range",
       "Editor(Edit(TextTooLong))"},
      {pe::Editor{ee::InvalidGeometry{}}, "The page contains invalid object dimensions or positions.",
       "Editor(InvalidGeometry)"},
      {pe::InvalidGeometry{}, "The page contains invalid object dimensions or positions.", "InvalidGeometry"},
      {pe::MissingOutline{}, "An editable outline is missing from this page.", "MissingOutline"},
      {pe::MissingImage{}, "An image is missing its data or dimensions.", "MissingImage"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canvas::display_text(c.error), c.text);
    EXPECT_EQ(canvas::debug_text(c.error), c.debug);
  }
}

TEST(CanvasErrors, EditorErrorsCarryTheEditErrorText) {
  const EditorError edit = ee::Edit{EditError::InvalidRange};
  EXPECT_EQ(canvas::display_text(edit), "Text range is outside the paragraph or splits a surrogate pair");
  EXPECT_EQ(canvas::debug_text(edit), "Edit(InvalidRange)");
  const EditorError layout = ee::Layout{LayoutError::InvalidWidth};
  EXPECT_EQ(canvas::display_text(layout), "Text layout failed: InvalidWidth");
  EXPECT_EQ(canvas::debug_text(layout), "Layout(InvalidWidth)");
  EXPECT_EQ(canvas::display_text(EditorError{ee::InvalidGeometry{}}),
            canvas::display_text(PageError{pe::InvalidGeometry{}}));
}

}  // namespace errors_test
}  // namespace
