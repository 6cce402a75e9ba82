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
#include <string_view>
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
      {"left", fc::Align{0}},
      {"bullet style", fc::ListStyle{bullet_style(13)}},
      {"italic", fc::Toggle{FormatToggle::Italic}},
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
      const bool character = std::string_view(name) == "bold" || std::string_view(name) == "font" ||
                             std::string_view(name) == "font size";
      if (character && where.selection.collapsed() && where.outline) {
        EXPECT_TRUE(editor.typing_format) << "a caret takes the format for the next typed text";
        EXPECT_EQ(editor.undo.size(), journal);
      } else if (character) {
        EXPECT_EQ(editor.undo.size(), journal + 1) << "the selected text changes";
      }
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


// --- Character commands ---

// The body opened with its selection set; `styled` puts the h1 style on every body paragraph.
PageEditor body_editor(FormatPage& s, OutlineSelection selection, bool styled = false) {
  if (styled) {
    const ExGuid style = s.ids.next();
    s.page.definitions.emplace(style, heading_style());
    for (PageParagraph& p : std::get<onestore::Outline>(s.page.objects[0]).paragraphs) p.style = style;
  }
  PageEditor editor = opened(s.page);
  EXPECT_TRUE(focus_outline(editor, s.body));
  EXPECT_TRUE(set_selection(editor, selection));
  return editor;
}

const FormattedText& body_text(const PageEditor& editor, std::size_t element) {
  return leaf_text(editor.outlines[0].document.paragraphs[element]);
}

void apply(PageEditor& editor, FormatCommand command) {
  const EditorStatus status = apply_format(editor, editor_context(), std::move(command));
  ASSERT_TRUE(status) << status_text(status);
}

TEST(FormatApply, BoldGoesOnOverMixedTextAndOffOnlyWhenAllIsBold) {
  struct Case {
    const char* name;
    bool styled;
    std::optional<bool> off;  // what bold becomes the second time
  };
  for (const Case& c : {Case{"no style", false, std::nullopt}, Case{"a bold style", true, false}}) {
    SCOPED_TRACE(c.name);
    FormatPage s = format_page();
    PageEditor editor = body_editor(s, range_of(0, 0, 0, 5), c.styled);
    apply(editor, fc::Toggle{FormatToggle::Bold});
    if (!c.styled) {
      ASSERT_EQ(body_text(editor, 0).spans.size(), 1u);
      EXPECT_EQ(body_text(editor, 0).spans[0].format.bold, true);
    }
    apply(editor, fc::Toggle{FormatToggle::Bold});
    for (const onestore::Span& span : body_text(editor, 0).spans) EXPECT_EQ(span.format.bold, c.off);
  }
}

TEST(FormatApply, CharacterFieldsFollowTheParagraphStyle) {
  struct Case {
    const char* name;
    bool styled;
    FormatCommand command;
    std::function<void(const onestore::Format&)> check;
  };
  const std::vector<Case> cases{
      {"automatic colour under a coloured style", true, fc::FontColor{},
       [](const onestore::Format& f) { EXPECT_EQ(f.color, 0xFF000000u); }},
      {"automatic colour without a style", false, fc::FontColor{},
       [](const onestore::Format& f) { EXPECT_EQ(f.color, std::nullopt); }},
      {"clear formatting under h1", true, fc::ClearFormatting{},
       [](const onestore::Format& f) {
         EXPECT_EQ(f.font, "Calibri Light");
         EXPECT_EQ(f.font_size, 16.0f);
         EXPECT_EQ(f.bold, true);
       }},
      {"a pasted format without alignment", false, fc::PasteFormat{onestore::Format{}},
       [](const onestore::Format& f) { EXPECT_EQ(f.alignment, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatPage s = format_page();
    PageEditor editor = body_editor(s, range_of(1, 0, 1, 4), c.styled);
    apply(editor, fc::Align{1});
    apply(editor, c.command);
    for (const onestore::Span& span : body_text(editor, 1).spans) c.check(span.format);
  }
}

TEST(FormatApply, SuperscriptTakesTheSubscriptOff) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, range_of(1, 0, 1, 4));
  apply(editor, fc::Toggle{FormatToggle::Subscript});
  apply(editor, fc::Toggle{FormatToggle::Superscript});
  const onestore::Format& f = body_text(editor, 1).spans.at(0).format;
  EXPECT_EQ(f.superscript, true);
  EXPECT_EQ(f.subscript, std::nullopt);
}

TEST(FormatApply, AToggleAtACaretFormatsOnlyTheNextTypedText) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, caret_at(1, 4));
  apply(editor, fc::Toggle{FormatToggle::Italic});
  EXPECT_TRUE(editor.undo.empty()) << "the document did not change";
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), "x"));
  EXPECT_EQ(editor.undo.size(), 1u);
  const FormattedText& text = body_text(editor, 1);
  EXPECT_EQ(text.text, "Betax");
  ASSERT_EQ(text.spans.size(), 2u);
  EXPECT_EQ(text.spans[1].format.italic, true);
  EXPECT_EQ(text.spans[0].format.italic, std::nullopt);

  // Set at a caret and left there: a click elsewhere leaves nothing behind.
  FormatPage t = format_page();
  PageEditor other = body_editor(t, caret_at(1, 4));
  const Shown before = shown(other);
  apply(other, fc::Toggle{FormatToggle::Bold});
  ASSERT_TRUE(set_selection(other, caret_at(2, 1)));
  ASSERT_TRUE(insert_text_at_selection(other, editor_context(), "y"));
  EXPECT_EQ(body_text(other, 2).spans.size(), 1u) << "the typed text is not bold";
  EXPECT_EQ(shown(other).outlines[0].document.paragraphs[1], before.outlines[0].document.paragraphs[1]);
}

