// The tag editor's drop-down pickers: the symbol grid (with the built-in pictures and "Custom Image…"
// when extras are shown), and the drop-down buttons that open it and the colour grids. The tables they
// offer are here too: the symbols' names and places, the 40 font colours and the 15 highlights.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "ui/ui.hpp"

namespace quillmere {

inline constexpr std::uint16_t kLastTagSymbol = 143;
inline constexpr std::size_t kSymbolRows = 10;
inline constexpr std::size_t kSymbolColumns = 15;

// The name of symbol `code` (1 to 143) as its tooltip shows it; empty for any other code.
std::string_view tag_symbol_name(std::uint16_t code);
// The picker's grid, row by row; 0 is an empty cell.
const std::array<std::array<std::uint16_t, kSymbolColumns>, kSymbolRows>& tag_symbol_grid();

// The font colours (8 a row, "Automatic" before them) and the highlights (5 a row, "None").
std::span<const NamedColour> tag_font_colours();
std::span<const NamedColour> tag_highlight_colours();

// What the symbol picker reports in a frame.
struct SymbolChoice {
  enum class Kind : std::uint8_t { Nothing, Symbol, Extra, CustomImage };
  Kind kind = Kind::Nothing;
  std::uint16_t code = 0;   // Symbol; 0 is "None"
  std::size_t extra = 0;    // Extra: the built-in picture's place
  friend bool operator==(const SymbolChoice&, const SymbolChoice&) = default;
};

// The symbol grid while `popup` is open, anchored at `anchor`; with `extras`, the "None" cell, the
// built-in pictures and "Custom Image…" as well. The popup closes when something is reported.
SymbolChoice symbol_picker_popup(ui::UiContext& ctx, ui::Id popup, std::optional<ui::Rect> anchor, bool extras);

// A drop-down button "picker" showing `icon` (and a bar under it in `bar`), whose press opens `popup`.
// Answers the rectangle it had last frame, where the popup is anchored.
std::optional<ui::Rect> picker_button(ui::UiContext& ctx, std::string_view label, std::span<const std::string_view> icon,
                                      std::optional<ui::Rgba> bar, ui::Id popup);

// The letter "A" and the highlighter the colour pickers show.
extern const std::string_view kLetterIcon;
extern const std::string_view kHighlighterIcon;

}  // namespace quillmere
