#include "quillmere/app/state/ids.hpp"

namespace quillmere {

ui::Id page_node_id() { return ui::ui_id_with(ui::kRootId, kPageNodeKey); }

ui::Id popup_id(std::string_view key) { return ui::ui_id_pair_with(0, "popup", key); }

ui::Id search_results_popup_id() { return ui::ui_id_with(ui::kRootId, "results"); }

ui::Id link_popup_id() { return ui::ui_id_with(ui::kRootId, kLinkPopupKey); }
ui::Id link_dialog_id(std::string_view key) { return ui::ui_id_with(link_popup_id(), key); }

ui::Id banner_menu_id() { return ui::ui_id_with(ui::kRootId, "conflict-menu"); }
ui::Id copy_targets_id() { return ui::ui_id_with(ui::kRootId, "conflict-copy"); }

ui::Id rename_field_id() { return ui::ui_id_with(ui::kRootId, "rename"); }
ui::Id section_rename_field_id() { return rename_field_id(); }

ui::Id card_id() { return ui::ui_id_with(page_node_id(), "transport"); }
ui::Id seek_id() { return ui::ui_id_with(card_id(), "seek"); }

ui::Id themes_popup_id() { return ui::ui_id_with(ui::kRootId, "themes"); }

ui::Id print_popup_id() { return ui::ui_id_with(ui::kRootId, "print"); }
ui::Id save_as_popup_id() { return ui::ui_id_with(ui::kRootId, "save-as"); }
ui::Id unpack_popup_id() { return ui::ui_id_with(ui::kRootId, "unpack"); }
ui::Id unpack_name_id() { return ui::ui_id_with(unpack_popup_id(), "name"); }
ui::Id new_icloud_notebook_popup_id() { return ui::ui_id_with(ui::kRootId, "new icloud notebook"); }
ui::Id new_icloud_notebook_name_id() { return ui::ui_id_with(new_icloud_notebook_popup_id(), "name"); }
ui::Id customize_tags_popup_id() { return ui::ui_id_with(ui::kRootId, "customize-tags"); }
ui::Id palette_popup_id() { return ui::ui_id_with(ui::kRootId, "palette"); }

ui::Id options_popup_id() { return ui::ui_id_with(ui::kRootId, "options"); }
ui::Id options_search_id() { return ui::ui_id_with(options_popup_id(), "search"); }

}  // namespace quillmere
