// Edits of the active outline and their commit, the focus and the selection.
//
// Index:
//   1. Broken invariants and error values
//   2. Preparing a splice (duplicate_paragraph_definitions, stamp_recording_media, layout_precheck)
//   3. apply_change
//   4. apply_edit and the working-copy commit
//   5. perform_edit, the provisional edit, focus and selection
//   6. Grouping journal entries
// Where outlines and objects are, and what a growing title pushes, are in object_places.cpp.
//
// A change is checked completely before anything of the editor changes: apply_change validates the
// splice, lays out the changed range from a copy of the layout, checks the new selection and the object
// positions, and only then applies the splice, swaps the layout in and moves the objects. apply_edit
// cannot fail; a page change the store cannot express marks the pending changes failed instead.
#include "canvas/editor/edits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "canvas/document/queries.hpp"
#include "canvas/document/splice.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/recording/recording.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/outline/relayout.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// ---- 1. Broken invariants and error values -----------------------------------------------------------

namespace edits_detail {

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

void check_slice(std::uint64_t start, std::uint64_t end, std::uint64_t length) {
  if (start > end) {
    std::fprintf(stderr, "slice index starts at %llu but ends at %llu\n", static_cast<unsigned long long>(start),
                 static_cast<unsigned long long>(end));
    std::abort();
  }
  if (end > length) {
    std::fprintf(stderr, "range end index %llu out of range for slice of length %llu\n",
                 static_cast<unsigned long long>(end), static_cast<unsigned long long>(length));
    std::abort();
  }
}

void check_start(std::uint64_t start, std::uint64_t length) {
  if (start > length) {
    std::fprintf(stderr, "range start index %llu out of range for slice of length %llu\n",
                 static_cast<unsigned long long>(start), static_cast<unsigned long long>(length));
    std::abort();
  }
}

std::unexpected<EditorError> edit_failure(EditError error) {
  return std::unexpected(EditorError{editor_error::Edit{error}});
}
std::unexpected<EditorError> layout_failure(LayoutError error) {
  return std::unexpected(EditorError{editor_error::Layout{error}});
}

}  // namespace edits_detail

// ---- 2. Preparing a splice ---------------------------------------------------------------------------

namespace edits_detail {

// The paragraphs a splice replaces, its positions start..end of the container's present list.
EditResult<std::span<const PageParagraph>> replaced_paragraphs(const OutlineDocument& document,
                                                               const DocumentSplice& splice) {
  auto list = container_paragraphs(document, splice.container);
  if (!list) return std::unexpected(list.error());
  check_slice(splice.start, splice.end, list->paragraphs.size());
  return list->paragraphs.subspan(splice.start, splice.end - splice.start);
}

// The splice's new paragraphs from the last to the first, each table's cell paragraphs visited as the
// table is met.
template <class Visit>
void visit_new_paragraphs(std::vector<PageParagraph>& paragraphs, Visit&& visit) {
  std::vector<PageParagraph*> stack;
  for (PageParagraph& paragraph : paragraphs) stack.push_back(&paragraph);
  while (!stack.empty()) {
    PageParagraph* paragraph = stack.back();
    stack.pop_back();
    if (!visit(*paragraph)) return;
    if (auto* table = std::get_if<onestore::Table>(&paragraph->content)) {
      for (onestore::TableRow& row : table->rows) {
        for (onestore::TableCell& cell : row.cells) {
          for (PageParagraph& inner : cell.paragraphs) stack.push_back(&inner);
        }
      }
    }
  }
}

}  // namespace edits_detail

