// Keyboard focus navigation and the actions assistive technology asks for.
//
// Each frame end records the focus order: the nodes that can take the keyboard focus, depth first,
// each with the floating layer that holds it (its scope) and the composite widget it belongs to
// (a tab list, toolbar, radio group or tree: its group). The next frame's named keys are judged
// against that order, the layout the user last saw: Tab and Shift+Tab step through the stops of the
// base layer or of the topmost popup (a group is one stop, its selected member), F6 through the groups
// and surfaces, arrows with Home and End inside a group, Enter and Space click, Escape returns to where
// navigation started. Widgets that capture keys (editable text, surfaces) get them instead.
#pragma once

#include <optional>

#include "ui/lib/context.hpp"

namespace ui {

// The keys navigation reads; any other key is the focused widget's.
enum class NavigationKey : std::uint8_t { Escape, Enter, Space, Tab, F6, Left, Right, Up, Down, Home, End };

// Rebuilds `focus_order` from the laid-out node tree.
void ui_build_focus_order(UiContext& ctx);

// Moves the focus to `target` as a navigation key does, with the ring drawn: for a widget whose own keys
// move it on (a tree item's Left and Right).
void ui_move_focus(UiContext& ctx, Id target);

// Applies a navigation key with Shift held or not; true when it was consumed.
bool ui_navigate(UiContext& ctx, NavigationKey key, bool shift);
// The navigation key of a key press, if it is one.
std::optional<NavigationKey> navigation_key(const event::Key& press);

// Applies an assistive technology's click, focus or set-value request.
void ui_apply_access_action(UiContext& ctx, const event::Access& request);

// What `ui_begin_frame` consults for named keys and action requests.
class FocusNavigation final : public KeyNavigation {
 public:
  bool consume_key(UiContext& ctx, const event::Key& key) override;
  void apply_access(UiContext& ctx, const event::Access& request) override;
};

}  // namespace ui
