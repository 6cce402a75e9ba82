// The public header on its own: it builds with nothing else included, and what an application reaches
// through it works together (a new notebook made in a folder, listed again and its first section found).
#include "notebook/notebook.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace notebook {
namespace {
namespace notebook_test {

class PublicHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "notebook_public-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(PublicHeader, ANewNotebookListsAgainWithItsFirstSection) {
  onestore::PageCreation first_page;
  auto guid = onestore::random_guid();
  auto series = onestore::random_guid();
  ASSERT_TRUE(guid && series);
  first_page.guid = *guid;
  first_page.series_guid = *series;
  first_page.title = "Welcome";
  first_page.author = "Ann";
  const std::string folder = (root_ / "Work").string();
  const std::string caches = (root_ / "caches").string();
  std::filesystem::create_directory(caches);

  auto created = create_notebook(folder, caches, 0x336699, first_page);
  ASSERT_TRUE(created) << created.error();
  auto listed = list_notebook_folder(folder, caches);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->tree.order.size(), 1u);
  EXPECT_TRUE(find_section(*listed, listed->tree.order.front()));
  EXPECT_FALSE(find_section(*listed, "Missing.one"));
}

}  // namespace notebook_test
}  // namespace
}  // namespace notebook
