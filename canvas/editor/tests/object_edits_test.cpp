// Page object edits: pictures, files and drawings inserted and removed with their page operations and
// undone and redone exactly, tags on objects, ink strokes, the page background as one undo step, and
// objects inside outlines.
#include "canvas/editor/object_edits.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace object_edits_test {

using namespace canvas;
using namespace canvas::testing;
namespace op = onestore::page_op;

// The operations recorded since the last call.
std::vector<onestore::PageOp> taken(PageEditor& editor) {
  auto pending = take_page_changes(editor);
  auto* ok = std::get_if<pending_changes::Ok>(&pending);
  EXPECT_NE(ok, nullptr) << "the recorded changes failed";
  return ok ? std::move(ok->ops) : std::vector<onestore::PageOp>{};
}

std::optional<ExGuid> identity_of(const CanvasObject& object) {
  if (const onestore::Image* image = object_picture(object)) return image->id;
  if (const auto* file = std::get_if<canvas_object::File>(&object)) return file->attachment.id;
  if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) return drawing->ink.id;
  if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) return ref->outline;
  return std::nullopt;
}
std::vector<std::optional<ExGuid>> object_order(const PageEditor& editor) {
  std::vector<std::optional<ExGuid>> out;
  for (const CanvasObject& object : editor.objects) out.push_back(identity_of(object));
  return out;
}
// The object order and, after it, every drawing's own identities, as an undo or a redo renews them.
IdentityList renewable_identities(const PageEditor& editor) {
  IdentityList out = object_order(editor);
  for (const CanvasObject& object : editor.objects) {
    if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) drawing_identities(drawing->ink, out);
  }
  return out;
}
// The stored page's object order once the store has applied everything handed to it since the page
// opened, the changes recorded so far included.
std::vector<ExGuid> stored_order(PageEditor& editor) {
  (void)taken(editor);
  std::vector<ExGuid> out;
  if (!editor.base) {
    ADD_FAILURE() << "the editor keeps no stored page";
    return out;
  }
  onestore::Page stored = editor.base->page;
  for (const onestore::PageOp& page_op : editor.base->ops) {
    auto applied = onestore::resolve_page_op(stored, page_op);
    EXPECT_TRUE(applied.has_value()) << "the store refuses a recorded operation";
  }
  for (const onestore::PageObject& object : stored.objects) {
    if (!std::holds_alternative<onestore::Title>(object)) out.push_back(onestore::page_object_id(object));
  }
  return out;
}
// The editor's objects in order, the page title's outlines left out as the stored page keeps them apart.
std::vector<ExGuid> shown_order(const PageEditor& editor) {
  std::vector<ExGuid> out;
  for (const auto& id : object_order(editor)) {
    const bool title = id && std::ranges::any_of(editor.outlines, [&](const EditableOutline& outline) {
      return outline.title && outline.identity == *id;
    });
    if (id && !title) out.push_back(*id);
  }
  return out;
}

// A page of a title, a picture, a file, a drawing and a body outline, opened.
struct ObjectPage {
  Ids ids;
  onestore::Image picture = picture_object(ids, 300, 100, 80, 60);
  onestore::Attachment file = attachment_object(ids, "notes.txt", 40.0f, 400.0f);
  onestore::Ink ink = ink_object(ids, {{10, 10}, {20, 20}}, 200.0f, 300.0f);
  onestore::Outline body = text_outline(ids, {"body"});
  PageEditor editor;

  explicit ObjectPage(bool titled = true) {
    std::vector<onestore::PageObject> objects{picture, file, ink, body};
    if (titled) objects.insert(objects.begin(), title_object(ids, "Objects"));
    editor = opened(page_of(std::move(objects)));
    (void)take_page_changes(editor);
  }
  std::uint64_t index_of(const ExGuid& id) const {
    const auto order = object_order(editor);
    const auto at = std::ranges::find(order, std::optional<ExGuid>(id));
    EXPECT_NE(at, order.end());
    return static_cast<std::uint64_t>(at - order.begin());
  }
};