namespace edits_detail {

// duplicate_paragraph_definitions, giving the fresh identities it put into the definitions.
EditResult<std::vector<ExGuid>> duplicate_definitions(PageEditor& editor, DocumentSplice& splice) {
  auto replaced = replaced_paragraphs(active_outline(editor).document, splice);
  if (!replaced) return std::unexpected(replaced.error());
  std::set<ExGuid> kept;
  for (const PageParagraph& paragraph : *replaced) kept.insert(paragraph.id);

  // The copies enter the definitions only once every reference resolved, so that a refused splice
  // leaves the definitions as they were.
  std::vector<std::pair<ExGuid, onestore::Definition>> copies;
  std::optional<EditError> failure;
  visit_new_paragraphs(splice.paragraphs, [&](PageParagraph& paragraph) {
    if (kept.contains(paragraph.id)) return true;
    for (ExGuid& reference : paragraph.lists) {
      const auto found = editor.definitions.find(reference);
      if (found == editor.definitions.end()) {
        failure = EditError::InvalidStructure;
        return false;
      }
      auto fresh = onestore::new_ex_guid();
      if (!fresh) {
        failure = fresh.error();
        return false;
      }
      copies.emplace_back(*fresh, found->second);
      reference = *fresh;
    }
    return true;
  });
  if (failure) return std::unexpected(*failure);
  std::vector<ExGuid> fresh;
  for (auto& [identity, definition] : copies) {
    fresh.push_back(identity);
    editor.definitions.insert_or_assign(identity, std::move(definition));
  }
  return fresh;
}

}  // namespace edits_detail

std::expected<void, EditError> duplicate_paragraph_definitions(PageEditor& editor, DocumentSplice& splice) {
  auto fresh = edits_detail::duplicate_definitions(editor, splice);
  if (!fresh) return std::unexpected(fresh.error());
  return {};
}

std::expected<void, EditError> stamp_recording_media(const PageEditor& editor, DocumentSplice& splice,
                                                     std::chrono::steady_clock::time_point now) {
  if (!editor.recording || editor.recording->paused) return {};
  const RecordingState& recording = *editor.recording;
  const std::uint32_t time_ms = recording_elapsed(recording, now);

  auto replaced = edits_detail::replaced_paragraphs(active_outline(editor).document, splice);
  if (!replaced) return std::unexpected(replaced.error());
  // Text paragraphs of the replaced range, those of its tables' cells included, by identity.
  ElementWalk walk = paragraph_elements(*replaced);
  const auto pairs = paragraph_texts(walk);
  const std::map<ExGuid, const FormattedText*> replaced_texts(pairs.begin(), pairs.end());
  edits_detail::visit_new_paragraphs(splice.paragraphs, [&](PageParagraph& paragraph) {
    const auto* text = text_object(paragraph);
    if (!text || text->text.text.empty()) return true;
    if (const auto old = replaced_texts.find(paragraph.id);
        old != replaced_texts.end() && old->second->text == text->text.text) {
      return true;
    }
    if (!paragraph.media.recordings.empty() || paragraph.media.time_ms) return true;
    paragraph.media = onestore::MediaIndex{{recording.recording}, time_ms};
    return true;
  });
  return {};
}

std::expected<void, EditError> paragraphs_as_stored(const PageEditor& editor, DocumentSplice& splice,
                                                    bool equations) {
  auto replaced = edits_detail::replaced_paragraphs(active_outline(editor).document, splice);
  if (!replaced) return std::unexpected(replaced.error());
  // The replaced text paragraphs, those of their tables' cells included, by text identity.
  std::map<ExGuid, const PageParagraph*> replaced_texts;
  ElementWalk walk = paragraph_elements(*replaced);
  while (auto element = next_element(walk)) {
    if (const auto* text = text_object(*element->paragraph)) replaced_texts.emplace(text->id, element->paragraph);
  }
  if (replaced_texts.empty()) return {};
  edits_detail::visit_new_paragraphs(splice.paragraphs, [&](PageParagraph& paragraph) {
    onestore::TextObject* text = text_object(paragraph);
    if (!text) return true;
    const auto old = replaced_texts.find(text->id);
    if (old == replaced_texts.end()) return true;
    const FormattedText& was = leaf_text(*old->second);
    if (was == text->text) return true;
    const bool equation = onestore::is_equation_text(was) || onestore::is_equation_text(text->text);
    if (equation && !equations) return true;
    // A change of formatting alone is made as the store makes it by the formatting commands themselves.
    if (was.text == text->text.text && !equation) return true;
    // A change the store refuses keeps the editor's text: the lowering of the edit says why.
    if (auto stored = onestore::stored_paragraph_text(*old->second, paragraph, editor.definitions, true)) {
      text->text = std::move(*stored);
    }
    return true;
  });
  return {};
}

