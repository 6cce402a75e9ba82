#include "quillmere/app/views/body/welcome.hpp"

#include <algorithm>
#include <cstdio>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/commands/server_actions.hpp"
#include "quillmere/library/display_names.hpp"

namespace quillmere {

namespace welcome_detail {

// The muted heading over a list of the welcome view, one list line tall.
void list_heading(ui::UiContext& ui, std::string_view key, std::string_view text) {
  ui::NodeStyle heading;
  heading.text = text;
  heading.width = ui::SizeSpec::fill(1);
  heading.height = ui::SizeSpec::fixed(2 * ui.theme.text_size);
  heading.text_color = ui.theme.muted_text;
  (void)ui::ui_leaf(ui, ui::IdKey::of(key), heading);
}

// A line of such a list: a button with its icon and text, as wide as it can be.
ui::NodeStyle list_line(const ui::UiContext& ui, std::string_view text, std::string_view icon) {
  ui::NodeStyle line;
  line.text = text;
  line.icon = icon;
  line.width = ui::SizeSpec::fill(1);
  line.height = ui::SizeSpec::fixed(2 * ui.theme.text_size);
  line.padding = {8, 0};
  line.gap = 6;
  line.radius = 4;
  line.hover_background = ui::color_mix_35(ui.theme);
  line.text_color = ui.theme.text;
  line.role = ui::access_role::Button;
  line.flags = ui::node_flag::clickable;
  return line;
}

}  // namespace welcome_detail

std::vector<WelcomeRow> welcome_rows(bool desktop_entry_installed) {
  std::vector<WelcomeRow> rows{
      {"new", draw::icons::kNewNotebook, "New Notebook", action::Welcome{WelcomeAction::NewNotebook}},
      {"open", draw::icons::kOpen, "Open Existing", action::Welcome{WelcomeAction::OpenExisting}},
      {"server", draw::icons::kServer, "Open Notebook from Server\xE2\x80\xA6", action::Welcome{WelcomeAction::OpenServer}},
  };
  if (!desktop_entry_installed)
    rows.push_back({"install", draw::icons::kInstall, "Install Quillmere",
                    action::Welcome{WelcomeAction::InstallDesktopEntry}});
  return rows;
}

draw::Point empty_view_origin(float width, float height) {
  return {(width - kEmptyViewWidth) * 0.5f, std::max(height * 0.4f - 60, 0.0f)};
}

void empty_view(AppState& state, const FramePalette& palette, ui::Id id, ui::Rgba background,
                std::string_view title, std::span<const WelcomeRow> rows, std::span<const std::string> servers,
                std::span<const std::string> notebooks) {
  ui::UiContext& ui = state.ui;
  const std::optional<ui::Rect> last = ui::ui_last_rect(ui, id);
  const draw::Point origin = last ? empty_view_origin(last->x1 - last->x0, last->y1 - last->y0) : draw::Point{0, 0};
  // Placed by last frame's size: the first frame asks for another, which puts the column in its place
  // (a snapshot waits while the interface is animating).
  if (!last) ui.animating = true;

  ui::NodeStyle outer;
  outer.width = ui::SizeSpec::fill(1);
  outer.height = ui::SizeSpec::fill(1);
  outer.background = background;
  outer.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, id, outer);

  ui::NodeStyle content;
  content.width = ui::SizeSpec::fixed(kEmptyViewWidth);
  content.height = ui::SizeSpec::fit_children();
  content.direction = ui::kDirectionColumn;
  content.gap = 10;
  content.offset = origin;
  ui::ui_add_node(ui, ui::ui_id(ui, "content"), content);

