// The navigation context menu of a notebook, a section, a group or a page.
//
// Index
//   rows and targets: the row makers, the target's notebook, section and place in the open list
//   the menus' rows: a notebook's, a section's or group's, a page's, and their destinations
//   the sub-menus beside their rows
//   the chosen rows run: a notebook's actions, an item's actions
//   the menu opened, the sync row, the menu's rows and destinations, links and theme scopes
//   the pending page action and the menu declared each frame
#include "quillmere/app/views/navigation/navigation_menu.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/welcome.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/commands/server_actions.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/views/dialogs/save_as.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/commands/recycle.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/sync/sync_state.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/unread/unread_marks.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace navigation_menu_detail {

namespace na = navigation_action;
using Result = std::expected<void, std::string>;

// Where a notebook keeps the pages deleted from its sections.
constexpr std::string_view kRecycleBinPagesPath = "OneNote_RecycleBin/OneNote_DeletedPages.one";
constexpr const char* kDeleteSectionQuestion = "Are you sure you want to move this section to this notebook's Recycle Bin?";
constexpr const char* kDeleteGroupQuestion =
    "Are you sure you want to move the sections in this section group to this notebook's Recycle Bin?";

NavigationEntry row(std::string label, NavigationAction action, bool separator = false, bool enabled = true) {
  return NavigationEntry{std::move(label), std::move(action), NavigationSubmenu::None, enabled, separator};
}
NavigationEntry submenu_row(std::string label, NavigationSubmenu submenu, bool enabled, bool separator = false) {
  return NavigationEntry{std::move(label), std::nullopt, submenu, enabled, separator};
}

// The listing of the target's notebook: the shown one's, or another open notebook's read from its handle.
std::optional<ShownLibrary> target_library(const AppState& state, const NavigationTarget& target) {
  if (state.library && state.library->path == target.notebook) return *state.library;
  if (const LibraryHandle open = find_open_library(state, target.notebook)) return shown_library_of(*open, open->path);
  return std::nullopt;
}

// The window's handle of the target's notebook, when it is open.
const LibraryHandle* target_handle(const AppState& state, const NavigationTarget& target) {
  for (const LibraryHandle& open : state.open_libraries)
    if (open && open->path == target.notebook) return &open;
  if (state.open_library && state.open_library->path == target.notebook) return &state.open_library;
  return nullptr;
}

std::optional<ShownSection> target_section(const AppState& state, const NavigationTarget& target) {
  const std::optional<ShownLibrary> library = target_library(state, target);
  if (!library) return std::nullopt;
  const std::optional<std::size_t> at = section_index(*library, target.path);
  if (!at) return std::nullopt;
  return library->sections[*at];
}

// A notebook folder is open for the target: not a section file on its own, not nothing.
bool notebook_folder_open(const AppState& state, const NavigationTarget& target) {
  const std::optional<ShownLibrary> library = target_library(state, target);
  return library && library->kind == ShownLibraryKind::NotebookFolder;
}

bool within(std::string_view path, std::string_view group) {
  return path.size() > group.size() && path.starts_with(group) && path[group.size()] == '/';
}

// The section a notebook or a group opens on: its first listed one outside the recycle bin.
std::optional<std::string> first_section_in(const ShownLibrary& library, std::string_view group) {
  for (const ShownSection& section : library.sections) {
    if (is_recycle_bin_path(section.path)) continue;
    if (group.empty() || within(section.path, group)) return section.path;
  }
  return std::nullopt;
}

// The open section's path in its notebook, when the target's notebook is the one shown.
std::optional<std::string> current_section_path(const AppState& state, const NavigationTarget& target) {
  const std::optional<ShownLibrary> library = target_library(state, target);
  if (!library || !state.section_view || !state.section_view->section) return std::nullopt;
  return library_section_path(*library, state.section_view->path);
}

bool page_in_current_section(const AppState& state, const NavigationTarget& target) {
  return current_section_path(state, target) == target.path;
}

// The open notebooks in their list order.
std::span<const LibraryHandle> open_notebooks(const AppState& state) { return state.open_libraries; }
// The notebook's place in the open list, found by its handle; none when it is not there.
std::optional<std::size_t> open_list_position(const AppState& state, const NavigationTarget& target) {
  const LibraryHandle* handle = target_handle(state, target);
  const std::span<const LibraryHandle> open = open_notebooks(state);
  for (std::size_t i = 0; handle != nullptr && i < open.size(); ++i)
    if (open[i].get() == handle->get()) return i;
  return std::nullopt;
}

