// Opening pages for editing: the new outline of a page without one, the widths an outline needs, identities
// unique on the page, outlines without text, and the editor of a single new outline.
#include "canvas/editor/open.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace open_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

EditorError edit(EditError e) { return editor_error::Edit{e}; }
EditorError layout(LayoutError e) { return editor_error::Layout{e}; }

const EditableOutline* new_outline(const PageEditor& editor) {
  const auto* created = std::get_if<active_outline_kind::New>(&editor.active);
  return created ? created->outline.get() : nullptr;
}

TEST(OpenPage, WithoutOutlinesTypesIntoANewOutlineBesideItsObjects) {
  Ids ids;
  // An attachment's cell is 54 wide: at x = 246 its right edge is at 300.
  const struct {
    const char* name;
    std::vector<onestore::PageObject> objects;
    float x;
  } cases[] = {
      {"an empty page", {}, 0.0f},
      {"a file whose right edge is at 300", {attachment_object(ids, "notes.txt", 246.0f, 40.0f)}, 324.0f},
      {"a file left of the page", {attachment_object(ids, "notes.txt", -80.0f, 40.0f)}, 0.0f},
      {"a drawing", {ink_object(ids, {{10.0f, 10.0f}, {99.0f, 20.0f}}, 1.0f)}, 1.0f + 99.0f + 1.0f + 24.0f},
      {"an unsupported object", {onestore::Unsupported{ids.next(), 7, {}}}, 160.0f + 24.0f},
      {"pictures do not count", {picture_object(ids, 0.0f, 0.0f, 500.0f, 100.0f)}, 0.0f},
  };
  for (const auto& c : cases) {
    auto editor = open_test_page(page_of(c.objects));
    ASSERT_TRUE(editor) << c.name << ": " << debug_text(editor.error());
    EXPECT_TRUE(editor->outlines.empty()) << c.name;
    const EditableOutline* outline = new_outline(*editor);
    ASSERT_NE(outline, nullptr) << c.name;
    EXPECT_EQ(std::get<active_outline_kind::New>(editor->active).index, 0u) << c.name;
    EXPECT_FLOAT_EQ(outline->x.value_or(kNaN), c.x) << c.name;
    EXPECT_EQ(outline->y, 0.0f) << c.name;
    EXPECT_EQ(outline->max_width, 240.0f) << c.name;
    EXPECT_FALSE(outline->width_set_by_user) << c.name;
    EXPECT_EQ(leaf_texts(outline->document), std::vector<std::string>{""}) << c.name;
    EXPECT_EQ(editor->objects.size(), c.objects.size()) << c.name;
  }
}

TEST(OpenPage, KeepsTheHeaderAndACopyOfTheStoredPage) {
  Ids ids;
  onestore::Page page = text_page(ids, {{"first", "second"}, {"other"}});
  page.identity = onestore::Guid{};
  page.identity->bytes[3] = 7;
  page.color = 0x00FFEEDDu;
  page.margin_origin = {40.0f, 20.0f};
  const onestore::Page stored = page;
  PageEditor editor = opened(std::move(page));
  ASSERT_TRUE(editor.base);
  EXPECT_EQ(editor.base->page, stored);
  EXPECT_TRUE(editor.base->ops.empty());
  EXPECT_EQ(editor.page_identity, stored.identity);
  EXPECT_EQ(editor.page_title, stored.title);
  EXPECT_EQ(editor.created, stored.created);
  EXPECT_EQ(editor.color, stored.color);
  EXPECT_EQ(editor.margin_origin, stored.margin_origin);
  // The title's text and the two body outlines are editable; the date block is the title block.
  ASSERT_EQ(editor.outlines.size(), 3u);
  EXPECT_TRUE(editor.outlines[0].title);
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  ASSERT_TRUE(editor.title_block);
  EXPECT_EQ(editor.titles.size(), 1u);
  EXPECT_EQ(editor.default_font.face, "Calibri");
  EXPECT_EQ(editor.default_font.size, 11.0f);
  const PageContents contents = page_contents(editor);
  EXPECT_EQ(contents.title_block, &*editor.title_block);
  EXPECT_EQ(contents.outlines.data(), editor.outlines.data());
  EXPECT_EQ(contents.objects.size(), editor.objects.size());
}