  ui::NodeStyle heading;
  heading.text = title;
  heading.width = ui::SizeSpec::fill(1);
  heading.height = ui::SizeSpec::fixed(28);
  heading.font_size = ui.theme.text_size * 1.4f;
  heading.bold = 1;
  // A title wider than the column wraps onto a second line rather than being cut at the column's edge.
  if (ui::ui_shape_text(ui.text, title, true, false, std::nullopt, ui.frame, *heading.font_size)->width() >
      kEmptyViewWidth) {
    heading.wrap = ui::WrapMode::Wrap;
    heading.height = ui::SizeSpec::content();
  }
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), heading);

  std::optional<ActionRecord> chosen;
  for (const WelcomeRow& row : rows) {
    if (!row.action) break;
    ui::NodeStyle style;
    style.text = row.label;
    style.icon = row.icon;
    style.width = ui::SizeSpec::fill(1);
    style.height = ui::SizeSpec::fixed(40);
    style.padding = {12, 12};
    style.radius = 6;
    style.background = palette.tab;
    style.hover_background = ui::color_mix_35(ui.theme);
    style.text_color = ui.theme.strong_text;
    style.role = ui::access_role::Button;
    style.flags = ui::node_flag::clickable;
    if (ui::ui_leaf(ui, ui::IdKey::of(row.key), style).clicked) chosen = *row.action;
  }
  const std::optional<RecentNotebookChoice> recent = recent_notebook_rows(ui, notebooks);
  const std::optional<SavedServerChoice> server = server_list_rows(ui, palette, servers);
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  queue_action_if_any(state.outcomes, std::move(chosen));
  if (recent) {
    const NavigationTarget target{TargetKind::RecentPlace, notebooks[recent->index], "", std::nullopt,
                                  location_display_name(notebooks[recent->index])};
    if (recent->menu_at) open_context_menu(state, target, *recent->menu_at);
    else if (auto opened = run_navigation_action(state, target, navigation_action::Open{}); !opened)
      std::fprintf(stderr, "%s\n", opened.error().c_str());
  }
  if (server && server->menu_at)
    open_context_menu(state, NavigationTarget{TargetKind::SavedServer, servers[server->index], "", std::nullopt,
                                              std::string(server_rows(std::span(servers).subspan(server->index, 1)).front().label)},
                      *server->menu_at);
  else if (server && server->forget)
    saved_server_action(state, server->index, true);
  else if (server)
    state.outcomes.emplace_back(action::ShowServerDialog{servers[server->index], true});
}

std::vector<std::string> recent_notebooks(std::span<const Place> recent) {
  std::vector<std::string> notebooks;
  for (const Place& place : recent)
    if (std::ranges::find(notebooks, place.notebook) == notebooks.end()) notebooks.push_back(place.notebook);
  return notebooks;
}

std::optional<RecentNotebookChoice> recent_notebook_rows(ui::UiContext& ui, std::span<const std::string> notebooks) {
  if (notebooks.empty()) return std::nullopt;
  welcome_detail::list_heading(ui, "recent notebooks", "Recent Notebooks");
  std::optional<RecentNotebookChoice> chosen;
  for (std::size_t i = 0; i < notebooks.size(); ++i) {
    const std::string name = location_display_name(notebooks[i]);
    const ui::NodeStyle row = welcome_detail::list_line(ui, name, draw::icons::kNotebookList);
    const ui::UiResponse used = ui::ui_leaf(ui, ui::IdKey::indexed("notebook", i), row);
    const ui::Id id = ui::ui_id_indexed(ui::ui_current_parent(ui), "notebook", i);
    // Two notebooks of one name tell themselves apart by their paths.
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->description = notebooks[i];
    if (used.clicked) chosen = RecentNotebookChoice{i, std::nullopt};
    if (used.context_click) chosen = RecentNotebookChoice{i, used.context_click};
  }
  return chosen;
}

std::vector<ServerRow> server_rows(std::span<const std::string> locations) {
  constexpr std::string_view kScheme = "smb://";
  std::vector<ServerRow> rows;
  rows.reserve(locations.size());
  for (std::string_view location : locations) {
    std::string_view label = location;
    if (label.starts_with(kScheme)) label.remove_prefix(kScheme.size());
    rows.push_back({label, "Server", location});
  }
  return rows;
}

std::optional<SavedServerChoice> server_list_rows(ui::UiContext& ui, const FramePalette& palette,
                                                  std::span<const std::string> servers) {
  if (servers.empty()) return std::nullopt;
  const float line = 2 * ui.theme.text_size;
  welcome_detail::list_heading(ui, "recent", "Recent Servers");
  std::optional<SavedServerChoice> chosen;
  const std::vector<ServerRow> rows = server_rows(servers);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ui::NodeStyle row;
    row.width = ui::SizeSpec::fill(1);
    row.height = ui::SizeSpec::fixed(line);
    row.gap = 4;
    ui::ui_add_node(ui, ui::ui_id_indexed(ui::ui_current_parent(ui), "saved", i), row);
    const std::string_view shown = rows[i].label;
    const ui::NodeStyle connect = welcome_detail::list_line(ui, shown, draw::icons::kServer);
    const ui::UiResponse used = ui::ui_leaf(ui, ui::IdKey::of("connect"), connect);
    if (ui::AccessNode* node = ui::ui_node_access(ui, ui::ui_id(ui, "connect"))) node->description = rows[i].kind;
    if (used.clicked) chosen = SavedServerChoice{i, false, std::nullopt};
    if (used.context_click) chosen = SavedServerChoice{i, false, used.context_click};
    if (body_icon_button(ui, "remove", draw::icons::kClose, false, palette).clicked)
      chosen = SavedServerChoice{i, true, std::nullopt};
    if (ui::AccessNode* node = ui::ui_node_access(ui, ui::ui_id(ui, "remove")))
      node->label = "Remove " + std::string(shown);
    ui::ui_pop(ui);
  }
  return chosen;
}

}  // namespace quillmere