// The page's level and the level of the page before it in the shown page list; a page not listed
// counts as level 1 with none before it.
struct PageLevels {
  std::uint32_t level = 1;
  std::optional<std::uint32_t> before;
};
PageLevels page_levels(const AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view) return {};
  const auto& pages = state.section_view->pages;
  const auto found = std::ranges::find(pages, page, &onestore::PageListEntry::page);
  if (found == pages.end()) return {};
  PageLevels levels{found->level, std::nullopt};
  if (found != pages.begin()) levels.before = std::prev(found)->level;
  return levels;
}

std::vector<NavigationEntry> notebook_rows(const AppState& state, const NavigationTarget& target) {
  const bool folder = notebook_folder_open(state, target);
  const LibraryHandle* handle = target_handle(state, target);
  // A local folder's engine only watches it; there is nothing on a server to synchronize with.
  const bool engine = handle != nullptr && (*handle)->background.has_value() && is_server_location(target.notebook);
  const std::optional<std::size_t> at = open_list_position(state, target);
  const std::size_t count = open_notebooks(state).size();
  const bool first = !at || *at == 0;
  const bool last = !at || *at + 1 >= count;
  const bool server = is_server_location(target.notebook);
  return {
      row("Rename\u2026", na::Rename{}),
      row("Save As\u2026", na::SaveAs{}, false, folder),
      row("Sync This Notebook Now", na::SyncNow{}, false, engine),
      row("Close This Notebook", na::Close{}),
      row("Copy Link to Notebook", na::CopyLink{}, true),
      row("New Section", na::NewSection{}, true),
      row("New Section Group", na::NewSectionGroup{}),
      row(std::string(command_label(Command::NewNotebook)), na::NewNotebook{}),
      row("Mark Notebook as Read", na::MarkNotebookRead{}, true, notebook_has_unread(state, target.notebook)),
      row("Move Up", na::MoveNotebook{true}, true, !first),
      row("Move Down", na::MoveNotebook{false}, false, !last),
      row(std::string(command_label(Command::ShowNotebook)), na::OpenFolder{}, true, !server),
      row("Theme\u2026", na::Theme{}),
      row("Notebook Recycle Bin", na::RecycleBin{}, true, folder),
      row("Properties\u2026", na::Properties{}, false, folder),
      row("New iCloud Notebook\u2026", na::NewCloudNotebook{}, true),
  };
}

std::vector<NavigationEntry> section_rows(const AppState& state, const NavigationTarget& target, bool destinations) {
  // A section file shown on its own, or one the notebook does not list, has no file to keep a colour in.
  const bool colours = target_section(state, target).has_value() && notebook_folder_open(state, target);
  if (is_recycle_bin_path(target.path))
    return {
        row("Save As\u2026", na::SaveAs{}),
        submenu_row("Restore To", NavigationSubmenu::Move, destinations),
        row("Empty Recycle Bin", na::EmptyRecycleBin{}, true),
        submenu_row("Section Color", NavigationSubmenu::Colours, colours, true),
    };
  // The print dialog works on the page and the section shown, so only the shown section's menu offers it.
  const bool shown = current_section_path(state, target) == target.path;
  const auto command_row = [&](Command command, bool separator) {
    return row(std::string(command_label(command)), na::RunCommand{command}, separator,
               shown && command_state(state, command, {}).enabled);
  };
  return {
      row("Rename", na::Rename{}),
      row("Save As\u2026", na::SaveAs{}),
      row("Delete", na::Delete{}),
      submenu_row("Move", NavigationSubmenu::Move, destinations),
      row("New Section", na::NewSection{}, true),
      row("New Section Group", na::NewSectionGroup{}),
      row("Password Protect This Section\u2026", na::PasswordProtect{}, true, notebook_folder_open(state, target)),
      submenu_row("Section Color", NavigationSubmenu::Colours, colours),
      row("Show in Files", na::OpenFolder{}, false, !is_server_location(target.notebook)),
      row("Theme\u2026", na::Theme{}),
      command_row(Command::ExportPdf, true),
      command_row(Command::Print, false),
  };
}