// One entry undone or redone.
bool undo(PageEditor& editor) { return undo_edit(editor, editor_context()) == Replayed::Entry; }
bool redo(PageEditor& editor) { return redo_edit(editor, editor_context()) == Replayed::Entry; }

TEST(ObjectEdits, InsertedObjectsUndoAndRedoWithTheirPageOperations) {
  struct Case {
    const char* name;
    // Inserts the new object at the index and pushes its journal entry, as the insert commands do.
    std::function<ExGuid(ObjectPage&, std::uint64_t)> insert;
  };
  const std::vector<Case> cases{
      {"picture",
       [](ObjectPage& page, std::uint64_t at) {
         onestore::Image image = picture_object(page.ids, 10, 20, 30, 40);
         const ExGuid id = image.id;
         insert_picture_object(page.editor, at, std::move(image));
         page.editor.undo.push_back(JournalEntry{journal::Picture{at, nullptr}});
         return id;
       }},
      {"file",
       [](ObjectPage& page, std::uint64_t at) {
         const std::uint64_t existing = page.index_of(page.file.id);
         CanvasObject copy = page.editor.objects[existing];
         auto& file = std::get<canvas_object::File>(copy);
         file.attachment.id = page.ids.next();
         file.attachment.filename = "more.txt";
         const ExGuid id = file.attachment.id;
         insert_attachment_object(page.editor, at, std::move(copy));
         page.editor.undo.push_back(JournalEntry{journal::Attachment{at, nullptr}});
         return id;
       }},
      {"drawing",
       [](ObjectPage& page, std::uint64_t at) {
         onestore::Ink ink = ink_object(page.ids, {{1, 1}, {5, 5}}, 50.0f, 60.0f);
         const ExGuid id = ink.id;
         insert_ink_object(page.editor, at, std::move(ink));
         page.editor.undo.push_back(JournalEntry{journal::InkObject{at, nullptr}});
         return id;
       }},
  };
  for (const Case& c : cases) {
    for (const bool at_end : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (at_end ? " at the end" : " before the file"));
      // The store puts an object that goes before nothing in front of the page's title, so the last
      // place is checked on a page without one.
      ObjectPage page(!at_end);
      const auto order_before = object_order(page.editor);
      const std::uint64_t at = at_end ? page.editor.objects.size() : page.index_of(page.file.id);
      const ExGuid id = c.insert(page, at);

      auto inserted = taken(page.editor);
      ASSERT_EQ(inserted.size(), 1u);
      const auto* add = std::get_if<op::Add>(&inserted[0]);
      ASSERT_NE(add, nullptr);
      EXPECT_EQ(onestore::page_object_id(add->object), id);
      // At the end the object goes before nothing, or before an outline no object refers to.
      EXPECT_EQ(add->before, at_end ? next_in_page_order(page.editor, id) : std::optional<ExGuid>(page.file.id));
      EXPECT_EQ(page.index_of(id), at);
      const auto order_inserted = object_order(page.editor);
      const auto renewable_inserted = renewable_identities(page.editor);

      ASSERT_TRUE(undo(page.editor));
      EXPECT_EQ(object_order(page.editor), order_before);
      EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Delete{id}}));
      ASSERT_EQ(page.editor.redo.size(), 1u);

      // The store keeps the object it was told to delete, so the redo adds it under a fresh identity.
      ASSERT_TRUE(redo(page.editor));
      const auto back = renewed_identities(renewable_identities(page.editor), renewable_inserted);
      EXPECT_EQ(renewals_undone(object_order(page.editor), order_inserted), order_inserted);
      EXPECT_EQ(renewals_undone(taken(page.editor), back), inserted);
      EXPECT_EQ(page.editor.undo.size(), 1u);
      EXPECT_EQ(stored_order(page.editor), shown_order(page.editor));
    }
  }
}

