// What the edit and journal tests compare: the editor's state as one value (documents, layouts written
// out exactly, selections, places, the active outline, definitions, pending page operations and the
// journals' lengths), the stored page as the pending operations make it, and splices of typed text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/document/edits.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace canvas::testing {

inline void append_float(std::string& out, double v) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, " %a", std::round(v * 256.0) / 256.0);
  out += buffer;
}

// Every number of the layout to 1/256 of a point, and its paragraphs' texts and lines; the
// identities of shaped texts are left out, since laying out again makes new ones. (The resumed walk
// moves a table's cells by a difference of tops, which can change their last bit when it moves them back.)
// The identities of paragraphs, tables and objects are left out with `paragraph_ids` clear
// (laid_out_identities gives them).
inline std::string layout_summary(const OutlineLayout& layout, bool paragraph_ids = true) {
  std::string out = "outline";
  for (double v : {layout.width, layout.height, layout.content_width, layout.text_right}) append_float(out, v);
  for (const ParagraphLayout& p : layout.paragraphs) {
    out += "\n  paragraph " + (paragraph_ids ? std::to_string(p.id.n) + " " : std::string()) + "'" + p.text.text.text + "'";
    for (double v : {p.x, p.y, p.laid_out_for}) append_float(out, v);
    out += " markers " + std::to_string(p.markers.size()) + " tags " + std::to_string(p.tags.size());
    for (const TextLine& line : p.text_layout.lines) {
      out += " [" + std::to_string(line.start) + "," + std::to_string(line.end);
      for (double v : {line.top, line.baseline, line.height}) append_float(out, v);
      out += "]";
    }
  }
  for (const TableLayout& table : layout.tables) {
    out += "\n  table" + (paragraph_ids ? " " + std::to_string(table.id.n) : std::string());
    for (const CellBox& cell : table.cells) {
      for (double v : {cell.left, cell.top, cell.right, cell.bottom}) append_float(out, v);
      out += " " + std::to_string(cell.first_paragraph) + ".." + std::to_string(cell.end_paragraph);
    }
  }
  for (const ObjectLayout& object : layout.objects) {
    out += "\n  object" + (paragraph_ids ? " " + std::to_string(object.id.n) : std::string());
    for (double v : {object.box.left, object.box.top, object.box.right, object.box.bottom, object.bottom}) {
      append_float(out, v);
    }
  }
  for (const ElementRecord& r : layout.elements) {
    out += "\n  record " + std::to_string(r.shown) + " " + std::to_string(r.shown_precedes) + " " +
           std::to_string(r.paragraphs_before) + " " + std::to_string(r.tables_before) + " " +
           std::to_string(r.objects_before);
    for (double v : {static_cast<double>(r.space_before), static_cast<double>(r.space_after),
                     static_cast<double>(r.height), r.y_after, static_cast<double>(r.carried_space_after),
                     static_cast<double>(r.right), static_cast<double>(r.text_right)}) {
      append_float(out, v);
    }
  }
  return out;
}

inline std::vector<ExGuid> laid_out_identities(const OutlineLayout& layout) {
  std::vector<ExGuid> out;
  for (const ParagraphLayout& p : layout.paragraphs) out.push_back(p.id);
  for (const TableLayout& table : layout.tables) {
    out.push_back(table.id);
    for (const CellBox& cell : table.cells) out.push_back(cell.cell);
  }
  for (const ObjectLayout& object : layout.objects) out.push_back(object.id);
  return out;
}

struct OutlineState {
  OutlineDocument document;
  std::string layout;              // without the identities of what is laid out, which follow
  std::vector<ExGuid> laid_out;
  OutlineSelection selection;
  std::optional<float> x;
  std::optional<float> y;
  ExGuid identity;
  bool title = false;
  friend bool operator==(const OutlineState&, const OutlineState&) = default;
};

inline OutlineState outline_state(const EditableOutline& outline) {
  return {outline.document, layout_summary(outline.layout, false), laid_out_identities(outline.layout),
          outline.selection, outline.x, outline.y, outline.identity, outline.title};
}

inline const std::vector<onestore::PageOp>& pending_ops(const PageEditor& editor) {
  static const std::vector<onestore::PageOp> kNone;
  const auto* ok = std::get_if<pending_changes::Ok>(&editor.pending);
  return ok ? ok->ops : kNone;
}

// The whole editor as the tests compare it.
struct EditorState {
  std::vector<OutlineState> outlines;
  std::string active;  // its kind and index
  OutlineState active_outline;
  std::vector<std::optional<ObjectPosition>> objects;  // of the stored page's objects
  Definitions definitions;
  std::vector<onestore::PageOp> ops;
  std::optional<std::string> failed;
  std::size_t undo = 0;
  std::size_t redo = 0;
  std::vector<std::pair<ExGuid, bool>> deferred;
  friend bool operator==(const EditorState&, const EditorState&) = default;
};