std::vector<NavigationEntry> page_rows(const AppState& state, const NavigationTarget& target, bool destinations) {
  if (is_recycle_bin_path(target.path))
    return {
        row("Delete", na::Delete{}),
        submenu_row("Restore To", NavigationSubmenu::Move, destinations, true),
        submenu_row("Copy To", NavigationSubmenu::Copy, destinations),
    };
  std::vector<NavigationEntry> rows{
      row("Rename", na::Rename{}),
      row("Delete", na::Delete{}),
      submenu_row("Move to Section", NavigationSubmenu::Move, destinations),
      row("Copy Link to Page", na::CopyLink{}, true),
      row("New Page", na::NewPage{}, true),
      row("New Subpage", na::NewSubpage{}),
      row("Theme\u2026", na::Theme{}, true),
  };
  if (!target.page || !page_in_current_section(state, target)) return rows;
  const PageLevels levels = page_levels(state, *target.page);
  const bool make = levels.before && levels.level <= *levels.before && levels.level <= 2;
  rows.push_back(row("Make Subpage", na::MakeSubpage{}, true, make));
  rows.push_back(row("Promote Subpage", na::PromoteSubpage{}, false, levels.level >= 2));
  const bool shown = state.page_variants.showing_versions == target.page;
  const onestore::PageVersions* versions = listed_page_versions(state, *target.page);
  const bool any = versions != nullptr && !versions->versions.empty();
  rows.push_back(row(shown ? "Hide Page Versions" : "Show Page Versions", na::PageVersions{!shown}, true, any));
  return rows;
}

