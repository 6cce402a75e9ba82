// The public header is whole: it compiles first and alone.
#include "canvas/canvas.hpp"

#include <gtest/gtest.h>

namespace {
namespace canvas_header_test {

TEST(CanvasHeader, CompilesOnItsOwn) {
  draw::RenderLayer layer;
  EXPECT_TRUE(layer.primitives.empty());
}

}  // namespace canvas_header_test
}  // namespace
