#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/tests/section_op_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace section_ops_test {

using testing::Bytes;
using testing::creation;
using testing::empty_section;
using testing::run;
using testing::space_of;
using testing::text_of;

// The page list after a commit, read from the section opened again from its image.
std::vector<std::pair<std::string, std::uint32_t>> committed_page_list(OpenSection& section) {
  OpenSection reopened = testing::committed_and_reopened(section);
  auto pages = list_pages(reopened);
  if (!pages) {
    ADD_FAILURE() << to_string(pages.error());
    return {};
  }
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (const PageListEntry& page : *pages) out.emplace_back(page.title, page.level);
  return out;
}

using PageList = std::vector<std::pair<std::string, std::uint32_t>>;

TEST(SectionOps, CreatePlaceAndDeletePagesThroughCommits) {
  OpenSection section = empty_section();
  auto created = run(section, {section_op::Create{creation(1, "Alpha")}, section_op::Create{creation(2, "Beta")},
                               section_op::Create{creation(3, "Gamma")}});
  ASSERT_TRUE(created) << text_of(created);
  EXPECT_EQ(committed_page_list(section), (PageList{{"Alpha", 1}, {"Beta", 1}, {"Gamma", 1}}));

  // Gamma first, Alpha under it as a subpage.
  auto first = page_placement_near(space_of(3), space_of(1), 1);
  auto sub = page_placement_in_space(space_of(1), 2);
  ASSERT_TRUE(first && sub);
  auto placed = run(section, {section_op::Pages{{*first, *sub}}});
  ASSERT_TRUE(placed) << text_of(placed);
  EXPECT_EQ(committed_page_list(section), (PageList{{"Gamma", 1}, {"Alpha", 2}, {"Beta", 1}}));

  auto deleted = run(section, {section_op::Delete{{space_of(2)}}});
  ASSERT_TRUE(deleted) << text_of(deleted);
  EXPECT_EQ(committed_page_list(section), (PageList{{"Gamma", 1}, {"Alpha", 2}}));
}

TEST(SectionOps, AFailingOperationTakesBackTheWholeEdit) {
  OpenSection section = empty_section();
  ASSERT_TRUE(run(section, {section_op::Create{creation(1, "Alpha")}}));
  auto first = commit_section(section);
  ASSERT_TRUE(first) << to_string(first.error());
  const Bytes before = current_image(section);

  struct Case {
    const char* name;
    std::vector<SectionOp> ops;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a new page, then the same page again",
       {section_op::Create{creation(2, "Beta")}, section_op::Create{creation(2, "Beta")}},
       "This page identity already exists; reconcile the original creation"},
      {"a colour, a new page, then a removal of a page that is not there",
       {section_op::Color{0x00FF0000u}, section_op::Create{creation(3, "Gamma")},
        section_op::Delete{{space_of(9)}}},
       "The selected page is no longer in the section"},
      {"a page imported from a page model, then a removal of a page that is not there",
       {section_op::Import{creation(4, "Delta"), {}}, section_op::Delete{{space_of(9)}}},
       "The selected page is no longer in the section"},
      {"a conflict page, then a removal of a page that is not there",
       {section_op::Conflict{space_of(1), creation(5, "Mine"), {}, {}}, section_op::Delete{{space_of(9)}}},
       "The selected page is no longer in the section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(run(section, c.ops)), c.message);
    EXPECT_FALSE(section.failed);
    auto committed = commit_section(section);
    ASSERT_TRUE(committed) << to_string(committed.error());
    EXPECT_FALSE(*committed);
    EXPECT_EQ(current_image(section), before);
  }
}

