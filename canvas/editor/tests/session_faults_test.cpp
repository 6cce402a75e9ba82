// Faults the generated editing session found, each on a small page: the operations taken after the
// command, resolved on the stored page, give the page the editor shows. And sequences the program saves
// after every step: the store takes each step's operations into its working section, which keeps what an
// operation unlinks, and its page then shows what the editor shows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/ink/ink.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/page_model.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/layout/tests/sample_pages.hpp"

namespace {
namespace session_faults_test {

using namespace canvas;
using namespace canvas::testing;

// A paragraph whose runs carry the spacing a file gives them: before set, after an explicit zero.
PageParagraph spaced_paragraph(Ids& ids, const std::string& text) {
  PageParagraph paragraph = text_paragraph(ids, text);
  for (onestore::Span& span : std::get<onestore::TextObject>(paragraph.content).text.spans) {
    span.format.space_before = 9.0f;
    span.format.space_after = 0.0f;
  }
  return paragraph;
}

// The runs of a text as a file may give them: a font, size, colour and underline, and no language.
PageParagraph file_paragraph(Ids& ids, const std::string& text) {
  PageParagraph paragraph = text_paragraph(ids, text);
  for (onestore::Span& span : std::get<onestore::TextObject>(paragraph.content).text.spans) {
    span.format.underline = true;
    span.format.font = "Calibri";
    span.format.font_size = 11.0f;
    span.format.color = 0xC00000;
    span.format.language.reset();
  }
  return paragraph;
}

// A spaced paragraph followed by a plain one.
onestore::Page spaced_page(Ids& ids) {
  return page_of({body_outline(ids, {spaced_paragraph(ids, "Heading"), text_paragraph(ids, "Body text")})});
}

// A paragraph in a style that sets a colour and bold, its runs in a colour of their own, followed by a
// plain one.
onestore::Page styled_page(Ids& ids) {
  const ExGuid style = ids.next();
  PageParagraph heading = text_paragraph(ids, "Heading");
  heading.style = style;
  for (onestore::Span& span : std::get<onestore::TextObject>(heading.content).text.spans) span.format.color = 0x0000C0;
  onestore::Page page = page_of({body_outline(ids, {std::move(heading), text_paragraph(ids, "Body text")})});
  Format format;
  format.bold = true;
  format.color = 0x0000FF;
  page.definitions[style] = onestore::Definition{onestore::kind::Style{"h1", std::nullopt}, format};
  return page;
}

// A run without a language followed by one in German that starts with a space.
onestore::Page language_page(Ids& ids) {
  PageParagraph paragraph = text_paragraph(ids, "ab cd");
  Format german;
  german.bold = true;
  german.language = 1031;
  const std::vector<onestore::TextPiece> pieces{{"ab", Format{}}, {" cd", german}};
  std::get<onestore::TextObject>(paragraph.content).text = onestore::formatted_text_from_pieces(pieces);
  return page_of({body_outline(ids, {std::move(paragraph)})});
}

// A paragraph in a style that sets a colour, an italic run followed by a coloured one that starts with a
// space.
onestore::Page styled_runs_page(Ids& ids) {
  const ExGuid style = ids.next();
  PageParagraph paragraph = text_paragraph(ids, "ab cd");
  paragraph.style = style;
  Format italic;
  italic.italic = true;
  italic.language = 1033;
  Format coloured;
  coloured.color = 0x00C000;
  coloured.language = 1033;
  const std::vector<onestore::TextPiece> pieces{{"ab", italic}, {" cd", coloured}};
  std::get<onestore::TextObject>(paragraph.content).text = onestore::formatted_text_from_pieces(pieces);
  onestore::Page page = page_of({body_outline(ids, {std::move(paragraph)})});
  Format format;
  format.color = 0x0000FF;
  page.definitions[style] = onestore::Definition{onestore::kind::Style{"h2", std::nullopt}, format};
  return page;
}

onestore::Page file_page(Ids& ids) { return page_of({body_outline(ids, {file_paragraph(ids, "summary ideas")})}); }

// Each command, run on its page.
struct Case {
  const char* name;
  std::function<onestore::Page(Ids&)> page;
  OutlineSelection selection;
  std::function<EditorStatus(PageEditor&)> command;
};

TEST(SessionFaults, TheStoredPageAfterTheCommandIsThePageTheEditorShows) {
  const LayoutContext& context = editor_context();
  const auto type = [&](std::vector<const char*> texts) {
    return [&context, texts](PageEditor& editor) -> EditorStatus {
      for (const char* text : texts) {
        if (auto typed = insert_typed_text(editor, context, text); !typed) return typed;
      }
      return {};
    };
  };
  const auto paste = [&](const char* text, std::uint32_t language) {
    return [&context, text, language](PageEditor& editor) { return paste_text(editor, context, text, language); };
  };
  const std::vector<Case> cases{
      // The new empty paragraph goes to the store as an inserted one, which keeps a zero spacing unset.
      {"Enter at the end of the spaced paragraph", spaced_page, {0, 7, 0, 7, 0, 0},
       [&](PageEditor& editor) { return split_paragraph(editor, context); }},
      // Typing over a selection into the plain paragraph joins its rest on; the store's join gives the
      // joined runs the first run's paragraph spacing, which no format change can alter afterwards.
      {"typing over a selection into the next paragraph", spaced_page, {0, 4, 1, 4, 0, 0}, type({"z"})},
      // The rest joined on under the first paragraph's style: what the style sets is undone in it (the
      // colour automatic), as the store's join does; a colour left unset would show the style's, and the
      // store cannot unset one against a style that sets it.
      {"typing over a selection from a styled paragraph", styled_page, {0, 4, 1, 4, 0, 0}, type({"z"})},
      // An equation begun at a caret and typed into: the store writes the paragraph through its equation
      // operation, which gives every run without a language one; no operation takes a language away.
      {"typing into an equation begun in text without a language", file_page, {0, 3, 0, 3, 0, 0},
       [&](PageEditor& editor) -> EditorStatus {
         if (auto inserted = insert_equation(editor, context); !inserted) return inserted;
         return type({"www.example.org/s", " "})(editor);
       }},
      // A space typed before a space: the store reads the typed one as the space that was there, and
      // that one's language cannot be taken away, so the typed text carries it.
      {"a space typed before a space of a run with a language", language_page, {0, 2, 0, 2, 0, 0}, type({" "})},
      // The same under a style, the runs differing in italic and colour: the store formats the space it
      // reads as typed over the style, so the typed space shows the style's colour where the editor's
      // italic run left it open.
      {"a space typed before a space of a run in another format under a style", styled_runs_page,
       {0, 2, 0, 2, 0, 0}, type({" "})},
      // Lines pasted or typed with line feeds make new paragraphs as Enter does: the one after the first
      // goes to the store split off the paragraph or inserted, and the editor shows the form it takes.
      {"lines pasted into text whose runs have no language", file_page, {0, 3, 0, 3, 0, 0}, paste("ab\ncd", 1031)},
      {"lines pasted at the end of text whose runs have no language", file_page, {0, 13, 0, 13, 0, 0},
       paste("ab\ncd\n", 1031)},
      {"three lines pasted into text whose runs have no language", file_page, {0, 3, 0, 3, 0, 0},
       paste("ab\ncd\nef", 1031)},
      {"three lines pasted into the spaced paragraph", spaced_page, {0, 3, 0, 3, 0, 0}, paste("ab\ncd\nef", 1033)},
      {"lines pasted into the spaced paragraph", spaced_page, {0, 3, 0, 3, 0, 0}, paste("ab\ncd", 1033)},
      {"lines pasted into a styled paragraph", styled_page, {0, 4, 0, 4, 0, 0}, paste("ab\ncd", 1033)},
      {"a line feed typed into text whose runs have no language", file_page, {0, 3, 0, 3, 0, 0}, type({"ab\ncd"})},
      {"a line feed typed at the end of the spaced paragraph", spaced_page, {0, 7, 0, 7, 0, 0}, type({"\n"})},
      {"a line feed typed into the spaced paragraph", spaced_page, {0, 3, 0, 3, 0, 0}, type({"\n"})},
      // Lines pasted over a selection into the next paragraph: the kept last paragraph takes the spaced
      // paragraph's attributes, which the store sets as its paragraph-attribute phase does (a zero
      // spacing on a paragraph that had none stays unset).
      {"lines pasted over a selection into the next paragraph", spaced_page, {0, 4, 1, 4, 0, 0},
       paste("ab\ncd", 1033)},
      {"a picture put into a styled paragraph", styled_page, {0, 4, 0, 4, 0, 0},
       [&](PageEditor& editor) -> EditorStatus {
         Ids more;
         onestore::Image picture = picture_object(more, 0, 0, 24, 16);
         picture.id = *onestore::new_ex_guid();  // apart from the page's numbered identities
         return insert_picture(editor, context, std::move(picture));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    const onestore::Page page = c.page(ids);
    PageEditor editor = opened(page);
    select(editor, c.selection);
    ASSERT_TRUE(c.command(editor));
    expect_shows(resolved(page, taken_ops(editor)), editor);
  }
}


// The sample notebook's page "Page 1: launch report data", open in its section, with the caret in its
// list paragraph "テスト of café and for lunch summary ideas…" after "テスト of".
struct SamplePage {
  onestore::OpenSection section;
  ExGuid page;
  PageEditor editor;
};

std::optional<SamplePage> sample_page() {
  auto section = onestore::open_section_image(
      std::make_shared<onestore::ClearArena>(),
      read_sample_file(std::string(QUILLMERE_TESTDATA) + "/sample-notebook-section.one"));
  if (!section) return std::nullopt;
  auto pages = onestore::list_pages(*section);
  if (!pages) return std::nullopt;
  for (const onestore::PageListEntry& entry : *pages) {
    if (entry.title != "Page 1: launch report data") continue;
    auto model = onestore::open_page_model(*section, entry.page);
    if (!model) return std::nullopt;
    SamplePage sample{std::move(*section), entry.page, opened(std::move(*model))};
    for (const EditableOutline& outline : sample.editor.outlines) {
      for (std::uint64_t element = 0; element < outline.document.leaf_starts.back(); ++element) {
        const FormattedText* text = paragraph_text(outline.document, element);
        if (!text || !text->text.starts_with("テスト of café")) continue;
        const ExGuid identity = outline.identity;
        if (!focus_outline(sample.editor, identity)) return std::nullopt;
        select(sample.editor, {element, 6, element, 6, 0, 0});
        return sample;
      }
    }
  }
  return std::nullopt;
}

// The page of the objects written to a section of its own, the caret in the outline that begins "Alpha".
std::optional<SamplePage> written_page(std::vector<onestore::PageObject> objects) {
  std::optional<StoreSection> section = section_of(page_of(std::move(objects)));
  if (!section) return std::nullopt;
  std::optional<onestore::Page> stored = page_in(*section);
  if (!stored) return std::nullopt;
  SamplePage sample{std::move(section->section), section->space, opened(std::move(*stored))};
  for (const EditableOutline& outline : sample.editor.outlines) {
    const FormattedText* text = paragraph_text(outline.document, 0);
    if (!text || text->text != "Alpha") continue;
    const ExGuid identity = outline.identity;
    if (!focus_outline(sample.editor, identity)) return std::nullopt;
    select(sample.editor, {0, 2, 0, 2, 0, 0});
    return sample;
  }
  return std::nullopt;
}

// A page of the sample's shape made here, in a section of its own: an outline of a text, a table, a picture
// and a text, and a second outline; the caret in the first text.
std::optional<SamplePage> mixed_page() {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Alpha"});
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  paragraphs.push_back(inline_picture(ids, 40.0f, 40.0f));
  paragraphs.push_back(text_paragraph(ids, "Omega"));
  return written_page({body_outline(ids, std::move(paragraphs)), text_outline(ids, {"Second outline"}, 36.0f, 400.0f)});
}

// An outline "Alpha", a picture placed on the page and a drawing at (200, 500) of two strokes 40 points
// long, at its y 0 and 40, so that erasing one leaves the other.
std::optional<SamplePage> objects_page() {
  Ids ids;
  onestore::Image picture = picture_object(ids, 300.0f, 100.0f, 80.0f, 60.0f);
  picture.bytes = pixel_png();
  onestore::Ink drawing = ink_object(ids, {{0, 0}, {40, 0}}, 200.0f, 500.0f);
  drawing.strokes.push_back(ink_object(ids, {{0, 40}, {40, 40}}).strokes.front());
  return written_page({text_outline(ids, {"Alpha"}), std::move(picture), std::move(drawing)});
}

// Each drawing's strokes by identity: the store appends a stroke put back, so their order is not compared.
std::map<ExGuid, std::set<ExGuid>> strokes_of(const onestore::Page& page) {
  std::map<ExGuid, std::set<ExGuid>> out;
  for (const onestore::PageObject& object : page.objects) {
    const auto* ink = std::get_if<onestore::Ink>(&object);
    if (!ink) continue;
    for (const onestore::InkStroke& stroke : ink->strokes) out[ink->id].insert(stroke.id);
  }
  return out;
}

// The identities of the page's outlines, in the page's order.
std::vector<ExGuid> outline_order(const onestore::Page& page) {
  std::vector<ExGuid> out;
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) out.push_back(outline->id);
  }
  return out;
}

struct Sequence {
  const char* name;
  std::vector<std::function<EditorStatus(PageEditor&)>> steps;
  std::function<std::optional<SamplePage>()> page = sample_page;
};

TEST(SessionFaults, TheStoreTakesEveryStepOfASequenceInItsWorkingSection) {
  const LayoutContext& c = editor_context();
  const auto type = [&c](const char* text) {
    return [&c, text](PageEditor& editor) { return insert_typed_text(editor, c, text); };
  };
  const auto enter = [&c](PageEditor& editor) { return split_paragraph(editor, c); };
  const auto backspace = [&c](PageEditor& editor) { return delete_character(editor, c, true); };
  const auto undo = [&c](PageEditor& editor) -> EditorStatus {
    if (auto replayed = undo_edit(editor, c); !replayed) return std::unexpected(replayed.error());
    return {};
  };
  const auto redo = [&c](PageEditor& editor) -> EditorStatus {
    if (auto replayed = redo_edit(editor, c); !replayed) return std::unexpected(replayed.error());
    return {};
  };
  const auto select_all = [](PageEditor& editor) -> EditorStatus {
    if (!select_page_body(editor)) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
    return {};
  };
  const auto select_more_step = [](PageEditor& editor) -> EditorStatus {
    if (auto widened = select_more(editor); !widened) {
      return std::unexpected(EditorError{editor_error::Edit{widened.error()}});
    }
    return {};
  };
  const auto first_object = []<class Kind>(const PageEditor& editor, Kind) -> std::optional<ExGuid> {
    for (const CanvasObject& object : editor.objects) {
      if (std::holds_alternative<Kind>(object)) return page_object_identity(object);
    }
    return std::nullopt;
  };
  const auto refused = [] { return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}}); };
  const auto delete_picture = [&c, first_object, refused](PageEditor& editor) -> EditorStatus {
    const auto picture = first_object(editor, canvas_object::Picture{});
    if (!picture) return refused();
    auto deleted = delete_focused_object(editor, c, *picture);
    if (!deleted) return std::unexpected(deleted.error());
    if (!*deleted) return refused();
    return {};
  };
  const auto delete_drawing = [first_object, refused](PageEditor& editor) -> EditorStatus {
    const auto drawing = first_object(editor, canvas_object::Drawing{});
    if (!drawing || !delete_drawings(editor, std::vector<ExGuid>{*drawing})) return refused();
    return {};
  };
  // The eraser down on the first point of the first drawing's first stroke, where it reads back.
  const auto erase_stroke = [refused](PageEditor& editor) -> EditorStatus {
    for (const CanvasObject& object : editor.objects) {
      const auto* drawing = std::get_if<canvas_object::Drawing>(&object);
      if (!drawing || drawing->ink.strokes.empty() || drawing->ink.strokes.front().points.empty()) continue;
      const onestore::Point& point = drawing->ink.strokes.front().points.front();
      const draw::Point at{drawing->ink.layout.x.value_or(0.0f) + point.first,
                           drawing->ink.layout.y.value_or(0.0f) + point.second};
      if (!erase_at(editor, at, at, false, 1.0f)) return refused();
      return {};
    }
    return refused();
  };
  const std::vector<Sequence> sequences{
      // The undo joins the new paragraph away, and the store keeps it unlinked: the redo's split brings
      // it back under identities the store no longer takes.
      {"Enter undone and redone", {type("Hello"), enter, undo, redo, type("more")}},
      {"typing after Enter undone and redone",
       {type("Hello"), enter, type("second line"), backspace, backspace, undo, undo, redo, select_all, redo,
        type("x")}},
      {"Enter redone twice", {enter, undo, redo, undo, redo, backspace}},
      // The deletion unlinks a paragraph of the stored page, which the store keeps: the undo brings it
      // back under identities the store no longer takes.
      {"a paragraph deleted and undone", {select_more_step, backspace, undo, redo, undo, type("x")}},
      {"a split-off paragraph deleted and undone", {enter, type("new"), select_more_step, backspace, undo, type("x")}},
      // Two widenings select the whole outline: its deletion removes the outline, which the store keeps
      // with everything in it, and the undo adds it back (its table, its cells and its picture too).
      {"an outline deleted and undone", {select_more_step, select_more_step, backspace, undo, type("x")}, mixed_page},
      {"an outline deleted, undone and redone",
       {select_more_step, select_more_step, backspace, undo, redo, undo, type("x"), undo, undo, redo, redo},
       mixed_page},
      // The store keeps a page object it deleted, and a drawing's strokes erased: the undo adds them back.
      {"a page picture deleted and undone", {delete_picture, undo, redo, undo, type("x")}, objects_page},
      {"a drawing deleted and undone", {delete_drawing, undo, redo, undo, type("x")}, objects_page},
      {"a stroke erased and undone", {erase_stroke, undo, redo, undo, type("x")}, objects_page},
      {"an outline deleted, undone and deleted again",
       {select_more_step, select_more_step, backspace, undo, select_more_step, select_more_step, backspace, undo,
        backspace, undo},
       mixed_page},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    std::optional<SamplePage> sample = sequence.page();
    ASSERT_TRUE(sample);
    std::uint64_t time = kEditTime;
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      ASSERT_TRUE(sequence.steps[i](sample->editor));
      onestore::Edit edit{time += 10'000'000ull, {}};
      for (onestore::PageOp& op : taken_ops(sample->editor)) {
        edit.ops.emplace_back(onestore::op::Page{sample->page, std::move(op)});
      }
      auto applied = onestore::apply_ops(sample->section, "Ann", edit);
      ASSERT_TRUE(applied) << "the store refuses the step: " << onestore::to_string(applied.error());
      auto stored = onestore::open_page_model(sample->section, sample->page);
      ASSERT_TRUE(stored) << onestore::to_string(stored.error());
      expect_shows(*stored, sample->editor);
      // An outline brought back keeps its place among the page's objects.
      auto shown = editor_page_model(sample->editor);
      ASSERT_TRUE(shown);
      EXPECT_EQ(outline_order(*stored), outline_order(*shown));
      EXPECT_EQ(strokes_of(*stored), strokes_of(*shown));
    }
  }
}

}  // namespace session_faults_test
}  // namespace
