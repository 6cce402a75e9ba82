#include "quillmere/app/views/server/server_dialog.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/views/body/welcome.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/commands/server_actions.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/server/server_rows.hpp"
#include "quillmere/app/services/server/server_opening.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/desktop/keyring.hpp"

namespace quillmere {

namespace server_dialog_detail {

constexpr float kWidth = 480;
constexpr std::string_view kBreadcrumbSeparator = " \u25B8 ";

// What the frame's declaration reports.
struct Declared {
  std::optional<std::size_t> folder;
  bool back = false;
  bool cancel = false;
  bool confirm = false;  // Open or Connect
  std::optional<SavedServerChoice> recent;
};

ui::Id under_popup(std::string_view key) { return ui::ui_id_with(server_popup_id(), key); }

// The host as written, with its port: two servers on one host are two places.
std::string host_shown(const ServerDialogState& dialog) { return dialog.location ? dialog.location->host : std::string(); }

std::string breadcrumb(const SmbLocation& location) {
  std::string text = location.host;
  const auto part = [&](std::string_view piece) {
    if (piece.empty()) return;
    text += kBreadcrumbSeparator;
    text += piece;
  };
  part(location.share);
  std::string_view path = location.path;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    part(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return text;
}

ui::NodeStyle line_style(std::string_view text, float u) {
  ui::NodeStyle style;
  style.text = text;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(2 * u);
  style.wrap = ui::WrapMode::Ellipsize;
  return style;
}

ui::NodeStyle field_style(const ui::UiTheme& theme, float u) {
  ui::NodeStyle field;
  field.width = ui::SizeSpec::fill(1);
  field.height = ui::SizeSpec::fixed(2 * u);
  field.padding = {6, 0};
  field.radius = 4;
  field.background = theme.field_background;
  field.border_color = theme.border;
  return field;
}

void entry_row(ui::UiContext& ui, ui::Id id, std::string_view icon, std::string_view text, bool clickable,
               std::optional<ui::Rgba> colour, float u, bool& clicked) {
  ui::NodeStyle row;
  row.text = text;
  row.icon = icon;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fixed(2 * u);
  row.padding = {8, 0};
  row.gap = 6;
  row.radius = 4;
  row.text_color = colour;
  row.wrap = ui::WrapMode::Ellipsize;
  if (clickable) {
    row.hover_background = ui::color_mix_35(ui.theme);
    row.flags = ui::node_flag::clickable;
    row.role = ui::access_role::Button;
  }
  ui::ui_add_node(ui, id, row);
  ui::ui_pop(ui);
  clicked = clickable && ui::ui_response(ui, id).clicked;
}

void browse_list(ui::UiContext& ui, const ServerDialogState& dialog, float u, Declared& declared) {
  const bool server_top = !dialog.location || dialog.location->share.empty();
  if (dialog.location) {
    const std::string shown = breadcrumb(*dialog.location);  // the style only views its text
    ui::NodeStyle place = line_style(shown, u);
    place.text_color = ui.theme.muted_text;
    place.flags = ui::node_flag::clip_children;
    (void)ui::ui_leaf(ui, ui::IdKey::of("place"), place);
  }
  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fixed(18 * u + 8);
  list.direction = ui::kDirectionColumn;
  list.padding = {4, 4};
  list.radius = 4;
  list.background = ui.theme.field_background;
  list.border_color = ui.theme.border;
  list.flags = ui::node_flag::clip_children;
  const ui::Id entries = ui::ui_add_node(ui, ui::ui_id(ui, "entries"), list);
  if (ui::AccessNode* node = ui::ui_node_access(ui, entries)) node->label = "Folders";
  const std::vector<std::string>& folders = server_top ? dialog.listing.shares : dialog.listing.folders;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    bool clicked = false;
    entry_row(ui, ui::ui_id_indexed(entries, "folder", i), server_top ? draw::icons::kServer : draw::icons::kOpen,
              folders[i], true, std::nullopt, u, clicked);
    if (clicked) declared.folder = i;
  }
  for (std::size_t i = 0; i < dialog.listing.sections.size(); ++i) {
    bool clicked = false;
    entry_row(ui, ui::ui_id_indexed(entries, "section", i), draw::icons::kNotebookList,
              section_display_name(dialog.listing.sections[i]), false, ui.theme.strong_text, u, clicked);
  }
  if (folders.empty() && dialog.listing.sections.empty()) {
    ui::NodeStyle empty = line_style(server_top ? "No shared folders." : "No folders here.", u);
    empty.padding = {8, 0};
    empty.text_color = ui.theme.muted_text;
    (void)ui::ui_leaf(ui, ui::IdKey::of("empty"), empty);
  }
  ui::ui_pop(ui);
}

// Declares the dialog; what the user did this frame.
Declared declare(AppState& state, ServerDialogState& dialog, bool& guest_toggled, bool& remember_toggled) {
  ui::UiContext& ui = state.ui;
  const float u = ui.theme.text_size;
  Declared declared;
  ui::ui_place_popup(ui, server_popup_id(), ui::access_role::Dialog, ui::Placement{ui::placement_kind::Modal, {}},
                     kWidth);
  ui::UiNode& panel = ui.nodes[ui.parent_stack.back()];
  panel.padding = {16, 12};
  panel.gap = 6;
  panel.radius = 8;
  if (ui::AccessNode* node = ui::ui_node_access(ui, server_popup_id())) node->label = "Open Notebook from Server";

  std::string title;
  switch (dialog.stage) {
    case ServerStage::AddressPage:
      title = "Connect to Server";
      break;
    case ServerStage::SignInPage:
      title = "Enter your name and password for the server \u201C" + host_shown(dialog) + "\u201D.";
      break;
    case ServerStage::BrowsePage:
      title = "Choose a Notebook";
      break;
  }
  ui::NodeStyle heading = line_style(title, u);
  heading.bold = 1;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), heading);