TEST(FormatApply, AlignLeftIsSetOnlyWhereTheStyleAligns) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, range_of(0, 0, 1, 2));
  apply(editor, fc::Align{2});
  EXPECT_EQ(body_text(editor, 1).spans[0].format.alignment, 2);
  apply(editor, fc::Align{0});
  for (std::size_t e : {0u, 1u})
    for (const onestore::Span& span : body_text(editor, e).spans) EXPECT_EQ(span.format.alignment, std::nullopt);
}

// --- Lists ---

std::optional<ListChoice> innermost_choice(const PageEditor& editor, std::size_t position) {
  const PageParagraph& p = editor.outlines[0].document.paragraphs[position];
  if (p.lists.empty()) return std::nullopt;
  return list_style_of(editor.definitions.at(p.lists.back()).kind);
}

TEST(FormatApply, BulletsReplaceOtherListsAndComeOffWhenAllAreBulleted) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, range_of(1, 0, 1, 0));
  apply(editor, fc::Numbering{});
  ASSERT_TRUE(set_selection(editor, range_of(0, 0, 2, 5)));
  apply(editor, fc::Bullets{});
  const ListChoice bullet{ListChoiceKind::Bullet, format_gallery::kDefaultBullet};
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(innermost_choice(editor, p), bullet) << p;
  apply(editor, fc::Bullets{});
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(innermost_choice(editor, p), std::nullopt) << p;
}

TEST(FormatApply, NumberingAFirstParagraphNestsItUnderThePlainOneBefore) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, caret_at(1, 2));
  apply(editor, fc::Numbering{});
  const auto& paragraphs = editor.outlines[0].document.paragraphs;
  EXPECT_EQ(paragraphs[1].level, paragraphs[0].level + 1);
  EXPECT_EQ(paragraphs[1].parent, paragraphs[0].id);
  EXPECT_EQ(innermost_choice(editor, 1), (ListChoice{ListChoiceKind::Numbering, 0}));
  EXPECT_EQ(editor.undo.size(), 1u) << "the nesting and the number are one step";
  apply(editor, fc::ListStyle{ListChoice{}});
  EXPECT_EQ(innermost_choice(editor, 1), std::nullopt);
}

// --- Tags and check boxes ---

std::size_t tags_naming(const PageEditor& editor, std::size_t position, const onestore::kind::TagDefinition& kind) {
  const PageParagraph& p = editor.outlines[0].document.paragraphs[position];
  std::size_t n = 0;
  for (const auto* list : {&p.tags, &text_object(p)->tags})
    for (const onestore::Tag& tag : *list) {
      const auto found = editor.definitions.find(tag.definition.value_or(ExGuid{}));
      if (found == editor.definitions.end()) continue;
      const auto* definition = std::get_if<onestore::kind::TagDefinition>(&found->second.kind);
      n += definition && *definition == kind;
    }
  return n;
}

TEST(FormatApply, ATagGoesWhereItIsMissingAndComesOffWhenAllHaveIt) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, caret_at(0, 1));
  const TagCommand tag = important_tag();
  apply(editor, fc::Tag{tag});
  ASSERT_TRUE(set_selection(editor, range_of(0, 0, 1, 2)));
  const auto before = editor.outlines[0].document.paragraphs[0];
  apply(editor, fc::Tag{tag});
  EXPECT_EQ(editor.outlines[0].document.paragraphs[0], before) << "the tagged paragraph is left alone";
  EXPECT_EQ(tags_naming(editor, 1, tag_definition_of(tag)), 1u);
  apply(editor, fc::Tag{tag});
  EXPECT_EQ(tags_naming(editor, 0, tag_definition_of(tag)), 0u);
  EXPECT_EQ(tags_naming(editor, 1, tag_definition_of(tag)), 0u);
}

