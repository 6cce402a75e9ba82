// The public header is whole: it compiles first and alone, and names what it promises.
#include "draw/draw.hpp"

#include <gtest/gtest.h>

namespace draw {
namespace {
namespace draw_header_test {

TEST(DrawHeader, CompilesOnItsOwn) {
  RenderLayer layer;
  layer.primitives.push_back(primitive::Rect{{0, 0, 1, 1}, srgb8_to_linear(255, 0, 0)});
  EXPECT_TRUE(validate_layer(layer));
  EXPECT_EQ(layer.primitives.front().index(), 3u);
  const PdfPage pages[] = {{{layer}, 10, 10}};
  EXPECT_TRUE(write_pdf_document("Header", pages));
}

}  // namespace draw_header_test
}  // namespace
}  // namespace draw
