// What a section or table-of-contents file holds, and the header probe of a listing record.
#include "notebook/discover/held.hpp"

#include <gtest/gtest.h>

#include "notebook/discover/tests/discover_support.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/reprotect.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::Ref;

onestore::Guid guid(std::uint8_t n) {
  onestore::Guid g;
  g.bytes.fill(n);
  return g;
}

onestore::Result<Held> held_of(const Bytes& image, bool is_toc) {
  auto store = onestore::parse_store(image);
  if (!store) return std::unexpected(store.error());
  return held_of_store(*store, is_toc);
}

TEST(HeldOfStore, TablesOfContentsGiveTheirReferencesOrTheirFault) {
  struct Case {
    std::string name;
    std::vector<Ref> refs;
    std::optional<std::uint32_t> color;
    std::string expected;  // the references as name/order, or the failure
  };
  const std::vector<Case> cases = {
      {"empty", {}, std::nullopt, ""},
      {"stored order kept", {{"B.one", guid(2), 7}, {"Group", guid(3), 1}, {"A.one", guid(1), 7}}, 5,
       "B.one/7 Group/1 A.one/7"},
      {"a reference without a name", {{std::nullopt, guid(1), 2}}, std::nullopt, "-/2"},
      {"no order", {{"A.one", guid(1), std::nullopt}}, std::nullopt, "Incomplete notebook TOC reference at byte 0"},
      {"same file twice", {{"A.one", guid(1), 1}, {"B.one", guid(1), 2}}, std::nullopt,
       "Invalid or duplicated notebook TOC reference at byte 0"},
      {"a slash", {{"a/b.one", guid(1), 1}}, std::nullopt, "Invalid or duplicated notebook TOC reference at byte 0"},
      {"two dots", {{"..", guid(1), 1}}, std::nullopt, "Invalid or duplicated notebook TOC reference at byte 0"},
  };
  for (const auto& c : cases) {
    auto held = held_of(testing::toc_file(c.refs, c.color), true);
    std::string got;
    if (!held) {
      got = onestore::to_string(held.error());
    } else {
      const auto& toc = std::get<held::Toc>(*held);
      EXPECT_EQ(toc.color, c.color) << c.name;
      for (const TocReference& r : toc.unresolved) {
        if (!got.empty()) got += ' ';
        got += r.filename.value_or("-") + "/" + std::to_string(r.order);
      }
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(HeldOfStore, SectionsGiveNameColourAndDocument) {
  struct Case {
    std::optional<std::uint32_t> color;
    std::optional<std::uint32_t> expected;
  };
  // 0xFFFFFFFF is the stored form of no colour; 0 is a colour like any other.
  for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt}, {0, 0}, {0x00FF8000, 0x00FF8000}}) {
    const Bytes image = testing::section_file(c.color, "Plans.one");
    auto store = onestore::parse_store(image);
    ASSERT_TRUE(store) << store.error();
    auto held = held_of_store(*store, false);
    ASSERT_TRUE(held) << held.error();
    const auto& section = std::get<held::Section>(*held);
    EXPECT_EQ(section.name, std::nullopt);  // the writer records no name in new metadata
    EXPECT_EQ(section.color, c.expected);
    auto revisions = onestore::read_revisions(*store);
    ASSERT_TRUE(revisions);
    EXPECT_EQ(section.document, revisions->root.guid);
    EXPECT_FALSE(store_is_protected(*store));
  }
}

TEST(HeldOfStore, AProtectedSectionIsLocked) {
  const Bytes clear = testing::section_file(3);
  auto locked = onestore::rewrite_protected_section(clear, std::nullopt, onestore::testing::cheap_protection());
  ASSERT_TRUE(locked) << locked.error();
  auto store = onestore::parse_store(*locked);
  ASSERT_TRUE(store) << store.error();
  auto held = held_of_store(*store, false);
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(std::holds_alternative<held::Locked>(*held));
  EXPECT_TRUE(store_is_protected(*store));
  EXPECT_TRUE(read_is_protected(store));

  const Bytes broken(2048, 0);
  EXPECT_FALSE(read_is_protected(onestore::parse_store(broken)));
}

TEST(ProbeSectionHeader, OnlyAWholeAcceptedHeaderNamesIdentities) {
  const Bytes image = testing::section_file();
  Read record;
  record.header = Bytes(image.begin(), image.begin() + 1024);
  auto probe = probe_section_header(record);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->file, testing::file_identity(image));

  record.header = Bytes(image.begin(), image.begin() + 1025);
  EXPECT_FALSE(probe_section_header(record));
  record.header = Bytes(1024, 0);
  EXPECT_FALSE(probe_section_header(record));
  record.header.reset();
  EXPECT_FALSE(probe_section_header(record));
}

}  // namespace
}  // namespace notebook