inline EditorState state_of(const PageEditor& editor) {
  EditorState state;
  for (const EditableOutline& outline : editor.outlines) state.outlines.push_back(outline_state(outline));
  std::visit(onestore::overloaded{
                 [&](const active_outline_kind::Listed& a) { state.active = "listed " + std::to_string(a.index); },
                 [&](const active_outline_kind::WorkingCopy& a) { state.active = "copy " + std::to_string(a.index); },
                 [&](const active_outline_kind::New& a) { state.active = "new " + std::to_string(a.index); },
             },
             editor.active);
  state.active_outline = outline_state(active_outline(editor));
  // The places of the stored page's objects, as the editor has them now.
  if (editor.base) {
    for (const onestore::PageObject& object : editor.base->page.objects) {
      state.objects.push_back(outline_by_identity(editor, onestore::page_object_id(object)));
    }
  }
  state.definitions = editor.definitions;
  state.ops = pending_ops(editor);
  if (const auto* failed = std::get_if<pending_changes::Failed>(&editor.pending)) state.failed = failed->message;
  state.undo = editor.undo.size();
  state.redo = editor.redo.size();
  for (const auto& [outline, deferred] : editor.deferred_paragraphs) state.deferred.emplace_back(outline, deferred.sent);
  return state;
}

// The states up to the identities an undo or a redo renews (renewals_undone), outline by outline.
inline OutlineState renewals_undone(OutlineState actual, const OutlineState& expected) {
  const auto back = renewed_identities(actual.document.paragraphs, expected.document.paragraphs);
  actual.document = renewals_undone(std::move(actual.document), expected.document);
  for (ExGuid& id : actual.laid_out) id = taken_back(id, back);
  return actual;
}
// An outline renewed whole stands where one stood whose identity no outline of `actual` holds now, under
// one no outline of `expected` holds.
inline std::vector<OutlineState> renewals_undone(std::vector<OutlineState> actual,
                                                 const std::vector<OutlineState>& expected) {
  const auto holds = [](const std::vector<OutlineState>& states, const ExGuid& id) {
    return std::ranges::any_of(states, [&](const OutlineState& s) { return s.identity == id; });
  };
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (!holds(expected, actual[i].identity) && !holds(actual, expected[i].identity)) {
      actual[i].identity = expected[i].identity;
    }
  }
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    actual[i] = renewals_undone(std::move(actual[i]), expected[i]);
  }
  return actual;
}
// The places of the stored page's objects: an outline renewed whole is not found under its stored
// identity, and stands where it stood under the identity it was taken back to.
using ObjectPlaces = std::vector<std::optional<ObjectPosition>>;
inline ObjectPlaces renewals_undone(ObjectPlaces actual, const ObjectPlaces& expected,
                                    const std::vector<OutlineState>& taken_back) {
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] || !expected[i]) continue;
    for (const OutlineState& outline : taken_back) {
      if (outline.identity == expected[i]->identity) actual[i] = ObjectPosition{outline.x, outline.y, outline.identity};
    }
  }
  return actual;
}
inline EditorState renewals_undone(EditorState actual, const EditorState& expected) {
  actual.outlines = renewals_undone(std::move(actual.outlines), expected.outlines);
  actual.objects = renewals_undone(std::move(actual.objects), expected.objects, actual.outlines);
  std::vector<OutlineState> active{std::move(actual.active_outline)};
  actual.active_outline = std::move(renewals_undone(std::move(active), {expected.active_outline}).front());
  return actual;
}

// The stored page the editor was opened from with every pending operation resolved on it.
inline onestore::Page stored_after_ops(const PageEditor& editor) {
  onestore::Page page = editor.base->page;
  for (const onestore::PageOp& op : pending_ops(editor)) {
    auto resolved = onestore::resolve_page_op(page, op);
    EXPECT_TRUE(resolved) << "a recorded operation does not resolve on the stored page";
  }
  return page;
}

inline FormattedText unformatted(std::string text) {
  return onestore::rich_text_with_format(std::move(text), Format{});
}

inline OutlineSelection caret(std::uint64_t element, std::uint32_t offset) {
  return OutlineSelection{element, offset, element, offset, 0, 0};
}

// The splice that replaces [start, end) of the active outline by the texts (more than one: paragraphs).
inline DocumentSplice replacing(const PageEditor& editor, TextPosition start, TextPosition end,
                                std::vector<std::string> texts) {
  std::vector<FormattedText> formatted;
  for (std::string& text : texts) formatted.push_back(unformatted(std::move(text)));
  auto splice = replace_in_outline(editor, active_outline(editor).document, TextRange{start, end}, std::move(formatted));
  EXPECT_TRUE(splice) << "the replacement makes no splice";
  return splice ? std::move(*splice) : DocumentSplice{};
}

inline const std::string& leaf_text_at(const EditableOutline& outline, std::uint64_t element) {
  return paragraph_text(outline.document, element)->text;
}

inline std::optional<std::uint64_t> index_of(const PageEditor& editor, const ExGuid& outline) {
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity == outline) return i;
  }
  return std::nullopt;
}

}  // namespace canvas::testing
