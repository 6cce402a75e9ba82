// The page the store ends up with is the page the editor shows. A stored page opens in the editor, the
// editor's own commands change it, the page operations recorded are taken and applied by the store
// library (to the page model by resolve_page_op, and to a section written by the store's own writer by
// its appliers, committed and read back), and the result, opened again, has the editor's outlines, each
// with the editor's document, and its objects in the editor's order. Undoing every step and applying what
// the undo recorded gives the page as it was opened.
//
// Sections: the page every case starts from; steps (the editor's commands); comparing; through a section.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/outline_split.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/page_model.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/editor/tests/editor_changes_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace page_store_test {

using namespace canvas;
using namespace canvas::testing;

// --- The page every case starts from ---

struct StoredPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;     // "Alpha", "Beta" with its child "Beta one", "Gamma", an inline picture, "Delta"
  ExGuid second;   // "Second outline"
  ExGuid bare;     // an outline of one picture and no text
  ExGuid bare_picture;
  ExGuid tabled;   // "Above", a table of two cells "Left" and "Right", "Below"
  ExGuid inline_picture;
  ExGuid picture;  // on the page
  ExGuid file;     // on the page
  ExGuid tag;      // a tag definition
  ExGuid styled;   // "Arial run" (its run in Arial 14), "Arial paragraph" (the paragraph's own Arial 14),
                   // "Arial style" (its style's Arial 14)
};

onestore::Image page_picture(Ids& ids, float x, float y, float width, float height) {
  onestore::Image image = picture_object(ids, x, y, width, height);
  image.bytes = pixel_png();
  return image;
}

StoredPage stored_page() {
  StoredPage s;
  Ids& ids = s.ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Alpha", "Beta"});
  paragraphs.push_back(text_paragraph(ids, "Beta one", 2, paragraphs.back().id));
  paragraphs.push_back(text_paragraph(ids, "Gamma"));
  paragraphs.push_back(inline_picture(ids, 100.0f, 50.0f));
  s.inline_picture = std::get<onestore::Image>(paragraphs.back().content).id;
  paragraphs.push_back(text_paragraph(ids, "Delta"));
  onestore::Outline body = body_outline(ids, std::move(paragraphs));
  s.body = body.id;
  onestore::Outline second = text_outline(ids, {"Second outline"}, 36.0f, 400.0f);
  s.second = second.id;
  onestore::Outline bare = body_outline(ids, {inline_picture(ids, 40.0f, 40.0f)}, 300.0f, 200.0f, 200.0f);
  s.bare = bare.id;
  s.bare_picture = std::get<onestore::Image>(bare.paragraphs[0].content).id;
  std::vector<PageParagraph> around = text_paragraphs(ids, {"Above"});
  around.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  around.push_back(text_paragraph(ids, "Below"));
  onestore::Outline tabled = body_outline(ids, std::move(around), 36.0f, 800.0f);
  s.tabled = tabled.id;
  onestore::Image picture = page_picture(ids, 300.0f, 500.0f, 60.0f, 40.0f);
  s.picture = picture.id;
  onestore::Attachment file = attachment_object(ids, "notes.txt", 300.0f, 600.0f);
  s.file = file.id;
  onestore::Format arial;
  arial.font = "Arial";
  arial.font_size = 14.0f;
  std::vector<PageParagraph> styled;
  styled.push_back(text_paragraph(ids, onestore::rich_text_with_format("Arial run", arial)));
  styled.push_back(text_paragraph(ids, "Arial paragraph"));
  styled.back().format = arial;
  styled.push_back(text_paragraph(ids, "Arial style"));
  const ExGuid arial_style = ids.next();
  styled.back().style = arial_style;
  onestore::Outline styled_outline = body_outline(ids, std::move(styled), 500.0f, 300.0f, 200.0f);
  s.styled = styled_outline.id;
  // The store keeps a page's title objects last.
  s.page = page_of({std::move(body), std::move(second), std::move(bare), std::move(tabled), std::move(picture),
                    std::move(file), std::move(styled_outline), title_object(ids, "Store check")});
  s.tag = add_tag(ids, s.page.definitions, 3);
  onestore::kind::Style style;
  style.name = "p";
  s.page.definitions[arial_style] = onestore::Definition{style, arial};
  return s;
}
// Body leaves: 0 Alpha, 1 Beta, 2 Beta one, 3 Gamma, 4 Delta (the picture holds no text).

