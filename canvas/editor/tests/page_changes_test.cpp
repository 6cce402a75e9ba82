// The page operations recorded for the store: each edit's operations, applied by the store library's page
// model to the stored outline, give the outline the editor holds; the pending changes fail once and stay
// failed until taken; deferred paragraphs go in before the first operation on their outline; positions,
// the page's appearance and its object order.
//
// Sections: edits lowered and applied to the stored outline; recording and taking; positions,
// appearance, page order; new outlines and outline versions; a changed stretch.
#include "canvas/editor/page_changes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/document/splice.hpp"
#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_changes_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/outline/tests/outline_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace page_changes_test {

using namespace canvas;
namespace fx = canvas::testing;
using fx::Ids;
using fx::text_paragraph;
namespace op = onestore::page_op;

// The stored page of one outline of `paragraphs`, with the operations applied by the page model.
std::expected<std::vector<PageParagraph>, std::string> stored_after(const ExGuid& outline,
                                                                     std::vector<PageParagraph> paragraphs,
                                                                     const Definitions& definitions,
                                                                     const std::vector<onestore::PageOp>& ops) {
  onestore::Page page;
  onestore::Outline stored;
  stored.id = outline;
  stored.paragraphs = std::move(paragraphs);
  page.objects.emplace_back(std::move(stored));
  page.definitions = definitions;
  for (const onestore::PageOp& page_op : ops) {
    auto applied = onestore::resolve_page_op(page, page_op);
    if (!applied) return std::unexpected(std::string(applied.error().message));
  }
  for (const auto& object : page.objects) {
    if (const auto* o = std::get_if<onestore::Outline>(&object); o && o->id == outline) return o->paragraphs;
  }
  return std::unexpected(std::string("the outline left the page"));
}

EditableOutline editable(const ExGuid& identity, std::vector<PageParagraph> paragraphs) {
  EditableOutline outline;
  outline.identity = identity;
  outline.document = fx::built(std::move(paragraphs));
  outline.x = 36.0f;
  outline.y = 86.4f;
  return outline;
}

// --- Edits lowered and applied to the stored outline ---

struct Page3 {
  Ids ids;
  Definitions definitions;
  ExGuid outline;
  ExGuid tag;
  std::vector<PageParagraph> paragraphs;
};

// "Alpha", "Beta" with the child "Beta one" (and its child "deep"), "Gamma", a table of one cell "Cell",
// "Delta".
Page3 page3() {
  Page3 p;
  p.outline = p.ids.next();
  p.tag = fx::add_tag(p.ids, p.definitions, 3);
  p.paragraphs.push_back(text_paragraph(p.ids, "Alpha"));
  p.paragraphs.push_back(text_paragraph(p.ids, "Beta"));
  p.paragraphs.push_back(text_paragraph(p.ids, "Beta one", 2, p.paragraphs[1].id));
  p.paragraphs.push_back(text_paragraph(p.ids, "deep", 3, p.paragraphs[2].id));
  p.paragraphs.push_back(text_paragraph(p.ids, "Gamma"));
  p.paragraphs.push_back(fx::table_paragraph(p.ids, {{{text_paragraph(p.ids, "Cell")}}}));
  p.paragraphs.push_back(text_paragraph(p.ids, "Delta"));
  return p;
}
// Leaves: 0 Alpha, 1 Beta, 2 Beta one, 3 deep, 4 Gamma, 5 Cell, 6 Delta.

using SpliceOf = std::function<std::optional<DocumentSplice>(const OutlineDocument&, Page3&)>;

DocumentSplice replaced(const OutlineDocument& d, TextPosition from, TextPosition to, std::vector<std::string> texts) {
  std::vector<FormattedText> formatted;
  for (auto& text : texts) formatted.push_back(onestore::rich_text_with_format(std::move(text), Format{}));
  auto splice = replace_in_document(d, TextRange{from, to}, std::move(formatted), Format{});
  EXPECT_TRUE(splice) << onestore::message(splice.error());
  return splice ? std::move(*splice) : DocumentSplice{};
}

PageParagraph file_paragraph(Ids& ids) {
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  p.content = fx::attachment_object(ids, "notes.txt", std::nullopt, std::nullopt);
  return p;
}

PageParagraph picture_with_bytes(Ids& ids) {
  PageParagraph p = fx::picture_paragraph(ids, 100.0f, 50.0f, onestore::Point{100.0f, 50.0f});
  std::get<onestore::Image>(p.content).bytes = onestore::SharedBytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  return p;
}

struct LoweringCase {
  const char* name;
  SpliceOf splice;
};