TEST(ObjectEdits, RemovedObjectsComeBackAtTheirIndex) {
  ObjectPage page;
  const auto order_before = object_order(page.editor);
  const std::uint64_t picture_at = page.index_of(page.picture.id);
  onestore::Image removed = remove_picture_object(page.editor, picture_at);
  EXPECT_EQ(removed.id, page.picture.id);
  page.editor.undo.push_back(JournalEntry{journal::Picture{picture_at, std::make_unique<onestore::Image>(removed)}});
  const std::uint64_t file_at = page.index_of(page.file.id);
  CanvasObject file = remove_attachment_object(page.editor, file_at);
  page.editor.undo.push_back(JournalEntry{journal::Attachment{file_at, std::make_unique<CanvasObject>(std::move(file))}});
  EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Delete{page.picture.id}, op::Delete{page.file.id}}));

  // Both come back under fresh identities: the store keeps what it deleted.
  ASSERT_TRUE(undo(page.editor));
  ASSERT_TRUE(undo(page.editor));
  const auto back = renewed_identities(object_order(page.editor), order_before);
  EXPECT_EQ(back.size(), 2u);
  EXPECT_EQ(renewals_undone(object_order(page.editor), order_before), order_before);
  const auto restored = renewals_undone(taken(page.editor), back);
  ASSERT_EQ(restored.size(), 2u);
  const auto file_place = std::ranges::find(order_before, std::optional<ExGuid>(page.file.id)) - order_before.begin();
  const auto file_back = renewals_undone<onestore::json::Record<onestore::Attachment>>(
      std::get<canvas_object::File>(page.editor.objects[static_cast<std::size_t>(file_place)]).attachment, back);
  EXPECT_EQ(file_back.id, page.file.id);
  EXPECT_EQ(restored[0], (onestore::PageOp{op::Add{file_back, page.ink.id}}));
  EXPECT_EQ(restored[1], (onestore::PageOp{op::Add{removed, page.file.id}}));

  ASSERT_TRUE(redo(page.editor));
  ASSERT_TRUE(redo(page.editor));
  EXPECT_EQ(renewals_undone(taken(page.editor), back),
            (std::vector<onestore::PageOp>{op::Delete{page.picture.id}, op::Delete{page.file.id}}));
}

TEST(ObjectEdits, TheStoreFollowsTheObjectList) {
  ObjectPage page;
  onestore::Image added = picture_object(page.ids, 1, 2, 3, 4);
  insert_picture_object(page.editor, page.index_of(page.ink.id), added);
  (void)remove_attachment_object(page.editor, page.index_of(page.file.id));
  insert_ink_object(page.editor, 0, ink_object(page.ids, {{0, 0}, {1, 1}}));
  EXPECT_EQ(stored_order(page.editor), shown_order(page.editor));
}

TEST(ObjectEdits, PlaceholderPicturesCountAsPictures) {
  Ids ids;
  onestore::Image unavailable = picture_object(ids, 10, 10, 50, 50, false);
  onestore::Attachment file = attachment_object(ids, "a.txt", 0.0f, 0.0f);
  PageEditor editor = opened(page_of({unavailable, file, text_outline(ids, {"x"})}));
  (void)take_page_changes(editor);
  ASSERT_TRUE(std::holds_alternative<canvas_object::Placeholder>(editor.objects[0]));

  // A removal entry naming the file is refused; one naming the placeholder takes it whole.
  EXPECT_FALSE(picture_entry_applies(editor, journal::Picture{1, nullptr}));
  EXPECT_FALSE(picture_entry_applies(editor, journal::Picture{3, nullptr}));
  EXPECT_TRUE(picture_entry_applies(editor, journal::Picture{0, nullptr}));
  EXPECT_FALSE(attachment_entry_applies(editor, journal::Attachment{0, nullptr}));
  EXPECT_FALSE(ink_object_entry_applies(editor, journal::InkObject{0, nullptr}));
  const std::size_t count = editor.objects.size();
  journal::Picture inverse = replay_picture_entry(editor, journal::Picture{0, nullptr});
  EXPECT_EQ(editor.objects.size(), count - 1);
  ASSERT_NE(inverse.image, nullptr);
  EXPECT_EQ(*inverse.image, unavailable);
  EXPECT_EQ(taken(editor), (std::vector<onestore::PageOp>{op::Delete{unavailable.id}}));
}

