#include "onestore/section/pages/new_page.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace new_page_test {

constexpr std::uint64_t kEditTime = 132670944000000000ull;  // 2021-06-02 08:00 UTC
constexpr std::uint32_t kEditTime32 = 1307088000;           // the same, as Time32
constexpr std::uint64_t kTime32Start = 119600064000000000ull;
constexpr std::uint64_t kTime32Span = 42949672959999999ull;

ExGuid page_space(std::uint8_t n) { return ExGuid{testing::test_guid(n), 1}; }

PageCreation titled(std::uint8_t tag, std::string title) {
  PageCreation c;
  c.guid = testing::test_guid(tag);
  c.series_guid = testing::test_guid(tag, 2);
  c.title = std::move(title);
  c.author = "ann marie  lee";
  c.created = kEditTime32;
  return c;
}

OpenSection empty_section() {
  auto image = create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << to_string(image.error());
    return OpenSection{};
  }
  return testing::open_or_fail(*image);
}

TEST(PagePlacement, ConstructorsCheckLevelsAndAnchors) {
  const ExGuid page = page_space(1);
  for (const std::uint32_t level : {1u, 2u, 3u}) {
    auto near = page_placement_near(page, std::nullopt, level);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->level, level);
    EXPECT_EQ(near->position, PagePosition(page_position::Before{}));
    auto keep = page_placement_in_space(page, level);
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->position, PagePosition(page_position::Keep{}));
    EXPECT_NE(near->guid, keep->guid);
  }
  struct Case {
    const char* name;
    std::function<Result<PageEdit>()> make;
    const char* message;
  };
  const PageEdit existing{testing::test_guid(9), page, 1, page_position::Keep{}};
  const std::vector<Case> cases = {
      {"level 0", [&] { return page_placement_near(page, std::nullopt, 0); }, kChoosePageSpaceAndLevel},
      {"level 4", [&] { return page_placement_in_space(page, 4); }, kChoosePageSpaceAndLevel},
      {"a zero page", [&] { return page_placement_in_space(ExGuid{}, 1); }, kChoosePageSpaceAndLevel},
      {"the page as anchor", [&] { return page_placement_near(page, page, 1); }, kChooseDifferentAnchor},
      {"a zero anchor", [&] { return page_placement_near(page, ExGuid{Guid{}, 3}, 1); }, kChooseDifferentAnchor},
      {"a kept edit at level 4", [&] { return page_placement_with_anchor(existing, std::nullopt, 4); },
       kChoosePageSpaceAndLevel},
      {"a kept edit before itself", [&] { return page_placement_with_anchor(existing, page, 1); },
       kChooseDifferentAnchor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = c.make();
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), (Error{0, c.message}));
  }
  // The page's GUID with another number is another page; a kept edit keeps its identity.
  const ExGuid sibling{page.guid, 2};
  auto moved = page_placement_with_anchor(existing, sibling, 2);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (PageEdit{existing.guid, page, 2, page_position::Before{sibling}}));
}

