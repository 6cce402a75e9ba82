// The public header is whole: it compiles first and alone.
#include "ui/ui.hpp"

#include <gtest/gtest.h>

namespace {
namespace ui_header_test {

TEST(UiHeader, CompilesOnItsOwn) {
  draw::RenderLayer layer;
  EXPECT_TRUE(layer.primitives.empty());
}

}  // namespace ui_header_test
}  // namespace
