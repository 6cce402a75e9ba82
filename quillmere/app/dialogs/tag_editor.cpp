#include "quillmere/app/dialogs/tag_editor.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "quillmere/app/body/dialog_rows.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/shell/controls.hpp"
#include "quillmere/app/shell/galleries.hpp"
#include "quillmere/app/shell/tag_icons.hpp"

namespace quillmere {

ui::Id tag_editor_popup_id(ui::Id dialog) { return ui::ui_id_with(dialog, "tag"); }
ui::Id tag_editor_name_id(ui::Id dialog) { return ui::ui_id_with(tag_editor_popup_id(dialog), "name"); }

std::span<const std::uint16_t> offered_tag_shapes() {
  static const std::vector<std::uint16_t> shapes = [] {
    std::vector<std::uint16_t> list{0};
    for (const canvas::NoteTagRow& row : canvas::built_in_note_tag_rows())
      if (std::find(list.begin(), list.end(), row.shape) == list.end()) list.push_back(row.shape);
    return list;
  }();
  return shapes;
}

std::span<const std::optional<std::uint32_t>> offered_tag_highlights() {
  // None, yellow, green, turquoise, pink, blue, red, grey.
  static constexpr std::optional<std::uint32_t> kHighlights[] = {
      std::nullopt, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0xC0C0C0};
  return kHighlights;
}

void open_tag_editor(ui::UiContext& ui, ui::Id dialog) {
  const ui::Id popup = tag_editor_popup_id(dialog);
  if (!ui::ui_popup_is_open(ui, popup)) ui::ui_open_popup(ui, popup);
  ui::ui_focus(ui, tag_editor_name_id(dialog));
}

namespace tag_editor_detail {

// The symbols as icon buttons, the current one lit; answers whether one was chosen.
bool shape_row(ui::UiContext& ui, canvas::NoteTag& tag) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 2;
  ui::ui_add_node(ui, ui::ui_id(ui, "shapes"), row);
  bool chosen = false;
  const std::span<const std::uint16_t> shapes = offered_tag_shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    canvas::NoteTag sample;
    sample.shape = shapes[i];
    sample.highlight = tag.highlight;
    const IconLayers icon = tag_icon_for(sample);
    const ui::Id id = control_id(ui, "shape", i);
    if (icon_button(ui, id, icon, tag.shape == shapes[i]).clicked) {
      tag.shape = shapes[i];
      chosen = true;
    }
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = i == 0 ? "No Symbol" : "Symbol " + std::to_string(shapes[i]);
  }
  ui::ui_pop(ui);
  return chosen;
}

// The highlight colours as swatches, the current one ringed.
bool colour_row(ui::UiContext& ui, canvas::NoteTag& tag) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 4;
  ui::ui_add_node(ui, ui::ui_id(ui, "colours"), row);
  bool chosen = false;
  const std::span<const std::optional<std::uint32_t>> colours = offered_tag_highlights();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    ui::NodeStyle swatch;
    swatch.width = ui::SizeSpec::fixed(20);
    swatch.height = ui::SizeSpec::fixed(20);
    swatch.radius = 3;
    swatch.background = colours[i] ? colorref_to_rgba(*colours[i]) : ui.theme.background;
    swatch.border_color = tag.highlight == colours[i] ? ui.theme.focus : ui.theme.border;
    swatch.hover_border_color = ui.theme.focus;
    swatch.flags = ui::node_flag::clickable;
    swatch.role = ui::access_role::Button;
    const ui::Id id = ui::ui_id_indexed(ui::ui_current_parent(ui), "colour", i);
    if (ui::ui_leaf(ui, ui::IdKey::indexed("colour", i), swatch).clicked) {
      tag.highlight = colours[i];
      chosen = true;
    }
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
      node->label = colours[i] ? "Highlight " + std::to_string(i) : std::string("No Highlight");
      node->toggled = tag.highlight == colours[i];
    }
  }
  ui::ui_pop(ui);
  return chosen;
}

}  // namespace tag_editor_detail

TagEditorAnswer tag_editor(ui::UiContext& ui, ui::Id dialog, TagEditorState& editor) {
  using namespace tag_editor_detail;
  if (editor.mode == TagEditorMode::None) return {};
  const ui::Id popup = tag_editor_popup_id(dialog);
  if (!ui::ui_popup_is_open(ui, popup)) return {TagEditorStep::Cancelled, {}, true};
  const ui::Id fields[] = {tag_editor_name_id(dialog)};
  const bool enter = take_dialog_enter(ui, fields);
  const std::string_view title = editor.mode == TagEditorMode::New ? "New Tag" : "Modify Tag";
  open_dialog_panel(ui, DialogFrame{popup, title, 380, fields});
  const float u = dialog_unit(ui);
  const FieldStyle field{ui.theme.field_background, ui.theme.border, std::nullopt};
  text_field_row(ui, field, fields[0], editor.tag.label, "Name:", u);
  dialog_label(ui, "Symbol:", u);
  bool repaint = shape_row(ui, editor.tag);
  dialog_label(ui, "Highlight:", u);
  repaint = colour_row(ui, editor.tag) || repaint;
  dialog_button_row(ui);
  const bool named = !trim_white_space(editor.tag.label).empty();
  const bool ok = dialog_button(ui, "ok", "OK", true, named);
  const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  if (cancel) {
    ui::ui_close_popups(ui, popup);
    return {TagEditorStep::Cancelled, {}, true};
  }
  if ((ok || enter) && named) {
    ui::ui_close_popups(ui, popup);
    canvas::NoteTag tag = editor.tag;
    tag.label = std::string(trim_white_space(tag.label));
    return {TagEditorStep::Confirmed, std::move(tag), true};
  }
  return {TagEditorStep::Open, {}, repaint};
}

}  // namespace quillmere
