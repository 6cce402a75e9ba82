// The operations of whole outlines: one that enters the page, one from an earlier version to the present
// one, and the changed stretch of an outline's element list.
#include <algorithm>
#include <utility>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace outline_changes_detail {

// A page holding only `outline` (when given) and the definitions its paragraphs use.
onestore::Page page_with(const Definitions& definitions, const onestore::Outline* outline) {
  onestore::Page page;
  if (!outline) return page;
  page.definitions = paragraph_definitions(definitions, outline->paragraphs);
  page.objects.emplace_back(*outline);
  return page;
}

PageOpsResult lowered(const onestore::Page& before, const onestore::Page& after) {
  auto ops = onestore::lower_page_change(before, after);
  if (!ops) return std::unexpected(std::string(ops.error().message));
  return std::move(*ops);
}

}  // namespace outline_changes_detail

PageOpsResult new_outline_changes(PageEditor& editor, const onestore::Outline& snapshot) {
  using namespace outline_changes_detail;
  auto ops = lowered(page_with(editor.definitions, nullptr), page_with(editor.definitions, &snapshot));
  if (!ops) return ops;
  const std::optional<ExGuid> before = next_in_page_order(editor, snapshot.id);
  for (onestore::PageOp& op : *ops) {
    if (auto* add = std::get_if<onestore::page_op::Add>(&op)) add->before = before;
  }
  return ops;
}

PageOpsResult outline_page_changes(PageEditor& editor, const ExGuid& outline, const EditableOutline* replaced) {
  using namespace outline_changes_detail;
  const EditableOutline* current = held_outline(editor, outline);
  if (!current) return std::unexpected(std::string(kLostStoredPage));
  const onestore::Outline now = outline_snapshot(*current);
  if (!replaced) return new_outline_changes(editor, now);
  const onestore::Outline was = outline_snapshot(*replaced);
  return lowered(page_with(editor.definitions, &was), page_with(editor.definitions, &now));
}

std::vector<PageParagraph> elements_around_stretch(const std::set<std::uint64_t>& indexes, std::uint64_t first,
                                                   std::span<const PageParagraph> elements,
                                                   std::span<const PageParagraph> stretch) {
  std::vector<PageParagraph> out;
  const auto split = indexes.lower_bound(first);
  const auto copy = [&](auto from, auto to) {
    for (auto at = from; at != to; ++at) {
      if (*at < elements.size()) out.push_back(elements[*at]);
    }
  };
  copy(indexes.begin(), split);
  out.insert(out.end(), stretch.begin(), stretch.end());
  copy(split, indexes.end());
  return out;
}

PageOpsResult stretch_paragraph_ops(std::vector<PageParagraph>& stretch, const ExGuid& outline,
                                    std::span<const ExGuid> gone, const ParagraphStep& step) {
  std::vector<onestore::PageOp> ops;
  if (stretch.empty()) {
    auto empty = with_new_identity(FormattedText{"", {onestore::Span{0, {}}}}, Format{});
    if (!empty) return std::unexpected(std::string(kLostStoredPage));
    ops.emplace_back(onestore::page_op::Insert{outline, std::nullopt, {*empty}});
    stretch.push_back(std::move(*empty));
  }
  for (const ExGuid& id : gone) ops.emplace_back(onestore::page_op::Delete{id});
  auto more = step(stretch);
  if (!more) return more;
  ops.insert(ops.end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
  return ops;
}

}  // namespace canvas
