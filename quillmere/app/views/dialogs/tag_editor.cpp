#include "quillmere/app/views/dialogs/tag_editor.hpp"

#include <string>
#include <vector>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"

namespace quillmere {

ui::Id tag_editor_popup_id(ui::Id dialog) { return ui::ui_id_with(dialog, "tag"); }
ui::Id tag_editor_name_id(ui::Id dialog) { return ui::ui_id_with(tag_editor_popup_id(dialog), "name"); }
ui::Id tag_editor_picker_id(ui::Id dialog, std::string_view key) {
  return ui::ui_id_with(ui::ui_id_with(tag_editor_popup_id(dialog), "popup"), key);
}

bool apply_symbol_choice(canvas::NoteTag& tag, const SymbolChoice& choice) {
  switch (choice.kind) {
    case SymbolChoice::Kind::Nothing:
      return false;
    case SymbolChoice::Kind::Symbol:
      tag.shape = choice.code;
      tag.art.reset();
      return false;
    case SymbolChoice::Kind::Extra:
      if (choice.extra < extra_pictures().size()) {
        tag.art = std::string(extra_pictures()[choice.extra].name);
        tag.shape = extra_pictures()[choice.extra].fallback;
      }
      return false;
    case SymbolChoice::Kind::CustomImage:
      return true;
  }
  return false;
}

void apply_fallback_choice(canvas::NoteTag& tag, const SymbolChoice& choice) {
  if (choice.kind == SymbolChoice::Kind::Symbol && choice.code != 0) tag.shape = choice.code;
}

void open_tag_editor(ui::UiContext& ui, ui::Id dialog) {
  const ui::Id popup = tag_editor_popup_id(dialog);
  if (!ui::ui_popup_is_open(ui, popup)) ui::ui_open_popup(ui, popup);
  ui::ui_focus(ui, tag_editor_name_id(dialog));
}

void tag_label_sample(ui::UiContext& ui, std::string_view key, std::string_view text, const canvas::NoteTag& tag,
                      bool fill) {
  ui::NodeStyle s;
  // A highlight covers the text only, as it does on a page.
  s.width = fill && !tag.highlight ? ui::SizeSpec::fill(1, 0) : ui::SizeSpec::content();
  s.height = ui::SizeSpec::fixed(fill ? 24 : 20);
  s.text = text;
  s.wrap = ui::WrapMode::Ellipsize;
  s.padding = {2, 0};
  s.radius = 2;
  if (tag.color) s.text_color = colorref_to_rgba(*tag.color);
  if (tag.highlight) s.background = colorref_to_rgba(*tag.highlight);
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), s);
}

namespace tag_editor_detail {

// A column "key" headed by `heading`.
void labelled_column(ui::UiContext& ui, std::string_view key, std::string_view heading) {
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fit_children();
  column.height = ui::SizeSpec::fit_children();
  column.direction = ui::kDirectionColumn;
  column.gap = 2;
  ui::ui_add_node(ui, ui::ui_id(ui, key), column);
  ui::NodeStyle label;
  label.width = ui::SizeSpec::content();
  label.height = ui::SizeSpec::fixed(20);
  label.text = heading;
  (void)ui::ui_leaf(ui, ui::IdKey::of("label"), label);
}

void section_heading(ui::UiContext& ui, std::string_view key, std::string_view text) {
  ui::NodeStyle heading;
  heading.width = ui::SizeSpec::fill(1);
  heading.height = ui::SizeSpec::fixed(20);
  heading.text = text;
  heading.bold = 1;
  heading.text_color = ui.theme.muted_text;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), heading);
}

void note(ui::UiContext& ui, std::string_view key, std::string_view text) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill(1);
  s.height = ui::SizeSpec::content();
  s.text = text;
  s.wrap = ui::WrapMode::Wrap;
  s.text_color = ui.theme.muted_text;
  s.font_size = ui.theme.text_size - 1;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), s);
}

IconLayers symbol_icon(std::uint16_t shape) {
  if (shape == 0) return {kLetterIcon};
  const std::vector<std::string>& art = canvas::tag_art(canvas::tag_code(shape, false, true));
  return IconLayers(art.begin(), art.end());
}