  const ui::NodeStyle field = field_style(ui.theme, u);
  switch (dialog.stage) {
    case ServerStage::BrowsePage:
      browse_list(ui, dialog, u, declared);
      break;
    case ServerStage::SignInPage:
      guest_toggled = check_box(ui, under_popup("guest"), "Connect as guest", dialog.guest).clicked;
      if (!dialog.guest) {
        server_form::name_row(ui, "Name:", dialog.name, field);
        server_form::password_row(ui, "Password:", dialog.password, field);
        server_form::domain_row(ui, "Domain:", dialog.domain, field);
        if (dialog.remember != RememberOption::Unavailable)
          if (const std::optional<std::string> label = remember_password_option())
            remember_toggled =
                check_box(ui, under_popup("remember"), *label, dialog.remember == RememberOption::On).clicked;
      }
      break;
    case ServerStage::AddressPage:
      server_form::address_row(ui, "Server Address:", dialog.address, field);
      declared.recent = server_list_rows(ui, FramePalette{}, state.settings.servers);
      break;
  }

  const bool no_target = dialog.stage == ServerStage::BrowsePage && !server_dialog_target(dialog);
  std::optional<std::string_view> status_text;
  if (dialog.status) status_text = *dialog.status;
  else if (no_target) status_text = kServerOpenHint;
  if (status_text) {
    ui::NodeStyle status;
    status.text = *status_text;
    status.width = ui::SizeSpec::fill(1);
    status.height = ui::SizeSpec::content();
    status.padding = {0, 4};
    status.wrap = ui::WrapMode::Wrap;
    const bool message = dialog.status && !dialog.busy;
    status.text_color = message ? ui::Rgba{0.77f, 0.16f, 0.12f, 1} : ui.theme.muted_text;
    (void)ui::ui_leaf(ui, ui::IdKey::of("status"), status);
  }

