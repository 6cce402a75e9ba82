#include "quillmere/app/views/page/page_rows.hpp"

#include "quillmere/app/views/page/controls.hpp"
#include "quillmere/desktop/desktop_time.hpp"

namespace quillmere {

namespace page_rows_detail {

void report(const ui::UiResponse& response, const onestore::ExGuid& page, bool selected, PageListEvents& events) {
  if (!selected && response.hovered) events.hovered = page;
  if (!selected && response.clicked) events.clicked = page;
  if (response.press_began) events.pressed = {{page, ui::Point{}}};
  if (response.pressed) events.held = page;
  if (response.context_click) events.context = page;
  if (response.clicked && response.click_count == 1) events.rename_request = page;
}

void report_rename(std::uint8_t result, PageListEvents& events) {
  if (result != kRenameEditing && !events.rename) events.rename = result == kRenameCommitted;
}

}  // namespace page_rows_detail

std::string version_entry_label(const PageSubEntry& entry) {
  if (!entry.time) return entry.title;
  const std::string date = format_local_date(*entry.time);
  return entry.title.empty() ? date : date + " " + entry.title;
}

PageRowModel page_row_model(const onestore::PageListEntry& entry) {
  PageRowModel model;
  model.placeholder = entry.title.empty();
  model.title = model.placeholder ? "Untitled page" : entry.title;
  model.indent = entry.level > 1 ? entry.level - 1 : 0;
  return model;
}

std::uint8_t rename_field(ui::UiContext& ui, const FramePalette&, RenameTarget& target, float width) {
  const ui::Id id = rename_field_id();
  target.field = id;
  if (target.take_focus) {
    ui::ui_focus(ui, id);  // also puts the caret and selection back to their start
    target.take_focus = false;
  }
  const std::optional<draw::NamedKey> ended = take_field_end(ui, id);
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(width);
  style.height = ui::SizeSpec::fixed(24);
  style.padding = {4, 0};
  style.radius = 3;
  style.background = ui.theme.field_background;
  style.border_color = ui.theme.focus;
  (void)ui::ui_text_field(ui, id, target.text, "", style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = "Name";
  if (!ended) return kRenameEditing;
  return *ended == draw::NamedKey::Enter ? kRenameCommitted : kRenameCancelled;
}

ui::Id page_row_id(ui::Id list, const onestore::ExGuid& page) { return ui::ui_id_with(list, onestore::ex_guid_text(page)); }

PageRowResult page_row(ui::UiContext& ui, const FramePalette& palette, const PageRowColours& colours, ui::Id row,
                       const PageRowModel& model, bool selected, PanelSide, float width) {
  PageRowResult result;
  result.response = ui::ui_response(ui, row);
  const float indent = 16.0f * static_cast<float>(model.indent);
  ui::Rgba fill = selected ? colours.selection : colours.row;
  if (!selected && model.first_set) fill = ui::color_mix(fill, draw::srgb8_to_linear(255, 216, 48), 0.6f);

  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(kPageRowWidth);
  style.height = ui::SizeSpec::fixed(kPageRowHeight);
  style.padding = {10 + indent - (model.rename ? 3.0f : 0.0f), 0};
  style.offset = {0, model.slide};
  style.radius = 6;
  style.background = fill;
  style.border_color = model.first_set ? ui::color_mix(colours.second, draw::srgb8_to_linear(255, 216, 48), 0.6f)
                                       : colours.second;
  style.hover_background = selected ? fill : colours.hover;
  if (model.dragged) style.shadow_color = ui::Rgba{0, 0, 0, 0.35f};
  style.flags = ui::node_flag::clickable;
  style.role = ui::access_role::ListBoxOption;
  ui::ui_add_node(ui, row, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, row)) {
    node->selected = selected;
    node->label = model.title;
  }

  if (model.rename) {
    result.rename = rename_field(ui, palette, *model.rename, std::max(width - indent - 20, 40.0f));
  } else {
    ui::NodeStyle label;
    label.text = model.title;
    label.text_color = model.placeholder ? ui::color_mix(colours.text, fill, 0.5f) : colours.text;
    label.bold = model.second_set ? 1 : 0;
    label.wrap = ui::WrapMode::Ellipsize;
    label.width = ui::SizeSpec::fill(1);
    label.height = ui::SizeSpec::fixed(26);
    ui::ui_leaf(ui, ui::IdKey::of("label"), label);
  }
  if (model.has_history) {
    // The warning mark in the conflict colour.
    ui::NodeStyle marker;
    marker.text = "!";
    marker.bold = 1;
    marker.text_color = draw::srgb8_to_linear(192, 72, 32);
    marker.width = ui::SizeSpec::content(1);
    marker.height = ui::SizeSpec::content(1);
    marker.padding = {8, 0};
    ui::ui_leaf(ui, ui::IdKey::of("conflict"), marker);
  }
  ui::ui_pop(ui);
  return result;
}

float page_list_entry(ui::UiContext& ui, const FramePalette& palette, const PageRowColours& colours,
                      const PageListView& list, const std::set<onestore::ExGuid>& first_set,
                      const std::set<onestore::ExGuid>& second_set, PanelSide side, RenameTarget* rename, float width,
                      const onestore::PageListEntry& entry, bool dragged, PageListEvents& events, float slide) {
  using namespace page_rows_detail;
  PageRowModel model = page_row_model(entry);
  if (rename && rename->page == entry.page) model.rename = rename;
  model.width = width;
  model.has_history = list.with_history.contains(entry.page);
  model.first_set = first_set.contains(entry.page);
  model.second_set = second_set.contains(entry.page);
  model.dragged = dragged;
  model.slide = slide;
  const ui::Id list_id = ui::ui_current_parent(ui);
  const bool selected = list.current == entry.page;
  if (selected && !dragged) events.reveal = entry.page;
  const PageRowResult row = page_row(ui, palette, colours, page_row_id(list_id, entry.page), model, selected, side, width);
  report(row.response, entry.page, selected, events);
  report_rename(row.rename, events);
  float height = kPageRowHeight;
  if (dragged) return height;

  const auto sub_rows = [&](const std::vector<PageSubEntry>& entries, std::string_view kind) {
    for (const PageSubEntry& sub : entries) {
      PageRowModel sub_model;
      sub_model.title = version_entry_label(sub);
      sub_model.indent = model.indent + 1;
      sub_model.width = width;
      sub_model.slide = slide;
      const bool shown = list.current == sub.page;
      const ui::Id id = ui::ui_id_pair_with(page_row_id(list_id, entry.page), kind, onestore::ex_guid_text(sub.page));
      const PageRowResult sub_row = page_row(ui, palette, colours, id, sub_model, shown, side, width);
      if (sub_row.response.clicked) events.sub_row = {{entry.page, sub}};
      height += kPageRowHeight;
    }
  };
  if (list.show_conflicts && list.conflict_owner == entry.page) sub_rows(list.conflicts, "conflict");
  if (list.versions_of == entry.page) sub_rows(list.versions, "version");
  return height;
}

}  // namespace quillmere
