// The scrolled list of a list popup: it declares only the rows in view, keeps its scroll position in
// the context's `list_scrolls` memory (eased towards its target), moves the highlight by arrows, page
// keys, Home, End and the pointer, draws an overlay thumb that can be dragged, and holds the view
// steady when the rows change under it: the highlighted row, else the first remembered row that still
// exists, stays where it stood on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ui/lib/context.hpp"
#include "ui/popup/rows.hpp"

namespace ui {

struct ScrolledListInput {
  const FilterRows& rows;
  std::span<const NamedKey> keys;  // taken for the popup this frame, in arrival order
  float row_height = 22;
  bool hover_highlights = true;
  const PopupStyle& style;  // for the rows
  std::uint8_t role = 255;  // the popup's
};

struct ListClick {
  bool clicked = false;
  std::size_t row = 0;
};

// Declares the list node with its visible rows and thumb and pops it; `highlighted` (an item index)
// is read and updated.
ListClick ui_scrolled_list(UiContext& ctx, Id list, const NodeStyle& style, const ScrolledListInput& input,
                           std::optional<std::size_t>& highlighted);

// The highlight after one key: the enabled row the key leads to, or absent when it finds none. `view`
// is the scroll position and `viewport` the list's visible height.
std::optional<std::size_t> list_key_target(const FilterRows& rows, float row_height, NamedKey key,
                                           std::optional<std::size_t> from_row, double view, double viewport);

}  // namespace ui
