// Two popups of small square cells driven by the pointer and the arrow keys: the table picker ("Insert
// Table": hovering a cell lights the rectangle from the top-left cell to it and choosing returns that
// many columns and rows) and the swatch grid (a text row, "Automatic" in the application, above rows
// of colour swatches). Both keep their highlighted cell in the popup's entry and close the popup's
// chain when something is chosen. Also the HSL conversions of packed 8-bit colours (red in bits 0-7,
// green 8-15, blue 16-23) the application's colour picker uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/lib/context.hpp"

namespace ui {

struct GridSize {
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  friend bool operator==(const GridSize&, const GridSize&) = default;
};

// The (columns, rows) chosen this frame, each from 1.
std::optional<GridSize> ui_table_picker(UiContext& ctx, Id popup, const Placement& placement, GridSize size);

struct Swatch {
  Rgba color;
  std::string_view name;  // may be empty
};

enum class SwatchOutcomeKind : std::uint8_t { LabelChosen = 0, SwatchChosen = 1, NoChoice = 2 };
struct SwatchOutcome {
  SwatchOutcomeKind kind = SwatchOutcomeKind::NoChoice;
  Rgba color{};  // SwatchChosen
};

SwatchOutcome ui_swatch_grid(UiContext& ctx, Id popup, const Placement& placement, std::string_view label,
                             std::span<const Swatch> swatches, std::uint32_t columns);

// The heading of the table picker for a highlighted cell (absent: none) of a grid `columns` wide.
std::string table_picker_heading(std::optional<std::size_t> cell, std::uint32_t columns);
// A swatch's accessible label: its name, or "#RRGGBB" of its colour.
std::string swatch_label(const Swatch& swatch);

// Where an arrow key moves the highlight from `cell`: in the table picker's grid, and in the swatch
// grid whose cell 0 is the text row and 1..n the swatches. Unchanged at an edge.
std::size_t table_picker_step(std::size_t cell, NamedKey arrow, GridSize size);
std::size_t swatch_grid_step(std::size_t cell, NamedKey arrow, std::size_t swatches, std::uint32_t columns);

struct HslColour {
  float hue = 0;  // degrees
  float saturation = 0;
  float lightness = 0;
  friend bool operator==(const HslColour&, const HslColour&) = default;
};
HslColour rgb_to_hsl(std::uint32_t packed);
std::uint32_t hsl_to_rgb(float hue, float saturation, float lightness);

}  // namespace ui
