// A writer's keystrokes told apart: one that goes on behind the writer's own latest keystroke, carried
// over what others changed in the text meanwhile, and one that starts somewhere else.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/owner/typing.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/section/open.hpp"

namespace notebook::testing {
namespace {

namespace po = onestore::page_op;

TEST(Typing, AKeystrokeStartsUnlessItGoesOnBehindItsWritersLatestOne) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
  ASSERT_TRUE(section) << onestore::to_string(section.error());
  const onestore::testing::PageIds& page = two_pages().pages.at(0);
  const onestore::ExGuid text = *page.elements.at(0).at(0).text;
  struct Step {
    const char* name;
    std::string author;
    onestore::Utf16Range range;
    std::string with;
    bool started;
  };
  // The paragraph reads "One body" at first.
  const std::vector<Step> steps = {
      {"a writer's first keystroke", "Ann", {8, 8}, "m", true},
      {"the next one behind it", "Ann", {9, 9}, "a", false},
      {"another writer's first, behind the first writer's word", "Bob", {10, 10}, "t", true},
      {"the first writer's next, where the other's went in behind its caret", "Ann", {10, 10}, "n", false},
      {"the other's next, its caret carried over the first writer's keystroke", "Bob", {12, 12}, "u", false},
      {"a keystroke elsewhere", "Ann", {0, 0}, "x", true},
      {"a selection typed over is no caret", "Ann", {0, 1}, "y", false},
      {"typing on behind what replaced the selection", "Ann", {1, 1}, "z", false},
      {"a keystroke where the writer's caret was before it typed on", "Ann", {0, 0}, "w", true},
  };
  Typing typing;
  std::uint64_t at = 132670944000000000ull;
  for (const Step& step : steps) {
    const onestore::Edit edit{at += 10'000, {onestore::op::Page{page.space, po::Text{text, step.range, step.with}}}};
    WorkingPages read(*section);
    const std::set<std::size_t> started = note_typing(typing, read, step.author, edit);
    EXPECT_EQ(started, step.started ? std::set<std::size_t>{0} : std::set<std::size_t>{}) << step.name;
    auto applied = onestore::apply_ops(*section, step.author, edit);
    ASSERT_TRUE(applied) << step.name;
  }
}

TEST(Typing, EachOperationOfOneEditMovesTheCaret) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
  ASSERT_TRUE(section) << onestore::to_string(section.error());
  const onestore::testing::PageIds& page = two_pages().pages.at(0);
  const onestore::ExGuid text = *page.elements.at(0).at(0).text;
  const auto typed = [&](onestore::Utf16Range range, const char* with) {
    return onestore::Op{onestore::op::Page{page.space, po::Text{text, range, with}}};
  };
  Typing typing;
  const onestore::Edit edit{132670944000000000ull, {typed({8, 8}, "ab"), typed({10, 10}, "c"), typed({3, 3}, "-")}};
  WorkingPages read(*section);
  EXPECT_EQ(note_typing(typing, read, "Ann", edit), (std::set<std::size_t>{0, 2}));
}

TEST(Typing, CaretsCarriedAsAWindowCarriesThem) {
  struct Case {
    const char* name;
    std::string was, now;
    std::uint32_t caret;
    std::uint32_t carried;
  };
  const std::vector<Case> cases = {
      {"a change behind the caret", "abc", "abcX", 2, 2},
      {"an insertion at the caret stays behind it", "abc", "abXc", 2, 2},
      {"an insertion in front of it", "abc", "Xabc", 2, 3},
      {"a removal in front of it", "abcd", "acd", 3, 2},
      {"the caret inside a replaced stretch goes behind what replaced it", "abcdef", "aXYf", 3, 3},
      {"no change", "abc", "abc", 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(carried_caret(c.was, c.now, c.caret), c.carried) << c.name;
}

}  // namespace
}  // namespace notebook::testing
