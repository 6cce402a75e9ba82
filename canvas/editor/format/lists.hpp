// The list styles of the ribbon: a row of the bullet table or of the numbering table (galleries.hpp),
// recognised in a list definition, built into one, and stepped through in the ribbon's cycles.
//
// A definition is built for a paragraph from the format of its first run: the bullet or number takes the
// run's size (11 points when unset) in the automatic colour; a number also takes the run's font and
// language and is neither bold nor italic. Stepping keeps the old definition's format and restart value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// The colour value that stands for the automatic colour.
inline constexpr std::uint32_t kAutomaticColor = 0xFF000000;

enum class ListChoiceKind : std::uint8_t { Bullet = 0, Numbering = 1, None = 2 };
// A list style: for a bullet its row of the bullet table, for numbering its row of the numbering table.
struct ListChoice {
  ListChoiceKind kind = ListChoiceKind::None;
  std::uint64_t index = 0;
  friend bool operator==(const ListChoice&, const ListChoice&) = default;
};
inline ListChoice bullet_style(std::uint64_t row) { return {ListChoiceKind::Bullet, row}; }
inline ListChoice numbering_style(std::uint64_t row) { return {ListChoiceKind::Numbering, row}; }

// The rows the ribbon steps through, in order.
inline constexpr std::array<std::uint64_t, 9> kBulletCycle{2, 3, 13, 14, 9, 7, 15, 26, 8};
inline constexpr std::array<std::uint64_t, 8> kNumberingCycle{0, 2, 4, 6, 7, 9, 16, 17};

// The row a list kind matches: a list without a bullet code by its number format text, one with a bullet
// code and font by font, text and code; anything else, or no equal row, is none.
ListChoice list_style_of(const onestore::Kind& kind);

// A new list definition for a bullet or numbering row (a row past its table ends the program).
onestore::Definition list_definition(const ListChoice& style, const onestore::Format& format);

// The paragraph's identity and a new definition of the style from its first run; none for no style.
std::optional<std::pair<ExGuid, onestore::Definition>> paragraph_list_definition(const ListChoice& style,
                                                                               const PageParagraph& paragraph);

// New definitions for the selected paragraphs of a range (in document order), passing over every one
// when `skip` is set and those `has_style` says already have the style.
std::vector<std::pair<ExGuid, onestore::Definition>> list_definitions_in_range(
    std::span<const PageParagraph* const> paragraphs, const ListChoice& style, bool skip,
    const std::function<bool(const PageParagraph&)>& has_style);

enum class CycleDirection : std::uint8_t { Forward, Backward };
// The definition of the next (after the last row, the first) or previous (before the first, none) row of
// its style's cycle; none when the definition is no list, has no style, or its row is in no cycle.
std::optional<onestore::Definition> cycle_list_style(const onestore::Definition& definition,
                                                     CycleDirection direction);

}  // namespace canvas
