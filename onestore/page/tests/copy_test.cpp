#include "onestore/page/copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "onestore/page/json/page.hpp"
#include "onestore/page/tests/full_page.hpp"

namespace onestore {
namespace {
namespace copy_test {

using testing::full_page;
using testing::kFullParagraph;
using testing::page_id;

// Every identity the page holds, in declaration order; the definitions are left out, since their order
// follows their keys.
std::vector<ExGuid> identities_of(Page page) {
  page.definitions.clear();
  std::vector<ExGuid> out;
  auto collect = [&out](ExGuid& id) -> Result<void> {
    out.push_back(id);
    return {};
  };
  EXPECT_TRUE(json::Record<Page>::identities(page, collect));
  return out;
}

Outline& outline_of(Page& page) { return std::get<Outline>(page.objects[1]); }
Table& table_of(Page& page) { return std::get<Table>(outline_of(page).paragraphs[2].content); }

TEST(PageCopy, EveryIdentityIsFreshAndReplacedConsistently) {
  const Page source = full_page();
  auto copy = copy_page(source);
  ASSERT_TRUE(copy) << copy.error();

  const std::vector<ExGuid> old_ids = identities_of(source);
  const std::vector<ExGuid> new_ids = identities_of(*copy);
  ASSERT_EQ(old_ids.size(), new_ids.size());
  std::map<ExGuid, ExGuid> renewed;
  for (std::size_t i = 0; i < old_ids.size(); ++i) {
    auto [at, inserted] = renewed.emplace(old_ids[i], new_ids[i]);
    EXPECT_EQ(at->second, new_ids[i]) << "identity " << old_ids[i] << " renewed two ways";
  }
  const std::set<ExGuid> old_set(old_ids.begin(), old_ids.end());
  std::set<ExGuid> new_set;
  for (const auto& [old_id, new_id] : renewed) {
    EXPECT_FALSE(old_set.contains(new_id)) << new_id << " is not fresh";
    EXPECT_TRUE(new_set.insert(new_id).second) << "two identities renewed as " << new_id;
  }
  // Parent links, styles, lists, tag definitions and the title's date are named by the renewed identities
  // of what they name, and the definitions are keyed by them.
  ASSERT_EQ(copy->definitions.size(), source.definitions.size());
  for (const auto& [key, definition] : source.definitions) {
    ASSERT_TRUE(renewed.contains(key));
    EXPECT_EQ(copy->definitions.at(renewed.at(key)), definition);
  }

  // Mapped back, the copy is the page: every text unchanged, also one that spells an identity of the page.
  std::map<ExGuid, ExGuid> back;
  for (const auto& [old_id, new_id] : renewed) back.emplace(new_id, old_id);
  Page restored = *copy;
  ASSERT_TRUE(renew_identities(restored, back));
  EXPECT_NE(restored.identity, source.identity);
  ASSERT_TRUE(restored.identity);
  restored.identity = source.identity;
  EXPECT_TRUE(restored == source);
  const auto& nested = std::get<TextObject>(outline_of(*copy).paragraphs[1].content);
  EXPECT_EQ(nested.text.text, ex_guid_text(kFullParagraph) + " and " + ex_guid_text(page_id(999)));
  EXPECT_TRUE(source == full_page());  // the source is untouched
}

TEST(PageCopy, CallersIdentitiesRenewedThroughTheSameMapping) {
  const Page source = full_page();
  std::vector<ExGuid> ids = {kFullParagraph, page_id(999), page_id(999)};
  auto copy = copy_page_with(source, ids);
  ASSERT_TRUE(copy);
  EXPECT_EQ(ids[0], outline_of(*copy).paragraphs[0].id);
  EXPECT_EQ(ids[1], ids[2]);
  EXPECT_NE(ids[1], page_id(999));
  const std::vector<ExGuid> on_copy = identities_of(*copy);
  EXPECT_EQ(std::count(on_copy.begin(), on_copy.end(), ids[1]), 0);
  EXPECT_NE(ids[1], ids[0]);

  // A page without an identity GUID receives one.
  Page plain;
  plain.objects.push_back(Outline{});
  auto fresh = copy_page(plain);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->identity);
}

TEST(PageCopy, PagesTheJsonFormCannotCarry) {
  static constexpr std::array<std::uint8_t, 2> kCiphertext = {0x00, 0xFF};
  const char* const outside = "Content outside the page model cannot be copied";
  const char* const groups = "Outline groups cannot be copied";
  const auto nested_at = [](std::uint32_t parent_level, std::uint32_t level, bool parent_listed) {
    return [=](Page& p) {
      Outline& o = outline_of(p);
      o.paragraphs[0].level = parent_level;
      o.paragraphs[1].level = level;
      if (!parent_listed) o.paragraphs[1].parent = page_id(998);
    };
  };
  struct Case {
    const char* what;
    std::function<void(Page&)> change;
    const char* refusal;  // null: the page copies
    bool comparable = true;  // false: the page holds a float that equals nothing
  };
  const Case cases[] = {
      {"as built", [](Page&) {}, nullptr},
      {"unsupported page object", [](Page& p) { p.objects.push_back(Unsupported{page_id(900), 1, {}}); }, outside},
      {"unsupported outline element", [](Page& p) { outline_of(p).unsupported.push_back({page_id(900), 1, {}}); }, outside},
      {"unsupported title outline element",
       [](Page& p) { std::get<Title>(p.objects[0]).outlines[0].unsupported.push_back({page_id(900), 1, {}}); }, outside},
      {"unsupported cell element", [](Page& p) { table_of(p).rows[0].cells[1].unsupported.push_back({page_id(900), 1, {}}); },
       outside},
      {"unsupported content in a cell",
       [](Page& p) { table_of(p).rows[0].cells[0].paragraphs[0].content = Unsupported{page_id(900), 1, {}}; }, outside},
      {"unsupported paragraph content", [](Page& p) { outline_of(p).paragraphs[3].content = Unsupported{page_id(900), 1, {}}; },
       outside},
      {"encrypted definition",
       [](Page& p) { p.definitions.begin()->second.kind = kind::Encrypted{kCiphertext}; },
       "Encrypted definitions cannot be copied"},
      {"column width not a number",
       [](Page& p) { table_of(p).columns[0].width = std::numeric_limits<float>::quiet_NaN(); }, "Page is not serializable",
       false},
      {"top paragraph at level 2", [](Page& p) { outline_of(p).paragraphs[2].level = 2; }, groups},
      {"top paragraph at level 0", [](Page& p) { outline_of(p).paragraphs[2].level = 0; }, groups},
      {"child two levels down", nested_at(1, 3, true), groups},
      {"child of a paragraph elsewhere at level 0", nested_at(1, 0, false), nullptr},
      {"child of a paragraph elsewhere at level 1", nested_at(1, 1, false), groups},
      {"parent listed after its child",
       [](Page& p) { std::swap(outline_of(p).paragraphs[0], outline_of(p).paragraphs[1]); }, nullptr},
      {"cell paragraph at level 2", [](Page& p) { table_of(p).rows[0].cells[0].paragraphs[0].level = 2; }, groups},
      {"title paragraph at level 2",
       [](Page& p) { std::get<Title>(p.objects[0]).outlines[0].paragraphs[0].level = 2; }, nullptr},
  };
  for (const Case& c : cases) {
    Page page = full_page();
    c.change(page);
    const Page before = page;
    std::vector<ExGuid> ids = {kFullParagraph};
    auto copy = copy_page_with(page, ids);
    if (c.comparable) {
      EXPECT_TRUE(page == before) << c.what;
    }
    if (!c.refusal) {
      EXPECT_TRUE(copy) << c.what << ": " << copy.error();
      continue;
    }
    ASSERT_FALSE(copy) << c.what;
    EXPECT_EQ(copy.error(), (Error{0, c.refusal})) << c.what;
    // The outline check comes after the caller's identities were renewed; every other refusal before.
    EXPECT_EQ(ids[0] == kFullParagraph, c.refusal != groups) << c.what;
  }
}

}  // namespace copy_test
}  // namespace
}  // namespace onestore
