#include "onestore/section/pages/list_edits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/read/schema.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace page_list_edits_test {

using testing::add_new_page;
using testing::apply_page_list_changes;
using testing::committed_and_reopened;

// 2021-06-02 08:00 UTC, so every creation of a test carries the same time.
constexpr std::uint64_t kEditTime = 132670944000000000ull;

Guid guid_of(std::uint8_t tag) {
  Guid g;
  for (std::size_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(tag + 7 * i);
  return g;
}

PageCreation creation(std::uint8_t tag, std::optional<std::string> title, std::optional<ExGuid> before = {}) {
  PageCreation c;
  c.guid = guid_of(tag);
  c.series_guid = guid_of(static_cast<std::uint8_t>(tag + 100));
  c.before = before;
  c.title = std::move(title);
  c.author = "Ann Lee";
  c.created = 0x5F000000;
  return c;
}

ExGuid space_of(std::uint8_t tag) { return ExGuid{guid_of(tag), 1}; }

PageEdit keep(std::uint8_t tag, std::uint8_t page, std::uint32_t level) {
  return PageEdit{guid_of(tag), space_of(page), level, page_position::Keep{}};
}
PageEdit before(std::uint8_t tag, std::uint8_t page, std::optional<std::uint8_t> anchor, std::uint32_t level) {
  return PageEdit{guid_of(tag), space_of(page), level,
                  page_position::Before{anchor ? std::optional<ExGuid>(space_of(*anchor)) : std::nullopt}};
}

// A new section holding `titles`, one top-level page each (tags 1, 2, ...).
OpenSection section_of(const std::vector<std::string>& titles) {
  auto image = create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << to_string(image.error());
    return OpenSection{};
  }
  OpenSection section = testing::open_or_fail(*image);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto added = add_new_page(section, creation(static_cast<std::uint8_t>(i + 1), titles[i]));
    EXPECT_TRUE(added) << to_string(added.error());
  }
  return section;
}

std::vector<PageListEntry> entries(std::initializer_list<std::tuple<const char*, std::uint8_t, std::uint32_t>> list) {
  std::vector<PageListEntry> out;
  for (const auto& [title, page, level] : list) out.push_back(PageListEntry{title, space_of(page), level});
  return out;
}

std::vector<PageListEntry> listed(OpenSection& section) {
  auto pages = list_pages(section);
  if (!pages) {
    ADD_FAILURE() << "list_pages: " << to_string(pages.error());
    return {};
  }
  return *pages;
}

// Edits the page list and applies the result; a failure fails the test.
void edit(OpenSection& section, std::vector<PageEdit> edits, std::vector<ExGuid> removals = {}) {
  auto changes = edit_page_list(section, edits, removals);
  ASSERT_TRUE(changes) << to_string(changes.error());
  auto applied = apply_page_list_changes(section, std::move(*changes));
  ASSERT_TRUE(applied) << to_string(applied.error());
}

// The stored list keeps its rules: an empty batch checks every page, series and copy and changes nothing.
void expect_sound_list(OpenSection& section) {
  auto checked = edit_page_list(section, {}, {});
  ASSERT_TRUE(checked) << to_string(checked.error());
  EXPECT_TRUE(checked->empty());
}