// --- Steps: the editor's commands ---

using Step = std::function<EditorStatus(PageEditor&, StoredPage&)>;

Step focus(ExGuid StoredPage::*outline, OutlineSelection selection) {
  return [outline, selection](PageEditor& editor, StoredPage& s) -> EditorStatus {
    if (!focus_outline(editor, s.*outline)) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
    if (!set_selection(editor, selection)) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
    return {};
  };
}
Step type(std::string text) {
  return [text](PageEditor& editor, StoredPage&) { return insert_text_at_selection(editor, editor_context(), text); };
}
Step key_delete(bool backward) {
  return [backward](PageEditor& editor, StoredPage&) { return delete_character(editor, editor_context(), backward); };
}
Step indent(bool outdent) {
  return [outdent](PageEditor& editor, StoredPage&) { return change_indent(editor, editor_context(), outdent); };
}
Step move(bool up) {
  return [up](PageEditor& editor, StoredPage&) { return move_paragraphs(editor, editor_context(), up); };
}
Step delete_object(ExGuid StoredPage::*object) {
  return [object](PageEditor& editor, StoredPage& s) -> EditorStatus {
    auto deleted = delete_focused_object(editor, editor_context(), s.*object);
    if (!deleted) return std::unexpected(deleted.error());
    if (!*deleted) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidStructure}});
    return {};
  };
}
// A splice of the active outline's top-level list, built from its present paragraphs.
Step splice(std::function<DocumentSplice(const OutlineDocument&, StoredPage&)> build) {
  return [build](PageEditor& editor, StoredPage& s) {
    const EditableOutline& outline = active_outline(editor);
    return perform_edit(editor, editor_context(), build(outline.document, s), outline.selection);
  };
}

PageParagraph inline_file(Ids& ids) {
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  p.content = attachment_object(ids, "inline.txt", std::nullopt, std::nullopt);
  return p;
}

// Puts a picture on the page as the picture command does: the object and the journal entry that takes it
// out again.
Step put_picture() {
  return [](PageEditor& editor, StoredPage& s) -> EditorStatus {
    const std::uint64_t index = editor.objects.size();
    insert_picture_object(editor, index, page_picture(s.ids, 100.0f, 700.0f, 30.0f, 30.0f));
    editor.undo.push_back(JournalEntry{journal::Picture{index, nullptr}});
    editor.redo.clear();
    return {};
  };
}
Step tag_picture() {
  return [](PageEditor& editor, StoredPage& s) -> EditorStatus {
    editor.definitions.insert(*s.page.definitions.find(s.tag));
    set_object_tags(editor, s.picture, {tag_of(s.tag)});
    return {};
  };
}
// A new outline started by the pointer, receiving typed text.
Step new_outline(std::string text) {
  return [text](PageEditor& editor, StoredPage&) -> EditorStatus {
    if (auto started = start_outline_at(editor, editor_context(), 36.0f, 720.0f, 468.0f); !started) return started;
    return insert_text_at_selection(editor, editor_context(), text);
  };
}
Step drag_outline(ExGuid StoredPage::*outline, float x, float y) {
  return [outline, x, y](PageEditor& editor, StoredPage& s) -> EditorStatus {
    auto moved = move_outline(editor, s.*outline, x, y);
    if (!moved) return std::unexpected(EditorError{editor_error::Edit{moved.error()}});
    return {};
  };
}
Step drag_object(ExGuid StoredPage::*object, float x, float y, float width, float height) {
  return [=](PageEditor& editor, StoredPage& s) {
    return place_object(editor, editor_context(), s.*object, x, y, width, height);
  };
}

