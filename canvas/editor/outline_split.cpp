#include "canvas/editor/outline_split.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "canvas/document/copies.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/identities.hpp"
#include "canvas/editor/object_identities.hpp"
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

// The reference to `second` goes right after the one to `outline`; none is added when the first has none.
void refer_after(PageEditor& editor, const ExGuid& outline, const ExGuid& second) {
  const auto is_ref_to = [](const ExGuid& identity) {
    return [&identity](const CanvasObject& object) {
      const auto* ref = std::get_if<canvas_object::OutlineRef>(&object);
      return ref && ref->outline == identity;
    };
  };
  const auto first = std::ranges::find_if(editor.objects, is_ref_to(outline));
  if (first != editor.objects.end()) editor.objects.insert(first + 1, canvas_object::OutlineRef{second});
}

void drop_references(PageEditor& editor, const ExGuid& outline) {
  std::erase_if(editor.objects, [&](const CanvasObject& object) {
    const auto* ref = std::get_if<canvas_object::OutlineRef>(&object);
    return ref && ref->outline == outline;
  });
}

// An empty paragraph of a fresh identity that keeps a stored outline from being left without paragraphs
// while its paragraphs move.
EditResult<PageParagraph> placeholder_paragraph() {
  return with_new_identity(onestore::rich_text_with_format("", Format{}), Format{});
}

// The second outline enters the store holding an empty paragraph of its own, the roots are moved in
// before it and it goes: the moved paragraphs keep their identities and nothing is added twice.
PageOpsResult split_ops(PageEditor& editor, const onestore::Outline& second, const std::vector<SplitRecord>& roots,
                        PageParagraph placeholder) {
  onestore::Outline entering = second;
  entering.paragraphs = {placeholder};
  PageOpsResult ops = new_outline_changes(editor, entering);
  if (!ops) return ops;
  for (const SplitRecord& root : roots) {
    ops->emplace_back(onestore::page_op::Move{root.paragraph, second.id, placeholder.id});
  }
  ops->emplace_back(onestore::page_op::Delete{placeholder.id});
  return ops;
}

}  // namespace outline_split_detail

std::expected<std::vector<SplitRecord>, EditorError> split_outline(PageEditor& editor, const LayoutContext& context,
                                                                   const ExGuid& outline, std::uint64_t paragraph,
                                                                   std::uint64_t value, const ExGuid& second,
                                                                   const SplitPlacement& placement) {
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
  std::vector<SplitRecord> roots;
  for (PageParagraph& p : after.paragraphs) {
    if (p.parent && !moved.contains(*p.parent)) {
      if (!placement.cut_families) return std::unexpected(invalid(EditError::InvalidStructure));
      roots.push_back(SplitRecord{p.id, value, p.parent});
      p.parent.reset();
    } else if (!p.parent) {
      roots.push_back(SplitRecord{p.id, value, std::nullopt});
    }
    moved.insert(p.id);
  }
  auto kept = make_editable_outline(context, before, editor.definitions);
  if (!kept) return std::unexpected(kept.error());
  if (placement.position) {
    after.layout.x = placement.position->first;
    after.layout.y = placement.position->second;
  } else {
    // The second outline starts where its first paragraph stood.
    after.layout.x = first.x.value_or(0.0f);
    after.layout.y = first.y.value_or(0.0f) + kept->layout.height;
  }
  auto made = make_editable_outline(context, after, editor.definitions);
  if (!made) return std::unexpected(made.error());
  auto placeholder = placeholder_paragraph();
  if (!placeholder) return std::unexpected(invalid(placeholder.error()));

  kept->selection = kept_selection(first.selection, kept->document);
  editor.outlines[*at] = std::move(*kept);
  editor.outlines.insert(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*at + 1), std::move(*made));
  if (std::uint64_t& active = active_index(editor.active); active > *at) ++active;
  refer_after(editor, outline, second);
  record_page_ops(editor, split_ops(editor, after, roots, std::move(*placeholder)));
  return roots;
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
  std::map<ExGuid, std::optional<ExGuid>> parents;
  for (const SplitRecord& record : records) parents[record.paragraph] = record.parent;
  const EditableOutline& first = editor.outlines[*at];
  onestore::Outline joined = outline_snapshot(first);
  const std::uint64_t index = joined.paragraphs.size();
  onestore::Outline leaving = outline_snapshot(editor.outlines[*from]);
  const std::vector<ExGuid> roots = unparented_identities(leaving.paragraphs);
  reparent_paragraphs(leaving.paragraphs, parents, joined.paragraphs);
  auto laid = make_editable_outline(context, joined, editor.definitions);
  if (!laid) return std::unexpected(laid.error());
  auto placeholder = placeholder_paragraph();
  if (!placeholder) return std::unexpected(invalid(placeholder.error()));

  laid->selection = first.selection;
  editor.outlines[*at] = std::move(*laid);
  editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*from));
  const std::uint64_t kept_at = *at > *from ? *at - 1 : *at;
  std::uint64_t& active = active_index(editor.active);
  if (active == *from && std::holds_alternative<active_outline_kind::Listed>(editor.active)) {
    active = kept_at;
  } else if (active > *from) {
    --active;
  }
  drop_references(editor, second);
  // The second outline's roots go back and then it leaves the page; the placeholder it is given first
  // keeps it from ever being stored empty.
  std::vector<onestore::PageOp> ops;
  ops.emplace_back(onestore::page_op::Insert{second, std::nullopt, {std::move(*placeholder)}});
  for (onestore::page_op::Move& move : rejoin_moves(roots, parents, outline)) ops.emplace_back(std::move(move));
  ops.emplace_back(onestore::page_op::Delete{second});
  record_page_ops(editor, std::move(ops));
  const std::uint64_t value = records.empty() ? 0 : records.front().value;
  return std::pair{index, value};
}

}  // namespace canvas

