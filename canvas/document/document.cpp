#include "canvas/document/document.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "canvas/document/queries.hpp"
#include "canvas/document/validate.hpp"
#include "canvas/document/walk.hpp"

namespace canvas {

namespace document_detail {

// The subtree of one top-level paragraph, walked alone.
ElementWalk subtree_walk(const PageParagraph& paragraph) {
  return paragraph_elements(std::span<const PageParagraph>(&paragraph, 1));
}

bool in_cell(const ElementRef& element, const ExGuid& cell) {
  const auto* inside = std::get_if<container::Cell>(&element.container);
  return inside && inside->id == cell;
}

// The cell's list within one paragraph's tables, with its depth below that paragraph's list.
std::optional<ContainerList> cell_within(const PageParagraph& paragraph, const ExGuid& cell) {
  struct Pending {
    std::span<const PageParagraph> paragraphs;
    std::uint64_t depth = 0;
  };
  std::vector<Pending> stack{Pending{std::span<const PageParagraph>(&paragraph, 1), 0}};
  while (!stack.empty()) {
    const Pending item = stack.back();
    stack.pop_back();
    std::vector<Pending> inner;
    for (const PageParagraph& p : item.paragraphs) {
      const onestore::Table* table = table_of(p);
      if (!table) continue;
      for (const onestore::TableRow& row : table->rows) {
        for (const onestore::TableCell& c : row.cells) {
          if (c.id == cell) return ContainerList{c.paragraphs, item.depth + 1};
          inner.push_back(Pending{c.paragraphs, item.depth + 1});
        }
      }
    }
    // Reversed onto the stack so that the first cell is searched first.
    stack.insert(stack.end(), inner.rbegin(), inner.rend());
  }
  return std::nullopt;
}

}  // namespace document_detail

const onestore::TextObject* text_object(const PageParagraph& paragraph) {
  return std::get_if<onestore::TextObject>(&paragraph.content);
}
onestore::TextObject* text_object(PageParagraph& paragraph) { return std::get_if<onestore::TextObject>(&paragraph.content); }
const onestore::Table* table_of(const PageParagraph& paragraph) { return std::get_if<onestore::Table>(&paragraph.content); }

const ExGuid& content_id(const PageParagraph& paragraph) {
  return std::visit([](const auto& content) -> const ExGuid& { return content.id; }, paragraph.content);
}

const FormattedText& leaf_text(const PageParagraph& paragraph) {
  const onestore::TextObject* text = text_object(paragraph);
  if (!text) onestore::end_on_broken("outline document invariant", "an element index names a text leaf");
  return text->text;
}

std::uint32_t leaf_length(const FormattedText& text) {
  auto length = onestore::utf16_units(text.text);
  if (!length) onestore::end_on_broken("outline document invariant", "paragraph text fits UTF-16 offsets");
  return *length;
}

std::uint64_t count_leaves(std::span<const PageParagraph> paragraphs) {
  ElementWalk walk = paragraph_elements(paragraphs);
  return text_paragraph_count(walk, 0);
}

EditResult<void> check_text_lengths(std::span<const PageParagraph> paragraphs) {
  ElementWalk walk = paragraph_elements(paragraphs);
  while (auto element = walk.next()) {
    const onestore::TextObject* text = text_object(*element->paragraph);
    if (!text) continue;
    if (auto units = onestore::utf16_offset(text->text.text, text->text.text.size()); !units) {
      return std::unexpected(units.error());
    }
  }
  return {};
}

EditResult<OutlineDocument> build_outline_document(std::vector<PageParagraph> paragraphs) {
  if (paragraphs.empty()) return std::unexpected(EditError::InvalidRange);
  std::set<ExGuid> seen;
  if (auto valid = validate_paragraphs(paragraphs, {}, 0, seen); !valid) return std::unexpected(valid.error());
  if (auto lengths = check_text_lengths(paragraphs); !lengths) return std::unexpected(lengths.error());
  OutlineDocument document;
  document.leaf_starts.reserve(paragraphs.size() + 1);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    document.leaf_starts.push_back(total);
    total += count_leaves(std::span<const PageParagraph>(&paragraphs[i], 1));
    if (table_of(paragraphs[i])) document.table_positions.push_back(i);
  }
  document.leaf_starts.push_back(total);
  document.paragraphs = std::move(paragraphs);
  return document;
}

