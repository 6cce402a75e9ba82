// What the typing and deletion tests share: an editor of one outline of given paragraphs, the caret put
// somewhere, the texts of the active outline and a snapshot that an undo must restore exactly (up to the
// identities it renews).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace canvas::testing {

// The editor of one outline holding the paragraphs, its outline active.
inline PageEditor opened_paragraphs(Ids& ids, std::vector<PageParagraph> paragraphs,
                                    Definitions definitions = {}) {
  onestore::Page page = page_of({body_outline(ids, std::move(paragraphs))});
  page.definitions = std::move(definitions);
  return opened(std::move(page));
}

// Puts the selection through the editor, failing the test when it is refused.
inline void select(PageEditor& editor, const OutlineSelection& selection) {
  EXPECT_TRUE(set_selection(editor, selection)) << "selection refused";
}

inline std::vector<std::string> texts(const PageEditor& editor) { return leaf_texts(active_outline(editor).document); }

inline std::string status_text(const EditorStatus& status) {
  return status ? std::string("done") : debug_text(status.error());
}

// The state an undo must give back: the active outline's document and selection.
struct EditorSnapshot {
  OutlineDocument document;
  OutlineSelection selection;
  std::size_t outlines = 0;
};
inline EditorSnapshot snapshot(const PageEditor& editor) {
  const EditableOutline& outline = active_outline(editor);
  return {outline.document, outline.selection, editor.outlines.size()};
}
inline void expect_restored(const PageEditor& editor, const EditorSnapshot& before) {
  const EditableOutline& outline = active_outline(editor);
  EXPECT_EQ(leaf_texts(outline.document), leaf_texts(before.document));
  EXPECT_TRUE(renewals_undone(outline.document, before.document) == before.document)
      << "the document differs from before";
  EXPECT_EQ(outline.selection, before.selection);
  EXPECT_EQ(editor.outlines.size(), before.outlines);
}

// The operation succeeds, changes nothing and journals nothing.
template <class Operation>
void expect_nothing_changes(PageEditor& editor, Operation operation) {
  const EditorSnapshot before = snapshot(editor);
  const std::size_t journaled = editor.undo.size();
  const EditorStatus status = operation(editor);
  EXPECT_TRUE(status.has_value()) << status_text(status);
  expect_restored(editor, before);
  EXPECT_EQ(editor.undo.size(), journaled);
}

// Undoes one step, failing the test when the undo fails.
inline void undo_once(PageEditor& editor) {
  const auto undone = undo_edit(editor, editor_context());
  EXPECT_EQ(undone, Replayed::Entry) << (undone ? "nothing undone" : debug_text(undone.error()));
}

}  // namespace canvas::testing
