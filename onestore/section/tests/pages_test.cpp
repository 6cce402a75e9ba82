#include "onestore/section/pages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace onestore {
namespace {
namespace pages_test {

using testing::PageIds;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_guid;

const std::string kLink = "\xEF\xB7\x9FHYPERLINK \"https://example.org/\"";
constexpr std::uint32_t kPlainJcid = 0x00060099;
constexpr std::uint32_t kConflictingPid = 0x08001D96;
const std::uint32_t kNumber = testing::pid(3, 0x5);

testing::SectionStore titled_section() {
  testing::SectionSpec spec;
  const auto page = [&spec](std::string title, std::uint32_t level) {
    testing::PageSpec& added = spec.pages.emplace_back();
    added.title = std::move(title);
    added.level = level;
  };
  page("First", 1);
  page("Sub " + kLink + "page", 2);
  page("Deeper", 3);
  page("Last", 1);
  return testing::build_section(spec);
}

EditableObject whole(const PropertySetSpec& spec, const std::vector<Guid>& guids, std::uint32_t jcid) {
  std::vector<GlobalIdTable::Entry> entries;
  testing::CompactIdMap ids;
  for (std::uint32_t i = 0; i < guids.size(); ++i) {
    entries.emplace_back(i, guids[i]);
    ids.emplace(guids[i], i);
  }
  return EditableObject{testing::encode_property_set(spec, ids), std::make_shared<const GlobalIdTable>(entries), jcid};
}

// A conflict page's space: manifest -> page -> (marked, plain), and its metadata under role 2.
Result<void> add_conflict_space(OpenSection& section, const Guid& g, std::uint32_t metadata_jcid,
                                std::vector<std::uint8_t> created) {
  const ExGuid manifest{g, 2}, page{g, 3}, marked{g, 4}, plain{g, 5}, metadata{g, 6};
  PropertySetSpec meta{{PropertySpec::blob(kTitlePid, testing::utf16le(std::string("Mine") + '\0')),
                        PropertySpec::blob(kConflictAuthorPid, testing::utf16le(std::string("Ann") + '\0'))}};
  if (!created.empty()) {
    const PropertySpec stamp = created.size() == 8 ? PropertySpec::u64(kSectionCreatedPid, load_u64(created.data()))
                                                   : PropertySpec::u32(kSectionCreatedPid & ~0x04000000u, load_u32(created.data()));
    meta.properties.push_back(stamp);
  }
  std::map<ExGuid, EditableObject> objects{
      {manifest, whole({{PropertySpec::objects(kContentsPid, {page})}}, {g}, kManifestJcid)},
      {page, whole({{PropertySpec::objects(kChildrenPid, {marked, plain})}}, {g}, kPageJcid)},
      {marked, whole({{PropertySpec::boolean(kConflictingPid, true), PropertySpec::u32(kNumber, 1)}}, {g}, kPlainJcid)},
      {plain, whole({{PropertySpec::boolean(kConflictingPid, false)}}, {g}, kPlainJcid)},
      {metadata, whole(meta, {g}, metadata_jcid)},
  };
  return add_object_space(section, ExGuid{g, 1}, {{1, manifest}, {2, metadata}}, objects);
}

TEST(ListPages, TitlesAndLevelsInPageListOrder) {
  const testing::SectionStore built = titled_section();
  OpenSection section = testing::open_or_fail(built.image);
  auto pages = list_pages(section);
  ASSERT_TRUE(pages) << to_string(pages.error());
  const std::vector<PageListEntry> expected{
      {"First", built.pages[0].space, 1},
      {"Sub page", built.pages[1].space, 2},
      {"Deeper", built.pages[2].space, 3},
      {"Last", built.pages[3].space, 1},
  };
  EXPECT_EQ(*pages, expected);
  auto children = section_root_children(section);
  ASSERT_TRUE(children);
  EXPECT_EQ(*children, std::set<ExGuid>(built.series.begin(), built.series.end()));

  // A page without conflict pages is not listed with metadata.
  auto conflicts = list_pages_with_metadata(section);
  ASSERT_TRUE(conflicts);
  EXPECT_TRUE(conflicts->empty());

  // A listed page space the section does not hold fails the whole list.
  section.spaces.erase(built.pages[2].space);
  auto broken = list_pages(section);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), (Error{0, "Object space has no active default revision"}));
}

