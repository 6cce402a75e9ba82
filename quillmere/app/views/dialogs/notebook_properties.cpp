#include "quillmere/app/views/dialogs/notebook_properties.hpp"

#include <cstdio>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/views/dialogs/customize_tags.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

ui::Id notebook_properties_popup_id() { return ui::ui_id_with(ui::kRootId, "notebook-properties"); }
ui::Id notebook_properties_name_id() { return ui::ui_id_with(notebook_properties_popup_id(), "name"); }

std::optional<std::string_view> notebook_colour_name(std::optional<std::uint32_t> colour) {
  if (!colour) return std::nullopt;
  for (const NotebookColour& entry : kNotebookColours)
    if (entry.colour == (*colour & 0xFFFFFF)) return entry.name;
  return std::nullopt;
}

std::expected<NotebookSummary, std::string> read_notebook_summary(const std::string& path,
                                                                const std::filesystem::path& cache_dir) {
  NotebookSummary summary{path, path, notebook_display_name(cache_dir, path), std::nullopt};
  // A notebook on a server is not reached from here; it shows its name and location alone.
  if (is_server_location(path)) return summary;
  std::error_code ignored;
  std::filesystem::create_directories(cache_dir, ignored);
  auto notebook = notebook::list_notebook_folder(path, cache_dir.string());
  if (!notebook) return std::unexpected("Couldn't read the notebook " + path + ": " + notebook::to_string(notebook.error()));
  if (notebook->tree.toc) summary.colour = notebook->tree.toc->color;
  return summary;
}

void open_notebook_properties(AppState& state, NotebookSummary notebook) {
  NotebookPropertiesState record;
  record.name = notebook.name;
  record.notebook = std::move(notebook);
  state.dialogs.notebook_properties = std::move(record);
  ui::ui_open_popup(state.ui, notebook_properties_popup_id());
  ui::ui_focus(state.ui, notebook_properties_name_id());
  request_redraw(state);
}

PropertiesConfirmation confirm_notebook_properties(const NotebookPropertiesState& record) {
  const std::string name(trim_white_space(record.name));
  if (name.empty()) return {true, std::nullopt};
  if (name == record.notebook.name && !record.colour_chosen) return {};
  NotebookPropertiesChange change{record.notebook, name, std::nullopt};
  if (record.colour_chosen) change.colour = record.colour;
  return {false, std::move(change)};
}

namespace notebook_properties_detail {

// The colour the combo box names: the one chosen, else the notebook's own.
std::string_view shown_colour(const NotebookPropertiesState& record) {
  const std::optional<std::uint32_t> colour = record.colour_chosen ? std::optional(record.colour) : record.notebook.colour;
  return notebook_colour_name(colour).value_or("");
}

}  // namespace notebook_properties_detail

ui::Id notebook_colour_row(ui::UiContext& ui, std::string_view shown, ui::Id menu, float u) {
  dialog_label(ui, "Color:", u);
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  ui::ui_add_node(ui, ui::ui_id(ui, "color row"), row);
  const ui::Id combo = ui::ui_id(ui, "colors");
  combo_box(ui, combo, "Color", shown, 160, menu);
  ui::ui_pop(ui);
  return combo;
}

std::optional<std::uint32_t> notebook_colour_menu(ui::UiContext& ui, std::string_view shown, ui::Id combo, ui::Id menu) {
  if (!ui::ui_popup_is_open(ui, menu)) return std::nullopt;
  // The table's 0xBBGGRR is a COLORREF. The combo names the colour in force: its row opens highlighted.
  const std::vector<ColorGridItem> cells = color_grid_items(kNotebookColours, ui.theme, std::nullopt);
  std::vector<ui::MenuItem> rows;
  rows.reserve(cells.size());
  for (const ColorGridItem& cell : cells)
    rows.push_back(ui::MenuItem{
        .label = cell.label, .text_color = cell.text, .chip_color = cell.swatch, .current = cell.label == shown});
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(ui, menu, popup_below(ui, ui::ui_last_rect(ui, combo)), rows);
  if (!chosen) return std::nullopt;
  return cells[*chosen].colour;
}

void notebook_properties_dialog(AppState& state) {
  using namespace notebook_properties_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id popup = notebook_properties_popup_id();
  const ui::Id fields[] = {notebook_properties_name_id()};
  const DialogFrame frame{popup, "Notebook Properties", 380, fields};
  const ui::Id menu = ui::ui_id_with(popup, "colors");
  ui::Id combo = 0;
  std::optional<std::string> reveal;
  (void)run_dialog(
      ui, state.dialogs.notebook_properties, frame,
      [&](NotebookPropertiesState& record, float u) {
        const FieldStyle field{ui.theme.field_background, ui.theme.border, std::nullopt};
        text_field_row(ui, field, notebook_properties_name_id(), record.name, "Display name:", u);
        dialog_hint(ui, "hint", "Doesn\u2019t change the notebook\u2019s folder name", ui.theme.muted_text, u);
        combo = notebook_colour_row(ui, shown_colour(record), menu, u);
        dialog_label(ui, "Location:", u);
        dialog_hint(ui, "location", record.notebook.location, ui.theme.muted_text, u);
        if (!is_server_location(record.notebook.location) &&
            text_button(ui, ui::ui_id(ui, "reveal"), command_label(Command::ShowNotebook)).clicked)
          reveal = record.notebook.path;
        dialog_button_row(ui);
        const bool ok = dialog_button(ui, "ok", "OK", true);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : ok ? DialogClick::Confirm : DialogClick::None;
      },
      [&](NotebookPropertiesState& record) {
        PropertiesConfirmation confirmed = confirm_notebook_properties(record);
        if (confirmed.stays) return DialogStep::Stay;
        if (confirmed.change) state.outcomes.emplace_back(action::Dialog{std::move(*confirmed.change)});
        return DialogStep::Close;
      });
  // The menu floats at the root, above the dialog it was opened from.
  if (std::optional<NotebookPropertiesState>& record = state.dialogs.notebook_properties)
    if (const std::optional<std::uint32_t> chosen = notebook_colour_menu(ui, shown_colour(*record), combo, menu)) {
      record->colour_chosen = true;
      record->colour = *chosen;
    }
  if (reveal)
    if (auto opened = desktop_open(*reveal); !opened)
      tell_failure(std::string(kCouldntOpenNotebookFolder), opened.error());
}

}  // namespace quillmere