TEST(PageListEdits, PagesInsertedMovedIndentedAndRemovedSurviveCommits) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = section_of({"Alpha", "Beta", "Gamma", "Delta"});
  EXPECT_EQ(listed(section), entries({{"Alpha", 1, 1}, {"Beta", 2, 1}, {"Gamma", 3, 1}, {"Delta", 4, 1}}));

  // A new page before the first page of a series, and one whose title starts with white space.
  ASSERT_TRUE(add_new_page(section, creation(5, "Epsilon", space_of(2))));
  ASSERT_TRUE(add_new_page(section, creation(6, std::string("  Spaced "))));
  EXPECT_EQ(listed(section), entries({{"Alpha", 1, 1}, {"Epsilon", 5, 1}, {"Beta", 2, 1}, {"Gamma", 3, 1},
                                      {"Delta", 4, 1}, {"Spaced ", 6, 1}}));

  // Gamma becomes Beta's subpage, Delta moves first, Spaced goes under Delta's new place at level 3 ...
  edit(section, {keep(50, 3, 2), before(51, 4, 1, 1), before(52, 6, 1, 2)});
  const auto moved = entries({{"Delta", 4, 1}, {"Spaced ", 6, 2}, {"Alpha", 1, 1}, {"Epsilon", 5, 1},
                              {"Beta", 2, 1}, {"Gamma", 3, 2}});
  EXPECT_EQ(listed(section), moved);
  expect_sound_list(section);

  OpenSection reopened = committed_and_reopened(section);
  EXPECT_EQ(listed(reopened), moved);
  expect_sound_list(reopened);
  auto conflicts = list_pages_with_metadata(reopened);
  ASSERT_TRUE(conflicts);
  EXPECT_TRUE(conflicts->empty());

  // Removing the first page makes the next one top-level; removing Beta puts Gamma under Epsilon.
  edit(reopened, {}, {space_of(4), space_of(2)});
  const auto removed = entries({{"Spaced ", 6, 1}, {"Alpha", 1, 1}, {"Epsilon", 5, 1}, {"Gamma", 3, 2}});
  EXPECT_EQ(listed(reopened), removed);
  // Outdenting a subpage with Keep starts a series of its own.
  edit(reopened, {keep(53, 3, 1), before(54, 1, std::nullopt, 1)});
  const auto last = entries({{"Spaced ", 6, 1}, {"Epsilon", 5, 1}, {"Gamma", 3, 1}, {"Alpha", 1, 1}});
  EXPECT_EQ(listed(reopened), last);

  OpenSection again = committed_and_reopened(reopened);
  EXPECT_EQ(listed(again), last);
  // The whole document reader finds the same pages in the written file.
  auto read = testing::read_back(current_image(again));
  ASSERT_TRUE(read);
  auto document = decode_document(read->revisions);
  ASSERT_TRUE(document) << to_string(document.error());
  auto pages = section_pages(*document);
  ASSERT_TRUE(pages) << to_string(pages.error());
  std::vector<ExGuid> spaces;
  for (const SectionPage& page : *pages) spaces.push_back(page.space);
  EXPECT_EQ(spaces, (std::vector<ExGuid>{space_of(6), space_of(5), space_of(3), space_of(1)}));
  expect_sound_list(again);
  auto children = section_root_children(again);
  ASSERT_TRUE(children);
  EXPECT_EQ(children->size(), 4u);

  // Removing every page leaves an empty list and a root listing no series.
  edit(again, {}, {space_of(6), space_of(5), space_of(3), space_of(1)});
  EXPECT_TRUE(listed(again).empty());
  OpenSection empty = committed_and_reopened(again);
  EXPECT_TRUE(listed(empty).empty());
  auto none = section_root_children(empty);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(PageListEdits, ChangesOnlyWhatTheEditNeeds) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = section_of({"Alpha", "Beta"});
  OpenSection stored = committed_and_reopened(section);
  // The level the page has already: nothing to write.
  auto same = edit_page_list(stored, std::vector{keep(60, 2, 1)}, {});
  ASSERT_TRUE(same) << to_string(same.error());
  EXPECT_TRUE(same->empty());
  // Another level: the page's metadata and its copy; the series keeps its pages and copies.
  auto indented = edit_page_list(stored, std::vector{keep(61, 2, 2)}, {});
  ASSERT_TRUE(indented) << to_string(indented.error());
  ASSERT_EQ(indented->size(), 2u);
  std::set<ExGuid> spaces;
  for (const auto& [space, objects] : *indented) spaces.insert(space);
  EXPECT_EQ(spaces, (std::set<ExGuid>{stored.root, space_of(2)}));
}

