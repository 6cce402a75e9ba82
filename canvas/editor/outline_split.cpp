#include "canvas/editor/outline_split.hpp"

#include <optional>
#include <set>
#include <utility>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace outline_split_detail {

EditorError invalid(EditError error) { return editor_error::Edit{error}; }

std::optional<std::uint64_t> listed_index(const PageEditor& editor, const ExGuid& identity) {
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity == identity) return i;
  }
  return std::nullopt;
}

// The active outline's list index, whatever its kind.
std::uint64_t& active_index(ActiveOutline& active) {
  return std::visit([](auto& kind) -> std::uint64_t& { return kind.index; }, active);
}

bool edited_as_copy(const PageEditor& editor, std::uint64_t index) {
  const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active);
  return copy && copy->index == index;
}

// The selection when both its ends name leaves of the outline, else a caret at its start.
OutlineSelection kept_selection(const OutlineSelection& selection, const OutlineDocument& document) {
  const std::uint64_t leaves = document.leaf_starts.back();
  if (selection.anchor_element < leaves && selection.focus_element < leaves) return selection;
  return OutlineSelection{};
}

}  // namespace outline_split_detail

std::expected<std::vector<SplitRecord>, EditorError> split_outline(PageEditor& editor, const LayoutContext& context,
                                                                   const ExGuid& outline, std::uint64_t paragraph,
                                                                   std::uint64_t value, const ExGuid& second) {
  using namespace outline_split_detail;
  const std::optional<std::uint64_t> at = listed_index(editor, outline);
  if (!at || listed_index(editor, second) || edited_as_copy(editor, *at)) {
    return std::unexpected(invalid(EditError::InvalidRange));
  }
  const EditableOutline& first = editor.outlines[*at];
  if (paragraph == 0 || paragraph >= first.document.paragraphs.size()) {
    return std::unexpected(invalid(EditError::InvalidRange));
  }
  onestore::Outline before = outline_snapshot(first);
  onestore::Outline after = before;
  after.id = second;
  after.paragraphs.erase(after.paragraphs.begin(), after.paragraphs.begin() + static_cast<std::ptrdiff_t>(paragraph));
  before.paragraphs.resize(paragraph);
  std::set<ExGuid> moved;
  for (const PageParagraph& p : after.paragraphs) {
    if (p.parent && !moved.contains(*p.parent)) return std::unexpected(invalid(EditError::InvalidStructure));
    moved.insert(p.id);
  }
  auto kept = make_editable_outline(context, before, editor.definitions);
  if (!kept) return std::unexpected(kept.error());
  // The second outline starts where its first paragraph stood.
  after.layout.x = first.x.value_or(0.0f);
  after.layout.y = first.y.value_or(0.0f) + kept->layout.height;
  auto made = make_editable_outline(context, after, editor.definitions);
  if (!made) return std::unexpected(made.error());

  kept->selection = kept_selection(first.selection, kept->document);
  EditableOutline replaced = std::exchange(editor.outlines[*at], std::move(*kept));
  editor.outlines.insert(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*at + 1), std::move(*made));
  if (std::uint64_t& active = active_index(editor.active); active > *at) ++active;
  record_page_ops(editor, outline_page_changes(editor, outline, &replaced));
  record_page_ops(editor, new_outline_changes(editor, outline_snapshot(editor.outlines[*at + 1])));
  return std::vector<SplitRecord>{SplitRecord{after.paragraphs.front().id, value}};
}

std::expected<std::pair<std::uint64_t, std::uint64_t>, EditorError> join_outlines(
    PageEditor& editor, const LayoutContext& context, const ExGuid& outline, const ExGuid& second,
    const std::vector<SplitRecord>& records) {
  using namespace outline_split_detail;
  const std::optional<std::uint64_t> at = listed_index(editor, outline);
  const std::optional<std::uint64_t> from = listed_index(editor, second);
  if (!at || !from || *at == *from || edited_as_copy(editor, *at) || edited_as_copy(editor, *from)) {
    return std::unexpected(invalid(EditError::InvalidRange));
  }
  const EditableOutline& first = editor.outlines[*at];
  onestore::Outline joined = outline_snapshot(first);
  const std::uint64_t index = joined.paragraphs.size();
  const onestore::Outline leaving = outline_snapshot(editor.outlines[*from]);
  joined.paragraphs.insert(joined.paragraphs.end(), leaving.paragraphs.begin(), leaving.paragraphs.end());
  auto laid = make_editable_outline(context, joined, editor.definitions);
  if (!laid) return std::unexpected(laid.error());

  laid->selection = first.selection;
  EditableOutline replaced = std::exchange(editor.outlines[*at], std::move(*laid));
  editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*from));
  const std::uint64_t kept_at = *at > *from ? *at - 1 : *at;
  std::uint64_t& active = active_index(editor.active);
  if (active == *from && std::holds_alternative<active_outline_kind::Listed>(editor.active)) {
    active = kept_at;
  } else if (active > *from) {
    --active;
  }
  // The second outline leaves first, so that its paragraphs are free to return to the first.
  record_page_ops(editor, std::vector<onestore::PageOp>{onestore::page_op::Delete{second}});
  record_page_ops(editor, outline_page_changes(editor, outline, &replaced));
  const std::uint64_t value = records.empty() ? 0 : records.front().value;
  return std::pair{index, value};
}

}  // namespace canvas
