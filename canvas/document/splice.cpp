#include "canvas/document/splice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>

#include "canvas/document/queries.hpp"
#include "canvas/document/validate.hpp"
#include "canvas/document/walk.hpp"

namespace canvas {

namespace splice_detail {

// Every identity of the paragraphs and of everything nested in them.
std::set<ExGuid> subtree_identities(std::span<const PageParagraph> paragraphs) {
  std::set<ExGuid> ids;
  ElementWalk walk = paragraph_elements(paragraphs);
  while (auto element = walk.next()) {
    for_each_own_identity(*element->paragraph, [&](const ExGuid& id) { ids.insert(id); });
  }
  return ids;
}

EditResult<void> check_orphans(const DocumentSplice& splice, std::span<const PageParagraph> list) {
  std::set<ExGuid> replaced;
  for (std::uint64_t p = splice.start; p < splice.end; ++p) replaced.insert(list[p].id);
  for (std::uint64_t p = splice.end; p < list.size(); ++p) {
    const PageParagraph& follower = list[p];
    if (!follower.parent || !replaced.contains(*follower.parent)) continue;
    bool adopted = false;
    for (const PageParagraph& fresh : splice.paragraphs) {
      if (fresh.id == *follower.parent) adopted = fresh.level < follower.level;
    }
    if (!adopted) return std::unexpected(EditError::InvalidStructure);
  }
  return {};
}

EditResult<void> check_fresh_identities(const OutlineDocument& document, const DocumentSplice& splice,
                                        std::span<const PageParagraph> list, const std::set<ExGuid>& seen) {
  const std::set<ExGuid> reusable =
      subtree_identities(list.subspan(splice.start, splice.end - splice.start));
  // The usual edit reuses every identity it names (typing keeps its paragraph): nothing can clash then,
  // and the walk over a long document is not needed.
  if (std::includes(reusable.begin(), reusable.end(), seen.begin(), seen.end())) return {};
  // The document's identities are unique, so one met outside the reusable set lies outside the range.
  bool clash = false;
  ElementWalk walk = outline_elements(document);
  while (auto element = walk.next()) {
    for_each_own_identity(*element->paragraph, [&](const ExGuid& id) {
      clash |= seen.contains(id) && !reusable.contains(id);
    });
    if (clash) return std::unexpected(EditError::InvalidStructure);
  }
  return {};
}

EditResult<void> check_column_widths(const OutlineDocument& document, const DocumentSplice& splice) {
  if (splice.column_widths.empty()) return {};
  ElementWalk fresh = paragraph_elements(splice.paragraphs);
  const std::vector<ExGuid> fresh_tables = table_ids(fresh);
  const std::set<ExGuid> inside(fresh_tables.begin(), fresh_tables.end());
  std::size_t matched = 0;
  ElementWalk after = outline_elements(document, &splice);
  while (auto element = after.next()) {
    const onestore::Table* table = table_of(*element->paragraph);
    if (!table || inside.contains(table->id)) continue;
    auto widths = splice.column_widths.find(table->id);
    if (widths == splice.column_widths.end()) continue;
    if (widths->second.size() != table->columns.size()) return std::unexpected(EditError::InvalidStructure);
    ++matched;
  }
  if (matched != splice.column_widths.size()) return std::unexpected(EditError::InvalidStructure);
  for (const auto& [table, widths] : splice.column_widths) {
    for (const float width : widths) {
      if (!std::isfinite(width) || width < kMinColumnWidth) return std::unexpected(EditError::InvalidStructure);
    }
  }
  return {};
}

std::vector<PageParagraph>* find_cell_in(std::span<PageParagraph> paragraphs, const ExGuid& cell, std::uint64_t depth);

// The list a validated splice changes.
std::vector<PageParagraph>& spliced_list(OutlineDocument& document, const Container& container) {
  const auto* cell = std::get_if<container::Cell>(&container);
  if (!cell) return document.paragraphs;
  auto table = table_holding_cell(document, cell->id);
  if (!table) onestore::end_on_broken("document splice precondition", "a validated edit's cell exists");
  std::vector<PageParagraph>* list =
      find_cell_in(std::span<PageParagraph>(&document.paragraphs[*table], 1), cell->id, 0);
  if (!list) onestore::end_on_broken("document splice precondition", "a validated edit's cell exists");
  return *list;
}

std::uint64_t shifted(std::uint64_t value, std::int64_t by) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + by);
}

void splice_top_tables(OutlineDocument& document, std::uint64_t start, std::uint64_t end,
                       std::span<const PageParagraph> inserted) {
  auto& starts = document.leaf_starts;
  const std::uint64_t base = starts[start];
  std::vector<std::uint64_t> fresh;
  fresh.reserve(inserted.size());
  std::uint64_t total = base;
  for (const PageParagraph& p : inserted) {
    fresh.push_back(total);
    total += count_leaves(std::span<const PageParagraph>(&p, 1));
  }
  // The old entry at `end` is the first that follows the range; it now follows the new paragraphs.
  const std::int64_t leaf_shift = static_cast<std::int64_t>(total) - static_cast<std::int64_t>(starts[end]);
  for (std::size_t i = end; i < starts.size(); ++i) starts[i] = shifted(starts[i], leaf_shift);
  starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(start), starts.begin() + static_cast<std::ptrdiff_t>(end));
  starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(start), fresh.begin(), fresh.end());

  auto& tables = document.table_positions;
  const std::int64_t position_shift =
      static_cast<std::int64_t>(inserted.size()) - static_cast<std::int64_t>(end - start);
  auto first = std::lower_bound(tables.begin(), tables.end(), start);
  auto last = std::lower_bound(first, tables.end(), end);
  for (auto it = last; it != tables.end(); ++it) *it = shifted(*it, position_shift);
  std::vector<std::uint64_t> fresh_tables;
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    if (table_of(inserted[i])) fresh_tables.push_back(start + i);
  }
  const auto at = tables.erase(first, last);
  tables.insert(at, fresh_tables.begin(), fresh_tables.end());
}

}  // namespace splice_detail