// The group a section or a group lies in ("" at the top level).
std::string holding_group(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

void collect_groups(const LibraryGroup& group, std::vector<std::string>& paths) {
  paths.push_back(group.path);
  for (const LibraryGroup& child : group.groups) collect_groups(child, paths);
}

// What a destination row shows: a section by its name, a group by its last name, the top level by the
// notebook's name.
std::string destination_label(const AppState& state, const NavigationTarget& target, const std::string& path) {
  if (target.kind == TargetKind::Page) return section_display_name(path);
  if (!path.empty()) return path.substr(path.rfind('/') + 1);
  const LibraryHandle* handle = target_handle(state, target);
  return handle != nullptr ? (*handle)->name : target.notebook;
}

ui::Id submenu_id(NavigationSubmenu submenu) {
  switch (submenu) {
    case NavigationSubmenu::Move:
      return ui::ui_id_with(context_menu_id(), "move");
    case NavigationSubmenu::Copy:
      return ui::ui_id_with(context_menu_id(), "copy");
    case NavigationSubmenu::Colours:
    case NavigationSubmenu::None:
      break;
  }
  return ui::ui_id_with(context_menu_id(), "colors");
}

// The rows of an open sub-menu beside its row, and what was chosen there.
std::optional<NavigationAction> destination_menu(AppState& state, NavigationSubmenu submenu,
                                                 const NavigationTarget& target) {
  const ui::Id id = submenu_id(submenu);
  if (!ui::ui_popup_is_open(state.ui, id)) return std::nullopt;
  const ui::Placement beside{ui::placement_kind::Beside, ui::ui_last_rect(state.ui, context_menu_id()).value_or(ui::Rect{})};
  if (submenu == NavigationSubmenu::Colours) {
    const std::optional<ShownSection> section = target_section(state, target);
    // The listing keeps 0xRRGGBB; the table, as the files do, 0x00BBGGRR.
    const std::vector<ui::MenuItem> rows = section_colour_rows(
        section.has_value(), section && section->color ? std::optional(stored_color_to_rgb(*section->color)) : std::nullopt,
        state.ui.theme);
    const std::optional<std::size_t> chosen = ui::ui_menu_popup(state.ui, id, beside, rows);
    if (!chosen) return std::nullopt;
    if (*chosen < kNotebookColours.size()) return na::SetColour{kNotebookColours[*chosen].colour};
    return na::SetColour{std::nullopt};
  }
  const std::vector<std::string> destinations = navigation_destinations(state, target);
  std::vector<std::string> labels;
  for (const std::string& path : destinations) labels.push_back(destination_label(state, target, path));
  std::vector<ui::MenuItem> rows(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    rows[i].label = labels[i];
    // A page's destinations show their sections' colours.
    if (const std::optional<ShownSection> section =
            target.kind == TargetKind::Page
                ? target_section(state, {TargetKind::Section, target.notebook, destinations[i], {}, {}})
                : std::nullopt;
        section && section->color)
      rows[i].chip_color = draw::srgb8_to_linear(static_cast<std::uint8_t>(*section->color >> 16),
                                                 static_cast<std::uint8_t>(*section->color >> 8),
                                                 static_cast<std::uint8_t>(*section->color));
  }
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(state.ui, id, beside, rows);
  if (!chosen || *chosen >= destinations.size()) return std::nullopt;
  if (submenu == NavigationSubmenu::Move) return na::MoveTo{destinations[*chosen]};
  return na::CopyTo{destinations[*chosen]};
}

// The folder the notebook lives in: its own, or the one a section file on its own lies in.
std::string notebook_folder(const AppState& state, const NavigationTarget& target) {
  const std::optional<ShownLibrary> library = target_library(state, target);
  if (library && library->kind == ShownLibraryKind::LooseSection)
    return std::filesystem::path(target.notebook).parent_path().string();
  return target.notebook;
}

// The themes dialog for what the menu was opened on, at the scope theme_scope_of named.
void open_themes_for(AppState& state, const NavigationTarget& target, const ThemeScopeRequest& scope) {
  trace_action("themes", {{"scope", std::to_string(scope.kind)}, {"key", scope.key}, {"notebook", scope.notebook}});
  const LibraryHandle* handle = target_handle(state, target);
  // Themes are kept by a notebook folder; a section file on its own has none.
  if (handle == nullptr || !std::holds_alternative<library_content::Notebook>((*handle)->content)) return;
  switch (scope.kind) {
    case 0:
      if (target.page) open_themes_popup(state, ThemeScope::Page, *handle, notebook::page_scope(target.page->guid.bytes));
      return;
    case 1:
      if (const std::optional<LibraryKey> key = find_library_section(**handle, target.path))
        open_themes_popup(state, ThemeScope::Section, *handle, notebook::section_scope(*key));
      return;
    default:
      open_themes_popup(state, ThemeScope::Notebook, *handle, notebook::scope::Notebook{});
  }
}

void copy_link(AppState& state, std::expected<std::string, std::string> link) {
  if (link) {
    trace_action("copy-link", {{"link", *link}});
    if (auto sent = send_clipboard_text(state, std::move(*link)); !sent) link = std::unexpected(sent.error());
  }
  if (!link) tell_failure("Couldn't copy the link", link.error());
}

// The question before a section or a group goes into the recycle bin; true on "Delete".
bool delete_confirmed(const NavigationTarget& target) {
  const std::string title = target.kind == TargetKind::Group ? target.path.substr(target.path.rfind('/') + 1)
                                                              : section_display_name(target.path);
  return ask_question(title, target.kind == TargetKind::Group ? kDeleteGroupQuestion : kDeleteSectionQuestion, "Cancel",
                      "Delete") == QuestionAnswer::Continue;
}

Result run_notebook_action(AppState& state, const NavigationTarget& target, const NavigationAction& chosen) {
  const LibraryHandle* handle = target_handle(state, target);
  return std::visit(
      onestore::overloaded{
          [&](const na::Open&) -> Result {
            if (handle == nullptr) {
              open_path_in_background(state, target.notebook);
              return {};
            }
            const std::optional<ShownLibrary> library = target_library(state, target);
            if (!library) return {};
            if (const std::optional<std::string> first = first_section_in(*library, ""))
              go_to_notebook_place(state, target.notebook, *first, std::nullopt);
            return {};
          },
          [&](const na::Rename&) -> Result { return run_notebook_action(state, target, na::Properties{}); },
          [&](const na::Properties&) -> Result {
            auto summary = read_notebook_summary(target.notebook, state.cache_dir);
            if (!summary) {
              tell_failure("Couldn't show the notebook's properties", std::move(summary.error()));
              return {};
            }
            open_notebook_properties(state, std::move(*summary));
            return {};
          },
          [&](const na::SaveAs&) -> Result {
            if (const std::optional<ShownLibrary> library = target_library(state, target))
              open_save_as_dialog(state, std::make_shared<const ShownLibrary>(*library), std::nullopt, SaveScope::Notebook);
            return {};
          },
          [&](const na::RecycleBin&) -> Result {
            if (handle != nullptr) open_recycle_bin(state, *handle);
            return {};
          },
          [&](const na::EmptyRecycleBin&) -> Result {
            if (handle != nullptr) confirm_empty_recycle_bin(state, *handle);
            return {};
          },
          [&](const na::MarkNotebookRead&) -> Result {
            if (handle != nullptr) mark_open_notebook_read(state, target.notebook);
            return {};
          },
          [&](const na::CopyLink&) -> Result {
            copy_link(state, notebook_link(target.notebook));
            return {};
          },
          [&](const na::NewSection&) -> Result {
            state.outcomes.emplace_back(action::Library{library_action::NewSection{target.notebook, "", ""}});
            return {};
          },
          [&](const na::NewSectionGroup&) -> Result {
            state.outcomes.emplace_back(action::Library{library_action::NewSectionGroup{target.notebook, "", ""}});
            return {};
          },
          [&](const na::OpenFolder&) -> Result {
            if (is_server_location(target.notebook)) return {};
            if (auto opened = desktop_open(notebook_folder(state, target)); !opened)
              tell_failure(std::string(kCouldntOpenNotebookFolder), opened.error());
            return {};
          },
          [&](const na::Close&) -> Result {
            state.outcomes.emplace_back(action::CloseLibrary{target.notebook});
            return {};
          },
          [&](const na::Theme&) -> Result {
            if (auto scope = theme_scope_of(state, target)) open_themes_for(state, target, *scope);
            return {};
          },
          [&](const na::SyncNow&) -> Result {
            if (handle != nullptr && (*handle)->background) notebook::mark_sections_due(*(*handle)->background);
            return {};
          },
          [&](const na::NewNotebook&) -> Result {
            state.outcomes.emplace_back(action::Run{Command::NewNotebook});
            request_redraw(state);
            return {};
          },
          [&](const na::NewCloudNotebook&) -> Result {
            state.outcomes.emplace_back(action::NewCloudNotebook{});
            request_redraw(state);
            return {};
          },
          [&](const na::MoveNotebook& move) -> Result {
            // The sidebar and the saved list follow the new order; at an end nothing changes.
            if (!move_open_library(state, target.notebook, move.up)) return {};
            keep_settings(state);
            return {};
          },
          [&](const auto&) -> Result { return {}; },
      },
      chosen);
}

// A section or a group of the open notebook.
Result run_item_action(AppState& state, const NavigationTarget& target, const NavigationAction& chosen) {
  const bool section = target.kind == TargetKind::Section;
  // A new section or group goes beside a section, inside a group.
  const std::string inside = section ? holding_group(target.path) : target.path;
  return std::visit(
      onestore::overloaded{
          [&](const na::Open&) -> Result {
            if (section) {
              go_to_notebook_place(state, target.notebook, target.path, std::nullopt);
              return {};
            }
            const std::optional<ShownLibrary> library = target_library(state, target);
            if (!library) return {};
            if (const std::optional<std::string> first = first_section_in(*library, target.path))
              go_to_notebook_place(state, target.notebook, *first, std::nullopt);
            return {};
          },
          [&](const na::Rename&) -> Result {
            start_rename(state, rename_target::Section{target.path, target.notebook, section});
            return {};
          },
          [&](const na::Delete&) -> Result {
            if (!delete_confirmed(target)) return {};
            state.outcomes.emplace_back(action::Library{library_action::DeleteSection{target.notebook, target.path}});
            return {};
          },
          [&](const na::MoveTo& move) -> Result {
            state.outcomes.emplace_back(
                action::Library{library_action::MoveSection{target.notebook, target.path, move.destination, std::nullopt}});
            return {};
          },
          [&](const na::NewSection&) -> Result {
            state.outcomes.emplace_back(action::Library{library_action::NewSection{target.notebook, "", inside}});
            return {};
          },
          [&](const na::NewSectionGroup&) -> Result {
            state.outcomes.emplace_back(action::Library{library_action::NewSectionGroup{target.notebook, "", inside}});
            return {};
          },
          [&](const na::SaveAs&) -> Result {
            const std::optional<ShownLibrary> library = target_library(state, target);
            if (section && library)
              open_save_as_dialog(state, std::make_shared<const ShownLibrary>(*library), target.path, SaveScope::Section);
            return {};
          },
          [&](const na::EmptyRecycleBin&) -> Result {
            if (const LibraryHandle* handle = target_handle(state, target); section && handle != nullptr)
              confirm_empty_recycle_bin(state, *handle);
            return {};
          },
          [&](const na::OpenFolder&) -> Result {
            const LibraryHandle* handle = target_handle(state, target);
            if (!section || handle == nullptr) return {};
            const std::optional<std::filesystem::path> file = local_library_path(**handle, target.path);
            if (file) show_in_file_manager(file->string());
            return {};
          },
          [&](const na::Theme&) -> Result {
            if (!section) return {};
            if (auto scope = theme_scope_of(state, target)) open_themes_for(state, target, *scope);
            return {};
          },
          [&](const na::SetColour& set) -> Result {
            if (section)
              state.outcomes.emplace_back(
                  action::Library{library_action::SetSectionColour{target.notebook, target.path, set.colour}});
            return {};
          },
          [&](const na::PasswordProtect&) -> Result {
            if (section) open_password_dialog(state, target.notebook, target.path);
            return {};
          },
          [&](const na::RunCommand& run) -> Result {
            state.outcomes.emplace_back(action::Run{run.command});
            request_redraw(state);
            return {};
          },
          [&](const auto&) -> Result { return {}; },
      },
      chosen);
}

// A page of the shown section.
Result run_page_action(AppState& state, const NavigationTarget& target, const onestore::ExGuid& page,
                       const NavigationAction& chosen) {
  const bool binned = is_recycle_bin_path(target.path);
  // The page at one level more or less, kept in its place; nothing when the level would leave 1 to 3.
  const auto place_at = [&](int step) -> Result {
    if (!state.section_view) return {};
    const auto& pages = state.section_view->pages;
    const auto found = std::ranges::find(pages, page, &onestore::PageListEntry::page);
    if (found == pages.end()) return {};
    const std::int64_t level = static_cast<std::int64_t>(found->level) + step;
    if (level < 1 || level > 3) return {};
    auto placement = onestore::page_placement_in_space(page, static_cast<std::uint32_t>(level));
    if (!placement) return {};
    state.outcomes.emplace_back(action::ReorderPages{{*placement}});
    return {};
  };
  return std::visit(
      onestore::overloaded{
          [&](const na::Rename&) -> Result {
            start_rename(state, rename_target::Page{page});
            return {};
          },
          [&](const na::Delete&) -> Result {
            // Out of the bin a page goes for good, once the user agrees.
            state.outcomes.emplace_back(action::DeletePages{
                binned ? std::nullopt : std::optional<std::string>(kRecycleBinPagesPath), {page}});
            return {};
          },
          [&](const na::MoveTo& move) -> Result {
            state.outcomes.emplace_back(action::MovePageToSection{move.destination, page});
            return {};
          },
          [&](const na::CopyTo& copy) -> Result {
            state.outcomes.emplace_back(action::CopyPageToSection{copy.destination, page});
            return {};
          },
          [&](const na::CopyLink&) -> Result {
            copy_link(state, current_page_link(state, page, std::nullopt));
            return {};
          },
          [&](const na::NewPage&) -> Result {
            state.outcomes.emplace_back(action::CreatePage{false, std::nullopt});
            return {};
          },
          [&](const na::NewSubpage&) -> Result {
            state.outcomes.emplace_back(action::CreatePage{true, page});
            return {};
          },
          [&](const na::MakeSubpage&) -> Result { return place_at(1); },
          [&](const na::PromoteSubpage&) -> Result { return place_at(-1); },
          [&](const na::PageVersions& versions) -> Result {
            state.outcomes.emplace_back(action::ShowPageVersions{page, versions.show});
            return {};
          },
          [&](const na::Theme&) -> Result {
            if (auto scope = theme_scope_of(state, target)) open_themes_for(state, target, *scope);
            return {};
          },
          [&](const auto&) -> Result { return {}; },
      },
      chosen);
}

std::string_view kind_name(TargetKind kind) {
  switch (kind) {
    case TargetKind::Notebook:
      return "notebook";
    case TargetKind::Group:
      return "group";
    case TargetKind::Section:
      return "section";
    case TargetKind::Page:
      return "page";
    case TargetKind::RecentPlace:
      return "recent";
    case TargetKind::SavedServer:
      break;
  }
  return "server";
}

}  // namespace navigation_menu_detail

