// What the application keeps for assistive technology: the bridge of the main window (none while no
// accessibility bus is reachable), whether the page's nodes are in the tree it was handed, and the
// canvas's node map of the page's last build.
#pragma once

#include <memory>

#include "canvas/canvas.hpp"
#include "quillmere/desktop/access_bridge.hpp"

namespace quillmere {

// The bridge's tree of the page's nodes, grafted under the window's "page" node at the canvas's root.
inline constexpr std::uint64_t kPageAccessTree = 1;

struct AccessibilityState {
  std::unique_ptr<AccessBridge> bridge;
  bool page_nodes = false;
  canvas::PageAccessibility page;
};

}  // namespace quillmere
