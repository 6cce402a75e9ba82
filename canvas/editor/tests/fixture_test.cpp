// The editor fixture's pages are what the tests take them for.
#include "canvas/editor/tests/editor_fixture.hpp"

#include <gtest/gtest.h>

namespace {
namespace fixture_test {

using namespace canvas;
using namespace canvas::testing;

TEST(EditorFixture, TitleNamesItsDateBlock) {
  Ids ids;
  onestore::Page page = text_page(ids, {{"one", "two"}});
  ASSERT_EQ(page.objects.size(), 2u);
  const auto& title = std::get<onestore::Title>(page.objects[0]);
  ASSERT_EQ(title.outlines.size(), 2u);
  EXPECT_TRUE(title.outlines[0].title);
  EXPECT_EQ(title.date, title.outlines[1].id);
  EXPECT_EQ(std::get<onestore::Outline>(page.objects[1]).paragraphs.size(), 2u);
}

}  // namespace fixture_test
}  // namespace
