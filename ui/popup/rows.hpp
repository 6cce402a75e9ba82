// The rows of menus and list popups: `MenuItem`, one row as the caller describes it, and `FilterRows`,
// which rows a filter list shows this frame and where each stands. The caller owns the items and their
// strings; the toolkit only reads them while the popup is declared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/theme/theme.hpp"

namespace ui {

enum class CheckState : std::uint8_t { Unchecked = 0, Checked = 1, NotCheckable = 2 };

struct MenuItem {
  std::optional<std::string_view> font_family{};  // the label drawn in this family (a font menu)
  std::optional<std::string_view> icon{};         // SVG source of a 16 × 16 icon before the label
  std::string_view label;                         // also what a query matches
  std::string_view shortcut{};                    // at the right end; empty: none
  std::optional<Rgba> text_color{};
  std::optional<Rgba> chip_color{};  // the label on a small chip of this colour
  std::optional<Rgba> icon_color{};
  CheckState checked = CheckState::NotCheckable;
  bool submenu = false;           // opens a sub-popup instead of being chosen; shows "›"
  bool current = false;           // highlighted when the popup opens without a query
  bool disabled = false;          // dimmed; never highlighted or chosen
  bool separator_before = false;  // a rule above the row while no query filters the list
  bool heading = false;           // smaller, bold, muted; never highlighted, chosen or matched
  bool unsearchable = false;      // shown only while the list is unfiltered
};

// The label's colour on a chip of `chip` when the row names none: light on a dark chip, dark on a light
// one (by the chip's luminance in linear light).
inline Rgba chip_label_colour(Rgba chip) {
  const float luminance = 0.2126f * chip.r + 0.7152f * chip.g + 0.0722f * chip.b;
  return luminance < 0.18f ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
}

// A row that can be highlighted and chosen.
inline bool row_enabled(const MenuItem& item) { return !item.disabled && !item.heading; }

// The row data of a list popup for one frame.
struct FilterRows {
  std::vector<std::size_t> visible;                  // item indexes in row order
  std::vector<std::optional<std::size_t>> position;  // per item: its row, if shown
  // Per row r: the rows 1..r whose item has a separator above it, then once more the last count; all
  // zero while the list is filtered.
  std::vector<std::size_t> separators;
  std::span<const MenuItem> items;
  float separator_height = 0;
  bool unfiltered = true;   // the query is exactly the mode's prefix
  bool icon_column = false;  // some item has an icon or is checked

  std::size_t row_count() const { return visible.size(); }
  // The top of row r in the list's content; r may be the row count (the content's height).
  double row_top(std::size_t row, double row_height) const {
    return static_cast<double>(row) * row_height + static_cast<double>(separators[row]) * separator_height;
  }
};

// Rows `visible` of `items`: positions, separators (when unfiltered) and the icon column.
FilterRows build_filter_rows(std::span<const MenuItem> items, std::vector<std::size_t> visible, bool unfiltered,
                             float separator_height);

}  // namespace ui
