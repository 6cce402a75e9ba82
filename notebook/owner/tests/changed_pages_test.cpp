// The copies of every page a real cache's queue changed, taken from a running owner and submitted back
// to it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/queue_support.hpp"
#include "notebook/owner/changed_pages.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/index.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"

namespace notebook::testing {
namespace {

using onestore::ExGuid;
using onestore::Page;
namespace so = onestore::section_op;

// The text of the first paragraph of the page's first outline.
std::string first_text(const Page& page) {
  for (const auto& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      return std::get<onestore::TextObject>(outline->paragraphs.at(0).content).text.text;
    }
  }
  return "no outline";
}

onestore::Edit untyping(std::size_t page) {
  const auto& ids = text_page(page);
  return onestore::Edit{132670944000000000ull,
                        {onestore::op::Page{ids.space, onestore::page_op::Text{*ids.elements[0][0].text, {0, 1}, ""}}}};
}

onestore::Edit creating(const std::string& title) {
  auto creation = onestore::new_page_creation(std::nullopt, title, "Ann");
  EXPECT_TRUE(creation);
  return onestore::Edit{132670944000000000ull, {onestore::op::Section{so::Create{*creation}}}};
}

onestore::Edit deleting(std::size_t page) {
  return onestore::Edit{132670944000000000ull, {onestore::op::Section{so::Delete{{text_page(page).space}}}}};
}

TEST_F(OwnerTest, EveryPageTheQueueChangedIsCopiedOnce) {
  struct Submitted {
    std::string author;
    onestore::Edit edit;
  };
  struct Copy {
    std::string author;
    std::string title;
    std::string text;
    bool operator==(const Copy&) const = default;
  };
  const struct {
    const char* name;
    std::vector<Submitted> queue;
    std::vector<Copy> copies;
  } cases[] = {
      {"an empty queue", {}, {}},
      {"two edits of one page: the first author",
       {{"Ann", typing(0, "x")}, {"Bob", typing(0, "y")}},
       {{"Ann", "Plans", "yxalpha beta"}}},
      {"pages in the order first touched",
       {{"Ann", typing(1, "n")}, {"Bob", typing(0, "p")}, {"Cid", typing(1, "m")}},
       {{"Ann", "Notes", "mnalpha beta"}, {"Bob", "Plans", "palpha beta"}}},
      {"a page the queue created", {{"Dee", creating("Fresh")}}, {{"Dee", "Fresh", "no outline"}}},
      {"edits that cancel out", {{"Ann", typing(0, "x")}, {"Ann", untyping(0)}}, {}},
      {"a page the queue deleted", {{"Ann", typing(1, "z")}, {"Ann", deleting(1)}}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    fresh_cache("case" + std::to_string(n++));
    const SectionCache& cache = open();
    for (const Submitted& s : c.queue) {
      auto id = submit_section_edit(cache, s.author, s.edit);
      ASSERT_TRUE(id) << c.name << ": " << to_string(id.error());
    }
    auto copies = copy_changed_pages(cache);
    ASSERT_TRUE(copies) << c.name << ": " << to_string(copies.error());
    std::vector<Copy> got;
    std::uint64_t last_at = 0;
    for (const PageCopyEdit& copy : *copies) {
      ASSERT_EQ(copy.edit.ops.size(), 1u) << c.name;
      const auto* section = std::get_if<onestore::op::Section>(&copy.edit.ops[0]);
      ASSERT_NE(section, nullptr) << c.name;
      const auto* import = std::get_if<so::Import>(&section->op);
      ASSERT_NE(import, nullptr) << c.name;
      EXPECT_GT(copy.edit.at, last_at) << c.name;
      last_at = copy.edit.at;
      EXPECT_EQ(import->creation.author, copy.author) << c.name;
      EXPECT_EQ(import->creation.kept, std::nullopt) << c.name;
      got.push_back({copy.author, import->creation.title.value_or("(none)"), first_text(import->page)});
    }
    EXPECT_EQ(got, c.copies) << c.name;

    // The copies are edits the owner takes: each becomes one more page.
    auto before = query_section_state(cache);
    ASSERT_TRUE(before);
    for (const PageCopyEdit& copy : *copies) {
      auto id = submit_section_edit(cache, copy.author, copy.edit);
      ASSERT_TRUE(id) << c.name << ": " << to_string(id.error());
    }
    auto after = query_section_state(cache);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), before->size() + copies->size()) << c.name;
  }
}

TEST_F(OwnerTest, CopiesNeedTheBaseImage) {
  const SectionCache& cache = open();
  ASSERT_TRUE(submit_section_edit(cache, "Ann", typing(0)));
  owner_exec(cache, "DELETE FROM base");
  auto copies = copy_changed_pages(cache);
  ASSERT_FALSE(copies);
  EXPECT_EQ(io_of(copies.error()), "invalid data|The cache has no base image");
}

}  // namespace
}  // namespace notebook::testing
