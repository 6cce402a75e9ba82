#include "ui/widgets/key_chord.hpp"

#include "ui/access/role.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"

namespace ui {

Id ui_id_number_tag_with(Id parent, std::uint64_t number, std::uint8_t tag) {
  IdHasher hasher;
  hasher.number(parent);
  hasher.number(number);
  hasher.bytes(std::span<const std::uint8_t>(&tag, 1));
  return hasher.finish();
}

Id ui_id_number_tag(const UiContext& ctx, std::uint64_t number, std::uint8_t tag) {
  return ui_id_number_tag_with(ui_current_parent(ctx), number, tag);
}

bool key_chord_button(UiContext& ctx, float height, Rgba accent, Rgba text_color, Rgba fill, std::uint64_t number,
                      std::uint8_t tag, std::string_view text, bool selected) {
  const Id id = ui_id_number_tag(ctx, number, tag);
  NodeStyle chip;
  chip.text = text;
  chip.text_color = selected ? accent : text_color;
  chip.text_align = kAlignCentre;
  chip.wrap = WrapMode::None;
  chip.width = SizeSpec::content(1);
  chip.height = SizeSpec::fixed(height - 4, 1);
  chip.padding = {8, 0};
  chip.radius = 4;
  chip.shape = {ShapeKind::Rounded, 0};
  chip.background = fill;
  if (selected) chip.border_color = accent;
  chip.hover_border_color = accent;
  chip.flags = node_flag::clickable;
  chip.role = access_role::Button;
  ui_add_node(ctx, id, chip);
  ui_pop(ctx);
  return ui_response(ctx, id).clicked;
}

}  // namespace ui
