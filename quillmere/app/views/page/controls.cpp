#include "quillmere/app/views/page/controls.hpp"

#include <vector>

namespace quillmere {

ui::NodeStyle card_style(const ui::UiTheme& theme) {
  ui::NodeStyle card;
  card.direction = ui::kDirectionColumn;
  card.padding = {8, 8};
  card.gap = 6;
  card.background = theme.popup_background;
  card.shadow_color = theme.shadow;
  card.flags = ui::node_flag::clickable | ui::node_flag::overlay;
  return card;
}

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