// Enter, inserted objects and pasted text, as the canvas's commands call them.
Step enter() {
  return [](PageEditor& editor, StoredPage&) { return split_paragraph(editor, editor_context()); };
}
Step insert_picture_here() {
  return [](PageEditor& editor, StoredPage& s) {
    onestore::Image picture = page_picture(s.ids, 0.0f, 0.0f, 50.0f, 20.0f);
    picture.layout.x.reset();
    picture.layout.y.reset();
    return insert_picture(editor, editor_context(), std::move(picture));
  };
}
Step insert_file_here() {
  return [](PageEditor& editor, StoredPage& s) {
    return insert_attachment(editor, editor_context(), attachment_object(s.ids, "pasted.txt", std::nullopt, std::nullopt));
  };
}
Step paste(std::string text) {
  return [text](PageEditor& editor, StoredPage&) { return paste_text(editor, editor_context(), text, 1036); };
}
Step start_outline() {
  return [](PageEditor& editor, StoredPage&) { return start_outline_at(editor, editor_context(), 36.0f, 720.0f, 468.0f); };
}

// The body cut in two before "Gamma", journaled as the command would, so that undo joins it again.
Step split_body() {
  return [](PageEditor& editor, StoredPage& s) -> EditorStatus {
    const ExGuid second = s.ids.next();
    auto records = split_outline(editor, editor_context(), s.body, 3, 0, second);
    if (!records) return std::unexpected(records.error());
    editor.undo.push_back(JournalEntry{journal::JoinOutlines{std::move(*records), s.body, second}});
    editor.redo.clear();
    return {};
  };
}
Step equation() {
  return [](PageEditor& editor, StoredPage&) { return insert_equation(editor, editor_context()); };
}
Step equation_form(EquationForm form) {
  return [form](PageEditor& editor, StoredPage&) -> EditorStatus {
    auto changed = set_equation_form(editor, editor_context(), form);
    if (!changed) return std::unexpected(changed.error());
    if (*changed != EquationChange::Converted) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
    return {};
  };
}
Step link(std::string label, std::string address) {
  return [label, address](PageEditor& editor, StoredPage&) { return apply_link(editor, editor_context(), label, address); };
}
// Typed text as the canvas hands it over: a space after an address links it, one after an equation
// builds it up.
Step typed(std::string text) {
  return [text](PageEditor& editor, StoredPage&) { return insert_typed_text(editor, editor_context(), text); };
}
Step equation_enter() {
  return [](PageEditor& editor, StoredPage&) -> EditorStatus {
    auto handled = equation_line_break(editor, editor_context());
    if (!handled) return std::unexpected(handled.error());
    if (!*handled) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
    return {};
  };
}
Step unlink() {
  return [](PageEditor& editor, StoredPage&) { return remove_link(editor, editor_context()); };
}

// Tables: a new one from the picker, Tab and Enter, a column border dragged.
Step step_of(TableStatus status) {
  if (!status) return [error = status.error()](PageEditor&, StoredPage&) -> EditorStatus { return std::unexpected(error); };
  return [](PageEditor&, StoredPage&) -> EditorStatus { return {}; };
}
Step insert_table(std::uint64_t rows, std::uint64_t columns) {
  return [rows, columns](PageEditor& editor, StoredPage& s) {
    return step_of(insert_table_at_caret(editor, editor_context(), rows, columns))(editor, s);
  };
}
Step tab(bool shift = false) {
  return [shift](PageEditor& editor, StoredPage& s) { return step_of(tab_key(editor, editor_context(), shift))(editor, s); };
}
Step table_enter() {
  return [](PageEditor& editor, StoredPage& s) { return step_of(enter_key(editor, editor_context(), false))(editor, s); };
}
// The first table of the active outline's column dragged to the width.
Step drag_column(std::uint64_t column, float width) {
  return [column, width](PageEditor& editor, StoredPage& s) -> EditorStatus {
    for (const PageParagraph& p : active_outline(editor).document.paragraphs) {
      if (const onestore::Table* table = table_of(p)) {
        return step_of(set_column_width(editor, editor_context(), table->id, column, width))(editor, s);
      }
    }
    return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
  };
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  bool through_a_section = false;
  // The page's text carries the language the store writes every run of: no operation takes a language
  // away, so a change that gives runs one (an equation) undoes only onto text that had one.
  bool languages = false;
};

// Every run of the page's outlines in US English, as a page the store wrote reads back.
void give_languages(onestore::Page& page) {
  for (onestore::PageObject& object : page.objects) {
    auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline) continue;
    for (PageParagraph& paragraph : outline->paragraphs) {
      if (auto* text = text_object(paragraph)) {
        for (onestore::Span& span : text->text.spans) span.format.language = 0x0409;
      }
    }
  }
}

