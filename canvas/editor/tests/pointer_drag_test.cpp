// The ends of drags: outlines moved one at a time and all together, outline widths changed (never
// narrower than a table, the title refused), pictures and files placed and resized, and the lookups of
// files and picture links by identity. Each change is journaled once and recorded for the store; a drop
// where nothing changes records nothing.
#include "canvas/editor/pointer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/editor/journal.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/editor/tests/editor_pointer_fixture.hpp"

namespace {
namespace pointer_drag_test {

using namespace canvas;
using namespace canvas::testing;
using pointer_fixture::focus_listed;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

EditorError edit(EditError e) { return editor_error::Edit{e}; }

const std::vector<onestore::PageOp>& recorded(const PageEditor& editor) {
  return std::get<pending_changes::Ok>(editor.pending).ops;
}

// A title, two body outlines, an outline with a table three columns wide, one with an embedded picture
// and file, and free pictures (sized, sized only by their natural size, a background) and a free file.
struct DragPage {
  Ids ids;
  onestore::Image picture = picture_object(ids, 300.0f, 400.0f, 100.0f, 50.0f);
  onestore::Image natural = picture_object(ids, 20.0f, 600.0f, 80.0f, 40.0f);
  onestore::Image background = picture_object(ids, 0.0f, 0.0f, 600.0f, 800.0f);
  onestore::Attachment file = attachment_object(ids, "notes.txt", 400.0f, 90.0f);
  ExGuid embedded_picture;
  ExGuid embedded_file;
  PageEditor editor;

  DragPage() {
    natural.layout.max_width.reset();
    natural.layout.max_height.reset();
    background.background = true;
    background.link = "https://example.com/background";
    picture.link = "https://example.com/picture";
    std::vector<PageParagraph> cells;
    PageParagraph table = table_paragraph(
        ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b")), one(text_paragraph(ids, "c"))}});
    PageParagraph image = picture_paragraph(ids, 100.0f, 50.0f, std::nullopt);
    std::get<onestore::Image>(image.content).link = "https://example.com/embedded";
    embedded_picture = std::get<onestore::Image>(image.content).id;
    PageParagraph attached;
    attached.id = ids.next();
    attached.level = 1;
    onestore::Attachment inner = attachment_object(ids, "inner.txt", std::nullopt, std::nullopt);
    embedded_file = inner.id;
    attached.content = std::move(inner);
    std::vector<PageParagraph> objects;
    objects.push_back(text_paragraph(ids, "objects"));
    objects.push_back(std::move(image));
    objects.push_back(std::move(attached));
    editor = opened(page_of({title_object(ids, "Title"), text_outline(ids, {"first", "second"}, 36.0f, 86.4f),
                             text_outline(ids, {"other"}, 36.0f, 186.4f),
                             body_outline(ids, {text_paragraph(ids, "table"), std::move(table)}, 36.0f, 300.0f),
                             body_outline(ids, std::move(objects), 300.0f, 500.0f), picture, natural, background,
                             file}));
  }
  EditableOutline& body(std::size_t i) { return editor.outlines[i]; }
};

// --- Moving outlines ---

TEST(MoveOutline, JournalsAndRecordsTheMoveOnce) {
  DragPage page;
  const ExGuid id = page.body(1).identity;
  ASSERT_TRUE(move_outline(page.editor, id, 50.0f, 90.0f));
  EXPECT_EQ(page.body(1).x, 50.0f);
  EXPECT_EQ(page.body(1).y, 90.0f);
  EXPECT_EQ(active_outline(page.editor).identity, id);
  ASSERT_EQ(page.editor.undo.size(), 1u);
  const auto* entry = std::get_if<journal::ObjectPosition>(&page.editor.undo.back().kind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->position, (ObjectPosition{36.0f, 86.4f, id}));
  const std::vector<onestore::PageOp> expected{
      onestore::page_op::Outline{id, onestore::outline_edit::Position{50.0f, 90.0f}}};
  EXPECT_EQ(recorded(page.editor), expected);

  // Dropped where it is: nothing more.
  ASSERT_TRUE(move_outline(page.editor, id, 50.0f, 90.0f));
  EXPECT_EQ(page.editor.undo.size(), 1u);
  EXPECT_EQ(recorded(page.editor).size(), 1u);

  ASSERT_TRUE(undo_edit(page.editor, editor_context()));
  EXPECT_EQ(page.body(1).x, 36.0f);
  EXPECT_EQ(page.body(1).y, 86.4f);
}

TEST(MoveOutline, RefusesTheTitleUnknownOutlinesAndBadNumbers) {
  DragPage page;
  struct Case {
    const char* name;
    ExGuid outline;
    float x;
    float y;
    EditError error;
  };
  const Case cases[] = {
      {"the title", page.body(0).identity, 10, 10, EditError::UnsupportedContent},
      {"an outline the page lacks", page.ids.next(), 10, 10, EditError::InvalidRange},
      {"x not a number", page.body(1).identity, kNaN, 10, EditError::InvalidRange},
      {"y infinite", page.body(1).identity, 10, kInf, EditError::InvalidRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(move_outline(page.editor, c.outline, c.x, c.y), std::unexpected(c.error)) << c.name;
  }
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
  EXPECT_EQ(page.body(1).x, 36.0f);
}

TEST(MoveOutline, ANewOutlineMovesWithoutARecord) {
  DragPage page;
  ASSERT_TRUE(start_outline_at(page.editor, editor_context(), 100.0f, 700.0f, 468.0f));
  const ExGuid id = active_outline(page.editor).identity;
  ASSERT_TRUE(move_outline(page.editor, id, 120.0f, 720.0f));
  EXPECT_EQ(active_outline(page.editor).x, 120.0f);
  EXPECT_EQ(active_outline(page.editor).y, 720.0f);
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::New>(page.editor.active));
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
}

TEST(MoveOutline, DropsAWorkingCopyOfTheMovedOutline) {
  DragPage page;
  const EditableOutline before = page.body(1);
  ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f,
                                      before.layout.height + 20.0f));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::WorkingCopy>(page.editor.active));
  ASSERT_TRUE(move_outline(page.editor, before.identity, 60.0f, 100.0f));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(page.editor.active));
  EXPECT_EQ(active_outline(page.editor).x, 60.0f);
  EXPECT_EQ(page.body(1).document, before.document);
  EXPECT_EQ(page.editor.undo.size(), 1u);
}

