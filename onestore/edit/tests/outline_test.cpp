// Outline geometry and expansion state on a writer-made page: the stored values and stamps of the
// changes, edits that change nothing, and every refusal.
#include "onestore/edit/outline.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace outline_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::TextPage;
using testing::value_in;

std::vector<std::uint8_t> f32(float v) { return testing::le32(std::bit_cast<std::uint32_t>(v)); }

TEST(EditOutline, WritesGeometryAndExpansionState) {
  struct Case {
    std::string name;
    OutlineEdit edit;
    bool on_paragraph;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> values;  // on the target
    std::optional<std::uint32_t> flag;  // a Boolean as stored on the target
  };
  const std::vector<Case> cases = {
      {"width", outline_edit::Width{72, true}, false, {{kMaxWidthPid, f32(2.0f)}}, kWidthSetByUserPid | 0x80000000u},
      {"least width", outline_edit::Width{36, false}, false, {{kMaxWidthPid, f32(1.0f)}}, kWidthSetByUserPid},
      {"position", outline_edit::Position{72, 36}, false, {{kLayoutXPid, f32(2.0f)}, {kLayoutYPid, f32(1.0f)}}, {}},
      {"collapsed", outline_edit::Collapsed{true}, true, {{kCollapseStatePid, {1}}}, {}},
      {"expanded", outline_edit::Collapsed{false}, true, {{kCollapseStatePid, {0}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    auto s = page.open();
    ASSERT_TRUE(s);
    ScopedEditTimeOverride time(kEditFiletime);
    const ExGuid target = c.on_paragraph ? page.paragraph : page.outline;
    auto changes = edit_outline(c.edit, *s->working, target);
    ASSERT_TRUE(changes) << to_string(changes.error());
    for (const auto& [pid, value] : c.values) EXPECT_EQ(value_in(*changes, target, pid), value) << std::hex << pid;
    if (c.flag) {
      auto stored = testing::property_in(changes->at(target), *c.flag);
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->id, *c.flag);
    }
    std::vector<ExGuid> stamped{target, page.outline, page.page};
    for (const ExGuid& id : stamped) {
      EXPECT_EQ(value_in(*changes, id, kModifiedPid), testing::le32(kEditTime32)) << ex_guid_text(id);
    }
    const bool position = std::holds_alternative<outline_edit::Position>(c.edit);
    EXPECT_EQ(value_in(*changes, page.page, kMarginOriginXPid), position ? std::optional(f32(1.0f)) : std::nullopt);
    EXPECT_EQ(value_in(*changes, page.page, kMarginOriginYPid), position ? std::optional(f32(0.4f)) : std::nullopt);
    s->apply(std::move(*changes));
  }
}

TEST(EditOutline, AnEditThatChangesNothingWritesNothing) {
  TextPage page;
  page.layout.set(page.outline, testing::f32_of(kMaxWidthPid, 2.0f));
  page.layout.set(page.outline, testing::flag(kWidthSetByUserPid | 0x80000000u));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto same = edit_outline(outline_edit::Width{72, true}, *s->working, page.outline);
  ASSERT_TRUE(same) << to_string(same.error());
  EXPECT_TRUE(same->empty());
  auto position = edit_outline(outline_edit::Position{36, 72}, *s->working, page.outline);
  ASSERT_TRUE(position);
  EXPECT_TRUE(position->empty());

  // A stored reserved width goes, so the same width is then a change.
  page.layout.set(page.outline, testing::f32_of(kReservedWidthPid, 3.0f));
  auto reserved = page.open();
  ASSERT_TRUE(reserved);
  auto changes = edit_outline(outline_edit::Width{72, true}, *reserved->working, page.outline);
  ASSERT_TRUE(changes);
  ASSERT_TRUE(changes->contains(page.outline));
  EXPECT_FALSE(testing::property_in(changes->at(page.outline), kReservedWidthPid));
}

TEST(EditOutline, APageWithAMarginOriginKeepsIt) {
  TextPage page;
  page.layout.set(page.page, testing::f32_of(kMarginOriginXPid, 0.5f));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = edit_outline(outline_edit::Position{72, 72}, *s->working, page.outline);
  ASSERT_TRUE(changes);
  EXPECT_EQ(value_in(*changes, page.page, kMarginOriginXPid), f32(0.5f));
  EXPECT_EQ(value_in(*changes, page.page, kMarginOriginYPid), std::nullopt);
}

TEST(EditOutline, RefusesAndChangesNothing) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  struct Case {
    std::string name;
    std::function<void(TextPage&)> lay_out;
    OutlineEdit edit;
    std::function<ExGuid(const TextPage&)> target;
    const char* message;
  };
  const auto outline = [](const TextPage& p) { return p.outline; };
  const auto paragraph = [](const TextPage& p) { return p.paragraph; };
  const std::vector<Case> cases = {
      {"narrow", {}, outline_edit::Width{35.9f, true}, outline, "Outline width must be finite and at least 36 points"},
      {"infinite width", {}, outline_edit::Width{kInf, true}, outline, "Outline width must be finite and at least 36 points"},
      {"NaN width", {}, outline_edit::Width{nan, true}, outline, "Outline width must be finite and at least 36 points"},
      {"infinite x", {}, outline_edit::Position{kInf, 0}, outline, "Outline coordinates must be finite"},
      {"NaN y", {}, outline_edit::Position{0, nan}, outline, "Outline coordinates must be finite"},
      {"collapse an outline", {}, outline_edit::Collapsed{true}, outline, "Select a paragraph for its saved expansion state"},
      {"width of a paragraph", {}, outline_edit::Width{72, true}, paragraph, "Select an ordinary outline directly on the page"},
      {"move a paragraph", {}, outline_edit::Position{1, 1}, paragraph,
       "Select an ordinary outline, file or ink drawing directly on the page"},
      {"move the title", {}, outline_edit::Position{1, 1}, [](const TextPage& p) { return p.title_node; },
       "Select an ordinary outline, file or ink drawing directly on the page"},
      {"move a picture",
       [](TextPage& p) {
         const ExGuid picture = p.layout.add(kImageJcid, {});
         p.layout.set(p.page, testing::refs(kChildrenPid, {p.outline, picture}));
       },
       outline_edit::Position{1, 1}, [](const TextPage& p) { return ExGuid{p.text.guid, p.text.n + 1}; },
       "Select an ordinary outline, file or ink drawing directly on the page"},
      {"fixed descendants", [](TextPage& p) { p.layout.set(p.outline, testing::flag(kDescendantsFixedFlag)); },
       outline_edit::Collapsed{true}, paragraph, "Title or protected outline content cannot be changed here"},
      {"title text", {}, outline_edit::Collapsed{true}, [](const TextPage& p) { return p.title_element; },
       "Title or protected outline content cannot be changed here"},
      {"read-only", [](TextPage& p) { p.layout.set(p.page, testing::flag(kReadOnlyFlag)); }, outline_edit::Width{72, true},
       outline, "This page or its content is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage page;
    if (c.lay_out) c.lay_out(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto changes = edit_outline(c.edit, *s->working, c.target(page));
    ASSERT_FALSE(changes);
    EXPECT_STREQ(changes.error().message, c.message);
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

}  // namespace outline_test
}  // namespace
}  // namespace onestore
