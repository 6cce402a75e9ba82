// Page copies as section operations, on pages of writer-made sections: the Import that brings a page back
// and the Conflict that keeps a competing version.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notebook/merge/page_copies.hpp"
#include "notebook/merge/tests/page_support.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/index.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"

namespace notebook::testing {
namespace {
namespace page_copies_test {

using onestore::ExGuid;
using onestore::Page;
namespace so = onestore::section_op;

void apply_or_fail(onestore::OpenSection& section, std::vector<onestore::Op> ops) {
  auto applied = onestore::apply_ops(section, "Ann", onestore::Edit{132670944000000000ull, std::move(ops)});
  ASSERT_TRUE(applied) << onestore::to_string(applied.error());
}

// Every identity a page model's index holds: page objects, outlines and paragraphs.
std::set<ExGuid> identities_of(const Page& page) {
  auto index = onestore::index_page_model(page, false);
  EXPECT_TRUE(index) << (index ? "" : onestore::to_string(index.error()));
  std::set<ExGuid> ids;
  if (!index) return ids;
  ids.insert(index->objects.begin(), index->objects.end());
  for (const auto& [id, outline] : index->outlines) ids.insert(id);
  for (const auto& [id, paragraph] : index->paragraphs) ids.insert(id);
  return ids;
}

// The text of the first paragraph of the page's first outline.
std::string first_text(const Page& page) {
  for (const auto& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      return std::get<onestore::TextObject>(outline->paragraphs.at(0).content).text.text;
    }
  }
  return "no outline";
}

void drop_titles(Page& page) {
  std::erase_if(page.objects, [](const onestore::PageObject& o) { return std::holds_alternative<onestore::Title>(o); });
}

// A page of the text section created with a title date, as the section then holds it.
Page dated_page() {
  auto section = open_text_section();
  auto creation = onestore::new_page_creation(std::nullopt, std::string("Dated"), "Ann");
  EXPECT_TRUE(creation);
  auto dated = onestore::set_page_date(std::move(*creation), "Monday, 2 March 2026", "09:30");
  EXPECT_TRUE(dated) << (dated ? "" : onestore::to_string(dated.error()));
  const ExGuid space{dated->guid, 1};
  apply_or_fail(section, {onestore::op::Section{so::Create{*dated}}});
  return model_of(section, space);
}

TEST(ImportPageOp, TheCreationFollowsThePage) {
  const auto section = open_text_section();
  const Page stored = model_of(section, text_page(0).space);
  ASSERT_TRUE(stored.identity && stored.created);
  struct Case {
    const char* name;
    Page page;
    std::optional<std::string> title;
    bool kept;
    std::optional<std::pair<std::string, std::string>> date;
  };
  std::vector<Case> cases;
  cases.push_back({"a stored page", stored, "Plans", true, std::nullopt});
  Page anonymous = stored;
  anonymous.identity.reset();
  cases.push_back({"no identity", anonymous, "Plans", false, std::nullopt});
  Page undated = stored;
  undated.created.reset();
  cases.push_back({"no creation time", undated, "Plans", false, std::nullopt});
  Page untitled = stored;
  drop_titles(untitled);
  cases.push_back({"no title object", untitled, std::nullopt, true, std::nullopt});
  cases.push_back({"a title showing its date", dated_page(), "Dated", true,
                   std::pair<std::string, std::string>{"Monday, 2 March 2026", "09:30"}});

  for (const Case& c : cases) {
    auto op = import_page_op(c.page, "Bea");
    ASSERT_TRUE(op) << c.name << ": " << onestore::to_string(op.error());
    const auto* import = std::get_if<so::Import>(&*op);
    ASSERT_NE(import, nullptr) << c.name;
    const onestore::PageCreation& creation = import->creation;
    EXPECT_EQ(creation.title, c.title) << c.name;
    EXPECT_EQ(creation.author, "Bea") << c.name;
    EXPECT_EQ(creation.before, std::nullopt) << c.name;
    EXPECT_EQ(creation.date, c.date) << c.name;
    if (c.kept) {
      ASSERT_TRUE(creation.kept) << c.name;
      EXPECT_EQ(creation.kept->first, *c.page.identity) << c.name;
      EXPECT_EQ(creation.kept->second, *c.page.created) << c.name;
    } else {
      EXPECT_EQ(creation.kept, std::nullopt) << c.name;
    }
    // The copy holds the same content under identities of its own.
    EXPECT_EQ(import->page.objects.size(), c.page.objects.size()) << c.name;
    EXPECT_EQ(import->page.title, c.page.title) << c.name;
    EXPECT_NE(import->page.identity, c.page.identity) << c.name;
    const std::set<ExGuid> old_ids = identities_of(c.page);
    for (const ExGuid& id : identities_of(import->page)) EXPECT_FALSE(old_ids.contains(id)) << c.name << ": " << id;
  }
}

TEST(ImportPageOp, FailuresOfTheStoreLibraryPassUnchanged) {
  const auto section = open_text_section();
  Page unsupported = model_of(section, text_page(0).space);
  unsupported.objects.push_back(onestore::Unsupported{queue_identity(3), 7, {}});
  Page two_lines = model_of(section, text_page(0).space);
  two_lines.title = "Plans\nand more";
  const struct {
    const char* name;
    Page page;
    std::string failure;
  } cases[] = {
      {"an unsupported object", unsupported, "Content outside the page model cannot be copied at byte 0"},
      {"a title of two lines", two_lines, std::string(onestore::kInvalidPageCreation) + " at byte 0"},
  };
  for (const auto& c : cases) {
    auto op = import_page_op(c.page, "Ann");
    ASSERT_FALSE(op) << c.name;
    EXPECT_EQ(onestore::to_string(op.error()), c.failure) << c.name;
  }
}

TEST(ImportPageOp, ADeletedPageIsBroughtBack) {
  auto section = open_text_section();
  const Page page = model_of(section, text_page(0).space);
  apply_or_fail(section, {onestore::op::Section{so::Delete{{text_page(0).space}}}});
  auto op = import_page_op(page, "Ann");
  ASSERT_TRUE(op) << onestore::to_string(op.error());
  const ExGuid space{std::get<so::Import>(*op).creation.guid, 1};
  apply_or_fail(section, {onestore::op::Section{std::move(*op)}});

  auto pages = onestore::list_pages(section);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].title, "Notes");
  EXPECT_EQ((*pages)[1].title, "Plans");
  EXPECT_EQ((*pages)[1].page, space);
  const Page back = model_of(section, space);
  EXPECT_EQ(first_text(back), "alpha beta");
  EXPECT_EQ(back.identity, page.identity);
  EXPECT_EQ(back.created, page.created);
}

