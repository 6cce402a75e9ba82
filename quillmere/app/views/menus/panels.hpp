// The ribbon's panels that belong to the settings: the sync status button. The page colour gallery is
// page_colour.hpp's, the Styles gallery the themes' (themes/themes.hpp).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/command_item.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/menus/page_colour.hpp"
#include "quillmere/app/views/shell/sync_icons.hpp"

namespace quillmere {

// The name of a style key, or none for a key that is not one of the named styles.
std::optional<std::string_view> style_name(std::string_view key);

// The "sync-button": a 22 × 22 button showing the state's cloud, whose tooltip and accessible value are
// the state's title; the update text, when an update exists, is the tooltip's description and a dot in
// the corner. A click opens or closes the popup "sync-status".
struct SyncButtonLook {
  std::string title = "Checking for changes\u2026";
  std::optional<std::string> update;  // "{} is available", …
  std::string_view icon = sync_icons::kSyncing;
};
ui::Id sync_button_id();
void sync_status_button(ui::UiContext& ctx, const SyncButtonLook& look);

}  // namespace quillmere
