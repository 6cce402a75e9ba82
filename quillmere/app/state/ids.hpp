// The toolkit identities of the window's nodes that several parts of the program name: the page node,
// the root-level popups and dialogs (and the fields an opener focuses), the rename field, the recording
// card's seek field. Each is a pure function of fixed keys, so any part can open, focus or close a node
// without reaching the code that declares it.
#pragma once

#include <string_view>

#include "ui/ui.hpp"

namespace quillmere {

inline constexpr std::string_view kPageNodeKey = "page";
ui::Id page_node_id();

// The popup of a root key: ("popup", key) at the root.
ui::Id popup_id(std::string_view key);

[[nodiscard]] ui::Id search_results_popup_id();

inline constexpr std::string_view kLinkPopupKey = "link";
ui::Id link_popup_id();
// The dialog's fields ("text", "address", "search") and its other parts ("pages", "ok", "cancel").
ui::Id link_dialog_id(std::string_view key);

// The banner's menu (a conflict page's or a stored version's, never both at once) and the list of
// sections a page can be copied to that opens from its "Copy Page To…": root-level popups.
ui::Id banner_menu_id();
ui::Id copy_targets_id();

// The rename field: the key "rename" at the root, one field open at a time, wherever it is shown. A
// section tab's rename uses the same field.
ui::Id rename_field_id();
ui::Id section_rename_field_id();

// The recording card over the page and its position field.
ui::Id card_id();
ui::Id seek_id();

ui::Id themes_popup_id();

// The dialogs' popups and the fields their openers focus.
ui::Id print_popup_id();
ui::Id save_as_popup_id();
ui::Id unpack_popup_id();
ui::Id unpack_name_id();
ui::Id new_icloud_notebook_popup_id();
ui::Id new_icloud_notebook_name_id();
ui::Id customize_tags_popup_id();
ui::Id palette_popup_id();
ui::Id options_popup_id();
ui::Id options_search_id();

}  // namespace quillmere
