#include "onestore/page/open.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/page/build.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace open_test {

constexpr std::uint64_t kEditTime = 132670944000000000ull;  // 2021-06-02 08:00 UTC

testing::SectionStore versioned_section() { return testing::build_section(testing::versioned_section_spec()); }

// The text of the page's first paragraph outside its title.
std::string first_text(const Result<Page>& page) {
  if (!page) {
    ADD_FAILURE() << to_string(page.error());
    return {};
  }
  for (const PageObject& object : page->objects) {
    const auto* outline = std::get_if<Outline>(&object);
    if (!outline || outline->title || outline->paragraphs.empty()) continue;
    if (const auto* text = std::get_if<TextObject>(&outline->paragraphs.front().content)) return text->text.text;
  }
  ADD_FAILURE() << "no paragraph";
  return {};
}

std::vector<ExGuid> contexts(const OpenSection& section, const ExGuid& page) {
  auto versions = page_versions(section, page);
  if (!versions) {
    ADD_FAILURE() << to_string(versions.error());
    return {};
  }
  std::vector<ExGuid> out;
  for (const ListedVersion& listed : *versions) out.push_back(listed.version.version);
  return out;
}

ExGuid filed_context(ExGuid revision) {
  for (std::size_t i = 0; i < 16; ++i) revision.guid.bytes[i] ^= kVersionContextMask[i];
  return revision;
}

Guid restore_guid(std::uint8_t tag) { return testing::test_guid(tag, 0x77); }

TEST(PageVersions, ListedOpenedAndRestored) {
  const ScopedEditTimeOverride time(kEditTime);
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& ids = built.pages[0];
  OpenSection section = testing::open_or_fail(built.image);

  auto listed = page_versions(section, ids.space);
  ASSERT_TRUE(listed) << to_string(listed.error());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].version.author, "Ann Lee");
  EXPECT_TRUE((*listed)[0].version.modified);
  EXPECT_EQ(contexts(section, ids.space), ids.versions);
  auto all = section_page_versions(section);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(all->front().page, ids.space);

  // Each version shows the page as it was; the page itself shows its latest state.
  EXPECT_EQ(first_text(open_page_model(section, ids.space)), "Text (edit 1) (edit 2)");
  EXPECT_EQ(first_text(open_page_version(section, ids.space, ids.versions[0])), "Text (edit 1)");
  EXPECT_EQ(first_text(open_page_version(section, ids.space, ids.versions[1])), "Text");
  auto unknown = open_page_version(section, ids.space, ExGuid{testing::test_guid(0x99), 1});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), (Error{0, "The page has no such version"}));

  // Restoring the oldest: the stored state is filed first, as the newest version.
  auto restored = restore_page_version(section, "Bo", ids.space, ids.versions[1], restore_guid(1));
  ASSERT_TRUE(restored) << to_string(restored.error());
  EXPECT_EQ(*restored, RestoreOutcome{restore_outcome::Restored{}});
  EXPECT_EQ(first_text(open_page_model(section, ids.space)), "Text");
  const ExGuid filed = filed_context(ids.revision);
  EXPECT_EQ(contexts(section, ids.space), (std::vector<ExGuid>{filed, ids.versions[0], ids.versions[1]}));
  EXPECT_EQ(first_text(open_page_version(section, ids.space, filed)), "Text (edit 1) (edit 2)");

  // The same restore again is refused and changes nothing; an unlisted version is missing.
  auto again = restore_page_version(section, "Bo", ids.space, ids.versions[1], restore_guid(1));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (Error{0, kRestoreIdentityInUse}));
  EXPECT_EQ(contexts(section, ids.space).size(), 3u);
  EXPECT_EQ(first_text(open_page_model(section, ids.space)), "Text");
  EXPECT_FALSE(section.failed);
  const ExGuid absent{testing::test_guid(0x98), 1};
  auto missing = restore_page_version(section, "Bo", ids.space, absent, restore_guid(2));
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, RestoreOutcome{restore_outcome::Missing{absent}});

  // Written and read back.
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(first_text(open_page_model(reopened, ids.space)), "Text");
  EXPECT_EQ(contexts(reopened, ids.space), (std::vector<ExGuid>{filed, ids.versions[0], ids.versions[1]}));
  auto versions = page_versions(reopened, ids.space);
  ASSERT_TRUE(versions);
  // The filed content keeps its own author and time; the restored content names the restore's.
  EXPECT_EQ(versions->front().version.author, "Ann Lee");
  EXPECT_EQ(versions->front().version.modified, (*listed)[0].version.modified.value() + 10000000);  // a second on
  auto decoded = decode_space_revision(reopened, ids.space);
  ASSERT_TRUE(decoded);
  auto metadata = revision_metadata(*decoded);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->modified_filetime, kEditTime);
  const auto* restorer = kind_of<kind::Author>(decoded->objects, ExGuid{restore_guid(1), 2});
  ASSERT_TRUE(restorer);
  EXPECT_EQ(restorer->name, "Bo");
  EXPECT_EQ(first_text(open_page_version(reopened, ids.space, filed)), "Text (edit 1) (edit 2)");
  auto reused = restore_page_version(reopened, "Bo", ids.space, ids.versions[0], restore_guid(1));
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error(), (Error{0, kRestoreIdentityInUse}));
  auto zero = restore_page_version(reopened, "Bo", ids.space, ids.versions[0], Guid{});
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), (Error{0, kRestoreIdentityInUse}));
}