TEST(PageCreationRecords, SettersValidateTheirResult) {
  const ScopedEditTimeOverride time(kEditTime);
  auto fresh = new_page_creation(std::nullopt, std::string("Plan"), "");
  ASSERT_TRUE(fresh) << to_string(fresh.error());
  EXPECT_EQ(fresh->created, kEditTime32);
  EXPECT_NE(fresh->guid, fresh->series_guid);

  const auto filled = [](std::uint8_t byte) {
    Guid g;
    g.bytes.fill(byte);
    return g;
  };
  struct Case {
    const char* name;
    std::function<Result<PageCreation>()> make;
    const char* message;
  };
  const PageCreation base = *fresh;
  PageCreation untitled = base;
  untitled.title.reset();
  const std::vector<Case> cases = {
      {"a line feed", [&] { return new_page_creation(std::nullopt, std::string("a\nb"), "Ann"); }, kInvalidPageCreation},
      {"a carriage return", [&] { return new_page_creation(std::nullopt, std::string("a\rb"), "Ann"); }, kInvalidPageCreation},
      {"a NUL", [&] { return new_page_creation(std::nullopt, std::string("a\0b", 3), "Ann"); }, kInvalidPageCreation},
      {"a placeholder", [&] { return new_page_creation(std::nullopt, std::string("a\xEF\xB7\x9F"), "Ann"); }, kInvalidPageCreation},
      {"an object mark", [&] { return new_page_creation(std::nullopt, std::string("\xEF\xBF\xBC"), "Ann"); }, kInvalidPageCreation},
      {"an author with NUL", [&] { return new_page_creation(std::nullopt, std::nullopt, std::string("A\0n", 3)); }, kInvalidPageCreation},
      {"a zero anchor", [&] { return page_creation_with_anchor(base, ExGuid{Guid{}, 0}); }, kInvalidPageCreation},
      {"a date on an untitled page", [&] { return set_page_date(untitled, "1 June", "10:00"); }, "Only a titled page shows its date"},
      {"a date text with a line feed", [&] { return set_page_date(base, "1\nJune", "10:00"); }, kInvalidPageCreation},
      {"a time text with an object mark", [&] { return set_page_date(base, "1 June", "\xEF\xBF\xBC"); }, kInvalidPageCreation},
      {"a zero kept identity", [&] { return keep_page_identity(base, Guid{}, kTime32Start); }, "Keep an existing page identity"},
      {"a kept time before 1980", [&] { return keep_page_identity(base, filled(1), kTime32Start - 1); },
       "The kept creation time is outside the format's range"},
      {"a kept time past the range", [&] { return keep_page_identity(base, filled(1), kTime32Start + kTime32Span + 1); },
       "The kept creation time is outside the format's range"},
      {"a zero page identity", [&] { return page_creation_with_guid(base, filled(0)); }, kInvalidPageCreation},
      {"a zero series identity", [&] { return page_creation_with_guid(base, filled(0x5A)); }, kInvalidPageCreation},
      {"an empty title font", [&] { return set_page_title_format(base, "", std::nullopt); }, kInvalidPageCreation},
      {"a title font with NUL", [&] { return set_page_title_format(base, std::string("A\0", 2), 7); }, kInvalidPageCreation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = c.make();
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), (Error{0, c.message}));
  }
  auto start = keep_page_identity(base, filled(1), kTime32Start);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->created, 0u);
  auto end = keep_page_identity(base, filled(1), kTime32Start + kTime32Span);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->created, 0xFFFFFFFFu);
  auto renamed = page_creation_with_guid(base, filled(0x11));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->series_guid, filled(0x11 ^ 0x5A));
  auto dated = set_page_date(base, "1 June", "10:00");
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->date, (std::pair<std::string, std::string>{"1 June", "10:00"}));
}

TEST(PageCreationRecords, EditTimesOutsideTheRangeAreRefused) {
  struct Case {
    std::uint64_t at;
    const char* message;
  };
  for (const Case& c : {Case{116444736000000000ull - 1, "An edit time precedes the Unix epoch"},
                        Case{kTime32Start - 10000000, "System time exceeds the Time32 range"}}) {
    const ScopedEditTimeOverride time(c.at);
    auto made = new_page_creation(std::nullopt, std::nullopt, "Ann");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), (Error{0, c.message}));
  }
}

// The stored properties of one new object, by whole identifier: value bytes, or the CompactIDs referenced.
std::map<std::uint32_t, std::vector<std::uint8_t>> properties_of(const EditableObject& object) {
  std::map<std::uint32_t, std::vector<std::uint8_t>> out;
  auto parsed = parse_property_set(object.bytes);
  EXPECT_TRUE(parsed);
  if (!parsed) return out;
  for (const PropertyEntry& entry : parsed->sets.front()) {
    std::vector<std::uint8_t> bytes;
    if (const auto* b = std::get_if<property_value::Bytes>(&entry.value)) bytes.assign(b->bytes.begin(), b->bytes.end());
    if (const auto* r = std::get_if<property_value::References>(&entry.value)) bytes.assign(r->ids.begin(), r->ids.end());
    out.emplace(entry.id, std::move(bytes));
  }
  return out;
}