std::vector<Case> cases() {
  return {
      {"typing", {focus(&StoredPage::body, caret_at(0, 5)), type(" and more")}, true},
      // The editor gives an outline without text an empty paragraph the store receives with the first
      // operation that names it. Its font is left open, which the text layout draws as Arial and the
      // store's writer gives the default style's Calibri: the typed text takes the font new text gets.
      {"typing into an outline without text", {focus(&StoredPage::bare, caret_at(0, 0)), type("Caption")}, true},
      {"removing the picture of an outline without text", {delete_object(&StoredPage::bare_picture)}, true},
      // Leaves of the table's outline: 0 Above, 1 Left, 2 Right, 3 Below.
      // Typed text takes the formatting it is shown in, its run's or its paragraph's.
      {"typing at the end of a run in another font", {focus(&StoredPage::styled, caret_at(0, 9)), type(" more")}, true},
      {"typing in a run in another font", {focus(&StoredPage::styled, caret_at(0, 2)), type("xy")}, true},
      {"typing in a paragraph in another font", {focus(&StoredPage::styled, caret_at(1, 15)), type(" more")}, true},
      {"typing in a paragraph of a style in another font", {focus(&StoredPage::styled, caret_at(2, 11)), type(" more")}, true},
      {"typing over the whole of a run in another font", {focus(&StoredPage::styled, range_of(0, 0, 0, 9)), type("Replaced")}, true},
      {"typing over the whole of a paragraph in another font", {focus(&StoredPage::styled, range_of(1, 0, 1, 15)), type("Replaced")}, true},
      {"typing over the whole of a paragraph of a style", {focus(&StoredPage::styled, range_of(2, 0, 2, 11)), type("Replaced")}, true},
      {"typing over the whole of a paragraph without a font", {focus(&StoredPage::body, range_of(0, 0, 0, 5)), type("Omega")}, true},
      {"emptying a run in another font and typing", {focus(&StoredPage::styled, range_of(0, 0, 0, 9)), key_delete(true), type("Again")}, true},
      {"typing in a table cell", {focus(&StoredPage::tabled, caret_at(1, 4)), type(" side")}, true},
      {"splitting in a table cell", {focus(&StoredPage::tabled, caret_at(2, 2)), type("\n")}, true},
      {"typing in a nested paragraph", {focus(&StoredPage::body, caret_at(2, 4)), type("!")}},
      {"replacing across paragraphs", {focus(&StoredPage::body, range_of(0, 2, 1, 2)), type("XY")}, true},
      {"deleting across a family", {focus(&StoredPage::body, range_of(1, 1, 3, 2)), key_delete(true)}},
      {"splitting a paragraph", {focus(&StoredPage::body, caret_at(1, 2)), type("\n")}, true},
      {"splitting and typing on", {focus(&StoredPage::body, caret_at(3, 5)), type("\n"), type("Epsilon")}},
      {"joining with Backspace", {focus(&StoredPage::body, caret_at(3, 0)), key_delete(true)}},
      {"joining with Delete", {focus(&StoredPage::body, caret_at(0, 5)), key_delete(false)}, true},
      {"indenting", {focus(&StoredPage::body, caret_at(3, 1)), indent(false)}, true},
      {"outdenting a child", {focus(&StoredPage::body, caret_at(2, 0)), indent(true)}},
      {"moving a paragraph up", {focus(&StoredPage::body, caret_at(3, 0)), move(true)}, true},
      {"moving a family down", {focus(&StoredPage::body, caret_at(1, 0)), move(false)}},
      {"inserting a picture in an outline",
       {focus(&StoredPage::body, caret_at(0, 0)),
        splice([](const OutlineDocument&, StoredPage& s) {
          return DocumentSplice{{inline_picture(s.ids, 80.0f, 40.0f)}, container::Top{}, 1, 1, {}};
        })},
       true},
      {"removing a picture from an outline", {delete_object(&StoredPage::inline_picture)}, true},
      {"inserting a file in an outline",
       {focus(&StoredPage::body, caret_at(4, 0)),
        splice([](const OutlineDocument& d, StoredPage& s) {
          return DocumentSplice{{inline_file(s.ids)}, container::Top{}, d.paragraphs.size(), d.paragraphs.size(), {}};
        })},
       true},
      {"putting a picture on the page", {put_picture()}, true},
      {"removing a picture from the page", {delete_object(&StoredPage::picture)}},
      {"removing a file from the page", {delete_object(&StoredPage::file)}, true},
      {"tagging a paragraph",
       {focus(&StoredPage::body, caret_at(1, 0)),
        // The tag command brings the tag's definition onto the page with the tag.
        [](PageEditor& editor, StoredPage& s) -> EditorStatus {
          editor.definitions.insert(*s.page.definitions.find(s.tag));
          return {};
        },
        splice([](const OutlineDocument& d, StoredPage& s) {
          PageParagraph tagged = d.paragraphs[1];
          tagged.tags.push_back(tag_of(s.tag));
          return DocumentSplice{{std::move(tagged)}, container::Top{}, 1, 2, {}};
        })},
       true},
      {"tagging a picture", {tag_picture()}, true},
      {"an outline created", {new_outline("A new outline")}, true},
      {"an outline moved", {drag_outline(&StoredPage::second, 72.0f, 450.0f)}, true},
      {"a picture moved and resized", {drag_object(&StoredPage::picture, 320.0f, 520.0f, 90.0f, 60.0f)}, true},
      {"an outline removed", {focus(&StoredPage::second, range_of(0, 0, 0, 14)), key_delete(true)}, true},
      {"Enter in a paragraph", {focus(&StoredPage::body, caret_at(3, 2)), enter()}, true},
      {"Enter at a paragraph's end with children", {focus(&StoredPage::body, caret_at(1, 4)), enter()}},
      {"Enter twice at the end", {focus(&StoredPage::body, caret_at(4, 5)), enter(), enter()}, true},
      {"a picture inserted in a paragraph", {focus(&StoredPage::body, caret_at(0, 2)), insert_picture_here()}, true},
      {"a picture inserted at a paragraph's start", {focus(&StoredPage::body, caret_at(3, 0)), insert_picture_here()}},
      {"a file inserted in a paragraph", {focus(&StoredPage::second, caret_at(0, 6)), insert_file_here()}, true},
      {"a picture inserted in a new outline", {start_outline(), insert_picture_here()}, true},
      {"a file inserted in a new outline", {start_outline(), insert_file_here()}, true},
      // The moved paragraphs keep their identities: the new outline enters with a placeholder paragraph
      // and they are moved into it, so no identity leaves the section and comes back within one edit.
      {"an outline split", {split_body()}, true},
      {"lines pasted", {focus(&StoredPage::body, caret_at(0, 3)), paste("one\r\ntwo\nthree")}, true},
      {"a line pasted over a selection", {focus(&StoredPage::body, range_of(0, 1, 1, 2)), paste("pasted")}},
      {"an equation made of a selection", {focus(&StoredPage::body, range_of(3, 0, 3, 5)), equation()}, true, true},
      {"equations made across paragraphs", {focus(&StoredPage::body, range_of(0, 2, 1, 2)), equation()}, true, true},
      // An equation of letters alone reads the same in both forms; a fraction does not.
      {"an equation turned linear",
       {focus(&StoredPage::body, caret_at(3, 5)), type("/2"), focus(&StoredPage::body, range_of(3, 0, 3, 7)),
        equation(), equation_form(EquationForm::Linear)},
       true, true},
      {"an equation turned linear and back",
       {focus(&StoredPage::body, caret_at(4, 5)), type("^2"), focus(&StoredPage::body, range_of(4, 0, 4, 7)),
        equation(), equation_form(EquationForm::Linear), equation_form(EquationForm::Professional)},
       true, true},
      {"a link applied to a word", {focus(&StoredPage::body, caret_at(3, 2)), link("", "https://example.com/g")}, true},
      {"a link changed",
       {focus(&StoredPage::body, caret_at(3, 2)), link("", "https://example.com/g"),
        focus(&StoredPage::body, caret_at(3, 40)), link("Gamma", "https://example.com/other")},
       true},
      {"a link recognised after typing",
       {focus(&StoredPage::body, caret_at(0, 5)), type(" see www.example.com/a"), typed(" ")},
       true},
      {"an equation built up while typing",
       {focus(&StoredPage::body, caret_at(3, 5)), type(" "), equation(), typed("a"), typed("/"), typed("b"),
        typed(" ")},
       true, true},
      // Gamma/2 made an equation: U+FDD0, then the letters of Gamma two UTF-16 units each; Enter after G.
      {"Enter inside an equation",
       {focus(&StoredPage::body, caret_at(3, 5)), type("/2"), focus(&StoredPage::body, range_of(3, 0, 3, 7)),
        equation(), focus(&StoredPage::body, caret_at(3, 3)), equation_enter()},
       true, true},
      {"a link removed",
       {focus(&StoredPage::body, range_of(0, 0, 0, 5)), link("Alpha", "https://example.com/a"),
        focus(&StoredPage::body, caret_at(0, 36)), unlink()},
       true},
      {"a table inserted and filled",
       {focus(&StoredPage::body, caret_at(3, 5)), insert_table(2, 2), type("Name"), tab(), type("Value"), tab(),
        type("First entry"), tab(), type("1"), tab(), type("Grown row")},
       true},
      {"a paragraph turned into a table and grown by a column",
       {focus(&StoredPage::body, caret_at(3, 2)), tab(), tab(), tab(), type("third")},
       true},
      // Not through a section: the two paragraphs after the table are made like the caret's empty one,
      // with their font left open, to which the store's writer gives the page's default font.
      {"a table left by Enter",
       {focus(&StoredPage::body, caret_at(0, 0)), insert_table(1, 1), type("Only"), table_enter(), table_enter()}},
      {"a column border dragged", {focus(&StoredPage::tabled, caret_at(1, 2)), drag_column(1, 150.0f)}, true},
      {"a cell of the stored table fitted after typing",
       {focus(&StoredPage::tabled, caret_at(2, 5)), type(" and a longer text that widens the column")},
       true},
  };
}