// A protected section stores its versions encrypted like the rest: they open, and a restore writes
// them back, under the section's key.
TEST(PageVersions, AProtectedSectionsVersionsOpenAndRestoreUnderItsKey) {
  const ScopedEditTimeOverride time(kEditTime);
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& ids = built.pages[0];
  const SectionProtection protection = testing::cheap_protection();
  auto image = testing::rewritten_image(built.image, &protection);
  ASSERT_TRUE(image) << to_string(image.error());
  auto opened = open_protected_section_image(std::make_shared<ClearArena>(), *image, protection);
  ASSERT_TRUE(opened);
  OpenSection& section = *opened;
  EXPECT_EQ(contexts(section, ids.space), ids.versions);
  EXPECT_EQ(first_text(open_page_version(section, ids.space, ids.versions[0])), "Text (edit 1)");
  EXPECT_EQ(first_text(open_page_version(section, ids.space, ids.versions[1])), "Text");

  auto restored = restore_page_version(section, "Bo", ids.space, ids.versions[1], restore_guid(1));
  ASSERT_TRUE(restored) << to_string(restored.error());
  EXPECT_EQ(first_text(open_page_model(section, ids.space)), "Text");
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  auto reopened = open_protected_section_image(std::make_shared<ClearArena>(), current_image(section), protection);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(first_text(open_page_model(*reopened, ids.space)), "Text");
  // The content it replaced is filed as the newest version (the rewritten file numbers its revisions anew).
  const std::vector<ExGuid> after = contexts(*reopened, ids.space);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(std::vector<ExGuid>(after.begin() + 1, after.end()), ids.versions);
  EXPECT_EQ(first_text(open_page_version(*reopened, ids.space, after[0])), "Text (edit 1) (edit 2)");
  EXPECT_EQ(first_text(open_page_version(*reopened, ids.space, ids.versions[0])), "Text (edit 1)");
}

TEST(PageVersions, ARestoreBeforeTheCommitFilesAQueuedRevision) {
  const ScopedEditTimeOverride time(kEditTime);
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& ids = built.pages[0];
  OpenSection section = testing::open_or_fail(built.image);
  ASSERT_TRUE(restore_page_version(section, "Bo", ids.space, ids.versions[0], restore_guid(1)));
  // The first restore's result is not stored yet: the second files it as the revision (g, 1), queued.
  ASSERT_TRUE(restore_page_version(section, "Bo", ids.space, ids.versions[1], restore_guid(2)));
  const ExGuid queued = filed_context(ExGuid{restore_guid(2), 1});
  const std::vector<ExGuid> expected = {queued, filed_context(ids.revision), ids.versions[0], ids.versions[1]};
  EXPECT_EQ(contexts(section, ids.space), expected);
  EXPECT_EQ(first_text(open_page_model(section, ids.space)), "Text");
  EXPECT_EQ(first_text(open_page_version(section, ids.space, queued)), "Text (edit 1)");
  auto saving = restore_page_version(section, "Bo", ids.space, queued, restore_guid(3));
  ASSERT_FALSE(saving);
  EXPECT_EQ(saving.error(), (Error{0, "This version is still saving. Restore it in a moment."}));

  // Once committed, the queued version is stored and restores.
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(contexts(reopened, ids.space), expected);
  EXPECT_EQ(first_text(open_page_version(reopened, ids.space, queued)), "Text (edit 1)");
  ASSERT_TRUE(restore_page_version(reopened, "Bo", ids.space, queued, restore_guid(3)));
  EXPECT_EQ(first_text(open_page_model(reopened, ids.space)), "Text (edit 1)");
  OpenSection last = testing::committed_and_reopened(reopened);
  EXPECT_EQ(first_text(open_page_model(last, ids.space)), "Text (edit 1)");
  EXPECT_EQ(contexts(last, ids.space).size(), 5u);
}