TEST(OpenPage, RefusesDuplicateIdentities) {
  Ids ids;
  onestore::Outline a = text_outline(ids, {"a"});
  onestore::Outline b = text_outline(ids, {"b"});
  onestore::Image picture = picture_object(ids, 0, 0, 10, 10);
  const ExGuid shared = a.id;
  b.id = shared;
  auto twice = open_test_page(page_of({a, b}));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), edit(EditError::InvalidStructure));

  picture.id = shared;
  auto with_picture = open_test_page(page_of({a, picture}));
  ASSERT_FALSE(with_picture);
  EXPECT_EQ(with_picture.error(), edit(EditError::InvalidStructure));

  // A paragraph of one outline that another outline holds too.
  onestore::Outline c = text_outline(ids, {"c"});
  c.paragraphs.push_back(a.paragraphs.front());
  auto paragraph = open_test_page(page_of({a, c}));
  ASSERT_FALSE(paragraph);
  EXPECT_EQ(paragraph.error(), edit(EditError::InvalidStructure));
}

TEST(OpenPage, PassesTheObjectBuildersFailuresOn) {
  Ids ids;
  onestore::Outline widthless = text_outline(ids, {"a"});
  widthless.layout.max_width.reset();
  const struct {
    const char* name;
    std::vector<onestore::PageObject> objects;
    EditorError error;
  } cases[] = {
      {"a picture at infinity", {picture_object(ids, kInf, 0, 10, 10)}, editor_error::InvalidGeometry{}},
      {"two date lines", {title_object(ids, "a"), title_object(ids, "b")}, editor_error::InvalidGeometry{}},
      {"an outline without a width", {widthless}, layout(LayoutError::InvalidWidth)},
  };
  for (const auto& c : cases) {
    auto editor = open_test_page(page_of(c.objects));
    ASSERT_FALSE(editor) << c.name;
    EXPECT_EQ(editor.error(), c.error) << c.name << ": " << debug_text(editor.error());
  }
}

TEST(OpenPage, KeepsTheParagraphAddedToAnOutlineWithoutText) {
  Ids ids;
  onestore::Outline pictures = body_outline(ids, one(picture_paragraph(ids)));
  PageEditor editor = opened(page_of({pictures}));
  ASSERT_EQ(editor.outlines.size(), 1u);
  ASSERT_EQ(editor.deferred_paragraphs.size(), 1u);
  const DeferredParagraph& added = editor.deferred_paragraphs.at(pictures.id);
  EXPECT_EQ(editor.outlines[0].document.paragraphs.back(), added.paragraph);
  // The stored page the editor keeps has no such paragraph.
  EXPECT_EQ(std::get<onestore::Outline>(editor.base->page.objects.at(0)), pictures);
}

