#include "quillmere/app/views/dialogs/choice_row.hpp"

#include <string>
#include <vector>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/shell/controls.hpp"

namespace quillmere {

ChoiceRow choice_row_ids(ui::Id popup, std::string_view key) {
  const ui::Id row = ui::ui_id_with(popup, std::string(key) + " row");
  return {ui::ui_id_with(row, key), ui::ui_id_with(popup, key)};
}

ChoiceRow choice_row(ui::UiContext& ui, ui::Id popup, std::string_view key, std::string_view label,
                     std::string_view shown, float combo_width) {
  const ChoiceRow ids = choice_row_ids(popup, key);
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 8;
  ui::ui_add_node(ui, ui::ui_id_with(popup, std::string(key) + " row"), row);
  ui::NodeStyle words;
  words.text = label;
  words.width = ui::SizeSpec::fill(1);
  words.height = ui::SizeSpec::fixed(kButtonSize);
  words.wrap = ui::WrapMode::Ellipsize;
  (void)ui::ui_leaf(ui, ui::IdKey::of("label"), words);
  combo_box(ui, ids.combo, field_access_label(label), shown, combo_width, ids.menu);
  ui::ui_pop(ui);
  return ids;
}

std::optional<std::size_t> choice_menu(ui::UiContext& ui, const ChoiceRow& row, std::span<const std::string_view> entries,
                                       std::optional<std::size_t> current) {
  if (!ui::ui_popup_is_open(ui, row.menu)) return std::nullopt;
  std::vector<ui::MenuItem> items(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    items[i].label = entries[i];
    items[i].current = current == i;
  }
  return ui::ui_menu_popup(ui, row.menu, popup_below(ui, ui::ui_last_rect(ui, row.combo)), items);
}

}  // namespace quillmere