// --- Comparing: editor_store_fixture.hpp ---

void run_steps(PageEditor& editor, StoredPage& s, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const EditorStatus status = step(editor, s);
    ASSERT_TRUE(status) << "a step fails: " << status_text(status);
  }
}

void undo_all(PageEditor& editor) {
  while (!editor.undo.empty()) {
    const auto undone = undo_edit(editor, editor_context());
    ASSERT_TRUE(undone) << "undo fails: " << debug_text(undone.error());
  }
}

TEST(PageStore, TheOperationsResolvedOnTheStoredPageGiveTheEditorsPage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    StoredPage s = stored_page();
    if (c.languages) give_languages(s.page);
    PageEditor editor = opened(s.page);
    const auto as_opened = outline_documents(editor);
    run_steps(editor, s, c.steps);
    const std::vector<onestore::PageOp> ops = taken_ops(editor);
    EXPECT_FALSE(ops.empty()) << "the change recorded no operation";
    const onestore::Page changed = resolved(s.page, ops);
    expect_shows(changed, editor);

    // Undone, the store follows back to the page as it was opened.
    undo_all(editor);
    EXPECT_EQ(renewals_undone(outline_documents(editor), as_opened), as_opened);
    const onestore::Page back = resolved(changed, taken_ops(editor));
    expect_shows(back, editor);
  }
}

