#include "draw/model/render_error.hpp"

#include <gtest/gtest.h>

namespace draw {
namespace {
namespace render_error_test {

TEST(RenderError, TextIsTheVariantName) {
  struct Case {
    RenderError error;
    const char* text;
  };
  const Case cases[] = {
      {{RenderErrorKind::AtlasFull, ""}, "AtlasFull"},
      {{RenderErrorKind::FrameTooLarge, ""}, "FrameTooLarge"},
      {{RenderErrorKind::UnreadableFont, ""}, "UnreadableFont"},
      {{RenderErrorKind::UnsupportedGlyph, ""}, "UnsupportedGlyph"},
      {{RenderErrorKind::InvalidLayer, ""}, "InvalidLayer"},
      {{RenderErrorKind::InvalidPrimitive, ""}, "InvalidPrimitive"},
      {{RenderErrorKind::InvalidImage, ""}, "InvalidImage"},
      {{RenderErrorKind::ImageBudget, ""}, "ImageBudget"},
      {{RenderErrorKind::ImageTooLarge, ""}, "ImageTooLarge"},
      {{RenderErrorKind::ImageDecode, "truncated data"}, "ImageDecode(truncated data)"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
}

}  // namespace render_error_test
}  // namespace
}  // namespace draw