using namespace navigation_menu_detail;

ui::Id context_menu_id() { return ui::ui_id_with(ui::kRootId, kContextMenuKey); }

void open_context_menu(AppState& state, NavigationTarget target, ui::Point anchor) {
  state.context_menu = ContextMenuTarget{std::move(target), anchor};
  ui::ui_open_popup(state.ui, context_menu_id());
  request_redraw(state);
}

std::vector<ui::MenuItem> section_colour_rows(bool listed, std::optional<std::uint32_t> stored,
                                              const ui::UiTheme& theme) {
  std::vector<ui::MenuItem> rows = color_grid_menu_items(kNotebookColours, theme, listed ? stored : std::nullopt);
  ui::MenuItem none;
  none.label = "None";
  none.separator_before = true;
  none.checked = listed && !stored ? ui::CheckState::Checked : ui::CheckState::Unchecked;
  rows.push_back(none);
  return rows;
}

std::optional<SyncLook> notebook_sync_summary(const AppState& state, std::string_view notebook) {
  if (!state.section_view || !state.section_view->section || state.section_view->notebook != notebook)
    return std::nullopt;
  const bool offline = state.sync.offline || (state.library && unreached_server(state, state.library->path));
  const std::vector<SectionSyncEntry> entries = current_sync_entries(state);
  return SyncLook{sync_summary_line(entries, offline, filetime_now()),
                  sync_look(aggregate_sync_states(entries), offline, false).icon};
}