// The three pickers; answers whether anything changed and sets `custom_image` for "Custom Image…".
bool pickers(ui::UiContext& ui, ui::Id dialog, canvas::NoteTag& tag, bool& custom_image) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 16;
  ui::ui_add_node(ui, ui::ui_id(ui, "pickers"), row);
  bool changed = false;

  labelled_column(ui, "symbol", "Symbol:");
  const ui::Id symbol_popup = tag_editor_picker_id(dialog, "symbol");
  const IconLayers icon = tag_picture_or_symbol(tag).value_or(IconLayers{kLetterIcon});
  const std::optional<ui::Rect> symbol_at = picker_button(ui, "Symbol", icon, std::nullopt, symbol_popup);
  ui::ui_pop(ui);

  labelled_column(ui, "color", "Font Color:");
  const ui::Id colour_popup = tag_editor_picker_id(dialog, "color");
  const std::string_view letter[] = {kLetterIcon};
  const ui::Rgba bar = tag.color ? colorref_to_rgba(*tag.color) : ui.theme.text;
  const std::optional<ui::Rect> colour_at = picker_button(ui, "Font Color", letter, bar, colour_popup);
  ui::ui_pop(ui);

  labelled_column(ui, "highlight", "Highlight Color:");
  const ui::Id highlight_popup = tag_editor_picker_id(dialog, "highlight");
  const std::string_view highlighter[] = {kHighlighterIcon};
  std::optional<ui::Rgba> mark;
  if (tag.highlight) mark = colorref_to_rgba(*tag.highlight);
  const std::optional<ui::Rect> highlight_at = picker_button(ui, "Highlight Color", highlighter, mark, highlight_popup);
  ui::ui_pop(ui);
  ui::ui_pop(ui);

  const SymbolChoice symbol = symbol_picker_popup(ui, symbol_popup, symbol_at, true);
  custom_image = apply_symbol_choice(tag, symbol);
  changed = symbol.kind != SymbolChoice::Kind::Nothing;
  if (const auto colour = colour_picker_popup(ui, colour_popup, popup_below(ui, colour_at), "Automatic",
                                              tag_font_colours(), 8)) {
    tag.color = *colour;
    changed = true;
  }
  if (const auto highlight = colour_picker_popup(ui, highlight_popup, popup_below(ui, highlight_at), "None",
                                                 tag_highlight_colours(), 5)) {
    tag.highlight = *highlight;
    changed = true;
  }
  return changed;
}

// While the tag has a picture: the symbol other programs show in its place.
bool fallback_row(ui::UiContext& ui, ui::Id dialog, canvas::NoteTag& tag) {
  if (!tag.art) return false;
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  ui::ui_add_node(ui, ui::ui_id(ui, "fallback-row"), row);
  labelled_column(ui, "fallback", "In other apps:");
  const ui::Id popup = tag_editor_picker_id(dialog, "fallback");
  const std::optional<ui::Rect> at = picker_button(ui, "In other apps", symbol_icon(tag.shape), std::nullopt, popup);
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  note(ui, "other-apps", "Other apps show this symbol in place of the art.");
  const SymbolChoice choice = symbol_picker_popup(ui, popup, at, false);
  apply_fallback_choice(tag, choice);
  return choice.kind != SymbolChoice::Kind::Nothing;
}

void preview(ui::UiContext& ui, const canvas::NoteTag& tag) {
  section_heading(ui, "preview-label", "Preview");
  ui::NodeStyle box;
  box.width = ui::SizeSpec::fill(1);
  box.height = ui::SizeSpec::fixed(40);
  box.padding = {8, 10};
  box.gap = 6;
  box.radius = 4;
  box.background = ui.theme.background_tone1;
  ui::ui_add_node(ui, ui::ui_id(ui, "preview"), box);
  ui::NodeStyle flexible;
  flexible.width = ui::SizeSpec::fill(1, 0);
  flexible.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), flexible);
  if (const std::optional<IconLayers> icon = tag_picture_or_symbol(tag))
    icon_leaf(ui, ui::ui_id(ui, "icon"), *icon, ui.theme.text, 20);
  tag_label_sample(ui, "label", tag.label, tag, false);
  (void)ui::ui_leaf(ui, ui::IdKey::of("end"), flexible);
  ui::ui_pop(ui);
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
  open_dialog_panel(ui, DialogFrame{popup, title, 280, fields});
  const float u = dialog_unit(ui);
  section_heading(ui, "format", "Format");
  FieldStyle field{ui.theme.field_background, ui.theme.border, std::nullopt};
  field.height = 24;
  text_field_row(ui, field, fields[0], editor.tag.label, "Display name:", u);
  bool custom_image = false;
  bool repaint = pickers(ui, dialog, editor.tag, custom_image);
  repaint = fallback_row(ui, dialog, editor.tag) || repaint;
  preview(ui, editor.tag);
  note(ui, "note", "Customizations do not affect notes you have already tagged.");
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
  return {TagEditorStep::Open, {}, repaint || custom_image, custom_image};
}

}  // namespace quillmere
