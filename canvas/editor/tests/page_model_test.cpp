// The page model built from the editor: a page opened and not edited gives back the stored page (the
// sample sections our writer made, and a page of every object kind), and each of the editor's own states
// that the stored page cannot show (deferred paragraphs, new outlines, working copies, title texts
// separated by another object) gives the page the store would hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_model.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/layout/tests/sample_pages.hpp"

namespace {
namespace page_model_test {

using namespace canvas;
using namespace canvas::testing;

onestore::Page model_of(const PageEditor& editor) {
  auto page = editor_page_model(editor);
  EXPECT_TRUE(page) << debug_text(page.error());
  return page ? std::move(*page) : onestore::Page{};
}

std::vector<ExGuid> object_ids(const onestore::Page& page) {
  std::vector<ExGuid> out;
  for (const onestore::PageObject& object : page.objects) out.push_back(onestore::page_object_id(object));
  return out;
}

TEST(EditorPageModel, EverySamplePageComesBackAsStored) {
  std::size_t pages = 0;
  for_each_sample_page([&](const std::string& where, onestore::Page page) {
    const onestore::Page stored = page;
    auto editor = open_page(std::move(page), editor_context());
    ASSERT_TRUE(editor) << where;
    ++pages;
    const onestore::Page model = model_of(*editor);
    EXPECT_EQ(object_ids(model), object_ids(stored)) << where;
    EXPECT_EQ(model, stored) << where;
  });
  EXPECT_GT(pages, 3u);
}

// A page of every object kind: a title with its date block, two outlines (one with a table, a nested
// paragraph, a list, a tagged line and a styled one), a picture, a file and a drawing; definitions used by
// the outlines and by the picture, and one nothing names.
struct EveryKind {
  Ids ids;
  onestore::Page page;
  ExGuid unused;
};
EveryKind every_kind_page() {
  EveryKind k;
  Ids& ids = k.ids;
  Definitions definitions;
  const ExGuid list = add_list(ids, definitions, "1.");
  const ExGuid tag = add_tag(ids, definitions, 3);
  const ExGuid picture_tag = add_tag(ids, definitions, 5, std::nullopt, "Picture");
  const ExGuid style = ids.next();
  definitions[style] = onestore::Definition{onestore::kind::Style{"Heading 1", std::nullopt}, {}};
  k.unused = add_tag(ids, definitions, 7, std::nullopt, "Unused");

  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Listed", "Tagged", "Styled"});
  paragraphs[0].lists = {list};
  paragraphs[1].tags = {tag_of(tag)};
  paragraphs[2].style = style;
  paragraphs.push_back(text_paragraph(ids, "Nested", 2, paragraphs.back().id));
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  onestore::Image picture = picture_object(ids, 300.0f, 400.0f, 60.0f, 40.0f);
  picture.tags = {tag_of(picture_tag)};
  k.page = page_of({title_object(ids, "Every kind"), body_outline(ids, std::move(paragraphs)),
                    text_outline(ids, {"Second"}, 36.0f, 300.0f), std::move(picture),
                    attachment_object(ids, "notes.txt", 300.0f, 500.0f),
                    ink_object(ids, {{0, 0}, {20, 10}}, 100.0f, 600.0f)});
  k.page.definitions = std::move(definitions);
  return k;
}

TEST(EditorPageModel, APageOfEveryKindComesBackWithoutWhatNothingNames) {
  EveryKind k = every_kind_page();
  const PageEditor editor = opened(k.page);
  onestore::Page expected = k.page;
  expected.definitions.erase(k.unused);
  EXPECT_EQ(model_of(editor), expected);
}

TEST(EditorPageModel, ReferencesAndOutlinesOfTheEditorsOwn) {
  Ids ids;
  PageEditor editor = opened(page_of({text_outline(ids, {"One"}), text_outline(ids, {"Two"}, 36.0f, 300.0f)}));
  const ExGuid one = editor.outlines[0].identity;
  const ExGuid two = editor.outlines[1].identity;

  // Without objects, every listed outline in list order.
  PageEditor bare = opened(page_of({text_outline(ids, {"One"}), text_outline(ids, {"Two"}, 36.0f, 300.0f)}));
  bare.objects.clear();
  EXPECT_EQ(object_ids(model_of(bare)), (std::vector<ExGuid>{bare.outlines[0].identity, bare.outlines[1].identity}));

  // A reference naming no listed outline gives nothing; a listed outline no reference names comes last.
  editor.objects = {canvas_object::OutlineRef{ids.next()}, canvas_object::OutlineRef{two}};
  EXPECT_EQ(object_ids(model_of(editor)), (std::vector<ExGuid>{two, one}));
}

TEST(EditorPageModel, AnUnsentParagraphIsLeftOutUntilSent) {
  Ids ids;
  onestore::Outline pictured = body_outline(ids, {picture_paragraph(ids)});
  PageEditor editor = opened(page_of({pictured}));
  ASSERT_EQ(editor.deferred_paragraphs.size(), 1u);
  const onestore::Page model = model_of(editor);
  ASSERT_EQ(model.objects.size(), 1u);
  EXPECT_EQ(std::get<onestore::Outline>(model.objects[0]), pictured);
  editor.deferred_paragraphs.begin()->second.sent = true;
  EXPECT_EQ(std::get<onestore::Outline>(model_of(editor).objects[0]).paragraphs.size(), 2u);
}

TEST(EditorPageModel, TitleTextsRegroupAroundWhatStandsBetween) {
  Ids ids;
  onestore::Title title = title_object(ids, "Heading");
  title.layout.x = 10.0f;
  title.outlines[0].layout.x = 2.0f;
  onestore::Image picture = picture_object(ids, 300.0f, 400.0f, 60.0f, 40.0f);
  const onestore::Page stored = page_of({title, picture});
  PageEditor editor = opened(stored);
  // The stored positions come back, not the page positions the editor lays the texts out at.
  EXPECT_EQ(model_of(editor), stored);

  // A picture between the title's text and its date line: two Titles of one identity around it.
  ASSERT_EQ(editor.objects.size(), 3u);
  std::swap(editor.objects[1], editor.objects[2]);
  const onestore::Page split = model_of(editor);
  ASSERT_EQ(split.objects.size(), 3u);
  const auto& first = std::get<onestore::Title>(split.objects[0]);
  const auto& second = std::get<onestore::Title>(split.objects[2]);
  EXPECT_EQ(first.id, title.id);
  EXPECT_EQ(second.id, title.id);
  EXPECT_EQ(first.outlines, std::vector<onestore::Outline>{title.outlines[0]});
  EXPECT_EQ(second.outlines, std::vector<onestore::Outline>{title.outlines[1]});
  EXPECT_EQ(std::get<onestore::Image>(split.objects[1]), picture);
}

TEST(EditorPageModel, APlaceholderGivesItsObjectUnplaced) {
  Ids ids;
  onestore::Title title = title_object(ids, "Heading");
  PageEditor editor = opened(page_of({title}));
  onestore::Unsupported unsupported;
  unsupported.id = ids.next();
  onestore::Outline listed = title.outlines[0];
  listed.layout.x = 99.0f;  // a placement the title record would replace
  PlaceholderBox for_unsupported;
  for_unsupported.object = unsupported;
  PlaceholderBox for_outline;
  for_outline.object = listed;
  editor.objects = {canvas_object::Placeholder{for_unsupported, std::nullopt},
                    canvas_object::Placeholder{for_outline, std::nullopt}};
  editor.outlines.clear();
  const onestore::Page model = model_of(editor);
  ASSERT_EQ(model.objects.size(), 2u);
  EXPECT_EQ(std::get<onestore::Unsupported>(model.objects[0]), unsupported);
  EXPECT_EQ(std::get<onestore::Outline>(model.objects[1]), listed);
}

TEST(EditorPageModel, TheCreationTimeIsTheDateBlocks) {
  Ids ids;
  PageEditor editor = opened(page_of({title_object(ids, "Heading")}));
  ASSERT_TRUE(editor.title_block);
  editor.created.reset();
  EXPECT_EQ(model_of(editor).created, kTestCreated);
}

TEST(EditorPageModel, TheDateLinesPlaceWithoutABlockFails) {
  Ids ids;
  PageEditor editor = opened(page_of({title_object(ids, "Heading")}));
  editor.title_block.reset();
  const auto model = editor_page_model(editor);
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error(), (EditorError{editor_error::Edit{EditError::InvalidStructure}}));
}

TEST(EditorPageModel, ANewOutlineIsNotOnThePageAndAWorkingCopyShowsTheListEntry) {
  Ids ids;
  PageEditor fresh = opened(page_of({}));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::New>(fresh.active));
  EXPECT_TRUE(model_of(fresh).objects.empty());

  PageEditor editor = opened(page_of({text_outline(ids, {"Before"})}));
  const onestore::Page before = model_of(editor);
  auto copy = std::make_unique<EditableOutline>(editor.outlines[0]);
  copy->document.paragraphs[0] = text_paragraph(ids, "Under way");
  editor.active = active_outline_kind::WorkingCopy{0, std::move(copy)};
  EXPECT_EQ(model_of(editor), before);
}

}  // namespace page_model_test
}  // namespace