TEST(MoveAllOutlines, MovesTheBodyAsOneStepThatSelectsItAgain) {
  DragPage page;
  std::vector<std::pair<std::optional<float>, std::optional<float>>> before;
  for (const EditableOutline& outline : page.editor.outlines) before.push_back({outline.x, outline.y});
  ASSERT_TRUE(move_all_outlines(page.editor, 10.0f, -5.0f));
  for (std::size_t i = 0; i < page.editor.outlines.size(); ++i) {
    const EditableOutline& outline = page.editor.outlines[i];
    if (outline.title) {
      EXPECT_EQ(outline.x, before[i].first) << "the title stays";
      continue;
    }
    EXPECT_FLOAT_EQ(outline.x.value_or(kNaN), before[i].first.value_or(0.0f) + 10.0f) << i;
    EXPECT_FLOAT_EQ(outline.y.value_or(kNaN), before[i].second.value_or(0.0f) - 5.0f) << i;
  }
  ASSERT_EQ(page.editor.undo.size(), 1u);
  const auto* group = std::get_if<journal::Group>(&page.editor.undo.back().kind);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->page_wide);
  EXPECT_EQ(group->entries.size(), page.editor.outlines.size() - 1);
  EXPECT_EQ(whole_selection_mode(page.editor), WholeSelectionMode::Page);

  ASSERT_TRUE(undo_edit(page.editor, editor_context()));
  for (std::size_t i = 0; i < page.editor.outlines.size(); ++i) {
    EXPECT_EQ(page.editor.outlines[i].x, before[i].first) << i;
    EXPECT_EQ(page.editor.outlines[i].y, before[i].second) << i;
  }
}

TEST(MoveAllOutlines, ABadOffsetMovesNothing) {
  DragPage page;
  EXPECT_EQ(move_all_outlines(page.editor, kNaN, 0.0f), std::unexpected(edit(EditError::InvalidRange)));
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
  EXPECT_EQ(page.body(1).x, 36.0f);
}

// --- Outline widths ---