TEST(FormatApply, ACheckBoxTagStartsOpenAndItsBoxTogglesIt) {
  FormatPage s = format_page();
  PageEditor editor = body_editor(s, caret_at(2, 0));
  apply(editor, fc::Tag{todo_tag()});
  const auto tag_at = [&]() -> const onestore::Tag& {
    return text_object(editor.outlines[0].document.paragraphs[2])->tags.at(0);
  };
  EXPECT_EQ(tag_at().status & 1, 0);
  EXPECT_EQ(tag_at().completed, 0u);
  EXPECT_TRUE(tag_at().created);
  const ExGuid paragraph = editor.outlines[0].document.paragraphs[2].id;
  ASSERT_EQ(toggle_paragraph_checkboxes(editor, editor_context(), s.body, paragraph), true);
  EXPECT_EQ(tag_at().status & 1, 1);
  EXPECT_GT(tag_at().completed.value_or(0), 0u);
  ASSERT_EQ(toggle_paragraph_checkboxes(editor, editor_context(), s.body, paragraph), true);
  EXPECT_EQ(tag_at().status & 1, 0);
  EXPECT_EQ(tag_at().completed, 0u);
  EXPECT_EQ(toggle_paragraph_checkboxes(editor, editor_context(), s.body, s.ids.next()), false);
}

TEST(FormatApply, ParagraphCommandsLeaveTheTitleAlone) {
  FormatPage s = format_page();
  PageEditor editor = opened(s.page);
  const auto title = std::ranges::find_if(editor.outlines, [](const EditableOutline& o) { return o.title; });
  ASSERT_NE(title, editor.outlines.end());
  ASSERT_TRUE(focus_outline(editor, title->identity));
  ASSERT_TRUE(set_selection(editor, range_of(0, 0, 0, 4)));
  for (FormatCommand command : std::vector<FormatCommand>{fc::Style{heading_style()}, fc::Bullets{}, fc::Align{1},
                                                          fc::Tag{todo_tag()}, fc::RemoveTags{}}) {
    apply(editor, command);
  }
  EXPECT_TRUE(editor.undo.empty());
  apply(editor, fc::Toggle{FormatToggle::Bold});
  EXPECT_EQ(editor.undo.size(), 1u) << "character commands apply to the title";
}

// --- The whole page ---

TEST(FormatApply, BoldOnTheWholePageGoesWhereItIsMissingInOneStep) {
  FormatPage s = format_page();
  PageEditor editor = opened(s.page);
  ASSERT_TRUE(focus_outline(editor, s.second));
  ASSERT_TRUE(select_whole_outline(editor));
  apply(editor, fc::Toggle{FormatToggle::Bold});
  const auto second = editor.outlines[2].document.paragraphs;
  ASSERT_TRUE(select_page_body(editor));
  const std::size_t journal = editor.undo.size();
  apply(editor, fc::Toggle{FormatToggle::Bold});
  EXPECT_EQ(editor.undo.size(), journal + 1);
  EXPECT_EQ(editor.outlines[2].document.paragraphs, second) << "the bold outline stays as it was";
  for (const onestore::Span& span : body_text(editor, 1).spans) EXPECT_EQ(span.format.bold, true);
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  apply(editor, fc::Toggle{FormatToggle::Bold});
  for (const onestore::Span& span : leaf_text(editor.outlines[2].document.paragraphs[0]).spans)
    EXPECT_EQ(span.format.bold, std::nullopt);
}

// --- Tagged objects and pictures ---

TEST(FormatApply, AFocusedPictureTakesTagCommandsOnly) {
  FormatPage s = format_page();
  PageEditor editor = opened(s.page);
  EXPECT_EQ(tag_focused_object(editor, editor_context(), s.picture, fc::Toggle{FormatToggle::Bold}), false);
  EXPECT_EQ(tag_focused_object(editor, editor_context(), s.ids.next(), fc::RemoveTags{}), false);
  ASSERT_EQ(tag_focused_object(editor, editor_context(), s.picture, fc::Tag{todo_tag()}), true);
  const auto tags = [&] { return object_tags(editor).at(s.picture); };
  ASSERT_EQ(tags().size(), 1u);
  EXPECT_EQ(tags()[0].status & 1, 0);
  EXPECT_TRUE(toggle_object_checkboxes(editor, s.picture));
  EXPECT_EQ(tags()[0].status & 1, 1);
  const std::vector<onestore::PageOp> ops = taken_ops(editor);
  expect_shows(resolved(s.page, ops), editor);
  ASSERT_TRUE(undo_edit(editor, editor_context()));
  EXPECT_EQ(tags()[0].status & 1, 0);
  EXPECT_FALSE(toggle_object_checkboxes(editor, s.ids.next()));
}

TEST(Pictures, TagAnchorsNeedTagsAndASize) {
  Ids ids;
  onestore::Image picture = picture_object(ids, 10.0f, 20.0f, 60.0f, 40.0f);
  EXPECT_FALSE(object_tag_anchor(CanvasObject{canvas_object::Picture{picture}})) << "no tags";
  picture.tags.push_back(onestore::Tag{});
  const auto anchor = object_tag_anchor(CanvasObject{canvas_object::Picture{picture}});
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->rect, (PageRect{10.0f, 20.0f, 70.0f, 60.0f}));
  picture.layout.max_width = 0.0f;
  EXPECT_FALSE(object_tag_anchor(CanvasObject{canvas_object::Picture{picture}})) << "a width of 0";
}

}  // namespace format_apply_test
}  // namespace