namespace edits_detail {

// A table on the way from the outline's top level down to a cell, and the column the way passes.
struct TableStep {
  const onestore::Table* table = nullptr;
  std::size_t column = 0;
};

// The tables around a cell, outermost first, and the cell; none when no table holds it.
std::optional<std::pair<std::vector<TableStep>, const onestore::TableCell*>> path_to_cell(
    std::span<const PageParagraph> paragraphs, const ExGuid& cell) {
  struct Frame {
    std::span<const PageParagraph> list;
    std::size_t next = 0;
    std::vector<TableStep> path;
  };
  std::vector<Frame> stack{{paragraphs, 0, {}}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.list.size()) {
      stack.pop_back();
      continue;
    }
    const PageParagraph& paragraph = frame.list[frame.next++];
    const onestore::Table* table = table_of(paragraph);
    if (!table) continue;
    std::vector<Frame> inner;
    for (const onestore::TableRow& row : table->rows) {
      for (std::size_t column = 0; column < row.cells.size(); ++column) {
        std::vector<TableStep> path = frame.path;
        path.push_back({table, column});
        if (row.cells[column].id == cell) return std::pair{std::move(path), &row.cells[column]};
        inner.push_back({row.cells[column].paragraphs, 0, std::move(path)});
      }
    }
    // The first cell is searched first.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(std::move(*it));
  }
  return std::nullopt;
}

}  // namespace edits_detail

EditorStatus layout_precheck(const PageEditor& editor, const LayoutContext& context, const DocumentSplice& splice) {
  using namespace edits_detail;
  const EditableOutline& outline = active_outline(editor);
  if (outline.title) return {};
  auto list = container_paragraphs(outline.document, splice.container);
  if (!list) return edit_failure(list.error());
  const float width = outline_layout_width(outline);
  std::span<const float> indents = outline.indents;
  std::vector<TableStep> tables;
  if (const auto* cell = std::get_if<container::Cell>(&splice.container)) {
    auto path = path_to_cell(outline.document.paragraphs, cell->id);
    if (!path) return edit_failure(EditError::InvalidRange);
    tables = std::move(path->first);
    indents = path->second->indents;
  }
  if (!splice.paragraphs.empty()) {
    const WalkInputs inputs{context, editor.definitions, {}};
    auto laid = walk_outline(plain_runs(splice.paragraphs), indents, outline.width_set_by_user,
                             static_cast<std::uint32_t>(list->depth), inputs, width);
    if (!laid) return layout_failure(laid.error());
  }
  // A column of a table begins after the columns before it, each its width and the cell spacing.
  constexpr float kColumnSpacing = 4.98f;
  for (const TableStep& step : tables) {
    std::vector<float> widths;
    for (const onestore::TableColumn& column : step.table->columns) widths.push_back(column.width);
    if (const auto changed = splice.column_widths.find(step.table->id); changed != splice.column_widths.end()) {
      for (std::size_t i = 0; i < std::min(widths.size(), changed->second.size()); ++i) widths[i] = changed->second[i];
    }
    float before = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (!std::isfinite(widths[i])) return layout_failure(LayoutError::InvalidIndentation);
      if (i < step.column) before += widths[i] + kColumnSpacing;
    }
    if (!std::isfinite(before) || before >= width) return layout_failure(LayoutError::InvalidIndentation);
  }
  return {};
}

// ---- 3. apply_change ---------------------------------------------------------------------------------