// The stored image of a section of Alpha, Beta and Beta's subpage Gamma.
std::vector<std::uint8_t> three_pages() {
  OpenSection made = section_of({"Alpha", "Beta", "Gamma"});
  edit(made, {keep(70, 3, 2)});
  OpenSection base = committed_and_reopened(made);
  return current_image(base);
}

// Each bad request, on a section of Alpha, Beta and Beta's subpage Gamma: its message, and nothing changed.
TEST(PageListEdits, RefusedRequestsChangeNothing) {
  const ScopedEditTimeOverride time(kEditTime);
  const std::vector<std::uint8_t> stored = three_pages();
  const auto start = entries({{"Alpha", 1, 1}, {"Beta", 2, 1}, {"Gamma", 3, 2}});
  const ExGuid copy_of_alpha = metadata_copy_identity(guid_of(1));

  struct Case {
    const char* name;
    std::vector<PageEdit> edits;
    std::vector<ExGuid> removals;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"both lists", {keep(80, 1, 1)}, {space_of(2)}, "Choose page placement or page removal for one operation"},
      {"a page removed twice", {}, {space_of(2), space_of(2)}, "Choose distinct existing page spaces for removal"},
      {"a zero page removed", {}, {ExGuid{}}, "Choose distinct existing page spaces for removal"},
      {"level 0", {keep(80, 2, 0)}, {}, kChoosePageSpaceAndLevel},
      {"level 4", {keep(80, 2, 4)}, {}, kChoosePageSpaceAndLevel},
      {"a zero page", {PageEdit{guid_of(80), ExGuid{}, 1, page_position::Keep{}}}, {}, kChoosePageSpaceAndLevel},
      {"the page as its own anchor", {before(80, 2, 2, 1)}, {}, kChooseDifferentAnchor},
      {"one page twice", {keep(80, 2, 1), keep(81, 2, 1)}, {}, "Use distinct page and edit identities within a batch"},
      {"one edit identity twice", {keep(80, 2, 1), keep(80, 3, 2)}, {}, "Use distinct page and edit identities within a batch"},
      {"removing a page not in the section", {}, {space_of(9)}, "The selected page is no longer in the section"},
      {"placing a page not in the section", {keep(80, 9, 1)}, {}, "The selected page is no longer in the section"},
      {"an anchor not in the section", {before(80, 2, 9, 1)}, {}, "The movement anchor is no longer in the section"},
      {"the first page indented", {keep(80, 1, 2)}, {}, "The section's first page must have indentation level 1"},
      {"a new series named like a metadata copy",
       {PageEdit{copy_of_alpha.guid, space_of(3), 1, page_position::Keep{}}}, {},
       "The new page-series identity already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::open_or_fail(stored);
    auto changes = edit_page_list(section, c.edits, c.removals);
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error(), (Error{0, c.message}));
    EXPECT_EQ(listed(section), start);
    EXPECT_EQ(current_image(section), stored);
    EXPECT_FALSE(section.failed);
  }
}

// Sets a reference list of a stored object of the section space.
Result<void> set_references(OpenSection& section, const ExGuid& object, std::uint32_t property,
                            const std::vector<ExGuid>& ids) {
  auto working = working_revision(section, section.root);
  if (!working) return std::unexpected(working.error());
  auto editable = editable_properties((*working)->objects.revision.objects.at(object));
  if (!editable) return std::unexpected(editable.error());
  if (auto set = set_reference_list(*editable, property, ids); !set) return std::unexpected(set.error());
  auto applied = apply_object_changes(section, section.root, {}, {{object, std::move(*editable)}});
  if (!applied) return std::unexpected(applied.error());
  return {};
}

// The series a new page started.
ExGuid series_of(OpenSection&, std::uint8_t page) { return ExGuid{guid_of(page), 2}; }

