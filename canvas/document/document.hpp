// The outline document: one outline's paragraphs as page-model records, with two index tables that let
// the editor name any text by one number, the element index, and find it again without walking the
// outline.
//
// Terms. A text leaf is a paragraph whose content is text. A container is one paragraph list: the
// outline's top-level list or the paragraphs of one table cell. Document order is the walk of walk.hpp:
// each paragraph, and right after a table paragraph the paragraphs of its cells, row by row, cells left
// to right, recursively. The element index of a text leaf is the number of text leaves before it in
// document order; other paragraphs have none.
//
// Invariants, established by build_outline_document and kept by every splice (splice.hpp):
//   1. `paragraphs` is not empty; `leaf_starts` has one entry more, starts at 0 and entry i + 1 minus
//      entry i counts the text leaves of top-level paragraph i's subtree; the last entry is the total;
//   2. `table_positions` lists, ascending, exactly the top-level positions of table paragraphs;
//   3. every paragraph of the tree passes validate_paragraphs (validate.hpp);
//   4. every text leaf's UTF-16 length fits 32 bits.
// Text positions are element indices with UTF-16 offsets; the texts themselves are UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"

namespace canvas {

using onestore::ExGuid;
using onestore::Format;
using onestore::PageParagraph;
// The page model's formatted text: UTF-8 text and its runs.
using FormattedText = onestore::Paragraph;

// The document's failures are the page model's text failures, passed on unchanged: InvalidRange,
// TextTooLong, InvalidStructure, UnsupportedContent, Identity (onestore::message gives their texts).
using EditError = onestore::PageModelError;
template <class T>
using EditResult = onestore::Expected<T, EditError>;

namespace container {
struct Top {
  friend bool operator==(const Top&, const Top&) = default;
};
struct Cell {
  ExGuid id;
  friend bool operator==(const Cell&, const Cell&) = default;
};
}  // namespace container
using Container = std::variant<container::Top, container::Cell>;

struct OutlineDocument {
  std::vector<PageParagraph> paragraphs;
  std::vector<std::uint64_t> leaf_starts;
  std::vector<std::uint64_t> table_positions;
  // The tint an editing operation marked paragraphs with (tint_paragraphs), by paragraph identity: a
  // COLORREF (red in the low byte), as the page model keeps a cell's shading. Only the view shows it;
  // it is never stored, and splices leave it as it is.
  std::map<ExGuid, std::uint32_t> tints;
  friend bool operator==(const OutlineDocument&, const OutlineDocument&) = default;
};

// A paragraph met by a walk or found by a lookup; valid while the document does not change.
struct ElementRef {
  Container container;
  std::uint64_t position = 0;
  const PageParagraph* paragraph = nullptr;
};

struct TextPosition {
  std::uint64_t element = 0;
  std::uint32_t offset = 0;  // UTF-16 units
  friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

struct TextRange {
  TextPosition start;
  TextPosition end;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The one change a document applies: positions start..end of one container's list replaced by
// `paragraphs`, and the widths of the tables named in `column_widths` exchanged with the map's.
struct DocumentSplice {
  std::vector<PageParagraph> paragraphs;
  Container container;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::map<ExGuid, std::vector<float>> column_widths;
  friend bool operator==(const DocumentSplice&, const DocumentSplice&) = default;
};

// --- Paragraph kinds ---

const onestore::TextObject* text_object(const PageParagraph& paragraph);
onestore::TextObject* text_object(PageParagraph& paragraph);
const onestore::Table* table_of(const PageParagraph& paragraph);
const ExGuid& content_id(const PageParagraph& paragraph);
// The text of a text leaf; a broken invariant for any other paragraph.
const FormattedText& leaf_text(const PageParagraph& paragraph);
// The leaf's UTF-16 length; a broken invariant when it does not fit 32 bits (invariant 4).
std::uint32_t leaf_length(const FormattedText& text);

// --- Building ---

EditResult<OutlineDocument> build_outline_document(std::vector<PageParagraph> paragraphs);
// One new text paragraph per text, each of fresh identities and a paragraph format of nothing set; the
// first identity that cannot be made stops it.
[[nodiscard]] EditResult<std::vector<PageParagraph>> paragraphs_from_texts(std::vector<FormattedText> texts);
// The document of `paragraphs_from_texts`.
EditResult<OutlineDocument> document_from_texts(std::vector<FormattedText> texts);
// A new text leaf: new identities for the paragraph and then its text object, level 1, no parent, no
// style, lists, tags or media, not collapsed, no date field.
EditResult<PageParagraph> with_new_identity(FormattedText text, Format format);
// The first text leaf in walk order whose UTF-16 length does not fit 32 bits fails with TextTooLong.
EditResult<void> check_text_lengths(std::span<const PageParagraph> paragraphs);
// The text leaves of a paragraph list, their subtrees included.
std::uint64_t count_leaves(std::span<const PageParagraph> paragraphs);

// --- Lookups ---

std::optional<ElementRef> find_element(const OutlineDocument& document, std::uint64_t element);
const FormattedText* paragraph_text(const OutlineDocument& document, std::uint64_t element);
// The element with that identity, found by a walk in document order, and the text leaves walked before it:
// for a text leaf its element index, for a table the index its first leaf has. None when no element has it.
struct ElementOfIdentity {
  std::uint64_t leaves_before = 0;
  ElementRef element;
};
std::optional<ElementOfIdentity> element_of_identity(const OutlineDocument& document, const ExGuid& identity);
// The paragraph's tint; none when it has none.
std::optional<std::uint32_t> paragraph_tint(const OutlineDocument& document, const ExGuid& paragraph);

struct ContainerList {
  std::span<const PageParagraph> paragraphs;
  std::uint64_t depth = 0;  // 0 for the top level, one more per table level
};
EditResult<ContainerList> container_paragraphs(const OutlineDocument& document, const Container& container);
// The top-level position of the table whose subtree holds the cell.
EditResult<std::uint64_t> table_holding_cell(const OutlineDocument& document, const ExGuid& cell);
// Whether the range leaves its container or passes a table; false means plain text of one list.
EditResult<bool> range_crosses_structure(const OutlineDocument& document, const TextRange& range);
// One text paragraph's share of a range: its element, the byte positions of the share and its text and
// formatting runs.
struct ParagraphRange {
  std::uint64_t element = 0;
  std::uint64_t start = 0;  // bytes
  std::uint64_t end = 0;
  FormattedText text;
  friend bool operator==(const ParagraphRange&, const ParagraphRange&) = default;
};
// The `take` text paragraphs after the first `skip` ones, in document order (other elements passed
// over): from `start` in the first taken (0 in the others) to `end` in the last taken (the paragraph's
// UTF-16 length in the others). The first offset that does not convert ends the walk with its error.
[[nodiscard]] EditResult<std::vector<ParagraphRange>> paragraph_ranges(const OutlineDocument& document,
                                                                       std::uint64_t skip, std::uint64_t take,
                                                                       std::uint32_t start, std::uint32_t end);
// Each leaf's text from the start element through the end element, cut to the range; InvalidRange when
// the range is backwards or ends past the last leaf.
[[nodiscard]] EditResult<std::vector<FormattedText>> selected_texts(const OutlineDocument& document,
                                                                    const TextRange& range);

// What an element index names once a pending splice is applied, the document left as it is.
namespace spliced_element {
struct New {
  const PageParagraph* paragraph = nullptr;  // among the splice's paragraphs
};
struct Existing {
  ElementRef element;
  std::uint64_t index = 0;  // in the current document
};
}  // namespace spliced_element
using SplicedElement = std::variant<spliced_element::New, spliced_element::Existing>;
std::optional<SplicedElement> element_after_splice(const OutlineDocument& document, const DocumentSplice& splice,
                                                   std::uint64_t element);

}  // namespace canvas
