// A notebook in a folder of a share opens to the tree the same folder gives locally, names its caches in
// the share location's replica folder by document identity, and takes table-of-contents edits.
#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/section_services.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/discover/listing_file.hpp"
#include "notebook/discover/tests/discover_support.hpp"
#include "notebook/smb/tests/fixture.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook {
namespace {

using smb::testing::ServerKind;
using testing::Bytes;
namespace fs = std::filesystem;

class ShareNotebook : public smb::testing::ShareTest {};

TEST_P(ShareNotebook, OpensLikeTheSameFolderLocally) {
  const Bytes plans = testing::section_file(0x00FF0000, "Plans.one");
  const Bytes inner = testing::section_file(std::nullopt, "Inner.one");
  fs::create_directories(local("book/Group"));
  fs::permissions(local("book"), fs::perms::all);
  fs::permissions(local("book/Group"), fs::perms::all);
  write_local("book/Plans.one", plans);
  write_local("book/Group/Inner.one", inner);
  write_local("book/Open Notebook.onetoc2", testing::toc_file({{"Plans.one", testing::file_identity(plans), 0}}));

  testing::TempFolder cache;
  auto locally = list_notebook_folder(local("book"), cache.path().string());
  ASSERT_TRUE(locally) << locally.error();
  auto shared = open_share_notebook(connection_, path("book"), cache.path().string());
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(shared->tree, locally->tree);
  EXPECT_FALSE(shared->local_folder);
  const std::string location = shared->storage->location();
  EXPECT_TRUE(location.starts_with("smb://")) << location;
  EXPECT_EQ(shared->listing_file, listing_file_path(cache.path().string(), location));
  EXPECT_TRUE(fs::exists(fs::path(section_replica_path(cache.path().string(), location)) / "location"));

  auto store = onestore::parse_store(plans);
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions);
  auto cache_path = section_cache_path(*shared, "Plans.one");
  ASSERT_TRUE(cache_path) << cache_path.error();
  EXPECT_EQ(*cache_path, cache_file_path(section_replica_path(cache.path().string(), location), revisions->root.guid));

  // A group without a table of contents gets one on the share; the refreshed tree knows it.
  const std::vector<onestore::TocEdit> add{onestore::toc_edit::AddEntry{"Inner.one", testing::file_identity(inner), false}};
  auto edited = edit_group_toc(*shared, "Group", add);
  ASSERT_TRUE(edited) << edited.error();
  ASSERT_TRUE(refresh_notebook(*shared));
  ASSERT_EQ(shared->tree.groups.size(), 1u);
  ASSERT_TRUE(shared->tree.groups[0].toc);
  auto listed = toc_listed_guids(testing::read_file(local("book/Group/Open Notebook.onetoc2")));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, std::vector<onestore::Guid>{testing::file_identity(inner)});
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareNotebook, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
