#include "quillmere/app/page/controls.hpp"

#include <string>

namespace quillmere {

bool text_button(ui::UiContext& ui, ui::Id id, std::string_view label, const TextButtonLook& look) {
  const ui::UiResponse response = ui::ui_response(ui, id);
  ui::NodeStyle style;
  style.text = label;
  style.text_color = look.text;
  style.text_align = ui::kAlignCentre;
  style.width = look.width ? ui::SizeSpec::fixed(*look.width) : ui::SizeSpec::content(1);
  style.height = ui::SizeSpec::fixed(look.height);
  style.padding = {8, 0};
  style.radius = 4;
  style.background = look.fill;
  style.hover_background = look.hover;
  style.flags = ui::node_flag::clickable | ui::node_flag::focusable;
  style.role = ui::access_role::Button;
  ui::ui_add_node(ui, id, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = std::string(look.access_label.value_or(label));
  ui::ui_pop(ui);
  return response.clicked;
}

TextButtonLook card_button_look(const ui::UiTheme& theme) {
  TextButtonLook look;
  look.hover = theme.background_tone1;
  return look;
}

}  // namespace quillmere

namespace quillmere {

std::optional<draw::NamedKey> take_field_end(ui::UiContext& ui, ui::Id field) {
  std::optional<draw::NamedKey> ended;
  const auto found = ui.responses.find(field);
  if (found == ui.responses.end()) return ended;
  std::erase_if(found->second.events, [&](const ui::UiEvent& event) {
    const auto* key = std::get_if<ui::event::Key>(&event);
    const auto* named = key ? std::get_if<draw::NamedKey>(&key->key) : nullptr;
    if (!named || (*named != draw::NamedKey::Enter && *named != draw::NamedKey::Escape)) return false;
    if (!ended) ended = *named;
    return true;
  });
  return ended;
}

}  // namespace quillmere