TEST(MakeEditableOutline, TheWidthsAnOutlineNeeds) {
  Ids ids;
  const auto with = [&](auto change) {
    onestore::Outline outline = text_outline(ids, {"text"});
    change(outline);
    return make_editable_outline(editor_context(), outline, {});
  };
  const struct {
    const char* name;
    std::function<void(onestore::Outline&)> change;
    std::optional<EditorError> error;
  } cases[] = {
      {"stored widths", [](onestore::Outline&) {}, std::nullopt},
      {"no width at all", [](onestore::Outline& o) { o.layout.max_width.reset(); }, layout(LayoutError::InvalidWidth)},
      {"a title without a width",
       [](onestore::Outline& o) {
         o.layout.max_width.reset();
         o.title = true;
       },
       std::nullopt},
      {"only a reserved width",
       [](onestore::Outline& o) {
         o.layout.max_width.reset();
         o.layout.reserved_width = 300.0f;
       },
       std::nullopt},
      {"minimum width 0", [](onestore::Outline& o) { o.min_width = 0.0f; }, layout(LayoutError::InvalidWidth)},
      {"negative minimum width", [](onestore::Outline& o) { o.min_width = -5.0f; }, layout(LayoutError::InvalidWidth)},
      {"infinite minimum width", [](onestore::Outline& o) { o.min_width = kInf; }, layout(LayoutError::InvalidWidth)},
      {"NaN minimum width", [](onestore::Outline& o) { o.min_width = kNaN; }, layout(LayoutError::InvalidWidth)},
      {"a tiny minimum width", [](onestore::Outline& o) { o.min_width = 1e-6f; }, std::nullopt},
      {"an infinite x", [](onestore::Outline& o) { o.layout.x = kInf; }, edit(EditError::InvalidRange)},
      {"a NaN y", [](onestore::Outline& o) { o.layout.y = kNaN; }, edit(EditError::InvalidRange)},
      {"a title of negative height",
       [](onestore::Outline& o) {
         o.title = true;
         o.layout.max_height = -1.0f;
       },
       layout(LayoutError::InvalidSpacing)},
      {"a body outline's height is not checked", [](onestore::Outline& o) { o.layout.max_height = -1.0f; },
       std::nullopt},
      {"only a picture",
       [&](onestore::Outline& o) { o.paragraphs = one(picture_paragraph(ids)); }, edit(EditError::InvalidStructure)},
      {"a table of pictures",
       [&](onestore::Outline& o) {
         o.paragraphs = one(table_paragraph(ids, {{one(picture_paragraph(ids))}}));
       },
       edit(EditError::InvalidStructure)},
      {"a table of text",
       [&](onestore::Outline& o) { o.paragraphs = one(table_paragraph(ids, {{one(text_paragraph(ids, "cell"))}})); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto outline = with(c.change);
    if (c.error) {
      ASSERT_FALSE(outline) << c.name;
      EXPECT_EQ(outline.error(), *c.error) << c.name << ": " << debug_text(outline.error());
    } else {
      EXPECT_TRUE(outline) << c.name << ": " << debug_text(outline.error());
    }
  }
}

TEST(MakeEditableOutline, TitleWithoutWidthIsLaidOutAt468) {
  Ids ids;
  onestore::Outline outline = text_outline(ids, {"A title long enough to tell widths apart"});
  outline.layout.max_width.reset();
  outline.title = true;
  auto editable = make_editable_outline(editor_context(), outline, {});
  ASSERT_TRUE(editable) << debug_text(editable.error());
  EXPECT_EQ(editable->layout.paragraphs.front().laid_out_for,
            laid_out(outline, {}, 468.0f).paragraphs.front().laid_out_for);
  EXPECT_TRUE(editable->title);
  EXPECT_EQ(editable->selection, OutlineSelection{});
}

TEST(OutlineSnapshot, GivesTheStoredOutlineBack) {
  Ids ids;
  std::vector<onestore::Outline> stored;
  stored.push_back(text_outline(ids, {"one", "two", ""}));
  onestore::Outline placed = body_outline(ids, {text_paragraph(ids, "outer"), text_paragraph(ids, "inner", 2)},
                                          12.5f, 300.0f, 250.0f);
  placed.paragraphs[1].parent = placed.paragraphs[0].id;
  placed.min_width = 120.0f;
  placed.layout.reserved_width = 260.0f;
  placed.layout.max_height = 80.0f;
  placed.layout.width_set_by_user = true;
  placed.indents = {10.0f, 2.0f};
  stored.push_back(std::move(placed));
  stored.push_back(body_outline(ids, {table_paragraph(ids, {{one(text_paragraph(ids, "a")),
                                                             one(text_paragraph(ids, "b"))}}),
                                      picture_paragraph(ids), text_paragraph(ids, "after")}));
  onestore::Outline title = text_outline(ids, {"Title"});
  title.title = true;
  title.layout.x.reset();
  title.layout.y.reset();
  stored.push_back(std::move(title));
  for (const onestore::Outline& outline : stored) {
    auto editable = make_editable_outline(editor_context(), outline, {});
    ASSERT_TRUE(editable) << debug_text(editable.error());
    EXPECT_EQ(outline_snapshot(*editable), outline);
  }
  // The user-width flag counts only when present and true: a stored false comes back unset.
  onestore::Outline flagged = text_outline(ids, {"x"});
  flagged.layout.width_set_by_user = false;
  auto editable = make_editable_outline(editor_context(), flagged, {});
  ASSERT_TRUE(editable);
  EXPECT_EQ(outline_snapshot(*editable).layout.width_set_by_user, std::nullopt);
}

TEST(MakeNewOutline, AFreshIdentityAndTheNewOutlineIndents) {
  Ids ids;
  auto a = make_new_outline(editor_context(), built(text_paragraphs(ids, {"typed"})), 10.0f, 20.0f, 300.0f);
  auto b = make_new_outline(editor_context(), built(text_paragraphs(ids, {""})), 10.0f, 20.0f, 300.0f);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->identity, b->identity);
  EXPECT_EQ(a->indents, (std::vector<float>{18.0f, 0.0f, 27.0f, 27.0f}));
  EXPECT_EQ(a->max_width, 300.0f);
  EXPECT_EQ(a->x, 10.0f);
  EXPECT_EQ(a->y, 20.0f);
  EXPECT_FALSE(a->reserved_width || a->max_height || a->min_width);
  EXPECT_TRUE(a->width_set_by_user);
  EXPECT_FALSE(b->width_set_by_user);
  EXPECT_FALSE(a->title);
  // Only a single empty paragraph is without content; a blank of spaces has some.
  auto spaces = make_new_outline(editor_context(), built(text_paragraphs(ids, {"  "})), 0, 0, 300.0f);
  auto two = make_new_outline(editor_context(), built(text_paragraphs(ids, {"", ""})), 0, 0, 300.0f);
  ASSERT_TRUE(spaces && two);
  EXPECT_TRUE(spaces->width_set_by_user);
  EXPECT_TRUE(two->width_set_by_user);

  for (const float bad : {kInf, -kInf, kNaN}) {
    auto refused = make_new_outline(editor_context(), built(text_paragraphs(ids, {"x"})), bad, 0, 300.0f);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), edit(EditError::InvalidRange));
    refused = make_new_outline(editor_context(), built(text_paragraphs(ids, {"x"})), 0, bad, 300.0f);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), edit(EditError::InvalidRange));
  }
  auto narrow = make_new_outline(editor_context(), built(text_paragraphs(ids, {"x"})), 0, 0, kNaN);
  ASSERT_FALSE(narrow);
  EXPECT_TRUE(std::holds_alternative<editor_error::Layout>(narrow.error())) << debug_text(narrow.error());
}