namespace edits_detail {

bool holds_laid_out(const OutlineLayout& layout, const ExGuid& paragraph, std::uint64_t hint) {
  if (hint < layout.paragraphs.size() && layout.paragraphs[hint].id == paragraph) return true;
  return std::any_of(layout.paragraphs.begin(), layout.paragraphs.end(),
                     [&](const ParagraphLayout& laid) { return laid.id == paragraph; });
}

// One end of the selection to set: a text leaf of the document as the splice leaves it, a valid
// offset into its text, laid out in the layout the change will have (the piece laid out anew, or the
// present layout outside the piece's range).
bool end_after_change(const OutlineDocument& document, const DocumentSplice& splice, const OutlineLayout& layout,
                      const RelayoutPiece& piece, std::uint64_t element, std::uint32_t offset) {
  const auto found = element_after_splice(document, splice, element);
  if (!found) return false;
  const PageParagraph* paragraph = std::visit(
      onestore::overloaded{[](const spliced_element::New& fresh) { return fresh.paragraph; },
                           [](const spliced_element::Existing& old) { return old.element.paragraph; }},
      *found);
  const auto* text = text_object(*paragraph);
  if (!text || !onestore::byte_offset(text->text.text, offset)) return false;
  return piece_lays_out(layout, piece, paragraph->id, element);
}

}  // namespace edits_detail

std::expected<InverseEdit, EditorError> apply_change(PageEditor& editor, const LayoutContext& context,
                                                     DocumentSplice splice, const OutlineSelection& selection,
                                                     bool finish_open,
                                                     std::optional<std::vector<ObjectPosition>> positions) {
  using namespace edits_detail;
  for (;;) {
    EditableOutline& outline = active_outline(editor);
    if (auto valid = validate_splice(outline.document, splice); !valid) return edit_failure(valid.error());

    std::uint64_t first = splice.start;
    std::uint64_t last = splice.end;
    if (const auto* cell = std::get_if<container::Cell>(&splice.container)) {
      auto table = table_holding_cell(outline.document, cell->id);
      if (!table) return edit_failure(table.error());
      first = *table;
      last = *table + 1;
    }
    Relayout change;
    change.paragraphs = outline.document.paragraphs;
    change.splice = &splice;
    for (const auto& [table, widths] : splice.column_widths) change.touched_tables.insert(table);
    change.first = first;
    change.last = last;
    change.indents = outline.indents;
    change.fixed_width = outline.width_set_by_user;
    change.width = outline_layout_width(outline);
    // The piece is checked against the present layout, so that nothing changes before every check passed
    // and the rest of a long outline's layout is never copied.
    auto laid = relayout_piece(outline.layout, change, context, editor.definitions, ParagraphStrategy::Reuse);
    if (!laid) return layout_failure(laid.error());

    if (!end_after_change(outline.document, splice, outline.layout, *laid, selection.anchor_element,
                          selection.anchor_offset) ||
        !end_after_change(outline.document, splice, outline.layout, *laid, selection.focus_element,
                          selection.focus_offset)) {
      return edit_failure(EditError::InvalidRange);
    }

    std::vector<ObjectPosition> moves;
    if (positions) {
      moves = *positions;
    } else {
      auto pushed = pushed_object_positions(editor, laid->partial.height);
      if (!pushed) return std::unexpected(pushed.error());
      moves = std::move(*pushed);
    }
    auto resolved = resolve_position_changes(editor, moves);
    if (!resolved) return std::unexpected(resolved.error());
    std::vector<ObjectPosition> before;
    before.reserve(resolved->size());
    for (const auto& [move, present] : *resolved) before.push_back(present);

    if (finish_open && editor.provisional) {
      InverseEdit open = std::move(editor.provisional->undo);
      editor.provisional.reset();
      apply_edit(editor, std::move(open));
      finish_open = false;
      continue;
    }

    DocumentSplice inverse = apply_splice(outline.document, std::move(splice));
    apply_relayout(outline.layout, std::move(*laid));
    editor.goal_x.reset();
    const OutlineSelection previous = outline.selection;
    outline.selection = selection;
    for (const ObjectPosition& move : moves) {
      if (!move_by_identity(editor, move)) broken("validated object position");
    }
    return InverseEdit{std::move(inverse), std::move(before), previous};
  }
}

// ---- 4. apply_edit and the working-copy commit -------------------------------------------------------

