// The caret and the selection inside one laid-out text: the keyboard motions that stay within it and
// the selections single, double and further clicks make. Positions are byte offsets into the laid-out
// (displayed) text with an affinity, the text layout's own terms; the editor converts them to element
// indices and UTF-16 offsets. Lines and paragraphs are the caller's: Up and Down here only reach the
// text's start or end.
#pragma once

#include <cstdint>

#include "canvas/layout/text_layout.hpp"
#include "draw/edit/motion.hpp"
#include "ui/text/selection.hpp"

namespace canvas {

// Anchor and focus in one laid-out text; the remembered x is not used here.
using LayoutSelection = ui::TextSelection;

// The selection after one caret motion; with `extend` the anchor stays, otherwise it follows the focus.
// Left and Right of a selection that is not collapsed and not extended collapse onto its visually
// earlier or later end (by the caret's top, then its left) without moving further.
LayoutSelection move_in_layout(const TextLayout& layout, const LayoutSelection& selection, draw::Motion unit,
                               bool extend);

// The selection of a click at a position found by the layout: 0 a caret there, 1 the word at the click's
// x on the position's line, 2 and more the whole text.
LayoutSelection select_by_clicks(const TextLayout& layout, ui::TextPosition position, std::uint8_t clicks, float x);

// The caret of a position with no width: its edge and its line box.
LayoutRect layout_caret(const TextLayout& layout, ui::TextPosition position);

}  // namespace canvas
