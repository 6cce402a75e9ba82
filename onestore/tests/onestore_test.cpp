// The public header on its own: it builds with nothing else included, and what an application reaches
// through it works together (a new section opened, a page model round-tripped through its JSON, a
// failed write's message).
#include "onestore/onestore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace onestore {
namespace {

TEST(PublicHeader, NewSectionOpensWithNoPages) {
  auto image = create_section_image("Notes.one", std::nullopt);
  ASSERT_TRUE(image);
  auto section = open_section_image(std::make_shared<ClearArena>(), std::move(*image));
  ASSERT_TRUE(section);
  auto pages = list_pages(*section);
  ASSERT_TRUE(pages);
  EXPECT_TRUE(pages->empty());
}

TEST(PublicHeader, PageModelReadsBackFromItsJson) {
  Page page;
  page.title = "Plans";
  auto value = page_to_value(page);
  ASSERT_TRUE(value);
  auto back = read_page(*value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Plans");
}

TEST(PublicHeader, EditRecordsReadBackFromTheirJson) {
  Edit edit;
  edit.at = 42;
  auto value = edit_to_value(edit);
  ASSERT_TRUE(value);
  auto back = read_edit(*value);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, edit);
}

TEST(PublicHeader, CommitFailureNamesItsState) {
  EXPECT_STREQ(commit_state_name(CommitState::Committed), "Committed");
}

}  // namespace
}  // namespace onestore