TEST(EditPageChanges, AppliedToTheStoredOutlineGiveTheEditorsOutline) {
  const std::vector<LoweringCase> cases = {
      {"typing in a paragraph", [](const OutlineDocument& d, Page3&) { return replaced(d, {4, 2}, {4, 2}, {"xy"}); }},
      {"typing in a nested paragraph",
       [](const OutlineDocument& d, Page3&) { return replaced(d, {3, 4}, {3, 4}, {"er"}); }},
      {"replacing across paragraphs",
       [](const OutlineDocument& d, Page3&) { return replaced(d, {0, 2}, {2, 4}, {"A", "B"}); }},
      {"deleting across a family", [](const OutlineDocument& d, Page3&) { return replaced(d, {0, 5}, {4, 0}, {""}); }},
      {"splitting a paragraph", [](const OutlineDocument& d, Page3&) { return replaced(d, {4, 2}, {4, 2}, {"", ""}); }},
      {"splitting a parent before its children",
       [](const OutlineDocument& d, Page3&) { return replaced(d, {1, 4}, {1, 4}, {"", "new"}); }},
      {"joining two paragraphs",
       [](const OutlineDocument& d, Page3&) -> std::optional<DocumentSplice> {
         auto joined = join_paragraphs(d, 0, 1, Format{});
         EXPECT_TRUE(joined && *joined);
         return joined ? *joined : std::nullopt;
       }},
      {"joining a child to its parent",
       [](const OutlineDocument& d, Page3&) -> std::optional<DocumentSplice> {
         auto joined = join_paragraphs(d, 1, 2, Format{});
         EXPECT_TRUE(joined && *joined);
         return joined ? *joined : std::nullopt;
       }},
      {"indenting a paragraph",
       [](const OutlineDocument& d, Page3&) { return change_indentation(d.paragraphs, container::Top{}, 4, 5, true); }},
      {"outdenting a child with its own child",
       [](const OutlineDocument& d, Page3&) { return change_indentation(d.paragraphs, container::Top{}, 2, 4, false); }},
      {"typing in a table cell", [](const OutlineDocument& d, Page3&) { return replaced(d, {5, 4}, {5, 4}, {"!"}); }},
      {"splitting in a table cell",
       [](const OutlineDocument& d, Page3&) { return replaced(d, {5, 2}, {5, 2}, {"", ""}); }},
      {"moving a paragraph up",
       [](const OutlineDocument& d, Page3&) {
         return DocumentSplice{{d.paragraphs[4], d.paragraphs[1], d.paragraphs[2], d.paragraphs[3]},
                               container::Top{}, 1, 5, {}};
       }},
      {"moving a paragraph down",
       [](const OutlineDocument& d, Page3&) {
         return DocumentSplice{{d.paragraphs[1], d.paragraphs[2], d.paragraphs[3], d.paragraphs[4], d.paragraphs[0]},
                               container::Top{}, 0, 5, {}};
       }},
      {"inserting a picture",
       [](const OutlineDocument&, Page3& p) {
         return DocumentSplice{{picture_with_bytes(p.ids)}, container::Top{}, 1, 1, {}};
       }},
      {"inserting a file at the end",
       [](const OutlineDocument& d, Page3& p) {
         return DocumentSplice{{file_paragraph(p.ids)}, container::Top{}, d.paragraphs.size(), d.paragraphs.size(), {}};
       }},
      {"removing a paragraph with its children",
       [](const OutlineDocument&, Page3&) { return DocumentSplice{{}, container::Top{}, 1, 4, {}}; }},
      {"tagging a paragraph",
       [](const OutlineDocument& d, Page3& p) {
         PageParagraph tagged = d.paragraphs[4];
         tagged.tags.push_back(fx::tag_of(p.tag));
         return DocumentSplice{{tagged}, container::Top{}, 4, 5, {}};
       }},
  };
  for (const LoweringCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page3 p = page3();
    const std::vector<PageParagraph> stored = p.paragraphs;
    EditableOutline outline = editable(p.outline, p.paragraphs);
    std::optional<DocumentSplice> splice = c.splice(outline.document, p);
    ASSERT_TRUE(splice);
    ASSERT_TRUE(validate_splice(outline.document, *splice)) << "the case's splice is refused";
    InverseEdit inverse{apply_splice(outline.document, std::move(*splice)), {}, {}};
    PageEditor editor;
    editor.definitions = p.definitions;
    editor.outlines.push_back(outline);
    auto ops = edit_page_changes(editor, editor.outlines[0], inverse);
    ASSERT_TRUE(ops) << ops.error();
    EXPECT_FALSE(ops->empty());
    auto after = stored_after(p.outline, stored, p.definitions, *ops);
    ASSERT_TRUE(after) << after.error();
    const auto shown = fx::as_kept(outline.document.paragraphs, *after);
    const auto kept = fx::as_kept(*after);
    EXPECT_EQ(kept, shown) << "stored:\n" << fx::texts_of(kept) << "editor:\n" << fx::texts_of(shown)
                           << fx::differences(kept, shown);
  }
}

TEST(EditPageChanges, AContainerThatIsGoneLosesTrackOfTheStoredPage) {
  Page3 p = page3();
  PageEditor editor;
  editor.outlines.push_back(editable(p.outline, p.paragraphs));
  InverseEdit inverse;
  inverse.splice.container = container::Cell{p.ids.next()};
  auto ops = edit_page_changes(editor, editor.outlines[0], inverse);
  ASSERT_FALSE(ops);
  EXPECT_EQ(ops.error(), "The editor lost track of the stored page");
}

