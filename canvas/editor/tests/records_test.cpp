// The active outline by its kind, and when a recorded select-all is still current.
#include "canvas/editor/records.hpp"

#include <gtest/gtest.h>

namespace {
namespace records_test {

using namespace canvas;

EditableOutline outline_with(std::uint64_t id) {
  EditableOutline outline;
  outline.identity = onestore::ExGuid{onestore::Guid{}, static_cast<std::uint32_t>(id)};
  return outline;
}

TEST(ActiveOutline, FollowsItsKind) {
  PageEditor editor;
  editor.outlines.push_back(outline_with(1));
  editor.outlines.push_back(outline_with(2));
  editor.active = active_outline_kind::Listed{1};
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[1].identity);
  editor.active = active_outline_kind::WorkingCopy{0, std::make_unique<EditableOutline>(outline_with(7))};
  EXPECT_EQ(active_outline(editor).identity.n, 7u);
  editor.active = active_outline_kind::New{2, std::make_unique<EditableOutline>(outline_with(9))};
  EXPECT_EQ(active_outline(editor).identity.n, 9u);
}

TEST(ActiveOutlineDeathTest, ListedIndexPastTheListEnds) {
  PageEditor editor;
  editor.active = active_outline_kind::Listed{0};
  EXPECT_DEATH((void)active_outline(editor), "active outline index out of bounds");
}

TEST(WholeSelectionMode, OnlyWhileTheRecordIsCurrent) {
  PageEditor editor;
  editor.outlines.push_back(outline_with(1));
  editor.outlines[0].selection = OutlineSelection{0, 0, 0, 5, 0, 0};
  editor.page_wide_selection = PageWideSelection{WholeSelectionMode::Page, editor.outlines[0].identity,
                                                 editor.outlines[0].selection};
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  editor.outlines[0].selection.focus_affinity = 1;
  EXPECT_EQ(whole_selection_mode(editor), std::nullopt);
  editor.outlines[0].selection.focus_affinity = 0;
  editor.provisional = ProvisionalEdit{};
  EXPECT_EQ(whole_selection_mode(editor), std::nullopt);
}

}  // namespace records_test
}  // namespace
