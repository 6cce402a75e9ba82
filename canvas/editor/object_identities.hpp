// Small operations over the things of an open page named by their identity: the editable outlines, the
// title and the canvas objects. The collision test that opening a page runs, requested position changes
// checked against the present places, the nearest of a list of rectangles, elements moved under a new
// parent, the moves that fold an outline back into another, the selected text of each outline, and a walk
// that skips items already known.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The identity a canvas object carries on the page: a read-only outline's, a picture's, a file's, a
// drawing's, and for a placeholder that of the page object it stands for. Outline references (their
// outline is counted as an editable outline) and the date line carry none.
std::optional<ExGuid> page_object_identity(const CanvasObject& object);

// Inserts the identity of every editable outline, of the title (its date text) when there is one and of
// every canvas object, in that order, into `seen`; true as soon as one was there already.
bool page_identities_collide(std::set<ExGuid>& seen, const PageEditor& editor);

// Each change (a new x and y for the thing of its identity) paired with the thing's present position, in
// order. Fails on the first change whose identity nothing has (Edit with InvalidStructure) or whose given
// coordinate is not finite (InvalidGeometry).
[[nodiscard]] std::expected<std::vector<std::pair<ObjectPosition, ObjectPosition>>, EditorError>
resolve_position_changes(const PageEditor& editor, std::span<const ObjectPosition> changes);

// A rectangle (points) with what the caller attaches to it.
template <class Payload>
struct PayloadRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  Payload payload;
};
template <class Payload>
struct NearestRect {
  const PayloadRect<Payload>* rect = nullptr;
  double vertical = 0;
  double horizontal = 0;
};
// The rectangle nearest the point, starting from `best`: nearer vertically first, then horizontally, by
// the distances from the point to the point clamped into each rectangle; a tie keeps the earlier.
// Rectangles must be well formed (left not after right, top not after bottom, no NaN).
template <class Payload>
NearestRect<Payload> nearest_rectangle(std::span<const PayloadRect<Payload>> rects, float x, float y,
                                       NearestRect<Payload> best) {
  for (const PayloadRect<Payload>& r : rects) {
    const double clamped_x = std::clamp(static_cast<double>(x), static_cast<double>(r.left), static_cast<double>(r.right));
    const double clamped_y = std::clamp(static_cast<double>(y), static_cast<double>(r.top), static_cast<double>(r.bottom));
    const double vertical = std::abs(static_cast<double>(y) - clamped_y);
    const double horizontal = std::abs(static_cast<double>(x) - clamped_x);
    const std::strong_ordering by_vertical = std::strong_order(vertical, best.vertical);
    if (!best.rect || by_vertical < 0 || (by_vertical == 0 && std::strong_order(horizontal, best.horizontal) < 0)) {
      best = {&r, vertical, horizontal};
    }
  }
  return best;
}

// The elements in order, those under `old_parent` now under `new_parent`.
std::vector<PageParagraph> reparent_elements(std::vector<PageParagraph> elements, const ExGuid& old_parent,
                                             const ExGuid& new_parent);

// One move per element of an outline folded back into another: under its recorded parent when one is
// recorded and set, else under `default_parent`, with no element to stand before.
std::vector<onestore::page_op::Move> rejoin_moves(std::span<const ExGuid> elements,
                                                  const std::map<ExGuid, std::optional<ExGuid>>& parents,
                                                  const std::optional<ExGuid>& default_parent);

// The visible texts of a document's elements within the range (the parts inside it) joined with a line
// feed; none when the range yields no element.
[[nodiscard]] EditResult<std::optional<std::string>> selected_outline_text(const OutlineDocument& document,
                                                                          const TextRange& range);
// For each outline, in order, the visible texts of the elements within the selection `selection_of` gives
// it, joined with a line feed; outlines whose range yields no element are skipped. The copy of a whole page
// gives every outline its whole extent.
[[nodiscard]] EditResult<std::vector<std::string>> selected_text_per_outline(
    std::span<const EditableOutline* const> outlines, OutlineSelection (*selection_of)(const EditableOutline&));

// An item of a walk: an identity and, when it has one, a text.
struct ListedItem {
  ExGuid identity;
  std::optional<std::string> text;
  friend bool operator==(const ListedItem&, const ListedItem&) = default;
};
// The next item at or after `at` that has a text and is not among `known` (same identity and text);
// `at` is left after it. None at the end.
std::optional<ListedItem> next_unlisted_item(std::span<const ListedItem> items, std::size_t& at,
                                             std::span<const ListedItem> known);

}  // namespace canvas