TEST(PageVersions, PagesWithoutHistoryListNone) {
  const testing::SectionStore built = versioned_section();
  OpenSection section = testing::open_or_fail(built.image);
  auto none = page_versions(section, built.pages[1].space);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto missing = restore_page_version(section, "Bo", built.pages[1].space, built.pages[0].versions[0], restore_guid(1));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(std::holds_alternative<restore_outcome::Missing>(*missing));
  auto other = open_page_model(section, built.pages[1].space);
  ASSERT_TRUE(other) << to_string(other.error());
  EXPECT_EQ(other->title, "Other");
}

TEST(PageVersions, BrokenHistoriesAndSectionsAreRefused) {
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& ids = built.pages[0];
  struct Case {
    const char* name;
    std::vector<ExGuid> children;  // of the history root; empty: the section's failed-edit flag is set
    const char* message;
  };
  OpenSection probe = testing::open_or_fail(built.image);
  const HistoryRevision& history = *probe.spaces.at(ids.space).history;
  const ExGuid root = history.objects.roots.at(1);
  ExGuid author;  // the history's author object
  for (const auto& [id, object] : history.objects.objects) {
    if (object.jcid == 0x00120001) author = id;
  }
  const std::vector<Case> cases = {
      {"a proxy the history lacks", {ExGuid{testing::test_guid(0x55), 1}}, "A version proxy is unavailable"},
      {"an author listed as a version", {author}, "A version history lists another kind of object"},
      {"a failed edit", {}, "A failed edit left the section to be reopened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::open_or_fail(built.image);
    HistoryRevision& held = *section.spaces.at(ids.space).history;
    if (c.children.empty()) {
      section.failed = true;
    } else {
      auto edited = editable_properties(held.objects.objects.at(root));
      ASSERT_TRUE(edited);
      ASSERT_TRUE(set_reference_list(*edited, 0x24001C20, c.children));
      held.changes.insert_or_assign(root, std::move(*edited));
    }
    auto restored = restore_page_version(section, "Bo", ids.space, ids.versions[0], restore_guid(1));
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), (Error{0, c.message}));
    EXPECT_TRUE(section.spaces.at(ids.space).queued_pairs.empty());
  }
}

TEST(PageVersions, AVersionWithoutARevisionIsRefused) {
  const testing::SectionStore built = versioned_section();
  const testing::PageIds& ids = built.pages[0];
  OpenSection section = testing::open_or_fail(built.image);
  auto listed = page_versions(section, ids.space);
  ASSERT_TRUE(listed);
  HistoryRevision& history = *section.spaces.at(ids.space).history;
  // A proxy naming a context the store assigns no revision to, listed first.
  const ExGuid proxy{testing::test_guid(0x61), 1};
  const ExGuid context{testing::test_guid(0x62), 1};
  const std::vector<PropertyUpdate> properties = {{0x3400347B, testing::u32_bytes((1u << 8) | 1)}};
  auto bytes = encode_property_set(properties);
  ASSERT_TRUE(bytes);
  const auto table = std::make_shared<const GlobalIdTable>(
      std::vector<GlobalIdTable::Entry>{{0, proxy.guid}, {1, context.guid}});
  history.changes.emplace(proxy, EditableObject{std::move(*bytes), table, 0x0006003D});
  const ExGuid root = history.objects.roots.at(1);
  auto edited = editable_properties(history.objects.objects.at(root));
  ASSERT_TRUE(edited);
  ASSERT_TRUE(set_reference_list(*edited, 0x24001C20, std::vector{proxy, listed->front().proxy}));
  history.changes.insert_or_assign(root, std::move(*edited));

  EXPECT_EQ(contexts(section, ids.space), (std::vector<ExGuid>{context, ids.versions[0]}));
  const Error unstored{0, "A version's revision is not stored"};
  auto opened = open_page_version(section, ids.space, context);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), unstored);
  auto restored = restore_page_version(section, "Bo", ids.space, context, restore_guid(1));
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), unstored);
  EXPECT_EQ(first_text(open_page_version(section, ids.space, ids.versions[0])), "Text (edit 1)");
}