TEST(RelayoutOutlineWidth, PreviewsWithoutChangingTheEditor) {
  DragPage page;
  focus_listed(page.editor, 1);
  const EditableOutline before = page.body(1);
  auto preview = relayout_outline_width(page.editor, editor_context(), 200.0f);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->max_width, 200.0f);
  EXPECT_EQ(preview->reserved_width, std::nullopt);
  EXPECT_TRUE(preview->width_set_by_user);
  EXPECT_EQ(preview->x, before.x);
  EXPECT_EQ(preview->identity, before.identity);
  EXPECT_EQ(preview->document, before.document);
  EXPECT_LE(preview->layout.width, 200.0f);
  EXPECT_EQ(page.body(1).max_width, before.max_width);
  EXPECT_FALSE(page.body(1).width_set_by_user);

  // A table three 72-point columns wide keeps the outline at its right edge plus 1.77.
  focus_listed(page.editor, 3);
  const TableLayout& table = active_outline(page.editor).layout.tables.at(0);
  auto narrow = relayout_outline_width(page.editor, editor_context(), 50.0f);
  ASSERT_TRUE(narrow);
  EXPECT_FLOAT_EQ(narrow->max_width.value_or(kNaN), table.cells.back().right + kTableWidthSlack);
  auto wide = relayout_outline_width(page.editor, editor_context(), 400.0f);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->max_width, 400.0f);

  struct Case {
    const char* name;
    std::size_t outline;
    float width;
    EditorError error;
  };
  const Case cases[] = {
      {"the title", 0, 200.0f, edit(EditError::UnsupportedContent)},
      {"a width of 0", 1, 0.0f, editor_error::Layout{LayoutError::InvalidWidth}},
      {"a negative width", 1, -10.0f, editor_error::Layout{LayoutError::InvalidWidth}},
      {"a width not a number", 1, kNaN, editor_error::Layout{LayoutError::InvalidWidth}},
      {"an infinite width", 1, kInf, editor_error::Layout{LayoutError::InvalidWidth}},
  };
  for (const Case& c : cases) {
    focus_listed(page.editor, c.outline);
    auto refused = relayout_outline_width(page.editor, editor_context(), c.width);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), c.error) << c.name;
    EXPECT_EQ(resize_outline(page.editor, editor_context(), c.width), std::unexpected(c.error)) << c.name;
  }
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
  EXPECT_EQ(page.body(0).max_width, 468.0f);
}

TEST(ResizeOutline, JournalsAndRecordsTheNewWidthOnce) {
  DragPage page;
  focus_listed(page.editor, 1);
  const ExGuid id = page.body(1).identity;
  const onestore::Layout before = outline_snapshot(page.body(1)).layout;
  ASSERT_TRUE(resize_outline(page.editor, editor_context(), 200.0f));
  EXPECT_EQ(page.body(1).max_width, 200.0f);
  EXPECT_TRUE(page.body(1).width_set_by_user);
  ASSERT_EQ(page.editor.undo.size(), 1u);
  const auto* entry = std::get_if<journal::OutlinePlacement>(&page.editor.undo.back().kind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->layout, before);
  EXPECT_EQ(entry->outline, id);
  const std::vector<onestore::PageOp> expected{
      onestore::page_op::Outline{id, onestore::outline_edit::Width{200.0f, true}}};
  EXPECT_EQ(recorded(page.editor), expected);

  // Released at the outline's own user-set width: nothing more.
  ASSERT_TRUE(resize_outline(page.editor, editor_context(), 200.0f));
  EXPECT_EQ(page.editor.undo.size(), 1u);
  EXPECT_EQ(recorded(page.editor).size(), 1u);

  ASSERT_TRUE(undo_edit(page.editor, editor_context()));
  EXPECT_EQ(outline_snapshot(page.body(1)).layout, before);
}

TEST(ResizeOutline, ANewOutlineTakesTheWidthUnrecorded) {
  DragPage page;
  ASSERT_TRUE(start_outline_at(page.editor, editor_context(), 100.0f, 700.0f, 468.0f));
  ASSERT_TRUE(resize_outline(page.editor, editor_context(), 150.0f));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::New>(page.editor.active));
  EXPECT_EQ(active_outline(page.editor).max_width, 150.0f);
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
}

