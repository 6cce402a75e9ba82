#include "quillmere/app/services/server/server_opening.hpp"

#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/desktop/file_systems.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/keyring.hpp"

namespace quillmere {

namespace server_form {

namespace {

ui::Id field_id(std::string_view key) { return ui::ui_id_with(ui::ui_id_with(ui::kRootId, "server"), key); }

}  // namespace

ui::Id name_field_id() { return field_id("user"); }
ui::Id password_field_id() { return field_id("password"); }
ui::Id domain_field_id() { return field_id("domain"); }
ui::Id address_field_id() { return field_id("address"); }

}  // namespace server_form

ui::Id server_popup_id() { return ui::ui_id_with(ui::kRootId, "server"); }

void focus_stage_field(ui::UiContext& ui, const ServerDialogState& dialog) {
  if (dialog.stage == ServerStage::AddressPage) {
    ui::ui_focus(ui, server_form::address_field_id());
  } else if (dialog.name.empty()) {
    ui::ui_focus(ui, server_form::name_field_id());
  } else {
    ui::ui_focus(ui, server_form::password_field_id());
  }
}

// The frame that started the request was declared before it: the next one shows its busy status (and
// no longer the last attempt's message) while the server is asked.
void start_request(AppState& state, std::optional<ServerRequest> request) {
  if (!state.server_dialog) return;
  request_redraw(state);
  start_server_request(*state.server_dialog, std::move(request));
}

std::string smb_location_url(const SmbLocation& location) {
  std::string url = "smb://";
  if (location.user) {
    if (!location.domain.empty()) url += percent_encode(location.domain) + ";";
    url += percent_encode(*location.user) + "@";
  }
  url += location.host;
  if (!location.share.empty()) url += "/" + percent_encode(location.share);
  if (!location.path.empty()) url += "/" + percent_encode(location.path);
  return url;
}

void open_server_dialog(AppState& state, std::optional<std::string> address) {
  std::string text;
  std::optional<std::string> local_path;
  std::optional<std::string> section;
  if (address && address->starts_with("smb://")) {
    // Kept as given when it cannot be read: the address page then says what an address looks like.
    text = *address;
    std::optional<SmbLocation> parsed = parse_smb_location(*address);
    // A section file names its notebook, the folder it lies in.
    const std::size_t slash = parsed ? parsed->path.find_last_of('/') : std::string::npos;
    if (parsed && slash != std::string::npos &&
        onestore::ends_with_ascii_folded(std::string_view(parsed->path).substr(slash + 1), ".one")) {
      section = parsed->path.substr(slash + 1);
      parsed->path.resize(slash);
      text = smb_location_url(*parsed);
    }
  } else if (address) {
    if (const std::optional<MountedShare> mount = smb_mount_for_path(*address))
      if (const std::optional<SmbLocation> share = mounted_share_location(mount->source, mount->below, mount->options))
        text = smb_location_url(*share);
    local_path = *address;
  }
  ServerDialog dialog;
  dialog.state = new_server_dialog_state(std::move(text), remember_password_option().has_value());
  dialog.wake = [proxy = state.proxy] { (void)proxy.post(user_event::Repaint{}); };
  ServerDialogState& form = dialog.state;
  form.local_path = std::move(local_path);
  form.section = std::move(section);
  std::optional<ServerRequest> request;
  if (address) {
    form.open_when_ready = true;
    // A named place is connected to at once, its host first: the sign-in follows once it answered.
    request = pending_server_entry(form);
    if (form.location) {
      form.sign_in_when_reached = true;
      if (!form.location->user) {
        form.guest = true;
        ui::ui_wipe_secret(form.password);
      }
    }
  }
  state.server_dialog = std::move(dialog);
  start_request(state, std::move(request));
  ui::ui_open_popup(state.ui, server_popup_id());
  focus_stage_field(state.ui, state.server_dialog->state);
  request_redraw(state);
}

}  // namespace quillmere