TEST(OpenPageModel, TheTitleLosesEveryPlaceholder) {
  testing::SectionSpec spec;
  spec.pages.emplace_back().title = "Meeting\xEF\xB7\x9F notes";
  const testing::SectionStore built = testing::build_section(spec);
  OpenSection section = testing::open_or_fail(built.image);
  auto page = open_page_model(section, built.pages[0].space);
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(page->title, "Meeting notes");
}

TEST(OpenPageModel, ANewPageWithItsTitleAndDate) {
  const ScopedEditTimeOverride time(kEditTime);
  auto image = create_section_image("Notes.one", std::nullopt);
  ASSERT_TRUE(image);
  OpenSection section = testing::open_or_fail(*image);
  auto created = new_page_creation(std::nullopt, std::string("Plan"), "Ann Lee");
  ASSERT_TRUE(created);
  auto dated = set_page_date(*created, "2 June 2021", "08:00");
  ASSERT_TRUE(dated);
  ASSERT_TRUE(testing::add_new_page(section, *dated));
  const ExGuid space{dated->guid, 1};
  // From the working revision before the commit, and from the file after it.
  auto working = open_page_model(section, space);
  ASSERT_TRUE(working) << to_string(working.error());
  EXPECT_EQ(working->title, "Plan");
  EXPECT_EQ(page_date_texts(*working), (std::pair<std::string, std::string>{"2 June 2021", "08:00"}));
  OpenSection reopened = testing::committed_and_reopened(section);
  auto page = open_page_model(reopened, space);
  ASSERT_TRUE(page) << to_string(page.error());
  EXPECT_EQ(page->title, "Plan");
  EXPECT_EQ(page->identity, dated->guid);
  EXPECT_EQ(page_date_texts(*page), (std::pair<std::string, std::string>{"2 June 2021", "08:00"}));
  auto missing = open_page_model(reopened, ExGuid{testing::test_guid(0x70), 1});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (Error{0, "Object space has no active default revision"}));
}

// The section fixture's varied pages hold every kind of paragraph object, some pages several kinds (a
// table and ink, a picture and an attachment), each in a paragraph of its own: every page opens and the
// ink's strokes read as points.
TEST(OpenPageModel, EveryPageOfTheVariedSectionOpens) {
  const testing::SectionStore built = testing::build_section(testing::varied_section_spec(20));
  OpenSection section = testing::open_or_fail(built.image);
  std::size_t tables = 0, images = 0, attachments = 0, inks = 0;
  for (const testing::PageIds& ids : built.pages) {
    auto page = open_page_model(section, ids.space);
    if (!page) {
      ADD_FAILURE() << to_string(page.error());
      continue;
    }
    for (const PageObject& object : page->objects) {
      const auto* outline = std::get_if<Outline>(&object);
      if (!outline) continue;
      for (const PageParagraph& paragraph : outline->paragraphs) {
        tables += std::holds_alternative<Table>(paragraph.content);
        images += std::holds_alternative<Image>(paragraph.content);
        attachments += std::holds_alternative<Attachment>(paragraph.content);
        if (const auto* ink = std::get_if<Ink>(&paragraph.content)) {
          ++inks;
          for (const InkStroke& stroke : ink->strokes) EXPECT_GE(stroke.points.size(), 20u);
        }
      }
    }
  }
  EXPECT_EQ(tables, 7u);
  EXPECT_EQ(images, 5u);
  EXPECT_EQ(attachments, 4u);
  EXPECT_EQ(inks, 3u);
}

}  // namespace open_test
}  // namespace
}  // namespace onestore