void open_sync_status(AppState& state, const std::string& notebook, std::optional<ui::Point> anchor) {
  state.sync.notebook = notebook;
  state.sync.anchor = anchor;
  ui::ui_open_popup(state.ui, sync_status_popup_id());
  request_redraw(state);
}

std::vector<NavigationEntry> navigation_menu(const AppState& state, const NavigationTarget& target) {
  const auto destinations = [&] { return !navigation_destinations(state, target).empty(); };
  switch (target.kind) {
    case TargetKind::Notebook:
      return notebook_rows(state, target);
    case TargetKind::Section:
      return section_rows(state, target, destinations());
    case TargetKind::Group:
      return {
          row("Rename", na::Rename{}),
          row("Delete", na::Delete{}),
          submenu_row("Move", NavigationSubmenu::Move, destinations()),
          row("New Section", na::NewSection{}, true),
          row("New Section Group", na::NewSectionGroup{}),
      };
    case TargetKind::Page:
      return page_rows(state, target, destinations());
    case TargetKind::RecentPlace:
    case TargetKind::SavedServer:
      break;
  }
  return {row("Remove from Recent", na::Delete{})};
}

std::vector<std::string> navigation_destinations(const AppState& state, const NavigationTarget& target) {
  std::vector<std::string> paths;
  const std::optional<ShownLibrary> library = target_library(state, target);
  if (!library || library->kind != ShownLibraryKind::NotebookFolder) return paths;
  if (target.kind == TargetKind::Page) {
    for (const ShownSection& section : library->sections)
      if (section.path != target.path && !is_recycle_bin_path(section.path)) paths.push_back(section.path);
    return paths;
  }
  if (target.kind != TargetKind::Section && target.kind != TargetKind::Group) return paths;
  const LibraryHandle* handle = target_handle(state, target);
  const LibraryGroup* root = handle != nullptr ? library_root(**handle) : nullptr;
  if (root == nullptr) return paths;
  std::vector<std::string> groups;
  collect_groups(*root, groups);
  const std::string parent = holding_group(target.path);
  for (std::string& group : groups) {
    if (group == target.path || within(group, target.path) || group == parent) continue;
    if (group == notebook::kRecycleBinFolder || is_recycle_bin_path(group + "/x.one")) continue;
    paths.push_back(std::move(group));
  }
  return paths;
}