EditResult<void> validate_splice(const OutlineDocument& document, const DocumentSplice& splice) {
  using namespace splice_detail;
  auto container = container_paragraphs(document, splice.container);
  if (!container) return std::unexpected(container.error());
  const std::span<const PageParagraph> list = container->paragraphs;
  if (splice.start > splice.end || splice.end > list.size()) return std::unexpected(EditError::InvalidRange);
  if (list.size() - (splice.end - splice.start) + splice.paragraphs.size() == 0) {
    return std::unexpected(EditError::InvalidRange);
  }
  std::set<ExGuid> seen;
  if (auto valid = validate_paragraphs(splice.paragraphs, list.subspan(0, splice.start), container->depth, seen);
      !valid) {
    return valid;
  }
  if (auto orphans = check_orphans(splice, list); !orphans) return orphans;
  if (auto fresh = check_fresh_identities(document, splice, list, seen); !fresh) return fresh;
  if (auto widths = check_column_widths(document, splice); !widths) return widths;
  return check_text_lengths(splice.paragraphs);
}

namespace splice_detail {

// Positions start..end of the list become `with`: the overlap is assigned in place, so that a splice that
// keeps the number of paragraphs moves none of the list's others.
void replace_slice(std::vector<PageParagraph>& list, std::uint64_t start, std::uint64_t end,
                   std::vector<PageParagraph>& with) {
  const std::uint64_t kept = std::min<std::uint64_t>(end - start, with.size());
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(start);
  std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(kept), at);
  if (with.size() > kept) {
    list.insert(at + static_cast<std::ptrdiff_t>(kept), std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(kept)),
                std::make_move_iterator(with.end()));
  } else {
    list.erase(at + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

}  // namespace splice_detail

DocumentSplice apply_splice(OutlineDocument& document, DocumentSplice splice) {
  using namespace splice_detail;
  std::vector<PageParagraph>& list = spliced_list(document, splice.container);
  const auto first = list.begin() + static_cast<std::ptrdiff_t>(splice.start);
  const auto last = list.begin() + static_cast<std::ptrdiff_t>(splice.end);
  std::vector<PageParagraph> removed(std::make_move_iterator(first), std::make_move_iterator(last));
  const std::size_t inserted = splice.paragraphs.size();
  if (const auto* cell = std::get_if<container::Cell>(&splice.container)) {
    // The holding table is found before the list changes; its position does not move.
    const std::uint64_t table = *table_holding_cell(document, cell->id);
    const std::int64_t shift = static_cast<std::int64_t>(count_leaves(splice.paragraphs)) -
                               static_cast<std::int64_t>(count_leaves(removed));
    replace_slice(list, splice.start, splice.end, splice.paragraphs);
    for (std::size_t i = table + 1; i < document.leaf_starts.size(); ++i) {
      document.leaf_starts[i] = shifted(document.leaf_starts[i], shift);
    }
  } else {
    splice_top_tables(document, splice.start, splice.end, splice.paragraphs);
    replace_slice(list, splice.start, splice.end, splice.paragraphs);
  }
  swap_column_widths(document.paragraphs, splice.column_widths);
  return DocumentSplice{std::move(removed), std::move(splice.container), splice.start, splice.start + inserted,
                        std::move(splice.column_widths)};
}

EditResult<DocumentSplice> apply_document_ops(OutlineDocument& document, DocumentSplice splice) {
  if (auto valid = validate_splice(document, splice); !valid) return std::unexpected(valid.error());
  return apply_splice(document, std::move(splice));
}

void swap_column_widths(std::vector<PageParagraph>& paragraphs, std::map<ExGuid, std::vector<float>>& widths) {
  if (widths.empty()) return;
  std::vector<std::vector<PageParagraph>*> stack{&paragraphs};
  while (!stack.empty()) {
    std::vector<PageParagraph>* list = stack.back();
    stack.pop_back();
    for (PageParagraph& paragraph : *list) {
      auto* table = std::get_if<onestore::Table>(&paragraph.content);
      if (!table) continue;
      if (auto found = widths.find(table->id); found != widths.end()) {
        const std::size_t n = std::min(found->second.size(), table->columns.size());
        for (std::size_t i = 0; i < n; ++i) std::swap(table->columns[i].width, found->second[i]);
      }
      for (onestore::TableRow& row : table->rows) {
        for (onestore::TableCell& cell : row.cells) stack.push_back(&cell.paragraphs);
      }
    }
  }
}

namespace splice_detail {

std::vector<PageParagraph>* find_cell_in(std::span<PageParagraph> paragraphs, const ExGuid& cell, std::uint64_t depth) {
  if (depth > kMaxTableDepth) return nullptr;
  for (PageParagraph& paragraph : paragraphs) {
    auto* table = std::get_if<onestore::Table>(&paragraph.content);
    if (!table) continue;
    for (onestore::TableRow& row : table->rows) {
      for (onestore::TableCell& c : row.cells) {
        if (c.id == cell) return &c.paragraphs;
        if (auto* found = find_cell_in(c.paragraphs, cell, depth + 1)) return found;
      }
    }
  }
  return nullptr;
}

}  // namespace splice_detail

std::vector<PageParagraph>* find_cell_paragraphs(std::vector<PageParagraph>& paragraphs, const ExGuid& cell) {
  return splice_detail::find_cell_in(paragraphs, cell, 0);
}

}  // namespace canvas