namespace edits_detail {

// The stored form of the outline with the inverse splice put back: its content before the change.
onestore::Outline content_before(const EditableOutline& outline, InverseEdit& inverse) {
  onestore::Outline stored = outline_snapshot(outline);
  DocumentSplice& splice = inverse.splice;
  std::vector<PageParagraph>* list = &stored.paragraphs;
  if (const auto* cell = std::get_if<container::Cell>(&splice.container)) {
    list = find_cell_paragraphs(stored.paragraphs, cell->id);
    if (!list) broken("inverse edit container exists");
  }
  check_slice(splice.start, splice.end, list->size());
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(splice.start),
              list->begin() + static_cast<std::ptrdiff_t>(splice.end));
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(splice.start),
               std::make_move_iterator(splice.paragraphs.begin()), std::make_move_iterator(splice.paragraphs.end()));
  splice.paragraphs.clear();
  swap_column_widths(stored.paragraphs, splice.column_widths);
  return stored;
}

void push_undo(PageEditor& editor, JournalKind kind) { editor.undo.push_back(JournalEntry{std::move(kind)}); }

// The layout without its records from `start` on. Nothing is laid out anew, since no record follows the
// removed ones; the outline's extent is measured again as the resumed walk measures it.
void drop_trailing_records(OutlineLayout& layout, std::uint64_t start, bool fixed_width, float width) {
  const std::uint64_t end = layout.elements.size();
  const double y = start > 0 ? layout.elements[start - 1].y_after : 0.0;
  const bool unmoved = end > 0 && y == layout.elements[end - 1].y_after;
  const float content_width =
      std::max(36.0f, outline_extent_after_splice(layout, start, end, {}, ExtentMeasure::ContentWidth));
  const float text_right = outline_extent_after_splice(layout, start, end, {}, ExtentMeasure::TextRight);
  PartialLayout partial;
  partial.start = start;
  partial.end = end;
  partial.height = unmoved ? layout.height : static_cast<float>(y);
  partial.width = fixed_width ? width : content_width;
  splice_outline_layout(layout, std::move(partial));
  layout.content_width = content_width;
  layout.text_right = text_right;
  for (const TableLayout& table : layout.tables) {
    if (!table.cells.empty()) layout.width = std::max(layout.width, table.cells.back().right + 1.77f);
  }
}

// Returns false when the commit found nothing to journal (the redo journal then stays as it was).
bool commit_working_copy(PageEditor& editor, InverseEdit& inverse) {
  auto& working = std::get<active_outline_kind::WorkingCopy>(editor.active);
  const std::uint64_t index = working.index;
  std::unique_ptr<EditableOutline> copy = std::move(working.outline);
  editor.active = active_outline_kind::Listed{index};
  EditableOutline& entry = editor.outlines.at(index);

  onestore::Outline snapshot = content_before(*copy, inverse);

  // The last top-level paragraph the caret or the anchor is in.
  const std::uint64_t reached = std::max(copy->selection.anchor_element, copy->selection.focus_element);
  const auto& starts = copy->document.leaf_starts;
  std::optional<std::uint64_t> kept;
  for (std::uint64_t i = 0; i + 1 < starts.size(); ++i) {
    if (starts[i + 1] > reached) {
      kept = i;
      break;
    }
  }
  if (!kept) broken("selection addresses a text leaf");

  std::set<ExGuid> own;
  for (const PageParagraph& paragraph : entry.document.paragraphs) own.insert(paragraph.id);
  const auto& paragraphs = copy->document.paragraphs;
  std::uint64_t suffix = paragraphs.size();
  while (suffix > *kept + 1) {
    const PageParagraph& paragraph = paragraphs[suffix - 1];
    const auto* text = text_object(paragraph);
    if (!text || !text->text.text.empty() || own.contains(paragraph.id)) break;
    --suffix;
  }
  if (suffix < paragraphs.size()) {
    if (suffix > copy->layout.elements.size() || copy->layout.elements.size() != paragraphs.size()) {
      broken("removing trailing text lays nothing out anew");
    }
    DocumentSplice trim{{}, container::Top{}, suffix, paragraphs.size(), {}};
    drop_trailing_records(copy->layout, suffix, copy->width_set_by_user, outline_layout_width(*copy));
    if (!apply_document_ops(copy->document, std::move(trim))) {
      broken("removing a provisional suffix preserves a valid document");
    }
  }

  if (copy->document == entry.document) {
    entry.selection = copy->selection;
    return false;
  }
  auto versions = std::make_unique<std::pair<EditableOutline, EditableOutline>>(entry, *copy);
  if (is_blank_outline(*copy)) {
    editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(index));
    editor.active = active_outline_kind::New{index, std::move(copy)};
  } else {
    editor.outlines[index] = std::move(*copy);
  }
  record_page_ops(editor, outline_page_changes(editor, versions->first.identity, &versions->first));
  push_undo(editor, journal::OutlineVersion{index, std::move(versions),
                                            std::make_unique<onestore::Outline>(std::move(snapshot)),
                                            inverse.selection, true});
  return true;
}