TEST(NewOutlineEditor, ABlankOutlineWaitsForContent) {
  Ids ids;
  const struct {
    const char* name;
    std::string text;
    bool blank;
  } cases[] = {{"empty", "", true}, {"three spaces", "   ", true}, {"a letter", "a", false}, {"a tab", "\t", false}};
  for (const auto& c : cases) {
    auto editor = new_outline_editor(editor_context(), built(text_paragraphs(ids, {c.text})), 320.0f);
    ASSERT_TRUE(editor) << c.name;
    EXPECT_FALSE(editor->title_block) << c.name;
    EXPECT_TRUE(editor->definitions.empty()) << c.name;
    EXPECT_FALSE(editor->base) << c.name;
    if (c.blank) {
      EXPECT_TRUE(editor->outlines.empty()) << c.name;
      ASSERT_NE(new_outline(*editor), nullptr) << c.name;
      EXPECT_EQ(std::get<active_outline_kind::New>(editor->active).index, 0u) << c.name;
    } else {
      ASSERT_EQ(editor->outlines.size(), 1u) << c.name;
      EXPECT_EQ(std::get<active_outline_kind::Listed>(editor->active).index, 0u) << c.name;
    }
    const EditableOutline& outline = active_outline(*editor);
    EXPECT_EQ(outline.x, 0.0f) << c.name;
    EXPECT_EQ(outline.y, 0.0f) << c.name;
    EXPECT_EQ(outline.max_width, 320.0f) << c.name;
  }
  // Two paragraphs are never blank, even when both are empty.
  auto two = new_outline_editor(editor_context(), built(text_paragraphs(ids, {"", ""})), 320.0f);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->outlines.size(), 1u);
}

TEST(BuildPageEditor, ChecksIdentitiesAcrossOutlinesAndTheTitleBlock) {
  Ids ids;
  const auto outline_of_texts = [&](std::vector<std::string> texts) {
    auto outline = make_editable_outline(editor_context(), text_outline(ids, texts), {});
    EXPECT_TRUE(outline);
    return std::move(*outline);
  };
  auto none = build_page_editor({}, {}, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), edit(EditError::InvalidRange));

  std::vector<EditableOutline> two;
  two.push_back(outline_of_texts({"a"}));
  two.push_back(outline_of_texts({"b"}));
  two[1].document.paragraphs[0].id = two[0].document.paragraphs[0].id;
  auto shared_paragraph = build_page_editor(std::move(two), {}, std::nullopt);
  ASSERT_FALSE(shared_paragraph);
  EXPECT_EQ(shared_paragraph.error(), edit(EditError::InvalidStructure));

  std::vector<EditableOutline> one_outline;
  one_outline.push_back(outline_of_texts({"a"}));
  onestore::Title title = title_object(ids, "Title");
  onestore::Outline date = title.outlines[1];
  date.id = one_outline[0].identity;
  auto block = lay_out_page_date(kTestCreated, date, editor_context(), {});
  ASSERT_TRUE(block) << debug_text(block.error());
  auto with_title = build_page_editor(std::move(one_outline), {}, TitleBlock{std::move(*block), std::nullopt});
  ASSERT_FALSE(with_title);
  EXPECT_EQ(with_title.error(), edit(EditError::InvalidStructure));

  std::vector<EditableOutline> fine;
  fine.push_back(outline_of_texts({"a", "b"}));
  auto built_editor = build_page_editor(std::move(fine), {}, std::nullopt);
  ASSERT_TRUE(built_editor);
  EXPECT_EQ(std::get<active_outline_kind::Listed>(built_editor->active).index, 0u);
  EXPECT_TRUE(std::holds_alternative<pending_changes::Ok>(built_editor->pending));
}

}  // namespace open_test
}  // namespace