EditResult<PageParagraph> with_new_identity(FormattedText text, Format format) {
  auto paragraph_id = onestore::new_ex_guid();
  if (!paragraph_id) return std::unexpected(paragraph_id.error());
  auto text_id = onestore::new_ex_guid();
  if (!text_id) return std::unexpected(text_id.error());
  PageParagraph paragraph;
  paragraph.id = *paragraph_id;
  paragraph.level = 1;
  paragraph.format = std::move(format);
  paragraph.content = onestore::TextObject{*text_id, std::nullopt, std::move(text), {}};
  return paragraph;
}

EditResult<std::vector<PageParagraph>> paragraphs_from_texts(std::vector<FormattedText> texts) {
  std::vector<PageParagraph> out;
  out.reserve(texts.size());
  for (FormattedText& text : texts) {
    auto paragraph = with_new_identity(std::move(text), Format{});
    if (!paragraph) return std::unexpected(paragraph.error());
    out.push_back(std::move(*paragraph));
  }
  return out;
}

EditResult<OutlineDocument> document_from_texts(std::vector<FormattedText> texts) {
  auto paragraphs = paragraphs_from_texts(std::move(texts));
  if (!paragraphs) return std::unexpected(paragraphs.error());
  return build_outline_document(std::move(*paragraphs));
}

std::optional<ElementRef> find_element(const OutlineDocument& document, std::uint64_t element) {
  const auto& starts = document.leaf_starts;
  auto after = std::upper_bound(starts.begin(), starts.end(), element);
  if (after == starts.begin()) return std::nullopt;
  const std::size_t c = static_cast<std::size_t>(after - starts.begin()) - 1;
  if (c >= document.paragraphs.size()) return std::nullopt;
  const PageParagraph& top = document.paragraphs[c];
  if (text_object(top)) return ElementRef{container::Top{}, c, &top};
  std::uint64_t skip = element - starts[c];
  ElementWalk walk = document_detail::subtree_walk(top);
  while (auto found = walk.next()) {
    if (!text_object(*found->paragraph)) continue;
    if (skip == 0) return found;
    --skip;
  }
  return std::nullopt;
}