TEST(ObjectEditsDeathTest, BrokenIndicesAndKindsEndTheProgram) {
  ObjectPage page;
  const std::uint64_t count = page.editor.objects.size();
  const std::uint64_t file_at = page.index_of(page.file.id);
  EXPECT_DEATH(insert_picture_object(page.editor, count + 1, page.picture), "object index out of bounds");
  EXPECT_DEATH((void)remove_picture_object(page.editor, count), "object index out of bounds");
  EXPECT_DEATH((void)remove_picture_object(page.editor, file_at), "missing value: a picture");
  EXPECT_DEATH((void)remove_attachment_object(page.editor, page.index_of(page.picture.id)), "missing value: a file");
  EXPECT_DEATH((void)remove_ink_object(page.editor, file_at), "missing value: a drawing");
  EXPECT_DEATH(insert_attachment_object(page.editor, 0, canvas_object::Picture{page.picture}),
               "missing value: a file object");
  EXPECT_DEATH((void)replace_object_tags(page.editor, page.ink.id, {}), "missing value: a picture or file");
}

TEST(ObjectEdits, TagsOnPicturesAndFiles) {
  ObjectPage page;
  const ExGuid definition = add_tag(page.ids, page.editor.definitions, 3);
  add_tag(page.ids, page.editor.definitions, 13);  // a definition the tags do not use is not sent
  const std::vector<onestore::Tag> tags{tag_of(definition)};
  for (const ExGuid& target : {page.picture.id, page.file.id}) {
    SCOPED_TRACE(target.n);
    set_object_tags(page.editor, target, tags);
    EXPECT_EQ(taken(page.editor),
              (std::vector<onestore::PageOp>{op::Tags{target, tags, {{definition, page.editor.definitions[definition]}}}}));
    ASSERT_EQ(page.editor.undo.size(), 1u);
    const auto* entry = std::get_if<journal::ObjectTags>(&page.editor.undo.back().kind);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->tags.empty());

    ASSERT_TRUE(undo(page.editor));
    EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Tags{target, {}, {}}}));
    ASSERT_TRUE(redo(page.editor));
    EXPECT_EQ(taken(page.editor),
              (std::vector<onestore::PageOp>{op::Tags{target, tags, {{definition, page.editor.definitions[definition]}}}}));
    page.editor.undo.clear();
  }
  // Drawings carry no tags of their own here.
  EXPECT_FALSE(object_tags_entry_applies(page.editor, journal::ObjectTags{{}, page.ink.id}));
  EXPECT_TRUE(object_tags_entry_applies(page.editor, journal::ObjectTags{{}, page.file.id}));
}

TEST(ObjectEdits, InkStrokesReplaceAfterTheUnchangedOnes) {
  ObjectPage page;
  const std::uint64_t at = page.index_of(page.ink.id);
  std::vector<onestore::InkStroke> strokes = std::get<canvas_object::Drawing>(page.editor.objects[at]).ink.strokes;
  onestore::InkStroke second = strokes[0];
  second.id = page.ids.next();
  second.points = {{30, 30}, {40, 40}};
  strokes.push_back(second);
  journal::InkStrokes inverse = replace_ink_strokes(page.editor, page.ink.id, strokes);
  EXPECT_EQ(inverse.strokes, page.ink.strokes);
  EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Strokes{page.ink.id, {second}, {}}}));

  // Changing the first stroke sends it and every stroke after it again, so the stored order stays.
  std::vector<onestore::InkStroke> changed = strokes;
  changed[0].points.push_back({50, 50});
  (void)replace_ink_strokes(page.editor, page.ink.id, changed);
  EXPECT_EQ(taken(page.editor),
            (std::vector<onestore::PageOp>{op::Strokes{page.ink.id, changed, {strokes[0].id, strokes[1].id}}}));

  journal::InkStrokes back = replay_ink_strokes_entry(page.editor, journal::InkStrokes{strokes, page.ink.id});
  EXPECT_EQ(back.strokes, changed);
  EXPECT_EQ(std::get<canvas_object::Drawing>(page.editor.objects[at]).ink.strokes, strokes);
  (void)taken(page.editor);
  (void)replace_ink_strokes(page.editor, page.ink.id, strokes);  // the same strokes: nothing to record
  EXPECT_TRUE(taken(page.editor).empty());
  EXPECT_EQ(stored_order(page.editor), shown_order(page.editor));
  EXPECT_FALSE(ink_strokes_entry_applies(page.editor, journal::InkStrokes{{}, page.picture.id}));
}

