// Assistive technology and the main window: the frame's tree handed to the accessibility bridge (the
// toolkit's nodes, and the canvas's nodes of the page grafted under the "page" node), the requests the
// bridge hands back carried out, and the whole tree written as text for scripted tests.
//
// The dump: one line per node, depth first, parent before children, two spaces a level; the role as the
// bridge names it, then " " + label, " = " + value, " -- " + description when present, then
// " [toggled]" (and " [on]") for a node with a toggled state, " [expanded]", " [selected]",
// " [disabled]" and " [focused]" in that order. Line breaks inside a text become spaces, so that a node
// stays one line. The toolkit's nodes carry no keyboard shortcut, so no " keys " part is written.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/desktop/access_bridge.hpp"

namespace quillmere {

// Connects the main window's bridge when an accessibility bus is reachable; its requests come back as
// user events. Without a bus the state keeps no bridge and nothing else changes.
void start_accessibility(AppState& state, const EnvLookup& env);

// The frame's tree to the bridge, and the page's nodes when `force` is set or they are not in it yet.
// A failure of the canvas's build is the error (the page is then published as its root alone).
[[nodiscard]] std::expected<void, std::string> update_accessibility(AppState& state, bool force);

// The page's nodes built by the canvas for the current view into the state's node map; none when the
// page area was not laid out in the last frame.
[[nodiscard]] std::expected<std::optional<ui::AccessUpdate>, std::string> build_page_access(AppState& state);

// A request of assistive technology, on the UI thread.
[[nodiscard]] std::expected<void, std::string> handle_accessibility_action(AppState& state,
                                                                           const AccessRequest& request);

// The trees in the dump's form.
std::string accessibility_dump_text(const AccessForest& forest);
// The window's tree of the last frame and the page's for the current view, as one tree.
AccessForest accessibility_forest(AppState& state);
[[nodiscard]] std::expected<void, std::string> dump_accessibility(AppState& state, const std::filesystem::path& path);

}  // namespace quillmere
