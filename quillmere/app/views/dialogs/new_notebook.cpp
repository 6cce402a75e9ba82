#include "quillmere/app/views/dialogs/new_notebook.hpp"

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"

namespace quillmere {

void new_icloud_notebook_dialog(AppState& state) {
  ui::UiContext& ui = state.ui;
  const ui::Id fields[] = {new_icloud_notebook_name_id()};
  const DialogFrame frame{new_icloud_notebook_popup_id(), "New iCloud Notebook", 320, fields};
  (void)run_dialog(
      ui, state.dialogs.new_icloud_notebook, frame,
      [&](NewICloudNotebookState& record, float u) {
        // The field stands alone under the title: the title says what it names.
        ui::NodeStyle field;
        field.width = ui::SizeSpec::fill(1);
        field.height = ui::SizeSpec::fixed(28);
        field.background = ui.theme.field_background;
        field.border_color = ui.theme.border;
        field.radius = 4;
        field.padding = {6, 6};
        const ui::Id name = new_icloud_notebook_name_id();
        (void)ui::ui_text_field(ui, name, record.name, "", field);
        if (ui::AccessNode* node = ui::ui_node_access(ui, name)) node->label = "Name";
        if (record.problem) problem_line(ui, *record.problem, u);
        dialog_button_row(ui);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        const bool create = dialog_button(ui, "create", "Create", true);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : create ? DialogClick::Confirm : DialogClick::None;
      },
      [](NewICloudNotebookState& record) {
        record.problem = "Turn on iCloud Drive in System Settings.";
        return DialogStep::Stay;
      });
}

}  // namespace quillmere