TEST(ObjectEdits, PicturePlacementLeavesBackgroundPicturesAlone) {
  Ids ids;
  onestore::Image front = picture_object(ids, 10, 10, 50, 50);
  onestore::Image behind = picture_object(ids, 0, 0, 600, 800);
  behind.background = true;
  PageEditor editor = opened(page_of({front, behind, text_outline(ids, {"x"})}));
  (void)take_page_changes(editor);
  onestore::Layout moved = front.layout;
  moved.x = 99.0f;
  EXPECT_FALSE(picture_placement_entry_applies(editor, journal::PicturePlacement{moved, behind.id}));
  ASSERT_TRUE(picture_placement_entry_applies(editor, journal::PicturePlacement{moved, front.id}));
  journal::PicturePlacement inverse = replay_picture_placement_entry(editor, journal::PicturePlacement{moved, front.id});
  EXPECT_EQ(inverse.layout, front.layout);
  EXPECT_EQ(std::get<canvas_object::Picture>(editor.objects[0]).image.layout, moved);
  EXPECT_EQ(taken(editor), (std::vector<onestore::PageOp>{op::Picture{front.id, moved, std::nullopt}}));
}

// A page with two background pictures among its objects.
struct BackgroundPage {
  Ids ids;
  onestore::Image first = picture_object(ids, 0, 0, 600, 400);
  onestore::Image front = picture_object(ids, 10, 10, 50, 50);
  onestore::Image second = picture_object(ids, 0, 400, 600, 400);
  PageEditor editor;
  BackgroundPage() {
    first.background = true;
    second.background = true;
    editor = opened(page_of({first, front, second, text_outline(ids, {"x"})}));
    (void)take_page_changes(editor);
  }
};

TEST(PageBackground, NoChangeIsNoStep) {
  BackgroundPage page;
  page.editor.color = 0x00FFEEDDu;
  EXPECT_FALSE(set_page_background(page.editor, 0x00FFEEDDu, std::nullopt, std::nullopt));
  // The same pictures in another list: same placement, size and bytes of equal content.
  onestore::Image first_copy = page.first;
  first_copy.bytes = onestore::SharedBytes(std::vector<std::uint8_t>(page.first.bytes->view().begin(),
                                                                      page.first.bytes->view().end()));
  first_copy.alt = "another text does not count";
  EXPECT_FALSE(set_page_background(page.editor, 0x00FFEEDDu, std::nullopt,
                                   std::vector<onestore::Image>{first_copy, page.second}));
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(page.editor.redo.empty());
  EXPECT_TRUE(taken(page.editor).empty());
}

TEST(PageBackground, OnlyTheColourIsOneEntry) {
  BackgroundPage page;
  page.editor.redo.push_back(JournalEntry{journal::PageBackground{}});
  EXPECT_TRUE(set_page_background(page.editor, 0x00123456u, std::nullopt, std::nullopt));
  ASSERT_EQ(page.editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::PageBackground>(page.editor.undo[0].kind));
  EXPECT_TRUE(page.editor.redo.empty());
  EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Color{0x00123456u}}));
  ASSERT_TRUE(undo(page.editor));
  EXPECT_EQ(page.editor.color, std::nullopt);
  EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Color{std::nullopt}}));
}

TEST(PageBackground, RemovingThePicturesIsOneStep) {
  BackgroundPage page;
  const auto order_before = object_order(page.editor);
  EXPECT_TRUE(set_page_background(page.editor, std::nullopt, std::nullopt, std::vector<onestore::Image>{}));
  ASSERT_EQ(page.editor.undo.size(), 1u);
  const auto* group = std::get_if<journal::Group>(&page.editor.undo[0].kind);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->entries.size(), 2u);
  EXPECT_EQ(taken(page.editor), (std::vector<onestore::PageOp>{op::Delete{page.second.id}, op::Delete{page.first.id}}));
  EXPECT_EQ(shown_order(page.editor).front(), page.front.id);

  ASSERT_TRUE(undo(page.editor));
  EXPECT_EQ(renewals_undone(object_order(page.editor), order_before), order_before);
  EXPECT_EQ(stored_order(page.editor), shown_order(page.editor));
}