std::string notebook_link(std::string_view notebook) {
  std::string link = "onenote:///";
  for (const char c : notebook) {
    if (c == ' ') link += "%20";
    else link += c;
  }
  return link;
}

std::optional<ThemeScopeRequest> theme_scope_of(const AppState& state, const NavigationTarget& target) {
  switch (target.kind) {
    case TargetKind::Notebook:
      return ThemeScopeRequest{2, "", target.notebook};
    case TargetKind::Section: {
      const LibraryHandle* handle = target_handle(state, target);
      if (handle == nullptr) return std::nullopt;
      const std::optional<LibraryKey> key = find_library_section(**handle, target.path);
      if (!key) return std::nullopt;
      return ThemeScopeRequest{1, notebook::hex_lower(*key), target.notebook};
    }
    case TargetKind::Page: {
      // Only a page the open section still lists has a scope.
      if (!target.page || !page_in_current_section(state, target)) return std::nullopt;
      const auto& pages = state.section_view->pages;
      if (std::ranges::find(pages, *target.page, &onestore::PageListEntry::page) == pages.end()) return std::nullopt;
      return ThemeScopeRequest{0, notebook::hex_lower(target.page->guid.bytes), target.notebook};
    }
    case TargetKind::Group:
    case TargetKind::RecentPlace:
    case TargetKind::SavedServer:
      break;
  }
  return std::nullopt;
}