TEST(ConflictPageOp, ConflictingObjectsAreThoseThePageStillHolds) {
  auto section = open_text_section();
  const ExGuid of = text_page(0).space;
  Page local = model_of(section, of);
  const auto& ids = text_page(0);
  const ExGuid gone = queue_identity(40);
  local.objects.push_back(onestore::Unsupported{queue_identity(41), 7, {}});
  // Named out of order, one the page no longer holds, one only an unsupported object had.
  const std::set<ExGuid> candidates{ids.elements[0][1].element, gone, ids.outlines[0],
                                    queue_identity(41)};
  auto op = conflict_page_op(of, local, "Bea", candidates);
  ASSERT_TRUE(op) << onestore::to_string(op.error());
  const auto& conflict = std::get<so::Conflict>(*op);
  EXPECT_EQ(conflict.of, of);
  EXPECT_EQ(conflict.creation.title, "Plans");
  EXPECT_EQ(conflict.creation.author, "Bea");
  EXPECT_EQ(conflict.creation.before, std::nullopt);
  // No unsupported object is carried, and the conflicting objects are named as the copy names them.
  EXPECT_EQ(conflict.page.objects.size(), local.objects.size() - 1);
  ASSERT_EQ(conflict.objects.size(), 2u);
  const std::set<ExGuid> copied = identities_of(conflict.page);
  const std::set<ExGuid> old_ids = identities_of(local);
  for (const ExGuid& id : conflict.objects) {
    EXPECT_TRUE(copied.contains(id)) << id;
    EXPECT_FALSE(old_ids.contains(id)) << id;
  }
  EXPECT_LT(conflict.objects[0], conflict.objects[1]);

  apply_or_fail(section, {onestore::op::Section{*op}});
  auto listed = onestore::list_pages_with_metadata(section);
  ASSERT_TRUE(listed) << onestore::to_string(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].page, of);
}

TEST(ConflictPageOp, AnUntitledPageGivesAnUntitledConflictPage) {
  const auto section = open_text_section();
  Page local = model_of(section, text_page(1).space);
  drop_titles(local);
  auto op = conflict_page_op(text_page(1).space, local, "Ann", {});
  ASSERT_TRUE(op) << onestore::to_string(op.error());
  EXPECT_EQ(std::get<so::Conflict>(*op).creation.title, std::nullopt);
  EXPECT_TRUE(std::get<so::Conflict>(*op).objects.empty());
}

}  // namespace page_copies_test
}  // namespace
}  // namespace notebook::testing
