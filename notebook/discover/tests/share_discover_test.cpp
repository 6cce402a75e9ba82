// Discovery of a notebook folder on a share, against both server kinds: the walk over the share's
// listings and reads finds what the same folder gives when walked locally, and a rerun with what the
// first run read gives the same tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/discover/discover.hpp"
#include "notebook/discover/tests/discover_support.hpp"
#include "notebook/share/notebook_storage.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook {
namespace {

using smb::testing::ServerKind;
using testing::Bytes;
namespace fs = std::filesystem;

class ShareDiscovery : public smb::testing::ShareTest {
 protected:
  void SetUp() override {
    smb::testing::ShareTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const Bytes plans = testing::section_file(0x00FF0000, "Plans.one");
    const Bytes ideas = testing::section_file(std::nullopt, "Ideas.one");
    const Bytes inner = testing::section_file(std::nullopt, "Inner.one");
    fs::create_directories(local("book/Group"));
    fs::permissions(local("book"), fs::perms::all);
    fs::permissions(local("book/Group"), fs::perms::all);
    write_local("book/Plans.one", plans);
    write_local("book/Ideas.one", ideas);
    write_local("book/notes.txt", Bytes{1, 2, 3});
    write_local("book/Group/Inner.one", inner);
    // The table of contents lists Ideas before Plans; the group and its section are not listed.
    write_local("book/Open Notebook.onetoc2",
        testing::toc_file({{"Ideas.one", testing::file_identity(ideas), 0}, {"Plans.one", testing::file_identity(plans), 1}}));
  }
};

TEST_P(ShareDiscovery, FindsWhatTheSameFolderGivesLocally) {
  Listings local_listings;
  auto walked_locally = discover_local_notebook(fs::canonical(local("book")).string(), local_listings, {});
  ASSERT_TRUE(walked_locally) << to_string(walked_locally.error());

  ShareFolder book(path("book"), std::nullopt, connection_);
  FolderDiscovery discovery;
  ASSERT_TRUE(book.discover(discovery));
  ASSERT_TRUE(discovery.tree());
  const DiscoveredFolder& tree = *discovery.tree();
  EXPECT_EQ(tree, *walked_locally);
  ASSERT_EQ(tree.sections.size(), 2u);
  EXPECT_EQ(tree.sections[0].path, "Ideas.one");
  EXPECT_EQ(tree.sections[1].path, "Plans.one");
  ASSERT_EQ(tree.groups.size(), 1u);
  ASSERT_EQ(tree.groups[0].sections.size(), 1u);
  EXPECT_EQ(tree.groups[0].sections[0].path, "Group/Inner.one");

  // A rerun takes the records of the first and finds the same tree.
  ASSERT_TRUE(book.discover(discovery));
  EXPECT_EQ(*discovery.tree(), *walked_locally);
}

TEST_P(ShareDiscovery, AFolderOutsideTheShareIsRefusedBeforeTheWalk) {
  ShareFolder outside(path("../book"), std::nullopt, connection_);
  FolderDiscovery discovery;
  EXPECT_FALSE(outside.discover(discovery));
  EXPECT_FALSE(discovery.tree());
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareDiscovery, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