TEST(PageBackground, NewPicturesGoFirstInTheirOrder) {
  Ids ids;
  PageEditor editor = opened(page_of({picture_object(ids, 5, 5, 5, 5), text_outline(ids, {"x"})}));
  (void)take_page_changes(editor);
  onestore::Image a = picture_object(ids, 0, 0, 600, 400);
  onestore::Image b = picture_object(ids, 0, 400, 600, 400);
  a.background = true;
  b.background = true;
  const ExGuid was_first = *identity_of(editor.objects[0]);
  onestore::RuleLines lines;
  lines.spacing = 18.0f;
  EXPECT_TRUE(set_page_background(editor, std::nullopt, lines, std::vector<onestore::Image>{a, b}));
  EXPECT_EQ(*identity_of(editor.objects[0]), a.id);
  EXPECT_EQ(*identity_of(editor.objects[1]), b.id);
  EXPECT_EQ(background_picture_indices(editor.objects, 0, editor.objects.size()),
            (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(background_picture_indices(editor.objects, 1, 99), (std::vector<std::uint64_t>{1}));
  const auto ops = taken(editor);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0], (onestore::PageOp{op::RuleLines{lines}}));
  EXPECT_EQ(ops[1], (onestore::PageOp{op::Add{b, was_first}}));
  EXPECT_EQ(ops[2], (onestore::PageOp{op::Add{a, b.id}}));
  ASSERT_EQ(editor.undo.size(), 1u);
  const auto order_set = object_order(editor);
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(*identity_of(editor.objects[0]), was_first);
  EXPECT_EQ(editor.rule_lines, std::nullopt);
  // The pictures the undo deleted come back under fresh identities.
  ASSERT_TRUE(redo(editor));
  const auto order_redone = renewals_undone(object_order(editor), order_set);
  EXPECT_EQ(order_redone, order_set);
  EXPECT_EQ(order_redone[1], b.id);
  EXPECT_EQ(editor.rule_lines, lines);
}

TEST(ObjectElements, ReplacedAsOneEditOfTheirOutline) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"before"});
  paragraphs.push_back(picture_paragraph(ids));
  paragraphs.push_back(text_paragraph(ids, "after"));
  const ExGuid picture = std::get<onestore::Image>(paragraphs[1].content).id;
  PageEditor editor = opened(page_of({body_outline(ids, std::move(paragraphs))}));
  (void)take_page_changes(editor);

  // No outline holds a free identity: nothing is done or recorded.
  auto nothing = replace_object_element(editor, editor_context(), ids.next(), picture_paragraph(ids));
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(*nothing);
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_TRUE(taken(editor).empty());

  PageParagraph resized = active_outline(editor).document.paragraphs[1];
  std::get<onestore::Image>(resized.content).layout.max_width = 40.0f;
  auto done = replace_object_element(editor, editor_context(), picture, resized);
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(*done);
  EXPECT_EQ(active_outline(editor).document.paragraphs[1], resized);
  EXPECT_EQ(editor.undo.size(), 1u);
  EXPECT_FALSE(taken(editor).empty());

  const std::vector<PageParagraph> before_removal = active_outline(editor).document.paragraphs;
  auto removed = replace_object_element(editor, editor_context(), picture, std::nullopt);
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(*removed);
  EXPECT_EQ(active_outline(editor).document.paragraphs.size(), 2u);
  ASSERT_TRUE(undo(editor));
  // Back under fresh identities: the store keeps the paragraph it took away.
  EXPECT_EQ(renewals_undone(active_outline(editor).document.paragraphs, before_removal), before_removal);
}

}  // namespace object_edits_test
}  // namespace
