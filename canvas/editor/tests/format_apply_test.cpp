// The formatting commands. Every command on a table of selections (a caret, within a run, across runs,
// across paragraphs, in a table cell, across cells and the whole page) is undone and redone exactly, and
// the page operations it records, resolved by the store on the stored page, give the page the editor
// shows. Then the rules the table cannot show: which way a toggle goes, what styles leave open, lists,
// tags and their check boxes, the title, the whole page, tagged objects and the picture budget.
//
// Sections: the page; the table; character commands; lists; tags and check boxes; the whole page;
// pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/apply.hpp"
#include "canvas/editor/format/galleries.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/pictures.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace format_apply_test {

using namespace canvas;
using namespace canvas::testing;
namespace fc = canvas::format_command;

// --- The page ---

struct FormatPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;    // 0 "Alpha" ("Al" bold, "pha" plain), 1 "Beta" (a check-box tag), 2 "Gamma"
  ExGuid tabled;  // 0 "Above", a table of the cells 1 "Left" and 2 "Right", 3 "Below"
  ExGuid second;  // "Second outline"
  ExGuid picture;
  ExGuid checkbox;  // a tag definition with a check box
};

onestore::Format bold_format() {
  onestore::Format f;
  f.bold = true;
  return f;
}

FormatPage format_page() {
  FormatPage s;
  Ids& ids = s.ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, pieces({{"Al", bold_format()}, {"pha", onestore::Format{}}})));
  paragraphs.push_back(text_paragraph(ids, "Beta"));
  paragraphs.push_back(text_paragraph(ids, "Gamma"));
  Definitions definitions;
  s.checkbox = add_tag(ids, definitions, 3, std::nullopt, "To Do");
  paragraphs[1].tags.push_back(tag_of(s.checkbox));
  onestore::Outline body = body_outline(ids, std::move(paragraphs));
  s.body = body.id;
  std::vector<PageParagraph> around = text_paragraphs(ids, {"Above"});
  around.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  around.push_back(text_paragraph(ids, "Below"));
  onestore::Outline tabled = body_outline(ids, std::move(around), 36.0f, 300.0f);
  s.tabled = tabled.id;
  onestore::Outline second = text_outline(ids, {"Second outline"}, 36.0f, 500.0f);
  s.second = second.id;
  onestore::Image picture = picture_object(ids, 300.0f, 600.0f, 60.0f, 40.0f);
  s.picture = picture.id;
  s.page = page_of({std::move(body), std::move(tabled), std::move(second), std::move(picture),
                    title_object(ids, "Formatting")});
  s.page.definitions.merge(definitions);
  return s;
}

onestore::Definition heading_style() {
  onestore::kind::Style style;
  style.name = "h1";
  onestore::Format format;
  format.bold = true;
  format.font = "Calibri Light";
  format.font_size = 16.0f;
  format.color = 0x00663300;
  return onestore::Definition{style, format};
}

// --- The table ---

struct Selection {
  const char* name;
  ExGuid FormatPage::*outline;  // none: the whole page
  OutlineSelection selection;
};

std::vector<Selection> selections() {
  return {
      {"a caret", &FormatPage::body, caret_at(0, 3)},
      {"within a run", &FormatPage::body, range_of(0, 3, 0, 5)},
      {"across runs", &FormatPage::body, range_of(0, 1, 0, 4)},
      {"across paragraphs", &FormatPage::body, range_of(0, 2, 2, 3)},
      {"in a table cell", &FormatPage::tabled, range_of(1, 1, 1, 3)},
      {"across cells", &FormatPage::tabled, range_of(1, 0, 2, 5)},
      {"the whole page", nullptr, {}},
  };
}

TagCommand todo_tag() { return TagCommand{"To Do", std::nullopt, std::nullopt, std::nullopt, 3, 0}; }
TagCommand important_tag() { return TagCommand{"Important", std::nullopt, std::nullopt, std::nullopt, 13, 1}; }

std::vector<std::pair<const char*, FormatCommand>> commands() {
  onestore::Format pasted;
  pasted.italic = true;
  pasted.font = "Georgia";
  pasted.alignment = 2;
  return {
      {"bold", fc::Toggle{FormatToggle::Bold}},
      {"superscript", fc::Toggle{FormatToggle::Superscript}},
      {"font", fc::Font{"Georgia"}},
      {"font size", fc::FontSize{14.0f}},
      {"font colour", fc::FontColor{0x000000FF}},
      {"automatic colour", fc::FontColor{}},
      {"highlight", fc::Highlight{0x0000FFFF}},
      {"clear formatting", fc::ClearFormatting{}},
      {"bullets", fc::Bullets{}},
      {"numbering", fc::Numbering{}},
      {"list style", fc::ListStyle{ListChoice{ListChoiceKind::Numbering, 3}}},
      {"no list", fc::ListStyle{ListChoice{}}},
      {"indent", fc::Indent{}},
      {"outdent", fc::Outdent{}},
      {"centre", fc::Align{1}},
      {"tag", fc::Tag{important_tag()}},
      {"check-box tag", fc::Tag{todo_tag()}},
      {"remove tags", fc::RemoveTags{}},
      {"check boxes", fc::ToggleCheckBoxes{}},
      {"paste format", fc::PasteFormat{pasted}},
      {"style", fc::Style{heading_style()}},
  };
}