std::optional<ElementOfIdentity> element_of_identity(const OutlineDocument& document, const ExGuid& identity) {
  ElementWalk walk = outline_elements(document);
  std::uint64_t leaves = 0;
  while (auto found = walk.next()) {
    if (found->paragraph->id == identity) return ElementOfIdentity{leaves, *found};
    if (text_object(*found->paragraph)) ++leaves;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> paragraph_tint(const OutlineDocument& document, const ExGuid& paragraph) {
  const auto found = document.tints.find(paragraph);
  if (found == document.tints.end()) return std::nullopt;
  return found->second;
}

const FormattedText* paragraph_text(const OutlineDocument& document, std::uint64_t element) {
  auto found = find_element(document, element);
  if (!found) return nullptr;
  return &leaf_text(*found->paragraph);
}

EditResult<std::uint64_t> table_holding_cell(const OutlineDocument& document, const ExGuid& cell) {
  for (const std::uint64_t position : document.table_positions) {
    ElementWalk walk = document_detail::subtree_walk(document.paragraphs[position]);
    while (auto element = walk.next()) {
      if (document_detail::in_cell(*element, cell)) return position;
    }
  }
  return std::unexpected(EditError::InvalidRange);
}

EditResult<ContainerList> container_paragraphs(const OutlineDocument& document, const Container& container) {
  const auto* cell = std::get_if<container::Cell>(&container);
  if (!cell) return ContainerList{document.paragraphs, 0};
  auto table = table_holding_cell(document, cell->id);
  if (!table) return std::unexpected(table.error());
  auto found = document_detail::cell_within(document.paragraphs[*table], cell->id);
  if (!found) return std::unexpected(EditError::InvalidRange);
  return *found;
}

EditResult<bool> range_crosses_structure(const OutlineDocument& document, const TextRange& range) {
  auto start = find_element(document, range.start.element);
  auto end = find_element(document, range.end.element);
  if (!start || !end) return std::unexpected(EditError::InvalidRange);
  if (start->container != end->container) return true;
  auto list = container_paragraphs(document, start->container);
  if (!list) return std::unexpected(list.error());
  for (std::uint64_t p = start->position; p < end->position && p < list->paragraphs.size(); ++p) {
    if (table_of(list->paragraphs[p])) return true;
  }
  return false;
}

EditResult<std::vector<ParagraphRange>> paragraph_ranges(const OutlineDocument& document, std::uint64_t skip,
                                                         std::uint64_t take, std::uint32_t start,
                                                         std::uint32_t end) {
  std::vector<ParagraphRange> out;
  std::uint64_t element = 0;  // the flat index: text leaves counted in walk order
  ElementWalk walk = outline_elements(document);
  while (out.size() < take) {
    const auto found = walk.next();
    if (!found) break;
    const onestore::TextObject* object = text_object(*found->paragraph);
    if (!object) continue;
    const std::uint64_t here = element++;
    if (here < skip) continue;
    const FormattedText& text = object->text;
    const std::uint32_t from = out.empty() ? start : 0;
    const std::uint32_t to = out.size() + 1 == take ? end : leaf_length(text);
    auto slice = onestore::text_range_bytes(text, from, to);
    if (!slice) return std::unexpected(slice.error());
    auto first = onestore::byte_offset(text.text, from);
    if (!first) return std::unexpected(first.error());
    out.push_back({here, *first, *first + slice->text.size(), std::move(*slice)});
  }
  return out;
}

EditResult<std::vector<FormattedText>> selected_texts(const OutlineDocument& document, const TextRange& range) {
  if (range.end < range.start) return std::unexpected(EditError::InvalidRange);
  const std::uint64_t count = range.end.element - range.start.element + 1;
  auto shares = paragraph_ranges(document, range.start.element, count, range.start.offset, range.end.offset);
  if (!shares) return std::unexpected(shares.error());
  if (shares->size() != count) return std::unexpected(EditError::InvalidRange);
  std::vector<FormattedText> pieces;
  pieces.reserve(shares->size());
  for (ParagraphRange& share : *shares) pieces.push_back(std::move(share.text));
  return pieces;
}

std::optional<SplicedElement> element_after_splice(const OutlineDocument& document, const DocumentSplice& splice,
                                                   std::uint64_t element) {
  auto list = container_paragraphs(document, splice.container);
  if (!list) return std::nullopt;
  std::uint64_t before = 0;
  if (const auto* cell = std::get_if<container::Cell>(&splice.container)) {
    auto table = table_holding_cell(document, cell->id);
    if (!table) return std::nullopt;
    before = document.leaf_starts[*table];
    ElementWalk walk = document_detail::subtree_walk(document.paragraphs[*table]);
    while (auto found = walk.next()) {
      if (document_detail::in_cell(*found, cell->id)) break;
      before += text_object(*found->paragraph) != nullptr;
    }
    before += count_leaves(list->paragraphs.subspan(0, splice.start));
  } else {
    before = document.leaf_starts[splice.start];
  }
  const std::uint64_t inserted = count_leaves(splice.paragraphs);
  const std::uint64_t removed = count_leaves(list->paragraphs.subspan(splice.start, splice.end - splice.start));
  if (element >= before && element < before + inserted) {
    std::uint64_t skip = element - before;
    ElementWalk walk = paragraph_elements(splice.paragraphs);
    while (auto found = walk.next()) {
      if (!text_object(*found->paragraph)) continue;
      if (skip-- == 0) return spliced_element::New{found->paragraph};
    }
    return std::nullopt;
  }
  const std::uint64_t index = element < before ? element : element - inserted + removed;
  auto found = find_element(document, index);
  if (!found) return std::nullopt;
  return spliced_element::Existing{*found, index};
}

}  // namespace canvas
