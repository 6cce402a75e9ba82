// The paragraphs changed since an earlier state of the page, drawn with their light green tint on the
// canvas: behind the whole width of the outline for body paragraphs, clipped to its cell inside a
// table, and mirrored onto the dark side on a dark page.
//
// Compared with testdata/canvas/:
//   canvas_change_highlight_{light,dark}: the title and the outline's paragraphs "Kept as it was" and
//     "Cell kept" plain; "One letter changed", "Added since" and the table cell "Cell changed" tinted.
#include "canvas/editor/change_highlight.hpp"

#include <gtest/gtest.h>

#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"

namespace {
namespace change_highlight_view_test {

using namespace canvas;
using namespace canvas::testing;

TEST(ChangeHighlightView, ChangedParagraphsAreTinted) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Kept as it was", "One letter changed", "Added since"});
  paragraphs.push_back(table_paragraph(
      ids, {{one(text_paragraph(ids, "Cell kept")), one(text_paragraph(ids, "Cell changed"))}}, 110.0f));
  const onestore::Page shown =
      page_of({title_object(ids, "Notes"), body_outline(ids, std::move(paragraphs), 40.0f, 90.0f, 260.0f)});
  onestore::Page before = shown;
  auto& body = std::get<onestore::Outline>(before.objects.at(1)).paragraphs;
  text_object(body.at(1))->text.text = "One letter chenged";
  text_object(table_in(body.at(3)).rows.at(0).cells.at(1).paragraphs.at(0))->text.text = "Cell changes";
  body.erase(body.begin() + 2);
  const PageEditor earlier = opened(before);

  for (const auto& [name, colors] : {std::pair{"canvas_change_highlight_light", &kSnapshotLight},
                                     std::pair{"canvas_change_highlight_dark", &kSnapshotDark}}) {
    SCOPED_TRACE(name);
    auto canvas = canvas_of(shown, {360, 240});
    ASSERT_TRUE(canvas);
    highlight_page_changes(canvas->editor, &earlier);
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, name, PageRect{0, 0, 360, 240}, *colors));
  }
}

}  // namespace change_highlight_view_test
}  // namespace