std::expected<void, std::string> run_navigation_action(AppState& state, const NavigationTarget& target,
                                                       const NavigationAction& chosen) {
  switch (target.kind) {
    case TargetKind::Notebook:
      return run_notebook_action(state, target, chosen);
    case TargetKind::Section:
    case TargetKind::Group:
      return run_item_action(state, target, chosen);
    case TargetKind::RecentPlace: {
      if (std::holds_alternative<na::Open>(chosen)) {
        open_path_in_background(state, target.notebook);
        return {};
      }
      if (!std::holds_alternative<na::Delete>(chosen)) return {};
      auto& recent = state.navigation.recent;
      const auto gone = std::ranges::remove(recent, target.notebook, &Place::notebook);
      recent.erase(gone.begin(), gone.end());
      keep_settings(state);
      return {};
    }
    case TargetKind::SavedServer: {
      const auto& servers = state.settings.servers;
      const auto found = std::ranges::find(servers, target.notebook);
      if (found == servers.end()) return {};
      const bool forget = std::holds_alternative<na::Delete>(chosen);
      if (forget || std::holds_alternative<na::Open>(chosen))
        saved_server_action(state, static_cast<std::size_t>(found - servers.begin()), forget);
      return {};
    }
    case TargetKind::Page:
      break;
  }
  if (!target.page) return {};
  if (std::holds_alternative<na::Open>(chosen) || !page_in_current_section(state, target)) {
    go_to_notebook_place(state, target.notebook, target.path, target.page);
    if (!std::holds_alternative<na::Open>(chosen)) state.pending_page_action = PendingPageAction{target, chosen};
    return {};
  }
  return run_page_action(state, target, *target.page, chosen);
}

void run_pending_page_action(AppState& state) {
  if (!state.pending_page_action) return;
  // Still on its way: the section opening, or its page waiting to be shown.
  const bool opening = state.workers.pending_since.has_value() ||
                       std::ranges::any_of(state.outcomes, [](const ActionRecord& record) {
                         return std::holds_alternative<action::GoToPage>(record) ||
                                std::holds_alternative<action::Library>(record);
                       });
  if (opening) return;
  const PendingPageAction pending = std::move(*state.pending_page_action);
  state.pending_page_action.reset();
  if (!state.section_view || state.section_view->current_page != pending.target.page ||
      !page_in_current_section(state, pending.target))
    return;  // something else is shown: the row is dropped
  if (auto ran = run_navigation_action(state, pending.target, pending.action); !ran)
    std::fprintf(stderr, "%s\n", ran.error().c_str());
}

std::optional<std::expected<void, std::string>> navigation_context_menu(AppState& state) {
  if (!state.context_menu) return std::nullopt;
  if (!ui::ui_popup_is_open(state.ui, context_menu_id())) {
    state.context_menu.reset();  // closing the menu in any way forgets its item
    return std::nullopt;
  }
  const ContextMenuTarget menu = *state.context_menu;
  std::vector<NavigationEntry> entries = navigation_menu(state, menu.target);
  // How the notebook stands, above its rows, while a section of it is open.
  const std::optional<SyncLook> summary =
      menu.target.kind == TargetKind::Notebook ? notebook_sync_summary(state, menu.target.notebook) : std::nullopt;
  if (summary) {
    if (!entries.empty()) entries.front().separator_before = true;
    entries.insert(entries.begin(), row(summary->title, na::SyncStatus{summary->title}));
  }
  std::vector<ui::MenuItem> rows(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rows[i].label = entries[i].label;
    rows[i].submenu = entries[i].submenu != NavigationSubmenu::None;
    rows[i].disabled = !entries[i].enabled;
    rows[i].separator_before = entries[i].separator_before;
  }
  if (summary) rows.front().icon = summary->icon;
  const ui::Placement at{ui::placement_kind::AtPoint, ui::Rect{menu.anchor.x, menu.anchor.y, menu.anchor.x, menu.anchor.y}};
  const std::optional<std::size_t> picked = ui::ui_menu_popup(state.ui, context_menu_id(), at, rows);
  menu_submenus(state.ui, context_menu_id(), rows, [&](std::size_t at_row) -> std::optional<ui::Id> {
    return submenu_id(entries[at_row].submenu);
  });
  std::optional<NavigationAction> chosen;
  std::string label;
  if (picked && *picked < entries.size()) {
    chosen = entries[*picked].action;
    label = entries[*picked].label;
  }
  for (const NavigationSubmenu submenu : {NavigationSubmenu::Move, NavigationSubmenu::Copy, NavigationSubmenu::Colours})
    if (!chosen) chosen = destination_menu(state, submenu, menu.target);
  if (!chosen) return std::nullopt;
  state.context_menu.reset();
  ui::ui_close_popups(state.ui, context_menu_id());
  request_redraw(state);
  trace_action("navigation", {{"target", std::string(kind_name(menu.target.kind))}, {"path", menu.target.path},
                              {"row", label}});
  // The status opens where the menu was.
  if (std::holds_alternative<na::SyncStatus>(*chosen)) {
    open_sync_status(state, menu.target.notebook, menu.anchor);
    return std::expected<void, std::string>{};
  }
  return run_navigation_action(state, menu.target, *chosen);
}

}  // namespace quillmere
