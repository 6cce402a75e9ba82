// Document queries: small questions the editor, drawing, search and spelling ask of outline documents,
// each one pass over the element walk (walk.hpp) or a plain list, returning a freshly built answer.
// Identity lists come in walk order; callers make ordered sets or maps of them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/document/document.hpp"
#include "canvas/document/walk.hpp"

namespace canvas {

// Up to three consecutive lists read as one run.
using ParagraphRun = std::array<std::span<const PageParagraph>, 3>;

// A text object's identity and a copy of its text, for another thread (the search and spelling pieces).
struct OwnedTextPiece {
  ExGuid id;
  std::string text;
  friend bool operator==(const OwnedTextPiece&, const OwnedTextPiece&) = default;
};

// --- Identity lists ---

// Elements named in `before` whose text object changed: a text object that is gone, new or another.
// The elements' identities go into `changed`; the result holds the changed text paragraphs' text objects.
std::vector<ExGuid> changed_text_objects(ElementWalk& walk, const std::map<ExGuid, std::optional<ExGuid>>& before,
                                         std::set<ExGuid>& changed);
std::vector<ExGuid> table_ids(ElementWalk& walk);
// One entry per element inside a cell: that cell.
std::vector<ExGuid> cells_holding_elements(ElementWalk& walk);
std::vector<ExGuid> present_identities(std::span<const std::optional<ExGuid>> identities);
std::vector<ExGuid> paragraph_ids_in_run(const ParagraphRun& run, std::uint64_t skip, std::uint64_t take);
std::vector<ExGuid> paragraph_ids_of_two_runs(std::span<const PageParagraph> a, std::span<const PageParagraph> b);
// Elements of `elements` inside a cell that is not one of `cells`.
std::vector<ExGuid> element_ids_in_foreign_cells(ElementWalk& walk, const std::set<ExGuid>& elements,
                                                 const std::set<ExGuid>& cells);
std::vector<ExGuid> element_ids(ElementWalk& walk);

// --- Lists over one document ---

std::vector<std::pair<ExGuid, const FormattedText*>> paragraph_texts(ElementWalk& walk);
std::vector<std::pair<ExGuid, std::uint64_t>> table_column_counts(ElementWalk& walk);
std::uint64_t text_paragraph_count(ElementWalk& walk, std::uint64_t start);
// One piece per text paragraph of each outline, outlines in order.
std::vector<OwnedTextPiece> document_text_pieces(std::span<const onestore::Outline> outlines);
// The recognized text of every picture: those of the page, and those inside its outlines.
std::vector<const std::string*> image_texts(std::span<const onestore::PageObject> objects);

// --- Other queries ---

struct CommonSuffix {
  std::uint32_t length = 0;  // UTF-16 units
  bool stopped_at_prefix = false;
  friend bool operator==(const CommonSuffix&, const CommonSuffix&) = default;
};
// The longest common suffix of two texts whose common prefix is `prefix` units long, never overlapping it.
CommonSuffix common_suffix_utf16(std::string_view a, std::string_view b, std::uint32_t prefix);
// The text split at each separator, every piece in one run of the format.
std::vector<FormattedText> split_formatted_text(std::string_view text, char32_t separator, const Format& format);
bool table_touches_set(std::span<const onestore::TableRow> rows, const std::set<ExGuid>& identities);
// Whether the text paragraph at the element index lies in the cell (absent: the top level).
bool same_cell(const OutlineDocument& document, std::uint64_t element, const std::optional<ExGuid>& cell);

// For each identity the map holds, the identity and a copy of its value.
template <class V>
std::vector<std::pair<ExGuid, V>> entries_for_identities(std::set<ExGuid> identities, const std::map<ExGuid, V>& map) {
  std::vector<std::pair<ExGuid, V>> out;
  for (const ExGuid& id : identities) {
    if (const auto found = map.find(id); found != map.end()) out.emplace_back(id, found->second);
  }
  return out;
}

struct ElementEntry {
  ExGuid id;
  PageParagraph element;
  bool flag = false;
};
// One entry per paragraph in key order, each flag cleared.
std::vector<ElementEntry> paragraph_entries(std::map<ExGuid, PageParagraph> paragraphs);

}  // namespace canvas
