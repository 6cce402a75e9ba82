// Faults the generated editing session found, each on a small page: the operations taken after the
// command, resolved on the stored page, give the page the editor shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/editor/equations.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"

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
      // A picture put into a styled paragraph: only text paragraphs take a style, so the picture's own
      // paragraph has none (with one, the store refused the change and every later one of the page).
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

}  // namespace session_faults_test
}  // namespace