TEST(NewPages, ObjectsOfUntitledTitledAndDatedPages) {
  OpenSection section = empty_section();
  PageCreation untitled = titled(1, "");
  untitled.title.reset();
  auto plain = insert_new_page(section, untitled);
  ASSERT_TRUE(plain) << to_string(plain.error());
  EXPECT_EQ(plain->page_objects.size(), 3u);
  EXPECT_EQ(plain->roles, (std::map<std::uint32_t, ExGuid>{{1, {untitled.guid, 10}}, {2, {untitled.guid, 11}}}));
  auto page_node = properties_of(plain->page_objects.at({untitled.guid, 12}));
  EXPECT_FALSE(page_node.contains(kStructurePid));
  EXPECT_EQ(page_node.at(kAuthorInitialsPid), utf16le_bytes("AML"));
  EXPECT_EQ(properties_of(plain->page_objects.at({untitled.guid, 11})).at(kTitlePid), utf16le_bytes(""));
  EXPECT_EQ(plain->section_changes.size(), 3u);

  PageCreation spaced = titled(2, "  Plan ");
  auto with_title = insert_new_page(section, spaced);
  ASSERT_TRUE(with_title);
  EXPECT_EQ(with_title->page_objects.size(), 10u);
  EXPECT_EQ(properties_of(with_title->page_objects.at({spaced.guid, 16})).at(kTextUnicodePid), utf16le_bytes("  Plan "));
  EXPECT_EQ(properties_of(with_title->page_objects.at({spaced.guid, 11})).at(kTitlePid), utf16le_bytes("Plan "));
  EXPECT_EQ(properties_of(with_title->section_changes.at(metadata_copy_identity(spaced.guid))).at(kTitlePid),
            utf16le_bytes("Plan "));
  EXPECT_EQ(properties_of(with_title->page_objects.at({spaced.guid, 13})).at(kChildrenPid), testing::u32_bytes(14));

  PageCreation dated = titled(3, "Plan");
  dated.date = std::pair<std::string, std::string>{"1 June", "10\xE2\x80\x94" "11"};  // the time holds U+2014
  auto with_date = insert_new_page(section, dated);
  ASSERT_TRUE(with_date);
  EXPECT_EQ(with_date->page_objects.size(), 16u);
  auto date_text = properties_of(with_date->page_objects.at({dated.guid, 22}));
  EXPECT_EQ(date_text.at(kTextAsciiPid), (std::vector<std::uint8_t>{'1', ' ', 'J', 'u', 'n', 'e'}));
  auto time_text = properties_of(with_date->page_objects.at({dated.guid, 25}));
  EXPECT_FALSE(time_text.contains(kTextAsciiPid));
  EXPECT_EQ(time_text.at(kTextUnicodePid), utf16le_bytes("10\xE2\x80\x94" "11"));
  std::vector<std::uint8_t> both = testing::u32_bytes(14);
  for (std::uint8_t b : testing::u32_bytes(20)) both.push_back(b);
  EXPECT_EQ(properties_of(with_date->page_objects.at({dated.guid, 13})).at(kChildrenPid), both);
}

