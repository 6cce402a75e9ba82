// The accessibility tree: the frame's declared nodes described to assistive technology under one
// window node (id 0), each toolkit node that becomes an accessibility node keeping its `Id` as its id.
//
// A node with an accessibility node (its style named a role, or a setter made one) is emitted with its
// bounds in device pixels, its children, a label gathered from the texts inside it when it has none,
// and the actions its flags allow. A node without one but with text becomes static text; others are
// transparent, their children taking their place. Hidden and clipped-away subtrees are left out, and
// of two nodes with one `Id` only the first in depth-first order counts. Only `sent_access_nodes`, what
// was last handed over, lives between frames: an update carries just the nodes that changed.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/access/role.hpp"
#include "ui/lib/context.hpp"

namespace ui {

struct AccessUpdate {
  std::vector<std::pair<Id, AccessNode>> nodes;  // in no particular order
  std::optional<Id> tree_root;                    // present (0, the window) when the whole tree is declared
  Id focus = 0;                                   // 0: the window itself
};

// The accessibility node of the node with `id` declared last in this frame, made a generic container
// when it had none; null when no node of this frame has the `Id`.
AccessNode* ui_node_access(UiContext& ctx, Id id);
// Absent: nothing (no node is made). Present: sets the toggled state.
void ui_set_toggled(UiContext& ctx, Id id, std::optional<bool> state);
// The node opens the menu `popup`; expanded while that popup is open.
void ui_set_popup_owner(UiContext& ctx, Id id, Id popup);
void ui_set_active_descendant(UiContext& ctx, Id id, std::optional<Id> descendant);

// The nodes that are new or changed since the last update, with the tree declaration on the first
// update after the context was made or `ui_forget_access_nodes`; remembers what it handed over.
// `scale` turns points into device pixels.
AccessUpdate ui_access_update(UiContext& ctx, std::string_view title, double scale);
// Every node and the tree declaration; nothing remembered.
AccessUpdate ui_access_tree(const UiContext& ctx, std::string_view title, double scale);
void ui_forget_access_nodes(UiContext& ctx);

}  // namespace ui