// What undo and redo must give back exactly: every outline (document, layout, selection, place) and the
// active one.
struct Shown {
  std::vector<OutlineState> outlines;
  OutlineState active;
  friend bool operator==(const Shown&, const Shown&) = default;
};
Shown shown(const PageEditor& editor) {
  EditorState state = state_of(editor);
  return {std::move(state.outlines), std::move(state.active_outline)};
}

std::string shown_differences(const Shown& a, const Shown& b) {
  std::string out;
  const auto compare = [&](const OutlineState& x, const OutlineState& y, const std::string& which) {
    if (x.document != y.document) out += which + ": document\n";
    if (x.layout != y.layout) out += which + ": layout\n";
    if (x.selection != y.selection) out += which + ": selection\n";
    if (x.x != y.x || x.y != y.y) out += which + ": place\n";
    if (x.identity != y.identity) out += which + ": identity\n";
  };
  if (a.outlines.size() != b.outlines.size()) return "outline counts differ\n";
  for (std::size_t i = 0; i < a.outlines.size(); ++i) compare(a.outlines[i], b.outlines[i], "outline " + std::to_string(i));
  compare(a.active, b.active, "active outline");
  return out;
}

// The store gives every run of a text it writes a language, and writes a cleared character flag as
// false; the page here sets no language and no paragraph style that sets a flag, so both read as unset.
void clear_flag_if_false(std::optional<bool>& flag) {
  if (flag == false) flag.reset();
}
void drop_store_defaults(onestore::Format& format) {
  format.language.reset();
  for (std::optional<bool>* flag : {&format.bold, &format.italic, &format.underline, &format.strike,
                                    &format.superscript, &format.subscript}) {
    clear_flag_if_false(*flag);
  }
}
void drop_languages(std::vector<PageParagraph>& paragraphs) {
  for (PageParagraph& paragraph : paragraphs) {
    if (auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
      for (onestore::TableRow& row : table->rows)
        for (onestore::TableCell& cell : row.cells) drop_languages(cell.paragraphs);
    }
    if (auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) {
      for (onestore::Span& span : text->text.spans) drop_store_defaults(span.format);
    }
  }
}
onestore::Page without_languages(onestore::Page page) {
  for (onestore::PageObject& object : page.objects) {
    if (auto* outline = std::get_if<onestore::Outline>(&object)) drop_languages(outline->paragraphs);
  }
  return page;
}

void select(PageEditor& editor, const FormatPage& s, const Selection& selection) {
  if (!selection.outline) {
    // Every outline selected whole first, as the command leaves each one it changes.
    for (const ExGuid& outline : {s.body, s.tabled, s.second}) {
      ASSERT_TRUE(focus_outline(editor, outline));
      ASSERT_TRUE(select_whole_outline(editor));
    }
    ASSERT_TRUE(select_page_body(editor));
    return;
  }
  ASSERT_TRUE(focus_outline(editor, s.*selection.outline));
  ASSERT_TRUE(set_selection(editor, selection.selection));
}

TEST(FormatApply, EveryCommandOnEverySelectionUndoesRedoesAndReachesTheStore) {
  for (const Selection& where : selections()) {
    for (const auto& [name, command] : commands()) {
      SCOPED_TRACE(std::string(name) + " on " + where.name);
      FormatPage s = format_page();
      PageEditor editor = opened(s.page);
      select(editor, s, where);
      (void)take_page_changes(editor);
      const Shown before = shown(editor);
      const std::size_t journal = editor.undo.size();

      const EditorStatus status = apply_format(editor, editor_context(), command);
      ASSERT_TRUE(status) << status_text(status);
      const Shown after = shown(editor);
      const std::vector<onestore::PageOp> ops = taken_ops(editor);
      if (editor.undo.size() == journal) {
        // Nothing journaled: nothing changed, nothing reaches the store.
        EXPECT_EQ(after.outlines, before.outlines);
        EXPECT_TRUE(ops.empty());
        continue;
      }
      ASSERT_EQ(editor.undo.size(), journal + 1) << "one undo step";
      EXPECT_TRUE(editor.redo.empty());
      ASSERT_FALSE(ops.empty()) << "the change recorded no operation";
      const onestore::Page changed = resolved(s.page, ops);
      expect_shows(without_languages(changed), editor);

      ASSERT_TRUE(undo_edit(editor, editor_context()));
      EXPECT_EQ(shown(editor), before) << "undo gives the page back\n" << shown_differences(shown(editor), before);
      const onestore::Page back = resolved(changed, taken_ops(editor));
      expect_shows(without_languages(back), editor);

      ASSERT_TRUE(redo_edit(editor, editor_context()));
      // Redo of a whole-page change leaves the last outline it replayed active: unlike undo, it does not
      // select the page body again.
      if (where.outline) {
        EXPECT_EQ(shown(editor), after) << "redo gives the change again\n" << shown_differences(shown(editor), after);
      } else {
        EXPECT_EQ(shown(editor).outlines, after.outlines) << "redo gives the change again\n"
                                                          << shown_differences(shown(editor), after);
      }
      const std::vector<onestore::PageOp> again = taken_ops(editor);
      EXPECT_EQ(again, ops) << "redo records the command's operations";
      expect_shows(without_languages(resolved(back, again)), editor);
    }
  }
}

}  // namespace format_apply_test
}  // namespace