// A New outline that received content enters the page at its index.
void commit_new_outline(PageEditor& editor, InverseEdit& inverse) {
  auto& fresh = std::get<active_outline_kind::New>(editor.active);
  const std::uint64_t index = fresh.index;
  std::unique_ptr<EditableOutline> outline = std::move(fresh.outline);
  editor.active = active_outline_kind::Listed{index};
  const ExGuid identity = outline->identity;
  auto before = std::make_unique<onestore::Outline>(content_before(*outline, inverse));
  check_slice(index, index, editor.outlines.size());
  editor.outlines.insert(editor.outlines.begin() + static_cast<std::ptrdiff_t>(index), std::move(*outline));
  push_undo(editor, journal::RemoveOutline{next_active::New{index, std::move(before), inverse.selection}, identity});
  record_page_ops(editor, new_outline_changes(editor, outline_snapshot(editor.outlines[index])));
}

// A listed body outline left blank leaves the page; it stays active as New so that typing brings it back.
void remove_blank_outline(PageEditor& editor, std::uint64_t index, InverseEdit& inverse) {
  EditableOutline removed = std::move(editor.outlines[index]);
  editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(index));
  record_page_ops(editor, std::vector<onestore::PageOp>{onestore::page_op::Delete{removed.identity}});
  auto before = std::make_unique<onestore::Outline>(content_before(removed, inverse));
  auto as_removed = std::make_unique<onestore::Outline>(outline_snapshot(removed));
  push_undo(editor, journal::RestoreOutline{index, std::move(before),
                                            next_active::New{index, std::move(as_removed), removed.selection},
                                            inverse.selection});
  editor.active = active_outline_kind::New{index, std::make_unique<EditableOutline>(std::move(removed))};
}

}  // namespace edits_detail

void apply_edit(PageEditor& editor, InverseEdit inverse) {
  using namespace edits_detail;
  editor.typing_format.reset();
  if (std::holds_alternative<active_outline_kind::WorkingCopy>(editor.active)) {
    if (!commit_working_copy(editor, inverse)) return;
  } else if (auto* fresh = std::get_if<active_outline_kind::New>(&editor.active)) {
    if (is_blank_outline(*fresh->outline)) return;
    commit_new_outline(editor, inverse);
  } else {
    const std::uint64_t index = std::get<active_outline_kind::Listed>(editor.active).index;
    const EditableOutline& outline = active_outline(editor);
    if (!outline.title && is_blank_outline(outline)) {
      remove_blank_outline(editor, index, inverse);
    } else {
      record_page_ops(editor, edit_page_changes(editor, outline, inverse));
      const ExGuid identity = outline.identity;
      push_undo(editor, journal::InverseEdit{std::make_unique<InverseEdit>(std::move(inverse)), identity});
    }
  }
  editor.redo.clear();
}

// ---- 5. perform_edit, the provisional edit, focus and selection --------------------------------------

EditorStatus perform_edit(PageEditor& editor, const LayoutContext& context, DocumentSplice splice,
                          const OutlineSelection& selection) {
  using namespace edits_detail;
  auto copied = duplicate_definitions(editor, splice);
  if (!copied) return edit_failure(copied.error());
  // Definitions copied for a change that is then refused leave again, so that nothing changes.
  const auto refuse = [&](EditorError error) -> EditorStatus {
    for (const ExGuid& identity : *copied) editor.definitions.erase(identity);
    return std::unexpected(error);
  };
  if (auto stamped = stamp_recording_media(editor, splice, std::chrono::steady_clock::now()); !stamped) {
    return refuse(editor_error::Edit{stamped.error()});
  }
  if (auto stored = paragraphs_as_stored(editor, splice, true); !stored) return refuse(editor_error::Edit{stored.error()});
  if (auto fitted = fit_columns_for_edit(editor, context, splice); !fitted) return refuse(fitted.error());
  if (auto fits = layout_precheck(editor, context, splice); !fits) return refuse(fits.error());
  auto inverse = apply_change(editor, context, std::move(splice), selection, true, std::nullopt);
  if (!inverse) return refuse(inverse.error());
  apply_edit(editor, std::move(*inverse));
  return {};
}

