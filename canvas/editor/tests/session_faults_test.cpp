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

// Each command, run on a spaced paragraph followed by a plain one.
struct Case {
  const char* name;
  OutlineSelection selection;
  std::function<EditorStatus(PageEditor&)> command;
};

TEST(SessionFaults, TheStoredPageAfterTheCommandIsThePageTheEditorShows) {
  const LayoutContext& context = editor_context();
  const std::vector<Case> cases{
      // The new empty paragraph goes to the store as an inserted one, which keeps a zero spacing unset.
      {"Enter at the end of the spaced paragraph", {0, 7, 0, 7, 0, 0},
       [&](PageEditor& editor) { return split_paragraph(editor, context); }},
      // Typing over a selection into the plain paragraph joins its rest on; the store's join gives the
      // joined runs the first run's paragraph spacing, which no format change can alter afterwards.
      {"typing over a selection into the next paragraph", {0, 4, 1, 4, 0, 0},
       [&](PageEditor& editor) { return insert_typed_text(editor, context, "z"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    const onestore::Page page =
        page_of({body_outline(ids, {spaced_paragraph(ids, "Heading"), text_paragraph(ids, "Body text")})});
    PageEditor editor = opened(page);
    select(editor, c.selection);
    ASSERT_TRUE(c.command(editor));
    expect_shows(resolved(page, taken_ops(editor)), editor);
  }
}

}  // namespace session_faults_test
}  // namespace