// Each broken stored list refuses every batch, the empty one included.
TEST(PageListEdits, BrokenStoredListsAreRefused) {
  const ScopedEditTimeOverride time(kEditTime);
  const std::vector<std::uint8_t> stored = three_pages();
  const ExGuid copy_of_beta = metadata_copy_identity(guid_of(2));
  const std::vector<std::uint8_t> short_identifier = {1, 2, 3, 4};
  const std::vector<std::uint8_t> alpha_identifier = guid_value(guid_of(1));

  struct Case {
    const char* name;
    std::function<Result<void>(OpenSection&)> breaks;
    const char* message;
  };
  const auto page_property = [](std::uint8_t page, std::uint32_t property, std::vector<std::uint8_t> value) {
    return [=](OpenSection& section) -> Result<void> {
      auto edited = testing::edit_property(section, space_of(page), ExGuid{guid_of(page), 11}, property, value);
      if (!edited) return std::unexpected(edited.error());
      return {};
    };
  };
  const std::vector<Case> cases = {
      {"no section root",
       [](OpenSection& section) -> Result<void> {
         auto working = working_revision(section, section.root);
         if (!working) return std::unexpected(working.error());
         (*working)->objects.revision.roots.erase(1);
         return {};
       },
       "Section root is unavailable"},
      {"a read-only section",
       [](OpenSection& section) -> Result<void> {
         auto working = working_revision(section, section.root);
         if (!working) return std::unexpected(working.error());
         const ExGuid root = (*working)->objects.revision.roots.at(1);
         auto flagged = set_flag_property((*working)->objects.revision.objects.at(root), kReadOnlyFlag, true);
         if (!flagged) return std::unexpected(flagged.error());
         auto applied = apply_object_changes(section, section.root, {}, {{root, std::move(*flagged)}});
         if (!applied) return std::unexpected(applied.error());
         return {};
       },
       "Choose an editable section for page editing"},
      {"a listed page the section lacks",
       [](OpenSection& section) -> Result<void> {
         section.spaces.erase(space_of(3));
         return {};
       },
       "Object space has no active default revision"},
      {"a page listed twice",
       [&](OpenSection& section) {
         return set_references(section, series_of(section, 2), kChildSpacesPid, {space_of(2), space_of(3), space_of(3)});
       },
       "Each page space must contain one page with a valid level"},
      {"level 5", page_property(2, kPageLevelPid, testing::u32_bytes(5)),
       "Each page space must contain one page with a valid level"},
      {"a series starting at a subpage", page_property(2, kPageLevelPid, testing::u32_bytes(2)),
       "A page series must start with its only top-level page"},
      {"an identifier of 4 bytes", page_property(1, kEntityGuidPid, short_identifier),
       "Page metadata needs its page identifier"},
      {"two pages with one identifier", page_property(2, kEntityGuidPid, alpha_identifier),
       "Pages must have distinct metadata identifiers"},
      {"a copy listed twice",
       [&](OpenSection& section) {
         return set_references(section, series_of(section, 2), kMetadataCopiesPid, {copy_of_beta, copy_of_beta});
       },
       "Each page needs its own ordinary metadata copy"},
      {"a series listed as a copy",
       [&](OpenSection& section) {
         return set_references(section, series_of(section, 1), kMetadataCopiesPid, {series_of(section, 2)});
       },
       "Each page needs its own ordinary metadata copy"},
      {"a copy of another series' page",
       [&](OpenSection& section) {
         return set_references(section, series_of(section, 1), kMetadataCopiesPid, {copy_of_beta});
       },
       "Metadata copy must identify a page in its series"},
      {"copies that are not references",
       [&](OpenSection& section) -> Result<void> {
         auto working = working_revision(section, section.root);
         if (!working) return std::unexpected(working.error());
         auto editable = editable_properties((*working)->objects.revision.objects.at(series_of(section, 1)));
         if (!editable) return std::unexpected(editable.error());
         const std::uint32_t copies = kMetadataCopiesPid;
         if (auto removed = replace_properties(editable->bytes, std::span(&copies, 1)); !removed) {
           return std::unexpected(removed.error());
         }
         const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
         const PropertyUpdateView update(0x1C003442, bytes);
         if (auto patched = patch_properties(editable->bytes, std::span(&update, 1)); !patched) {
           return std::unexpected(patched.error());
         }
         auto applied = apply_object_changes(section, section.root, {}, {{series_of(section, 1), std::move(*editable)}});
         if (!applied) return std::unexpected(applied.error());
         return {};
       },
       "Page metadata copies must be object references"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::open_or_fail(stored);
    ASSERT_TRUE(c.breaks(section));
    for (const bool removing : {false, true}) {
      std::vector<ExGuid> removals;
      if (removing) removals.push_back(space_of(2));
      auto changes = edit_page_list(section, {}, removals);
      ASSERT_FALSE(changes);
      EXPECT_EQ(changes.error(), (Error{0, c.message}));
    }
  }
}

TEST(PageListEdits, OnlyOrdinaryPagesAreRemoved) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = section_of({"Alpha"});
  PageCreation odd = creation(2, "Odd");
  auto page = insert_new_page(section, odd);
  ASSERT_TRUE(page);
  page->page_objects.at(ExGuid{odd.guid, 10}).jcid = 0x00060099;  // a manifest of another kind
  ASSERT_TRUE(apply_object_changes(section, section.root, {}, page->section_changes));
  ASSERT_TRUE(add_object_space(section, space_of(2), page->roles, page->page_objects));
  auto removed = edit_page_list(section, {}, std::vector{space_of(2)});
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), (Error{0, "Choose ordinary pages for removal"}));
}

