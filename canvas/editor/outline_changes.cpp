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
  onestore::Outline was = outline_snapshot(*replaced);
  // The changed stretch: what lies between the elements both versions share at their start and end.
  const std::span<const PageParagraph> a = now.paragraphs;
  const std::span<const PageParagraph> b = was.paragraphs;
  std::uint64_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  std::uint64_t s = 0;
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  std::vector<onestore::PageOp> ops;
  if (p < a.size() || p < b.size()) {
    auto elements = lower_paragraph_change(outline, a, p, a.size() - s, b.subspan(p, b.size() - s - p),
                                           editor.definitions);
    if (!elements) return elements;
    ops = std::move(*elements);
  }
  auto geometry = outline_geometry(outline, was.layout, now.layout);
  if (!geometry) return geometry;
  ops.insert(ops.end(), std::make_move_iterator(geometry->begin()), std::make_move_iterator(geometry->end()));
  // The rest of the outline's own record (its indents, title flag and sizes) seldom differs between
  // versions; when it does, the store's comparison of the outline, its elements and geometry now equal.
  was.paragraphs = now.paragraphs;
  was.layout.x = now.layout.x;
  was.layout.y = now.layout.y;
  was.layout.max_width = now.layout.max_width;
  was.layout.width_set_by_user = now.layout.width_set_by_user;
  if (!(was == now)) {
    auto rest = lowered(page_with(editor.definitions, &was), page_with(editor.definitions, &now));
    if (!rest) return rest;
    ops.insert(ops.end(), std::make_move_iterator(rest->begin()), std::make_move_iterator(rest->end()));
  }
  return ops;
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