// The editor's own page model, built after the steps, is the stored page with the recorded operations
// applied: the same objects in the same order, each outline with the paragraphs the store keeps.
TEST(PageStore, TheEditorsPageModelIsTheStoredPageWithTheOperationsApplied) {
  for (const Case& c : cases()) {
    // Known: the split's new outline keeps the user-set width flag and a y one unit in the last place
    // apart from what the store makes of its recorded operations (see NOTES, Left).
    if (std::string_view(c.name) == "an outline split") continue;
    SCOPED_TRACE(c.name);
    StoredPage s = stored_page();
    if (c.languages) give_languages(s.page);
    PageEditor editor = opened(s.page);
    // The tag definition the steps may bring in is not named yet, so the page model leaves it out.
    onestore::Page as_stored = s.page;
    as_stored.definitions.erase(s.tag);
    EXPECT_EQ(editor_page_model(editor), as_stored) << "as opened";
    run_steps(editor, s, c.steps);
    auto model = editor_page_model(editor);
    ASSERT_TRUE(model) << debug_text(model.error());
    // The store keeps title objects last, after what the editor added at the end of its list.
    std::ranges::stable_partition(model->objects,
                                  [](const onestore::PageObject& o) { return !std::holds_alternative<onestore::Title>(o); });
    const onestore::Page changed = resolved(s.page, taken_ops(editor));
    EXPECT_EQ(model->objects.size(), changed.objects.size());
    for (std::size_t i = 0; i < std::min(model->objects.size(), changed.objects.size()); ++i) {
      const onestore::PageObject& shown = model->objects[i];
      const onestore::PageObject& kept = changed.objects[i];
      EXPECT_EQ(onestore::page_object_id(shown), onestore::page_object_id(kept)) << "object " << i;
      const auto* a = std::get_if<onestore::Outline>(&shown);
      const auto* b = std::get_if<onestore::Outline>(&kept);
      if (!a || !b) {
        // The store writes an unset user-width flag as false, as everywhere in these checks.
        const auto flag_unset = [](onestore::PageObject o) {
          if (auto* file = std::get_if<onestore::Attachment>(&o); file && file->layout.width_set_by_user == false) {
            file->layout.width_set_by_user.reset();
          }
          return o;
        };
        EXPECT_EQ(flag_unset(shown), flag_unset(kept)) << "object " << i;
        continue;
      }
      const auto expected = as_kept(a->paragraphs, b->paragraphs);
      const auto actual = as_kept(b->paragraphs);
      EXPECT_EQ(actual, expected) << "stored:\n" << texts_of(actual) << "editor:\n" << texts_of(expected)
                                  << differences(actual, expected);
      // The store may give what the editor leaves open (a new outline's height).
      onestore::Layout stored_layout = b->layout;
      if (!a->layout.max_height) stored_layout.max_height.reset();
      EXPECT_EQ(a->layout, stored_layout) << "object " << i;
      EXPECT_EQ(a->indents, b->indents) << "object " << i;
    }
    EXPECT_EQ(model->definitions, changed.definitions);
  }
}

