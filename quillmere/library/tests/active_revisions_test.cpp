// The active revision of each object space of a store, and the spaces left out for having none.
#include <gtest/gtest.h>

#include "onestore/onestore.hpp"
#include "quillmere/library/active_revisions.hpp"
#include "quillmere/library/guide.hpp"

namespace quillmere {
namespace {

TEST(ActiveRevisions, EverySpaceOfASectionWithItsRevision) {
  auto files = guide_files("Ann");
  ASSERT_TRUE(files.has_value()) << files.error().message;
  const GuideFile& section = (*files)[1];
  auto store = onestore::parse_store(section.bytes);
  ASSERT_TRUE(store.has_value());
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions.has_value());
  const std::map<onestore::ExGuid, onestore::ExGuid> active = active_revision_map(*revisions);
  // The root space and one per page.
  EXPECT_EQ(active.size(), 1 + guide_sections()[0].pages.size());
  EXPECT_EQ(active.size(), revisions->object_spaces.size());
  for (const auto& [space, revision] : active) {
    EXPECT_EQ(onestore::active_default_revision(*revisions, space), revision);
    EXPECT_TRUE(revisions->object_spaces.at(space).revisions.contains(revision));
  }
}

TEST(ActiveRevisions, ASpaceWithoutOneIsLeftOut) {
  const onestore::ExGuid space{onestore::guid_constant("{6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}"), 1};
  auto image = onestore::build_empty_section_image(space, onestore::HeaderAncestor{});
  ASSERT_TRUE(image.has_value());
  auto store = onestore::parse_store(*image);
  ASSERT_TRUE(store.has_value());
  auto revisions = onestore::read_revisions(*store);
  ASSERT_TRUE(revisions.has_value());
  ASSERT_EQ(revisions->object_spaces.size(), 1u);
  EXPECT_TRUE(active_revision_map(*revisions).empty());
}

}  // namespace
}  // namespace quillmere