// A placeholder lists as nothing wherever it stands, and a link instruction goes with its target.
TEST(ListPages, TitlesLoseEveryPlaceholder) {
  const std::string mark = "\xEF\xB7\x9F";  // U+FDDF
  struct Case {
    std::string stored;
    std::string listed;
  };
  const std::vector<Case> cases{
      {"Meeting" + mark + " notes", "Meeting notes"},
      {mark + "Agenda" + mark, "Agenda"},
      {"a" + mark + "b " + kLink + "c", "ab c"},
  };
  testing::SectionSpec spec;
  for (const Case& c : cases) spec.pages.emplace_back().title = c.stored;
  const testing::SectionStore built = testing::build_section(spec);
  OpenSection section = testing::open_or_fail(built.image);
  auto pages = list_pages(section);
  ASSERT_TRUE(pages) << to_string(pages.error());
  ASSERT_EQ(pages->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((*pages)[i].title, cases[i].listed) << cases[i].stored;
}

TEST(ListPages, MetadataWithoutATitleFallsBackToThePageNode) {
  const testing::SectionStore built = titled_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[3];
  // The metadata loses its title and level: the page node's copy of the title names the page.
  auto working = working_revision(section, page.space);
  ASSERT_TRUE(working);
  auto edited = editable_properties((*working)->objects.revision.objects.at(page.metadata));
  ASSERT_TRUE(edited);
  const std::uint32_t dropped[] = {kTitlePid, kPageLevelPid};
  ASSERT_TRUE(replace_properties(edited->bytes, dropped));
  ASSERT_TRUE(apply_object_changes(section, page.space, {}, {{page.metadata, *edited}}));
  auto pages = list_pages(section);
  ASSERT_TRUE(pages) << to_string(pages.error());
  EXPECT_EQ(pages->back(), (PageListEntry{"Last", page.space, 1}));
}

TEST(ListPagesWithMetadata, ConflictPagesNewestFirstWithTheirMarks) {
  const testing::SectionStore built = titled_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[1];
  const Guid c = test_guid(0xC1), d = test_guid(0xD1), e = test_guid(0xE1), f = test_guid(0xF1);
  const std::vector<std::uint8_t> filetime{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(add_conflict_space(section, c, kConflictMetadataJcid, filetime));
  ASSERT_TRUE(add_conflict_space(section, d, kMetadataJcid, filetime));  // ordinary metadata: not a conflict page
  ASSERT_TRUE(add_conflict_space(section, f, kConflictMetadataJcid, {1, 2, 3, 4}));
  // The page's manifest names the conflict spaces; e's space is not held and is passed over.
  const Guid pg = page.space.guid;
  std::map<ExGuid, EditableObject> manifest{
      {page.manifest, whole({{PropertySpec::objects(kContentsPid, {page.page}),
                              PropertySpec::object_spaces(kChildSpacesPid, {ExGuid{c, 1}, ExGuid{d, 1}, ExGuid{e, 1}, ExGuid{f, 1}})}},
                            {pg, c, d, e, f}, kManifestJcid)}};
  ASSERT_TRUE(apply_object_changes(section, page.space, {}, manifest));

  const std::vector<PageConflicts> expected{{page.space,
                                             {ConflictPage{ExGuid{f, 1}, std::nullopt, "Mine", "Ann", {ExGuid{f, 4}}},
                                              ConflictPage{ExGuid{c, 1}, load_u64(filetime.data()), "Mine", "Ann", {ExGuid{c, 4}}}}}};
  auto listed = list_pages_with_metadata(section);
  ASSERT_TRUE(listed) << to_string(listed.error());
  EXPECT_EQ(*listed, expected);

  // The same once committed and opened again, read from the stored revisions (a file names only spaces
  // it holds).
  manifest.at(page.manifest) =
      whole({{PropertySpec::objects(kContentsPid, {page.page}),
              PropertySpec::object_spaces(kChildSpacesPid, {ExGuid{c, 1}, ExGuid{d, 1}, ExGuid{f, 1}})}},
            {pg, c, d, f}, kManifestJcid);
  ASSERT_TRUE(apply_object_changes(section, page.space, {}, manifest));
  auto committed = commit_section(section);
  ASSERT_TRUE(committed && *committed) << (committed ? "" : to_string(committed.error()));
  OpenSection reopened = testing::open_or_fail(current_image(section));
  auto again = list_pages_with_metadata(reopened);
  ASSERT_TRUE(again) << to_string(again.error());
  EXPECT_EQ(*again, expected);
}

TEST(PageDocument, OneActivePageOfAStoredOrWorkingSpace) {
  const testing::SectionStore built = titled_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  auto stored = page_document(section, page.space);
  ASSERT_TRUE(stored) << to_string(stored.error());
  EXPECT_EQ(stored->page, page.page);
  EXPECT_TRUE(kind_of<kind::Page>(stored->document.objects.at(page.page)));

  ASSERT_TRUE(working_revision(section, page.space));
  auto working = page_document(section, page.space);
  ASSERT_TRUE(working);
  EXPECT_EQ(working->page, page.page);
  EXPECT_EQ(working->document.roots, stored->document.roots);

  auto missing = page_document(section, ExGuid{test_guid(0x99), 1});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (Error{0, "Object space has no active default revision"}));

  // A stored manifest listing the page twice holds no single page.
  const Guid pg = page.space.guid;
  std::map<ExGuid, EditableObject> manifest{
      {page.manifest, whole({{PropertySpec::objects(kContentsPid, {page.page, page.page})}}, {pg}, kManifestJcid)}};
  ASSERT_TRUE(apply_object_changes(section, page.space, {}, manifest));
  ASSERT_TRUE(commit_section(section));
  OpenSection reopened = testing::open_or_fail(current_image(section));
  auto two = page_document(reopened, page.space);
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), (Error{0, "Choose an object space containing one active page"}));
}

}  // namespace pages_test
}  // namespace
}  // namespace onestore