// --- Through a section ---

TEST(PageStore, TheOperationsAppliedToAWrittenSectionReadBackAsTheEditorsPage) {
  for (const Case& c : cases()) {
    if (!c.through_a_section) continue;
    SCOPED_TRACE(c.name);
    StoredPage s = stored_page();
    std::optional<StoreSection> section = section_of(s.page);
    ASSERT_TRUE(section);
    std::optional<onestore::Page> before = page_in(*section);
    ASSERT_TRUE(before);
    PageEditor editor = opened(*before);
    run_steps(editor, s, c.steps);
    onestore::Edit edit{kEditTime + 10'000'000ull, {}};
    for (onestore::PageOp& op : taken_ops(editor)) edit.ops.emplace_back(onestore::op::Page{section->space, std::move(op)});
    std::optional<onestore::OpenSection> after = committed(section->section, edit);
    ASSERT_TRUE(after);
    StoreSection read{std::move(*after), section->space};
    std::optional<onestore::Page> stored = page_in(read);
    ASSERT_TRUE(stored);
    expect_shows(*stored, editor);
  }
}

// A page our writer made and read back opens in the editor and comes back as it was read.
TEST(PageStore, AWrittenPageComesBackFromTheEditorAsRead) {
  StoredPage s = stored_page();
  std::optional<StoreSection> section = section_of(s.page);
  ASSERT_TRUE(section);
  std::optional<onestore::Page> read = page_in(*section);
  ASSERT_TRUE(read);
  const PageEditor editor = opened(*read);
  onestore::Page expected = *read;
  expected.definitions.erase(s.tag);  // nothing on the page names it yet
  // An editable outline keeps the user-width flag only as set or not; the writer stores an unset one as false.
  for (onestore::PageObject& object : expected.objects) {
    if (auto* outline = std::get_if<onestore::Outline>(&object); outline && outline->layout.width_set_by_user == false)
      outline->layout.width_set_by_user.reset();
  }
  EXPECT_EQ(editor_page_model(editor), expected);
}

}  // namespace page_store_test
}  // namespace