TEST(EditPageChanges, ColumnWidthsAndPushedOutlinesFollowTheEdit) {
  Page3 p = page3();
  Ids& ids = p.ids;
  PageEditor editor;
  editor.outlines.push_back(editable(p.outline, p.paragraphs));
  editor.outlines.push_back(editable(ids.next(), fx::one(text_paragraph(ids, "below"))));
  editor.outlines.push_back(editable(ids.next(), fx::one(text_paragraph(ids, "further"))));
  editor.outlines[1].y = 200.0f;
  editor.outlines[2].y = 300.0f;
  // The edit widened the table's column to 90 points and pushed both outlines down by 20.
  EditableOutline& outline = editor.outlines[0];
  auto& table = fx::table_in(outline.document.paragraphs[5]);
  table.columns[0].width = 90.0f;
  InverseEdit inverse{replaced(outline.document, {5, 4}, {5, 4}, {""}), {}, {}};
  inverse.splice = apply_splice(outline.document, std::move(inverse.splice));
  inverse.splice.column_widths[table.id] = {72.0f};
  inverse.positions = {{36.0f, 180.0f, editor.outlines[1].identity}, {36.0f, 280.0f, editor.outlines[2].identity}};
  auto ops = edit_page_changes(editor, outline, inverse);
  ASSERT_TRUE(ops) << ops.error();
  const std::vector<onestore::PageOp> expected = {
      op::Table{table.id, onestore::table_edit::Columns{{onestore::TableColumn{90.0f, false}}}},
      op::Outline{editor.outlines[1].identity, onestore::outline_edit::Position{36.0f, 200.0f}},
      op::Outline{editor.outlines[2].identity, onestore::outline_edit::Position{36.0f, 300.0f}},
  };
  EXPECT_EQ(*ops, expected);
}

// --- Recording and taking ---

onestore::PageOp text_op(const ExGuid& text, std::string with) {
  return op::Text{text, onestore::Utf16Range{0, 0}, std::move(with)};
}

