// Document queries: small questions the editor, drawing, search and spelling ask of outline documents,
// each one pass over the element walk (walk.hpp) or a plain list, returning a freshly built answer.
// Identity lists come in walk order; callers make ordered sets or maps of them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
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
// Whether the element is one of `elements` and lies in a cell that is not one of `cells`.
bool member_outside_set(const ElementRef& element, const std::set<ExGuid>& elements, const std::set<ExGuid>& cells);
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

// --- Equations in a selection ---

// A zone of a paragraph text around an offset, as the equation code finds them (UTF-16 offsets).
struct EquationZone {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool marked = false;
  std::uint64_t argument = 0;  // which argument of the zone the offset lies in
  friend bool operator==(const EquationZone&, const EquationZone&) = default;
};
// The zones of the text that enclose the offset, outermost first.
using EquationZonesAt = std::function<std::vector<EquationZone>(const FormattedText& text, std::uint32_t offset)>;

// The selection from `selection.start` to `selection.end` (in reading order) widened so that neither end
// cuts an equation it does not share with the other end; an end at the very end of its paragraph then moves
// to the start of the next one in the same cell. InvalidRange when either paragraph is missing.
[[nodiscard]] EditResult<TextRange> snap_selection_to_equations(const OutlineDocument& document,
                                                                const TextRange& selection,
                                                                const EquationZonesAt& zones_at);

// --- Pictures ---

// The pictures whose request differs from what the picture cache holds for them, or that the cache lacks,
// in key order. `request_of(state)` gives the state's requested value (none: nothing is requested).
template <class State, class RequestOf>
std::vector<std::pair<ExGuid, const State*>> pictures_needing_work(const std::map<ExGuid, State>& states,
                                                                   const std::map<ExGuid, std::uint64_t>& cache,
                                                                   RequestOf&& request_of) {
  std::vector<std::pair<ExGuid, const State*>> out;
  for (const auto& [id, state] : states) {
    const std::optional<std::uint64_t> request = request_of(state);
    if (!request) continue;
    const auto held = cache.find(id);
    if (held == cache.end() || held->second != *request) out.emplace_back(id, &state);
  }
  return out;
}

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
// Byte counts of pictures saturate rather than wrap: sides come from the file, and a forged pair near
// 2^32 must read as more than any budget, never as a few bytes.
inline std::uint64_t saturating_bytes_sum(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return b > kMax - a ? kMax : a + b;
}
// Four bytes a pixel of a `width` × `height` image. Width times height fits 64 bits; four times may not.
inline std::uint64_t picture_bytes(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t pixels = std::uint64_t{width} * height;
  return pixels > kMax / 4 ? kMax : pixels * 4;
}

// `total` plus four bytes a pixel of both decoded images of every picture that has them; `images_of(picture)`
// gives the sizes of the two. Saturates rather than wraps.
template <class Picture, class ImagesOf>
std::uint64_t decoded_picture_bytes(const std::map<ExGuid, Picture>& pictures, std::uint64_t total,
                                    ImagesOf&& images_of) {
  for (const auto& entry : pictures) {
    const std::array<std::optional<PixelSize>, 2> images = images_of(entry.second);
    for (const std::optional<PixelSize>& image : images) {
      if (image) total = saturating_bytes_sum(total, picture_bytes(image->width, image->height));
    }
  }
  return total;
}

// --- Paragraph entries ---

struct ElementEntry {
  ExGuid id;
  PageParagraph element;
  bool flag = false;
};
// One entry per paragraph in key order, each flag cleared.
std::vector<ElementEntry> paragraph_entries(std::map<ExGuid, PageParagraph> paragraphs);

}  // namespace canvas