TEST(SectionOps, ColourWritesTheSectionMetadata) {
  OpenSection section = empty_section();
  const auto colour = [&]() -> std::optional<Bytes> {
    auto working = working_revision(section, section.root);
    if (!working) return std::nullopt;
    const ExGuid metadata = (*working)->view.decoded.roots.at(2);
    auto bytes = own_property_bytes((*working)->objects.revision.objects.at(metadata), kSectionColorPid);
    if (!bytes || !*bytes) return std::nullopt;
    return Bytes((*bytes)->begin(), (*bytes)->end());
  };
  ASSERT_TRUE(run(section, {section_op::Color{0x00C0FFEEu}}));
  EXPECT_EQ(colour(), (Bytes{0xEE, 0xFF, 0xC0, 0x00}));
  ASSERT_TRUE(run(section, {section_op::Color{}}));
  EXPECT_EQ(colour(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  OpenSection reopened = testing::committed_and_reopened(section);
  section = std::move(reopened);
  EXPECT_EQ(colour(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

testing::SectionStore versioned_section() {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  testing::PageSpec& page = spec.pages.emplace_back();
  page.title = "Kept";
  page.outlines.emplace_back().paragraphs.emplace_back().runs.push_back({"Body", {}, {}});
  page.edits = 2;
  page.versions = true;
  spec.pages.emplace_back().title = "Other";
  return testing::build_section(spec);
}

// Whether both copies of the page's metadata carry the version-pages flag.
std::pair<bool, bool> version_flags(OpenSection& section, const testing::PageIds& page) {
  const auto flagged = [](const StoredObject& object) {
    auto parsed = std::get_if<object_data::Plain>(&object.data);
    if (!parsed) return false;
    auto set = parse_property_set(parsed->bytes);
    if (!set) return false;
    for (const auto& property : set->sets.front()) {
      if (property.id == kVersionPagesFlag) return true;
    }
    return false;
  };
  auto working = working_revision(section, page.space);
  auto root = working_revision(section, section.root);
  if (!working || !root) return {false, false};
  return {flagged((*working)->objects.revision.objects.at(page.metadata)),
          flagged((*root)->objects.revision.objects.at(page.metadata_copy))};
}

TEST(SectionOps, DeleteAndRestoreVersions) {
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& page = built.pages[0];
  ASSERT_EQ(page.versions.size(), 2u);
  OpenSection section = testing::open_or_fail(built.image);

  // A version the page does not have: that identity, and nothing changes.
  const ExGuid unknown{testing::test_guid(0xEE), 1};
  auto refused = run(section, {section_op::DeleteVersions{page.space, {page.versions[0], unknown}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PageEditError(page_edit_error::NotOnPage{unknown}));

  auto some = run(section, {section_op::DeleteVersions{page.space, {page.versions[0]}}});
  ASSERT_TRUE(some) << text_of(some);
  {
    OpenSection reopened = testing::committed_and_reopened(section);
    auto listed = page_versions(reopened, page.space);
    ASSERT_TRUE(listed) << to_string(listed.error());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().version.version, page.versions[1]);
    section = std::move(reopened);
  }

  // Restoring the remaining version files the current content as a new one and flags the page.
  auto restored = run(section, {section_op::RestoreVersion{page.space, page.versions[1], testing::test_guid(0x77)}});
  ASSERT_TRUE(restored) << text_of(restored);
  EXPECT_EQ(version_flags(section, page), std::make_pair(true, true));
  {
    OpenSection reopened = testing::committed_and_reopened(section);
    auto listed = page_versions(reopened, page.space);
    ASSERT_TRUE(listed) << to_string(listed.error());
    EXPECT_EQ(listed->size(), 2u);
    section = std::move(reopened);
  }

  // Deleting every version empties the history and clears the flag on both copies.
  auto listed = page_versions(section, page.space);
  ASSERT_TRUE(listed);
  std::vector<ExGuid> all;
  for (const ListedVersion& v : *listed) all.push_back(v.version.version);
  auto emptied = run(section, {section_op::DeleteVersions{page.space, all}});
  ASSERT_TRUE(emptied) << text_of(emptied);
  EXPECT_EQ(version_flags(section, page), std::make_pair(false, false));
  OpenSection reopened = testing::committed_and_reopened(section);
  auto none = page_versions(reopened, page.space);
  ASSERT_TRUE(none) << to_string(none.error());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(version_flags(reopened, page), std::make_pair(false, false));
}

}  // namespace section_ops_test
}  // namespace
}  // namespace onestore
