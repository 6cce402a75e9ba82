// What every popup widget shares: the panel node of an open popup, placed by the layout next to its
// anchor (a sub-popup beside the popup it was opened from), the popup's stack entry, and the keys a
// popup takes for itself. A choice closes the popup's chain through `ui_close_popups`.
//
// The layout places the panel on each axis with `place_floating`: Below hangs under the anchor with
// left edges aligned and opens above it when there is no room below; Beside does the same sideways;
// Dropdown lies over the anchor; Modal and Centered are centred an eighth of the window height from
// the top. Panels keep 4 points from the window's edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/lib/context.hpp"
#include "ui/lib/node.hpp"

namespace ui {

// Declares the panel of the open popup `popup` (the caller declares its content and pops it): a
// column `width` wide that fits its children, in the popup style, with the anchor widened by kind
// (Below by 4 above and below, Beside by the padding above and below, Dropdown by the padding all
// round) or, for a sub-popup whose rows have been laid out, beside its parent level with its row.
void ui_place_popup(UiContext& ctx, Id popup, std::uint8_t role, const Placement& placement, float width);

// The entry of an open popup; a popup that is not open is a broken invariant of the caller.
PopupEntry& ui_open_popup_entry(UiContext& ctx, Id popup);

// The key presses among `keys` that the focused `Id`, when it is one of `ids`, received this frame,
// taken out of its events in arrival order; nothing otherwise.
std::vector<NamedKey> ui_take_key_presses(UiContext& ctx, std::span<const Id> ids, std::span<const NamedKey> keys);

}  // namespace ui