void finish_provisional_edit(PageEditor& editor) {
  if (!editor.provisional) return;
  InverseEdit undo = std::move(editor.provisional->undo);
  editor.provisional.reset();
  apply_edit(editor, std::move(undo));
}

std::expected<Reverted, EditorError> revert_provisional_edit(PageEditor& editor, const LayoutContext& context) {
  if (!editor.provisional) return Reverted::NothingOpen;
  const InverseEdit& undo = editor.provisional->undo;
  auto reverted = apply_change(editor, context, undo.splice, undo.selection, false, undo.positions);
  if (!reverted) return std::unexpected(reverted.error());
  editor.provisional.reset();
  return Reverted::Withdrawn;
}

bool focus_outline(PageEditor& editor, const ExGuid& outline) {
  const auto listed = [&]() -> std::optional<std::uint64_t> {
    for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
      if (editor.outlines[i].identity == outline) return i;
    }
    return std::nullopt;
  };
  if (active_outline(editor).identity != outline && !listed()) return false;
  finish_provisional_edit(editor);
  // The commit may have moved the list.
  if (const auto index = listed()) {
    const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active);
    if (!copy || copy->index != *index) editor.active = active_outline_kind::Listed{*index};
  }
  editor.goal_x.reset();
  return true;
}

namespace edits_detail {

// An end of a selection to store: a laid-out text leaf of the active outline and a valid offset into it.
bool selectable_end(const EditableOutline& outline, std::uint64_t element, std::uint32_t offset) {
  const auto found = find_element(outline.document, element);
  if (!found || !holds_laid_out(outline.layout, found->paragraph->id, element)) return false;
  const auto* text = text_object(*found->paragraph);
  return text && onestore::byte_offset(text->text.text, offset).has_value();
}

bool selectable(const EditableOutline& outline, const OutlineSelection& selection) {
  return selectable_end(outline, selection.anchor_element, selection.anchor_offset) &&
         selectable_end(outline, selection.focus_element, selection.focus_offset);
}

}  // namespace edits_detail

bool set_selection(PageEditor& editor, const OutlineSelection& selection) {
  using namespace edits_detail;
  if (!selectable(active_outline(editor), selection)) return false;
  if (editor.provisional) {
    finish_provisional_edit(editor);
    // The commit of a working copy can remove the empty paragraphs it was extended with.
    if (!selectable(active_outline(editor), selection)) return false;
  }
  editor.goal_x.reset();
  editor.page_wide_selection.reset();
  active_outline(editor).selection = selection;
  return true;
}

// ---- 6. Grouping journal entries ---------------------------------------------------------------------

bool group_journal_since(PageEditor& editor, std::uint64_t mark, bool page_wide) {
  edits_detail::check_start(mark, editor.undo.size());
  std::vector<JournalEntry> members;
  for (auto it = editor.undo.begin() + static_cast<std::ptrdiff_t>(mark); it != editor.undo.end(); ++it) {
    if (auto* group = std::get_if<journal::Group>(&it->kind)) {
      page_wide = page_wide || group->page_wide;
      for (JournalEntry& member : group->entries) members.push_back(std::move(member));
    } else {
      members.push_back(std::move(*it));
    }
  }
  editor.undo.erase(editor.undo.begin() + static_cast<std::ptrdiff_t>(mark), editor.undo.end());
  if (members.empty()) return false;
  if (members.size() == 1 && !page_wide) {
    editor.undo.push_back(std::move(members.front()));
  } else {
    editor.undo.push_back(JournalEntry{journal::Group{std::move(members), page_wide}});
  }
  return true;
}

}  // namespace canvas
