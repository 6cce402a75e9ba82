// The popup stack: which popups are open (bottom first), what focus returns to when they close, which
// close together (a sub-popup and the popups it was opened from), and what each popup's content keeps
// between frames. A widget opens its popup by `Id`, declares the popup's node every frame while
// `ui_popup_is_open` says so, and closes it here; a press outside the popups, Escape and the frame end
// (for popups no longer declared) close them too. Each `Id` is on the stack at most once.
#pragma once

#include <optional>

#include "ui/lib/context.hpp"

namespace ui {

bool ui_popup_is_open(const UiContext& ctx, Id id);
// The entry of `id`, for the popup's content; null when it is not open.
PopupEntry* ui_popup_entry(UiContext& ctx, Id id);
std::optional<std::size_t> popup_index(const UiContext& ctx, Id id);

// Opens `id` above the innermost open popup that contains the current widget (closing what lies above
// that popup), or alone when the widget is in no popup. Nothing when `id` is already open.
void ui_open_popup(UiContext& ctx, Id id);
// Opens `id` directly above the open popup `parent`, beside its item `anchor_item`.
void ui_open_sub_popup(UiContext& ctx, Id id, Id parent, Id anchor_item);
// Closes `id`, what lies above it, and the chain of popups it was opened from down to the first one
// opened without an anchor item.
void ui_close_popups(UiContext& ctx, Id id);
// Closes the entries from `depth` up.
void ui_close_popups_from(UiContext& ctx, std::size_t depth);
// Cuts the stack at `depth` when it is below the height, then pushes `id` and focuses it.
void ui_push_popup(UiContext& ctx, Id id, std::size_t depth, std::optional<Id> anchor_item);

}  // namespace ui