  ui::NodeStyle buttons;
  buttons.width = ui::SizeSpec::fill(1);
  buttons.height = ui::SizeSpec::fit_children();
  buttons.padding = {0, 8};
  buttons.gap = 8;
  const ui::Id row = ui::ui_add_node(ui, ui::ui_id(ui, "buttons"), buttons);
  if (dialog.stage != ServerStage::AddressPage)
    declared.back = text_button(ui, ui::ui_id_with(row, "back"), "Back").clicked;
  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1, 0);
  space.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_leaf(ui, ui::IdKey::of("space"), space);
  declared.cancel = text_button(ui, ui::ui_id_with(row, "cancel"), "Cancel").clicked;
  if (dialog.stage != ServerStage::BrowsePage) {
    declared.confirm = text_button(ui, ui::ui_id_with(row, "connect"), "Connect").clicked;
  } else if (!no_target) {
    declared.confirm = text_button(ui, ui::ui_id_with(row, "open"), "Open").clicked;
  } else {
    // Nothing to open here: the button is shown, faded, and takes no click.
    ui::NodeStyle open;
    open.text = "Open";
    open.width = ui::SizeSpec::content();
    open.height = ui::SizeSpec::fixed(2 * u);
    open.padding = {0.75f * u, 0};
    open.radius = 4;
    open.text_align = ui::kAlignCentre;
    open.background = ui.theme.background_tone1;
    open.text_color = ui.theme.muted_text;
    (void)ui::ui_leaf(ui, ui::IdKey::of("open"), open);
  }
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  return declared;
}

// The recent list with `text` in front, once; saved when it changed.
void remember_server(AppState& state, const std::string& text) {
  std::vector<std::string>& servers = state.settings.servers;
  const std::vector<std::string> before = servers;
  std::erase(servers, text);
  servers.insert(servers.begin(), text);
  if (servers == before) return;
  keep_settings(state);
}

// The keyring's password, never a prompt of the desktop's: without one the form asks.
const KeyringAccess kKeptPasswordOnly{.secret_tool = std::nullopt, .prompt = false};

void keep_password(const ServerDialogState& dialog, const SmbLocation& location) {
  if (dialog.remember != RememberOption::On || dialog.guest) return;
  if (auto kept = keyring_store(keyring_server(location), server_dialog_credentials(dialog)); !kept) {
    const std::string& host = location.host;  // with its port, as the keyring keys it
    std::fprintf(stderr, "Keeping the password for %s: %s\n", host.c_str(), kept.error().c_str());
    // The user asked for it to be kept: without this they would learn only at the next start that it
    // was not, when the notebook opens without signing in.
    show_message_detached(MessageKind::Warning, std::string(kCouldntKeepPassword),
                          "The password for \u201C" + host + "\u201D could not be kept: " + kept.error() +
                              ". Sign in again the next time the notebook opens.");
  }
}

void close_server_dialog(AppState& state) {
  ui::ui_close_popups(state.ui, server_popup_id());
  state.ui.focused = page_node_id();
  state.server_dialog.reset();
}

// The sign-in of a named place whose host answered: a guest's at once, a user's with the password the
// keyring keeps (never a prompt of the desktop's); without one the form asks, its name filled in.
std::optional<ServerRequest> kept_sign_in(ServerDialogState& form) {
  if (!form.location) return std::nullopt;
  if (!form.guest) {
    auto found = keyring_lookup(keyring_server(*form.location), kKeptPasswordOnly);
    if (!found) return std::nullopt;
    form.password = std::move(found->password);
  }
  return pending_server_entry(form);
}

}  // namespace server_dialog_detail

std::string recent_server_text(const SmbLocation& location) {
  SmbLocation server = location;
  server.share.clear();
  server.path.clear();
  return smb_location_url(server);
}