TEST(ResizeOutline, AWorkingCopyIsDroppedAndItsEntryResized) {
  DragPage page;
  const EditableOutline before = page.body(1);
  ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f,
                                      before.layout.height + 20.0f));
  ASSERT_TRUE(resize_outline(page.editor, editor_context(), 220.0f));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(page.editor.active));
  EXPECT_EQ(page.body(1).document, before.document);
  EXPECT_EQ(page.body(1).max_width, 220.0f);
}

TEST(ResizeOutline, PreEditTextInAWorkingCopyIsCommittedFirstAndKept) {
  DragPage page;
  const EditableOutline before = page.body(1);
  ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f,
                                      before.layout.height + 20.0f));
  ASSERT_TRUE(show_preedit(page.editor, editor_context(), "ab", 2, 2));
  ASSERT_TRUE(page.editor.provisional);
  ASSERT_TRUE(resize_outline(page.editor, editor_context(), 220.0f));
  EXPECT_FALSE(page.editor.provisional);
  const std::vector<std::string> texts = leaf_texts(page.body(1).document);
  ASSERT_GT(texts.size(), 2u);
  EXPECT_EQ(texts.back(), "ab");
  EXPECT_EQ(page.body(1).max_width, 220.0f);
  // The committed text and the width are two steps.
  EXPECT_EQ(page.editor.undo.size(), 2u);
}

// --- Placing pictures and files ---

std::size_t object_index_of(const PageEditor& editor, const ExGuid& id) {
  for (std::size_t i = 0; i < editor.objects.size(); ++i) {
    const auto* picture = std::get_if<canvas_object::Picture>(&editor.objects[i]);
    if (picture && picture->image.id == id) return i;
    const auto* file = std::get_if<canvas_object::File>(&editor.objects[i]);
    if (file && file->attachment.id == id) return i;
  }
  ADD_FAILURE() << "no object with the identity";
  return 0;
}
const onestore::Image& picture_in(const PageEditor& editor, const ExGuid& id) {
  return std::get<canvas_object::Picture>(editor.objects[object_index_of(editor, id)]).image;
}

TEST(PlaceObject, MovesAndResizesAFreePicture) {
  DragPage page;
  const ExGuid id = page.picture.id;
  struct Step {
    const char* name;
    float x, y, width, height;
    std::optional<float> max_width, max_height;
    std::optional<bool> user;
    std::size_t journaled;
  };
  const Step steps[] = {
      {"moved at its size", 310, 420, 100, 50, 100.0f, 50.0f, std::nullopt, 1},
      {"dropped where it is", 310, 420, 100, 50, 100.0f, 50.0f, std::nullopt, 1},
      {"resized", 310, 420, 120, 60, 120.0f, 60.0f, true, 2},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(place_object(page.editor, editor_context(), id, s.x, s.y, s.width, s.height)) << s.name;
    const onestore::Image& image = picture_in(page.editor, id);
    EXPECT_EQ(image.layout.x, s.x) << s.name;
    EXPECT_EQ(image.layout.y, s.y) << s.name;
    EXPECT_EQ(image.layout.max_width, s.max_width) << s.name;
    EXPECT_EQ(image.layout.max_height, s.max_height) << s.name;
    EXPECT_EQ(image.layout.width_set_by_user, s.user) << s.name;
    EXPECT_EQ(page.editor.undo.size(), s.journaled) << s.name;
    EXPECT_EQ(recorded(page.editor).size(), s.journaled) << s.name;
  }
  const auto* entry = std::get_if<journal::PicturePlacement>(&page.editor.undo.front().kind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->layout, page.picture.layout);
  const auto* op = std::get_if<onestore::page_op::Picture>(&recorded(page.editor).back());
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->picture, id);
  EXPECT_EQ(op->layout, picture_in(page.editor, id).layout);
  EXPECT_EQ(op->alt, page.picture.alt);
}

TEST(PlaceObject, APictureAtItsOwnSizeKeepsItsSizeFieldsUnset) {
  DragPage page;
  ASSERT_TRUE(place_object(page.editor, editor_context(), page.natural.id, 30.0f, 610.0f, 80.0f, 40.0f));
  const onestore::Image& image = picture_in(page.editor, page.natural.id);
  EXPECT_EQ(image.layout.x, 30.0f);
  EXPECT_EQ(image.layout.y, 610.0f);
  EXPECT_EQ(image.layout.max_width, std::nullopt);
  EXPECT_EQ(image.layout.max_height, std::nullopt);
}

