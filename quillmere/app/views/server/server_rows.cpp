#include "quillmere/app/views/server/server_rows.hpp"

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/services/server/server_opening.hpp"

namespace quillmere::server_form {

namespace {

void text_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field, ui::Id id,
              std::string_view placeholder, std::string_view access_name, bool masked) {
  open_labelled_row(ui, ui::ui_id(ui, label), label, {kLabelWidth, 2 * ui.theme.text_size, 8});
  (void)ui::ui_text_field(ui, id, text, placeholder, field, masked);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = std::string(access_name);
  ui::ui_pop(ui);
}

}  // namespace

void name_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field) {
  text_row(ui, label, text, field, name_field_id(), "", "Name", false);
}

void password_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field) {
  text_row(ui, label, text, field, password_field_id(), "", "Password", true);
}

void domain_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field) {
  text_row(ui, label, text, field, domain_field_id(), "Optional", "Domain", false);
}

void address_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field) {
  text_row(ui, label, text, field, address_field_id(), "smb://server/share", "Server Address", false);
}

}  // namespace quillmere::server_form
