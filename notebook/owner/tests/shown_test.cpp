// A window's keystroke made against the page it showed, carried onto the page the owner holds after
// another writer's change reached it first.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/merge/page_ops.hpp"
#include "notebook/owner/shown.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"

namespace notebook::testing {
namespace {

namespace po = onestore::page_op;

TEST(ShownPage, AWindowsEditLandsWhereItsWriterPutItAfterAnotherWritersChange) {
  struct Typed {
    onestore::Utf16Range range;
    std::string with;
  };

  struct Case {
    const char* name;
    std::vector<Typed> before;  // the writer's own keystrokes, each its own edit, already in both pages
    std::vector<Typed> other;   // the other writer's, in the owner's page only
    std::vector<Typed> edit;    // the writer's next edit, one operation each, made against its page
    std::string expected;
  };
  // The paragraph reads "One body" at first.
  const std::vector<Case> cases = {
      {"nothing reached the page meanwhile", {}, {}, {{{8, 8}, "x"}}, "One bodyx"},
      {"the other typed at the end, the writer at the start", {}, {{{8, 8}, " violet"}}, {{{0, 0}, "l"}},
       "lOne body violet"},
      {"the other typed at the start, the writer at the end", {}, {{{0, 0}, "lemon "}}, {{{8, 8}, "v"}},
       "lemon One bodyv"},
      {"two keystrokes in one edit", {}, {{{0, 0}, "lemon "}}, {{{8, 8}, "v"}, {{9, 9}, "i"}}, "lemon One bodyvi"},
      {"a selection typed over", {}, {{{0, 0}, "lemon "}}, {{{4, 8}, "soul"}}, "lemon One soul"},
      {"the other removed text in front", {}, {{{0, 4}, ""}}, {{{8, 8}, "!"}}, "body!"},
      {"both started at the end: the writer's goes behind", {}, {{{8, 8}, " t"}}, {{{8, 8}, " m"}}, "One body t m"},
      {"the writer goes on behind its own text: in front of the other's", {{{8, 8}, " m"}}, {{{10, 10}, " t"}},
       {{{10, 10}, "a"}}, "One body ma t"},
  };
  const onestore::testing::PageIds& ids = two_pages().pages.at(0);
  const onestore::ExGuid text = *ids.elements.at(0).at(0).text;
  for (const Case& c : cases) {
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
    ASSERT_TRUE(section) << onestore::to_string(section.error());
    Typing typing;
    std::uint64_t at = 132670944000000000ull;
    const auto edit_of = [&](const std::vector<Typed>& typed) {
      onestore::Edit edit{at += 10'000, {}};
      for (const Typed& t : typed) edit.ops.emplace_back(onestore::op::Page{ids.space, po::Text{text, t.range, t.with}});
      return edit;
    };
    for (const Typed& own : c.before) {
      const onestore::Edit edit = edit_of({own});
      WorkingPages read(*section);
      (void)note_typing(typing, read, "Ann", edit);
      ASSERT_TRUE(onestore::apply_ops(*section, "Ann", edit)) << c.name;
    }
    auto shown = onestore::open_page_model(*section, ids.space);
    ASSERT_TRUE(shown) << c.name;
    if (!c.other.empty()) {
      const onestore::Edit other = edit_of(c.other);
      WorkingPages read(*section);
      (void)note_typing(typing, read, "Bob", other);
      ASSERT_TRUE(onestore::apply_ops(*section, "Bob", other)) << c.name;
    }
    WorkingPages read(*section);
    const onestore::Edit carried =
        carry_from_shown_page(typing, read, "Ann", ShownPage{ids.space, std::move(*shown)}, edit_of(c.edit));
    ASSERT_TRUE(onestore::apply_ops(*section, "Ann", carried)) << c.name;
    auto page = onestore::open_page_model(*section, ids.space);
    ASSERT_TRUE(page) << c.name;
    const PageIndex index = index_page(*page);
    const auto* held = std::get_if<shell::Text>(&index.entries.at(text).shell);
    ASSERT_NE(held, nullptr) << c.name;
    EXPECT_EQ(held->text.text, c.expected) << c.name;
  }
}

TEST(ShownPage, AnEditWithoutAPageShownGoesAsItCame) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
  ASSERT_TRUE(section) << onestore::to_string(section.error());
  const onestore::testing::PageIds& ids = two_pages().pages.at(0);
  const onestore::ExGuid text = *ids.elements.at(0).at(0).text;
  const onestore::Edit other{132670944000000000ull, {onestore::op::Page{ids.space, po::Text{text, {0, 0}, "lemon "}}}};
  ASSERT_TRUE(onestore::apply_ops(*section, "Bob", other));
  Typing typing;
  const onestore::Edit edit{132670944000010000ull, {onestore::op::Page{ids.space, po::Text{text, {8, 8}, "v"}}}};
  WorkingPages read(*section);
  EXPECT_EQ(carry_from_shown_page(typing, read, "Ann", std::nullopt, edit), edit);
}

}  // namespace
}  // namespace notebook::testing