TEST(NewPages, RefusedInsertionsChangeNothing) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = empty_section();
  PageCreation first = titled(1, "First"), second = titled(2, "Second");
  ASSERT_TRUE(testing::add_new_page(section, first));
  // A subpage: the second page joins the first page's series.
  ASSERT_TRUE(testing::add_new_page(section, second));
  auto indent = edit_page_list(section, std::vector{PageEdit{testing::test_guid(0x40), page_space(2), 2, page_position::Keep{}}}, {});
  ASSERT_TRUE(indent);
  ASSERT_TRUE(testing::apply_page_list_changes(section, std::move(*indent)));
  OpenSection stored = testing::committed_and_reopened(section);
  const std::vector<std::uint8_t> image = current_image(stored);

  PageCreation before_subpage = titled(3, "Third");
  before_subpage.before = page_space(2);
  PageCreation conflict_before = titled(4, "Fourth");
  conflict_before.before = page_space(1);
  PageCreation invalid = titled(5, "Fi\nfth");
  struct Case {
    const char* name;
    std::function<Result<NewPage>(OpenSection&)> insert;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"the same page again", [&](OpenSection& s) { return insert_new_page(s, first); },
       "This page identity already exists; reconcile the original creation"},
      {"before a subpage", [&](OpenSection& s) { return insert_new_page(s, before_subpage); },
       "Insert before the first page of an existing series, or append"},
      {"a conflict page with an anchor", [&](OpenSection& s) { return insert_conflict_page(s, conflict_before, "x", 1); },
       "A conflict page is not placed in the page list"},
      {"an invalid creation", [&](OpenSection& s) { return insert_new_page(s, invalid); }, kInvalidPageCreation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection open = testing::open_or_fail(image);
    auto inserted = c.insert(open);
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error(), (Error{0, c.message}));
    EXPECT_EQ(current_image(open), image);
  }

  // The section's own identities: (G, 2) or (M, 1) already an object there.
  OpenSection open = testing::open_or_fail(image);
  auto working = working_revision(open, open.root);
  ASSERT_TRUE(working);
  PageCreation reused = titled(7, "Seventh");
  reused.guid = testing::test_guid(1);  // its series (G, 2) is the first page's series
  open.spaces.erase(page_space(1));     // so that only the section's identities clash
  auto clash = build_new_page(reused, **working);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), (Error{0, "The new page's section identities already exist"}));

  // A read-only section takes no new page.
  const ExGuid root = (*working)->objects.revision.roots.at(1);
  auto flagged = set_flag_property((*working)->objects.revision.objects.at(root), kReadOnlyFlag, true);
  ASSERT_TRUE(flagged);
  ASSERT_TRUE(apply_object_changes(open, open.root, {}, {{root, std::move(*flagged)}}));
  auto refused = insert_new_page(open, titled(8, "Eighth"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{0, "Choose an editable section for the new page"}));
}

TEST(NewPages, ConflictPagesStayOutOfThePageList) {
  const ScopedEditTimeOverride time(kEditTime);
  OpenSection section = empty_section();
  ASSERT_TRUE(testing::add_new_page(section, titled(1, "First")));
  PageCreation conflict = titled(2, "Mine");
  conflict.author = "";
  auto page = insert_conflict_page(section, conflict, "Theirs", 2);
  ASSERT_TRUE(page) << to_string(page.error());
  const EditableObject& metadata = page->page_objects.at({conflict.guid, 11});
  EXPECT_EQ(metadata.jcid, kConflictMetadataJcid);
  auto stored = properties_of(metadata);
  EXPECT_EQ(stored.at(kTitlePid), utf16le_bytes("Theirs"));
  EXPECT_EQ(stored.at(kConflictInitialsPid), utf16le_bytes(""));
  EXPECT_EQ(stored.at(kPageLevelPid), testing::u32_bytes(2));
  ASSERT_TRUE(add_object_space(section, ExGuid{conflict.guid, 1}, page->roles, page->page_objects));
  auto pages = list_pages(section);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 1u);

  // Finding a page by its management identity among the section's metadata copies.
  auto working = working_revision(section, section.root);
  ASSERT_TRUE(working);
  const std::vector<ExGuid> copies = {metadata_copy_identity(conflict.guid), metadata_copy_identity(testing::test_guid(1))};
  auto found = page_with_management_guid(copies, testing::test_guid(1), **working);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, copies[1]);
  auto none = page_with_management_guid(copies, testing::test_guid(9), **working);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace new_page_test
}  // namespace
}  // namespace onestore