void open_server_target(AppState& state, const ServerLogin& target) {
  using namespace server_dialog_detail;
  ui::ui_close_popups(state.ui, server_popup_id());
  const std::string url = smb_location_url(target.location);
  const std::optional<std::string> local_path = state.server_dialog ? state.server_dialog->state.local_path : std::nullopt;
  std::optional<std::string> named = state.server_dialog ? state.server_dialog->state.section : std::nullopt;
  state.server_dialog.reset();
  const ServerCredentials credentials{target.user, target.password, target.domain};
  const std::string shown_notebook = state.section_view ? state.section_view->notebook : std::string();
  if (local_path) {
    std::optional<std::string> section;
    if (state.section_view && shown_notebook == *local_path) section = state.section_view->path;
    spawn_server_open_job(state.workers, OpenServerRequest{notebook_change_events(state.proxy), nullptr, *local_path,
                                                           target.location, credentials, state.cache_dir.string(),
                                                           std::move(section)});
    return;
  }
  LibraryHandle reused;
  if (LibraryHandle open = find_open_library(state, url); open && open->offline && open->server) {
    // Shown as this computer kept it: signed in to now, it takes its place where it is.
    return sign_in_offline_library(state, open, credentials);
  } else if (open && !unavailable_text(*open)) {
    reused = std::move(open);
  }
  if (state.library && state.library->path == url) return;
  spawn_server_open_job(state.workers, OpenServerRequest{notebook_change_events(state.proxy), std::move(reused), url,
                                                         target.location, credentials, state.cache_dir.string(),
                                                         std::move(named)});
}

void build_server_dialog(AppState& state) {
  using namespace server_dialog_detail;
  if (!state.server_dialog) return;
  ui::UiContext& ui = state.ui;
  if (!ui::ui_popup_is_open(ui, server_popup_id())) {
    state.server_dialog.reset();
    return;
  }
  ServerDialog& dialog = *state.server_dialog;
  ServerDialogState& form = dialog.state;

  const ServerStage stage_before = form.stage;
  if (const std::optional<SmbLocation> signed_in = take_server_answers(dialog)) {
    keep_password(form, *signed_in);
    remember_server(state, recent_server_text(*signed_in));
  }
  if (form.sign_in_when_reached && !form.busy) {
    form.sign_in_when_reached = false;
    if (form.stage == ServerStage::SignInPage) start_request(state, kept_sign_in(form));
  }
  if (form.open_when_ready)
    if (const std::optional<ServerLogin> target = server_dialog_target(form)) return open_server_target(state, *target);

  std::vector<ui::Id> enter_fields;
  if (form.stage == ServerStage::AddressPage) {
    enter_fields = {server_form::address_field_id()};
  } else if (form.stage == ServerStage::SignInPage && !form.guest) {
    enter_fields = {server_form::name_field_id(), server_form::password_field_id(), server_form::domain_field_id()};
  }
  // The host answered: the sign-in's first field to fill.
  if (stage_before == ServerStage::AddressPage && form.stage == ServerStage::SignInPage) focus_stage_field(ui, form);
  const bool enter = take_dialog_enter(ui, enter_fields);

  bool guest_toggled = false, remember_toggled = false;
  const Declared declared = declare(state, form, guest_toggled, remember_toggled);
  if (guest_toggled) form.guest = !form.guest;
  if (remember_toggled)
    form.remember = form.remember == RememberOption::On ? RememberOption::Off : RememberOption::On;

  if (declared.cancel) return close_server_dialog(state);
  // A secondary click on a recent row has no menu here; only its buttons act.
  if (declared.recent && !declared.recent->menu_at)
    return saved_server_action(state, declared.recent->index, declared.recent->forget);
  if (declared.folder) return start_request(state, server_dialog_open_folder(form, *declared.folder));
  if (declared.back) return start_request(state, server_dialog_back(form));
  if ((declared.confirm || enter) && !form.busy) {
    if (form.stage == ServerStage::BrowsePage) {
      if (const std::optional<ServerLogin> target = server_dialog_target(form)) open_server_target(state, *target);
      return;
    }
    start_request(state, pending_server_entry(form));
  }
}

}  // namespace quillmere