TEST(PlaceObject, MovesAFreeFileKeepingItsSize) {
  DragPage page;
  const ExGuid id = page.file.id;
  ASSERT_TRUE(place_object(page.editor, editor_context(), id, 410.0f, 95.0f, 500.0f, 500.0f));
  const auto& file = std::get<canvas_object::File>(page.editor.objects[object_index_of(page.editor, id)]);
  EXPECT_EQ(file.attachment.layout.x, 410.0f);
  EXPECT_EQ(file.attachment.layout.y, 95.0f);
  EXPECT_EQ(file.attachment.layout.max_width, page.file.layout.max_width);
  ASSERT_EQ(page.editor.undo.size(), 1u);
  const auto* entry = std::get_if<journal::ObjectPosition>(&page.editor.undo.back().kind);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->position, (ObjectPosition{400.0f, 90.0f, id}));
  EXPECT_EQ(recorded(page.editor).size(), 1u);
  ASSERT_TRUE(place_object(page.editor, editor_context(), id, 410.0f, 95.0f, 20.0f, 20.0f));
  EXPECT_EQ(page.editor.undo.size(), 1u);
}

TEST(PlaceObject, ResizesAPictureInsideAnOutlineAsOneEdit) {
  DragPage page;
  ASSERT_TRUE(place_object(page.editor, editor_context(), page.embedded_picture, 0.0f, 0.0f, 100.0f, 50.0f));
  EXPECT_TRUE(page.editor.undo.empty()) << "the same size";
  ASSERT_TRUE(place_object(page.editor, editor_context(), page.embedded_picture, 0.0f, 0.0f, 140.0f, 70.0f));
  EXPECT_EQ(page.editor.undo.size(), 1u);
  const auto located = locate_object_element(page.editor.outlines, page.embedded_picture);
  ASSERT_TRUE(located);
  const auto& layout = std::get<onestore::Image>(located->element.paragraph->content).layout;
  EXPECT_EQ(layout.max_width, 140.0f);
  EXPECT_EQ(layout.max_height, 70.0f);
  // A file inside an outline has no size to change.
  ASSERT_TRUE(place_object(page.editor, editor_context(), page.embedded_file, 0.0f, 0.0f, 140.0f, 70.0f));
  EXPECT_EQ(page.editor.undo.size(), 1u);
}

TEST(PlaceObject, RefusesBadNumbersAndBackgroundPictures) {
  DragPage page;
  struct Case {
    const char* name;
    ExGuid object;
    float x, y, width, height;
  };
  const Case cases[] = {
      {"a background picture", page.background.id, 10, 10, 600, 800},
      {"an object the page lacks", page.ids.next(), 10, 10, 10, 10},
      {"x not a number", page.picture.id, kNaN, 10, 100, 50},
      {"an infinite height", page.picture.id, 10, 10, 100, kInf},
      {"a width of 0", page.picture.id, 10, 10, 0, 50},
      {"a negative height", page.picture.id, 10, 10, 100, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_object(page.editor, editor_context(), c.object, c.x, c.y, c.width, c.height),
              std::unexpected(edit(EditError::InvalidRange)))
        << c.name;
  }
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(recorded(page.editor).empty());
  EXPECT_EQ(picture_in(page.editor, page.picture.id).layout, page.picture.layout);
}

// --- Lookups ---

TEST(PointerLookups, FindFilesAndPictureLinksFreeOrInsideOutlines) {
  DragPage page;
  const onestore::Attachment* free_file = find_attachment(page.editor, page.file.id);
  ASSERT_NE(free_file, nullptr);
  EXPECT_EQ(free_file->filename, "notes.txt");
  const onestore::Attachment* inner = find_attachment(page.editor, page.embedded_file);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->filename, "inner.txt");
  EXPECT_EQ(find_attachment(page.editor, page.picture.id), nullptr);

  EXPECT_EQ(picture_link(page.editor, page.picture.id), "https://example.com/picture");
  EXPECT_EQ(picture_link(page.editor, page.embedded_picture), "https://example.com/embedded");
  EXPECT_EQ(picture_link(page.editor, page.background.id), std::nullopt);
  EXPECT_EQ(picture_link(page.editor, page.natural.id), std::nullopt);
}

}  // namespace pointer_drag_test
}  // namespace