TEST(RecordPageOps, AFailureDropsEverythingUntilTaken) {
  Ids ids;
  const ExGuid a = ids.next();
  struct Case {
    const char* name;
    std::vector<PageOpsResult> results;
    PendingPageChanges expected;
  };
  const std::vector<Case> cases = {
      {"two edits in a row", {std::vector<onestore::PageOp>{text_op(a, "1")}, std::vector<onestore::PageOp>{text_op(a, "2")}},
       pending_changes::Ok{{text_op(a, "1"), text_op(a, "2")}, {}}},
      {"a failure after an edit", {std::vector<onestore::PageOp>{text_op(a, "1")}, std::unexpected(std::string("first"))},
       pending_changes::Failed{"first"}},
      {"a good edit after a failure", {std::unexpected(std::string("first")), std::vector<onestore::PageOp>{text_op(a, "2")}},
       pending_changes::Failed{"first"}},
      {"a second failure", {std::unexpected(std::string("first")), std::unexpected(std::string("second"))},
       pending_changes::Failed{"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageEditor editor;
    for (const PageOpsResult& result : c.results) record_page_ops(editor, result);
    EXPECT_EQ(editor.pending.index(), c.expected.index());
    if (const auto* ok = std::get_if<pending_changes::Ok>(&c.expected))
      EXPECT_EQ(std::get<pending_changes::Ok>(editor.pending).ops, ok->ops);
    else
      EXPECT_EQ(std::get<pending_changes::Failed>(editor.pending).message,
                std::get<pending_changes::Failed>(c.expected).message);
  }
}

TEST(RecordPageOps, ADeferredParagraphGoesInBeforeTheFirstOperationOnItsOutline) {
  Ids ids;
  const PageParagraph picture = fx::picture_paragraph(ids);
  const ExGuid picture_id = std::get<onestore::Image>(picture.content).id;
  const PageParagraph deferred = text_paragraph(ids, "");
  const ExGuid deferred_text = std::get<onestore::TextObject>(deferred.content).id;
  const EditableOutline bare = editable(ids.next(), {picture, deferred});
  const EditableOutline other = editable(ids.next(), fx::one(text_paragraph(ids, "other")));
  const ExGuid other_text = std::get<onestore::TextObject>(other.document.paragraphs[0].content).id;
  const onestore::PageOp insert = op::Insert{bare.identity, std::nullopt, {deferred}};
  struct Case {
    const char* name;
    std::vector<std::vector<onestore::PageOp>> batches;
    std::vector<onestore::PageOp> expected;
  };
  const std::vector<Case> cases = {
      {"an edit of the paragraph, then another",
       {{text_op(other_text, "x"), text_op(deferred_text, "a")}, {text_op(deferred_text, "b")}},
       {text_op(other_text, "x"), insert, text_op(deferred_text, "a"), text_op(deferred_text, "b")}},
      {"another paragraph of its outline removed",
       {{op::Delete{picture.id}}},
       {insert, op::Delete{picture.id}}},
      {"its outline moved",
       {{op::Outline{bare.identity, onestore::outline_edit::Position{1, 2}}}},
       {insert, op::Outline{bare.identity, onestore::outline_edit::Position{1, 2}}}},
      {"a picture of its outline placed",
       {{op::Picture{picture_id, {}, std::nullopt}}},
       {insert, op::Picture{picture_id, {}, std::nullopt}}},
      {"only other outlines and the page",
       {{text_op(other_text, "x"), op::Color{0x00FF00}}},
       {text_op(other_text, "x"), op::Color{0x00FF00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageEditor editor;
    editor.outlines = {bare, other};
    editor.deferred_paragraphs.emplace(bare.identity, DeferredParagraph{deferred, false});
    for (const auto& batch : c.batches) record_page_ops(editor, batch);
    EXPECT_EQ(std::get<pending_changes::Ok>(editor.pending).ops, c.expected);
    EXPECT_EQ(editor.deferred_paragraphs.at(bare.identity).sent, std::ranges::count(c.expected, insert) == 1);
  }
}

TEST(RecordPageOps, OperationsNamingADeferredParagraph) {
  Ids ids;
  const PageParagraph deferred = text_paragraph(ids, "");
  const ExGuid text = std::get<onestore::TextObject>(deferred.content).id;
  const ExGuid other = ids.next();
  PageParagraph child = text_paragraph(ids, "child", 2, deferred.id);
  struct Case {
    const char* name;
    onestore::PageOp page_op;
    bool refers;
  };
  const std::vector<Case> cases = {
      {"its text", text_op(text, "x"), true},
      {"another text", text_op(other, "x"), false},
      {"a split of its text", op::Split{text, 0, ids.next(), ids.next(), {}}, true},
      {"a join into it", op::Join{other, text}, true},
      {"an insert before it", op::Insert{other, deferred.id, {}}, true},
      {"an insert under it", op::Insert{other, std::nullopt, {child}}, true},
      {"a move before it", op::Move{other, std::nullopt, deferred.id}, true},
      {"its level", op::Level{deferred.id, 2}, true},
      {"its tags", op::Tags{deferred.id, {}, {}}, true},
      {"a page colour", op::Color{0x00FF00}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(op_refers_to_paragraph(c.page_op, deferred.id, deferred), c.refers) << c.name;
  }
}

TEST(TakePageChanges, GrowsOrDropsThePageBase) {
  Ids ids;
  const ExGuid a = ids.next();
  {
    PageEditor editor;
    editor.base = PageBase{onestore::Page{}, {text_op(a, "earlier")}, {}};
    record_page_ops(editor, std::vector<onestore::PageOp>{text_op(a, "1")});
    const PendingPageChanges taken = take_page_changes(editor);
    EXPECT_EQ(std::get<pending_changes::Ok>(taken).ops, (std::vector<onestore::PageOp>{text_op(a, "1")}));
    ASSERT_TRUE(editor.base);
    EXPECT_EQ(editor.base->ops, (std::vector<onestore::PageOp>{text_op(a, "earlier"), text_op(a, "1")}));
    EXPECT_TRUE(std::get<pending_changes::Ok>(editor.pending).ops.empty());
  }
  {
    PageEditor editor;
    editor.base = PageBase{};
    record_page_ops(editor, std::unexpected(std::string("no")));
    const PendingPageChanges taken = take_page_changes(editor);
    EXPECT_EQ(std::get<pending_changes::Failed>(taken).message, "no");
    EXPECT_FALSE(editor.base);
    // Recording starts again after the take.
    record_page_ops(editor, std::vector<onestore::PageOp>{text_op(a, "2")});
    EXPECT_EQ(std::get<pending_changes::Ok>(editor.pending).ops.size(), 1u);
  }
}

TEST(TakePageChanges, TheTakenOperationsNameThePageTheyWereMadeAgainst) {
  PageEditor editor;
  editor.base = PageBase{onestore::Page{}, {}, {}};
  record_page_ops(editor, std::vector<onestore::PageOp>{op::Color{0x00FF00}});
  const PendingPageChanges first = take_page_changes(editor);
  EXPECT_EQ(std::get<pending_changes::Ok>(first).against, onestore::Page{});
  // The next ones were made against the stored page with the first ones applied.
  record_page_ops(editor, std::vector<onestore::PageOp>{op::Color{0x0000FF}});
  const PendingPageChanges second = take_page_changes(editor);
  onestore::Page coloured;
  ASSERT_TRUE(onestore::resolve_page_op(coloured, op::Color{0x00FF00}));
  EXPECT_EQ(std::get<pending_changes::Ok>(second).against, coloured);
  // Without a stored base there is nothing to name.
  PageEditor unbased;
  record_page_ops(unbased, std::vector<onestore::PageOp>{op::Color{0x00FF00}});
  EXPECT_FALSE(std::get<pending_changes::Ok>(take_page_changes(unbased)).against);
}

// --- Positions, appearance, page order ---

onestore::Layout placed(float x, float y) {
  onestore::Layout layout;
  layout.x = x;
  layout.y = y;
  return layout;
}

struct ObjectsPage {
  Ids ids;
  PageEditor editor;
  ExGuid outline, title_text, picture, placeholder_picture, unsupported, title_placeholder, file, ink, unlisted;
};

ObjectsPage objects_page() {
  ObjectsPage p;
  Ids& ids = p.ids;
  p.outline = ids.next();
  p.editor.outlines.push_back(editable(p.outline, fx::one(text_paragraph(ids, "body"))));
  p.title_text = ids.next();
  EditableOutline title = editable(p.title_text, fx::one(text_paragraph(ids, "Title")));
  title.title = true;
  p.editor.outlines.push_back(std::move(title));
  p.unlisted = ids.next();
  p.editor.outlines.push_back(editable(p.unlisted, fx::one(text_paragraph(ids, "nowhere"))));

  onestore::Image image;
  image.id = p.picture = ids.next();
  image.layout = placed(10.0f, 20.0f);
  image.alt = "a cat";
  onestore::Image missing;
  missing.id = p.placeholder_picture = ids.next();
  missing.layout = placed(5.0f, 5.0f);
  onestore::Unsupported unsupported;
  unsupported.id = p.unsupported = ids.next();
  onestore::Title stored_title;
  stored_title.id = p.title_placeholder = ids.next();
  onestore::Attachment attachment;
  attachment.id = p.file = ids.next();
  attachment.layout = placed(1.0f, 2.0f);
  onestore::Ink ink;
  ink.id = p.ink = ids.next();

  const auto placeholder = [](onestore::PageObject object, onestore::Layout placement) {
    PlaceholderBox box;
    box.object = std::move(object);
    box.placement = placement;
    return canvas_object::Placeholder{std::move(box), std::nullopt};
  };
  p.editor.objects.emplace_back(canvas_object::Date{});
  p.editor.objects.emplace_back(placeholder(stored_title, {}));
  p.editor.objects.emplace_back(canvas_object::OutlineRef{p.title_text});
  p.editor.objects.emplace_back(canvas_object::OutlineRef{p.outline});
  p.editor.objects.emplace_back(canvas_object::Picture{image});
  p.editor.objects.emplace_back(placeholder(missing, missing.layout));
  p.editor.objects.emplace_back(placeholder(unsupported, {}));
  p.editor.objects.emplace_back(canvas_object::File{attachment, {}});
  p.editor.objects.emplace_back(canvas_object::Drawing{ink});
  return p;
}

TEST(PositionPageChanges, FromThePreviousPlaceToThePresentOne) {
  ObjectsPage p = objects_page();
  const auto position = [](float x, float y) { return onestore::outline_edit::Position{x, y}; };
  struct Case {
    const char* name;
    ObjectPosition previous;
    PageOpsResult expected;
  };
  const std::vector<Case> cases = {
      {"an outline that moved", {36.0f, 50.0f, p.outline},
       std::vector<onestore::PageOp>{op::Outline{p.outline, position(36.0f, 86.4f)}}},
      {"an outline that did not move", {36.0f, 86.4f, p.outline}, std::vector<onestore::PageOp>{}},
      {"an outline that had no place", {std::nullopt, std::nullopt, p.outline},
       std::vector<onestore::PageOp>{op::Outline{p.outline, position(36.0f, 86.4f)}}},
      {"a picture that did not move", {10.0f, 20.0f, p.picture}, std::vector<onestore::PageOp>{}},
      {"a picture that moved", {10.0f, 0.0f, p.picture},
       std::vector<onestore::PageOp>{op::Picture{p.picture, placed(10.0f, 20.0f), "a cat"}}},
      {"a picture placeholder that moved", {0.0f, 5.0f, p.placeholder_picture},
       std::vector<onestore::PageOp>{op::Picture{p.placeholder_picture, placed(5.0f, 5.0f), std::nullopt}}},
      {"a file that moved", {0.0f, 0.0f, p.file},
       std::vector<onestore::PageOp>{op::Outline{p.file, position(1.0f, 2.0f)}}},
      {"an unsupported placeholder", {0.0f, 0.0f, p.unsupported},
       std::unexpected(std::string("Unsupported objects cannot be moved"))},
      {"a title placeholder", {0.0f, 0.0f, p.title_placeholder},
       std::unexpected(std::string("Unsupported objects cannot be moved"))},
      {"an ink drawing that lost its place", {3.0f, 4.0f, p.ink},
       std::unexpected(std::string("An outline position needs both coordinates"))},
      {"nothing with that identity", {0.0f, 0.0f, p.ids.next()},
       std::unexpected(std::string("The editor lost track of the stored page"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(position_page_changes(p.editor, c.previous), c.expected);
  }
  // The present place lacks y.
  p.editor.outlines[0].y.reset();
  EXPECT_EQ(position_page_changes(p.editor, {36.0f, 86.4f, p.outline}),
            PageOpsResult(std::unexpected(std::string("An outline position needs both coordinates"))));
}

TEST(OutlineGeometry, PositionAndWidth) {
  Ids ids;
  const ExGuid id = ids.next();
  const auto layout = [](std::optional<float> x, std::optional<float> y, std::optional<float> width,
                         std::optional<bool> user) {
    onestore::Layout l;
    l.x = x;
    l.y = y;
    l.max_width = width;
    l.width_set_by_user = user;
    return l;
  };
  struct Case {
    const char* name;
    onestore::Layout previous, present;
    PageOpsResult expected;
  };
  const std::vector<Case> cases = {
      {"unchanged", layout(1, 2, 100, false), layout(1, 2, 100, false), std::vector<onestore::PageOp>{}},
      {"moved and widened", layout(1, 2, 100, false), layout(3, 2, 150, true),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Position{3, 2}},
                                     op::Outline{id, onestore::outline_edit::Width{150, true}}}},
      {"a width removed", layout(1, 2, 100, false), layout(1, 2, std::nullopt, false),
       std::unexpected(std::string("An outline width cannot be removed"))},
      {"a position without x", layout(1, 2, std::nullopt, std::nullopt),
       layout(std::nullopt, 2, std::nullopt, std::nullopt),
       std::unexpected(std::string("An outline position needs both coordinates"))},
      {"nothing set on either side", layout(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       layout(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::vector<onestore::PageOp>{}},
      {"placed for the first time", layout(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       layout(5, 6, std::nullopt, std::nullopt),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Position{5, 6}}}},
      {"only x set where there was no position", layout(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       layout(5, std::nullopt, std::nullopt, std::nullopt),
       std::unexpected(std::string("An outline position needs both coordinates"))},
      {"y cleared while x stays", layout(1, 2, std::nullopt, std::nullopt),
       layout(1, std::nullopt, std::nullopt, std::nullopt),
       std::unexpected(std::string("An outline position needs both coordinates"))},
      {"only y moved", layout(1, 2, 100, true), layout(1, 9, 100, true),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Position{1, 9}}}},
      {"the user-set flag turned on without a width", layout(1, 2, std::nullopt, std::nullopt),
       layout(1, 2, std::nullopt, true), std::unexpected(std::string("An outline width cannot be removed"))},
      {"only the user-set flag changed", layout(1, 2, 100, false), layout(1, 2, 100, true),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Width{100, true}}}},
      {"the user-set flag left unset counts as off", layout(1, 2, 100, true), layout(1, 2, 120, std::nullopt),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Width{120, false}}}},
      {"a width given for the first time", layout(1, 2, std::nullopt, std::nullopt),
       layout(1, 2, 200, std::nullopt),
       std::vector<onestore::PageOp>{op::Outline{id, onestore::outline_edit::Width{200, false}}}},
      {"a moved outline whose width is removed makes no operation", layout(1, 2, 100, false),
       layout(8, 9, std::nullopt, false), std::unexpected(std::string("An outline width cannot be removed"))},
      {"the height and reserved width make none", layout(1, 2, 100, false),
       [&] {
         onestore::Layout l = layout(1, 2, 100, false);
         l.max_height = 40;
         l.reserved_width = 12;
         return l;
       }(),
       std::vector<onestore::PageOp>{}},
  };
  for (const Case& c : cases) EXPECT_EQ(outline_geometry(id, c.previous, c.present), c.expected) << c.name;
}

TEST(SetPageAppearance, RecordsWhatChangedAndGivesTheOldValues) {
  const onestore::RuleLines lines{18.0f, 0xC0C0C0, onestore::vertical_rule::Margin{0xFF0000}};
  onestore::RuleLines other = lines;
  other.spacing = 36.0f;
  struct Case {
    const char* name;
    std::optional<std::uint32_t> color;
    std::optional<onestore::RuleLines> rules;
    std::vector<onestore::PageOp> expected;
  };
  const std::vector<Case> cases = {
      {"nothing changes", 0x00FFFF, lines, {}},
      {"only the rule lines", 0x00FFFF, other, {op::RuleLines{other}}},
      {"both removed", std::nullopt, std::nullopt, {op::Color{std::nullopt}, op::RuleLines{std::nullopt}}},
      {"a new colour", 0x0000FF, lines, {op::Color{0x0000FF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageEditor editor;
    editor.color = 0x00FFFF;
    editor.rule_lines = lines;
    const journal::PageBackground old = set_page_appearance(editor, c.color, c.rules);
    EXPECT_EQ(old.color, std::optional<std::uint32_t>(0x00FFFF));
    EXPECT_EQ(old.rule_lines, std::optional<onestore::RuleLines>(lines));
    EXPECT_EQ(editor.color, c.color);
    EXPECT_EQ(editor.rule_lines, c.rules);
    EXPECT_EQ(std::get<pending_changes::Ok>(editor.pending).ops, c.expected);
  }
}

TEST(NextInPageOrder, FollowsThePagesObjectsThenTheUnlistedOutlines) {
  ObjectsPage p = objects_page();
  struct Case {
    const char* name;
    ExGuid identity;
    std::optional<ExGuid> expected;
  };
  const std::vector<Case> cases = {
      {"the body outline", p.outline, p.picture},
      {"a picture", p.picture, p.placeholder_picture},
      {"a placeholder", p.placeholder_picture, p.unsupported},
      {"the last object", p.ink, p.unlisted},
      {"the unlisted outline, last", p.unlisted, std::nullopt},
      {"the title text, left out", p.title_text, std::nullopt},
      {"the title, left out", p.title_placeholder, std::nullopt},
      {"something absent", p.ids.next(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(next_in_page_order(p.editor, c.identity), c.expected) << c.name;
}

// --- New outlines and outline versions ---

TEST(NewOutlineChanges, AddsTheOutlineBeforeTheObjectThatFollowsIt) {
  ObjectsPage p = objects_page();
  const onestore::Outline snapshot = outline_snapshot(p.editor.outlines[0]);
  auto ops = new_outline_changes(p.editor, snapshot);
  ASSERT_TRUE(ops) << ops.error();
  onestore::Page page;
  page.objects.emplace_back(p.editor.objects.size() > 4 ? onestore::PageObject(std::get<canvas_object::Picture>(
                                                              p.editor.objects[4]).image)
                                                        : onestore::PageObject{});
  int adds = 0;
  for (const onestore::PageOp& o : *ops) {
    if (const auto* add = std::get_if<op::Add>(&o)) {
      ++adds;
      EXPECT_EQ(add->before, std::optional<ExGuid>(p.picture));
    }
    auto applied = onestore::resolve_page_op(page, o);
    ASSERT_TRUE(applied) << applied.error().message;
  }
  EXPECT_EQ(adds, 1);
  ASSERT_EQ(page.objects.size(), 2u);
  const auto* added = std::get_if<onestore::Outline>(&page.objects[0]);
  ASSERT_TRUE(added);
  EXPECT_EQ(fx::as_kept(added->paragraphs),
            fx::as_kept(p.editor.outlines[0].document.paragraphs, added->paragraphs));
}

TEST(OutlinePageChanges, FromTheReplacedVersionToThePresentOne) {
  ObjectsPage p = objects_page();
  const EditableOutline replaced = p.editor.outlines[0];
  EditableOutline& present = p.editor.outlines[0];
  present.document = fx::built({text_paragraph(p.ids, "first"), text_paragraph(p.ids, "second")});
  present.x = 72.0f;
  auto ops = outline_page_changes(p.editor, present.identity, &replaced);
  ASSERT_TRUE(ops) << ops.error();
  onestore::Page page;
  page.objects.emplace_back(outline_snapshot(replaced));
  for (const onestore::PageOp& o : *ops) {
    auto applied = onestore::resolve_page_op(page, o);
    ASSERT_TRUE(applied) << applied.error().message;
  }
  const auto& stored = std::get<onestore::Outline>(page.objects[0]);
  EXPECT_EQ(fx::as_kept(stored.paragraphs),
            fx::as_kept(present.document.paragraphs, stored.paragraphs));
  EXPECT_EQ(stored.layout.x, present.x);
  EXPECT_EQ(outline_page_changes(p.editor, p.ids.next(), nullptr),
            PageOpsResult(std::unexpected(std::string("The editor lost track of the stored page"))));
}

// Between two versions only the stretch between the shared start and end reaches the store.
TEST(OutlinePageChanges, OnlyTheChangedStretchBetweenVersions) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
    std::size_t unchanged_start;  // leading paragraphs no operation may name
  };
  const std::vector<Case> cases{
      {"the last paragraph changed", {"one", "two", "three"}, {"one", "two", "three!"}, 2},
      {"a paragraph put between two unchanged", {"one", "three"}, {"one", "two", "three"}, 1},
      {"the first removed", {"one", "two", "three"}, {"two", "three"}, 0},
      {"nothing but the place", {"one", "two"}, {"one", "two"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectsPage p = objects_page();
    EditableOutline& present = p.editor.outlines[0];
    std::map<std::string, PageParagraph> by_text;
    for (const std::string& text : c.before) by_text.emplace(text, text_paragraph(p.ids, text));
    std::vector<PageParagraph> before;
    for (const std::string& text : c.before) before.push_back(by_text.at(text));
    std::vector<PageParagraph> after;
    for (const std::string& text : c.after) {
      if (auto found = by_text.find(text); found != by_text.end()) after.push_back(found->second);
      else after.push_back(text_paragraph(p.ids, text));
    }
    if (c.after.back() == "three!") {
      after.back() = by_text.at("three");
      std::get<onestore::TextObject>(after.back().content).text = onestore::rich_text_with_format("three!", Format{});
    }
    present.document = fx::built(before);
    const EditableOutline replaced = present;
    present.document = fx::built(after);
    present.x = 50.0f;
    auto ops = outline_page_changes(p.editor, present.identity, &replaced);
    ASSERT_TRUE(ops) << ops.error();
    onestore::Page page;
    page.objects.emplace_back(outline_snapshot(replaced));
    for (const onestore::PageOp& o : *ops) {
      for (std::size_t i = 0; i < c.unchanged_start; ++i) {
        EXPECT_FALSE(op_refers_to_paragraph(o, before[i].id, before[i])) << "an unchanged paragraph is named";
      }
      auto applied = onestore::resolve_page_op(page, o);
      ASSERT_TRUE(applied) << applied.error().message;
    }
    const auto& stored = std::get<onestore::Outline>(page.objects[0]);
    EXPECT_EQ(fx::as_kept(stored.paragraphs), fx::as_kept(present.document.paragraphs, stored.paragraphs));
    EXPECT_EQ(stored.layout.x, present.x);
  }
}

TEST(TagPageChanges, CarriesTheDefinitionsTheTagsUse) {
  Ids ids;
  Definitions definitions;
  const ExGuid used = fx::add_tag(ids, definitions, 3);
  (void)fx::add_tag(ids, definitions, 4);
  const ExGuid object = ids.next();
  const std::vector<onestore::Tag> tags = {fx::tag_of(used)};
  EXPECT_EQ(tag_page_changes(object, tags, definitions),
            onestore::PageOp(op::Tags{object, tags, {{used, definitions.at(used)}}}));
}

TEST(TagPageChanges, EachDefinitionOnceInIdentityOrder) {
  Ids ids;
  Definitions definitions;
  const ExGuid first = fx::add_tag(ids, definitions, 3);
  const ExGuid second = fx::add_tag(ids, definitions, 4);
  const ExGuid unknown = ids.next();
  const ExGuid object = ids.next();
  onestore::Tag bare;  // a tag that names no definition
  struct Case {
    const char* name;
    std::vector<onestore::Tag> tags;
    std::vector<ExGuid> carried;
  };
  const std::vector<Case> cases = {
      {"no tags", {}, {}},
      {"two tags of one definition", {fx::tag_of(first), fx::tag_of(first, 1)}, {first}},
      {"in identity order, not in the tags' order", {fx::tag_of(second), fx::tag_of(first)}, {first, second}},
      {"a definition the page lacks is skipped", {fx::tag_of(unknown), fx::tag_of(second)}, {second}},
      {"a tag without a definition carries none", {bare, fx::tag_of(first)}, {first}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<onestore::DefinitionEntry> carried;
    for (const ExGuid& id : c.carried) carried.emplace_back(id, definitions.at(id));
    EXPECT_EQ(tag_page_changes(object, c.tags, definitions), onestore::PageOp(op::Tags{object, c.tags, carried}));
  }
}

// --- A changed stretch ---

TEST(ElementsAroundStretch, PutsTheSetsElementsAroundTheStretch) {
  Ids ids;
  const std::vector<PageParagraph> elements = {text_paragraph(ids, "0"), text_paragraph(ids, "1"),
                                               text_paragraph(ids, "2"), text_paragraph(ids, "3")};
  const std::vector<PageParagraph> stretch = {text_paragraph(ids, "s")};
  struct Case {
    const char* name;
    std::set<std::uint64_t> indexes;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"below only", {0, 1}, {"0", "1", "s"}},
      {"from the start on only", {2, 3}, {"s", "2", "3"}},
      {"both sides", {3, 0}, {"0", "s", "3"}},
      {"none", {}, {"s"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const PageParagraph& e : elements_around_stretch(c.indexes, 2, elements, stretch))
      texts.push_back(leaf_text(e).text);
    EXPECT_EQ(texts, c.expected) << c.name;
  }
}

TEST(StretchParagraphOps, AnOutlineNeverEndsWithoutAnElement) {
  Ids ids;
  const ExGuid outline = ids.next();
  const ExGuid gone = ids.next();
  std::vector<PageParagraph> stretch;
  std::vector<PageParagraph> seen;
  auto ops = stretch_paragraph_ops(stretch, outline, std::vector<ExGuid>{gone},
                                   [&](std::span<const PageParagraph> elements) -> PageOpsResult {
                                     seen.assign(elements.begin(), elements.end());
                                     return std::vector<onestore::PageOp>{};
                                   });
  ASSERT_TRUE(ops) << ops.error();
  ASSERT_EQ(stretch.size(), 1u);
  EXPECT_EQ(leaf_text(stretch[0]).text, "");
  EXPECT_EQ(seen, stretch);
  EXPECT_EQ(*ops, (std::vector<onestore::PageOp>{op::Insert{outline, std::nullopt, stretch}, op::Delete{gone}}));
  // The store side's failure is the result.
  auto failed = stretch_paragraph_ops(stretch, outline, {}, [](std::span<const PageParagraph>) -> PageOpsResult {
    return std::unexpected(std::string("refused"));
  });
  EXPECT_EQ(failed, PageOpsResult(std::unexpected(std::string("refused"))));
}

}  // namespace page_changes_test
}  // namespace