// A page added without a metadata copy: its series lists no copies, and its derived copy identity names
// nothing yet.
void add_page_without_copy(OpenSection& section, std::uint8_t tag) {
  const PageCreation made = creation(tag, "Copyless");
  auto page = insert_new_page(section, made);
  ASSERT_TRUE(page) << to_string(page.error());
  page->section_changes.erase(metadata_copy_identity(made.guid));
  EditableObject& series = page->section_changes.at(ExGuid{made.guid, 2});
  const std::uint32_t copies = kMetadataCopiesPid;
  ASSERT_TRUE(replace_properties(series.bytes, std::span(&copies, 1)));
  ASSERT_TRUE(apply_object_changes(section, section.root, {}, page->section_changes));
  ASSERT_TRUE(add_object_space(section, space_of(tag), page->roles, page->page_objects));
}

TEST(PageListEdits, IdentitiesThatWouldOverlapAreRefused) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = section_of({"Alpha"});
  add_page_without_copy(section, 2);
  expect_sound_list(section);
  const Guid derived = metadata_copy_identity(guid_of(2)).guid;

  // Moving the page to start a series named like the copy it is about to get.
  const PageEdit first{derived, space_of(2), 1, page_position::Before{space_of(1)}};
  auto series_and_copy = edit_page_list(section, std::vector{first}, {});
  ASSERT_FALSE(series_and_copy);
  EXPECT_EQ(series_and_copy.error(), (Error{0, "Page-series and metadata identities overlap"}));

  // A series taking that identity first, then the page getting its copy.
  edit(section, {PageEdit{derived, space_of(1), 1, page_position::Before{}}});
  EXPECT_EQ(listed(section), entries({{"Copyless", 2, 1}, {"Alpha", 1, 1}}));
  auto copy_over_series = edit_page_list(section, std::vector{before(90, 2, std::nullopt, 1)}, {});
  ASSERT_FALSE(copy_over_series);
  EXPECT_EQ(copy_over_series.error(), (Error{0, "Page metadata identities overlap"}));
  EXPECT_EQ(listed(section), entries({{"Copyless", 2, 1}, {"Alpha", 1, 1}}));
}

}  // namespace page_list_edits_test
}  // namespace
}  // namespace onestore
