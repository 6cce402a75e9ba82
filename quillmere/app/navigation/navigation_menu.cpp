#include "quillmere/app/navigation/navigation_menu.hpp"

#include <algorithm>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/dialogs/notebook_properties.hpp"
#include "quillmere/app/links/links.hpp"
#include "quillmere/app/shell/controls.hpp"
#include "quillmere/app/sync/sync_state.hpp"
#include "quillmere/app/undo/filetime.hpp"
#include "quillmere/app/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace navigation_menu_detail {

namespace na = navigation_action;

// Where a notebook keeps the pages deleted from its sections.
constexpr std::string_view kRecycleBinPagesPath = "OneNote_RecycleBin/OneNote_DeletedPages.one";

NavigationEntry row(std::string label, NavigationAction action, bool separator = false) {
  return NavigationEntry{std::move(label), std::move(action), NavigationSubmenu::None, true, separator};
}
NavigationEntry submenu_row(std::string label, NavigationSubmenu submenu, bool enabled) {
  return NavigationEntry{std::move(label), std::nullopt, submenu, enabled, false};
}

// The listing of the target's notebook when it is the one shown.
const ShownLibrary* target_library(const AppState& state, const NavigationTarget& target) {
  if (!state.library || state.library->path != target.notebook) return nullptr;
  return &*state.library;
}

const ShownSection* target_section(const AppState& state, const NavigationTarget& target) {
  const ShownLibrary* library = target_library(state, target);
  if (library == nullptr) return nullptr;
  const std::optional<std::size_t> at = section_index(*library, target.path);
  return at ? &library->sections[*at] : nullptr;
}

// The section a notebook or a group opens on: its first listed one outside the recycle bin.
std::optional<std::string> first_section_in(const ShownLibrary& library, std::string_view group) {
  for (const ShownSection& section : library.sections) {
    if (is_recycle_bin_path(section.path)) continue;
    if (group.empty() || (section.path.starts_with(group) && section.path.size() > group.size() &&
                          section.path[group.size()] == '/'))
      return section.path;
  }
  return std::nullopt;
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
    const ShownSection* section = target_section(state, target);
    // The listing keeps 0xRRGGBB; the table, as the files do, 0x00BBGGRR.
    const std::vector<ui::MenuItem> rows = section_colour_rows(
        section != nullptr, section && section->color ? std::optional(stored_color_to_rgb(*section->color)) : std::nullopt);
    const std::optional<std::size_t> chosen = ui::ui_menu_popup(state.ui, id, beside, rows);
    if (!chosen) return std::nullopt;
    if (*chosen < kNotebookColours.size()) return na::SetColour{kNotebookColours[*chosen].value};
    return na::SetColour{std::nullopt};
  }
  const std::vector<std::string> destinations = navigation_destinations(state, target);
  std::vector<std::string> labels;
  for (const std::string& path : destinations) labels.push_back(section_display_name(path));
  std::vector<ui::MenuItem> rows(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) rows[i].label = labels[i];
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(state.ui, id, beside, rows);
  if (!chosen || *chosen >= destinations.size()) return std::nullopt;
  if (submenu == NavigationSubmenu::Move) return na::MoveTo{destinations[*chosen]};
  return na::CopyTo{destinations[*chosen]};
}

// The folder the notebook lives in: its own, or the one a section file on its own lies in.
std::string notebook_folder(const AppState& state, const NavigationTarget& target) {
  const ShownLibrary* library = target_library(state, target);
  if (library != nullptr && library->kind == ShownLibraryKind::LooseSection)
    return std::filesystem::path(target.notebook).parent_path().string();
  return target.notebook;
}

}  // namespace navigation_menu_detail

using namespace navigation_menu_detail;

ui::Id context_menu_id() { return ui::ui_id_with(ui::kRootId, kContextMenuKey); }

void open_context_menu(AppState& state, NavigationTarget target, ui::Point anchor) {
  state.context_menu = ContextMenuTarget{std::move(target), anchor};
  ui::ui_open_popup(state.ui, context_menu_id());
  request_redraw(state);
}

std::vector<ui::MenuItem> section_colour_rows(bool listed, std::optional<std::uint32_t> stored) {
  std::vector<ui::MenuItem> rows;
  for (const NotebookColour& colour : kNotebookColours) {
    ui::MenuItem item;
    item.label = colour.name;
    item.chip_color = draw::srgb8_to_linear(static_cast<std::uint8_t>(colour.value),
                                            static_cast<std::uint8_t>(colour.value >> 8),
                                            static_cast<std::uint8_t>(colour.value >> 16));
    item.checked = listed && stored == colour.value ? ui::CheckState::Checked : ui::CheckState::Unchecked;
    rows.push_back(item);
  }
  ui::MenuItem none;
  none.label = "None";
  none.separator_before = true;
  none.checked = listed && !stored ? ui::CheckState::Checked : ui::CheckState::Unchecked;
  rows.push_back(none);
  return rows;
}

std::string notebook_sync_summary(const AppState& state) {
  return sync_summary_line(current_sync_entries(state), state.sync.offline, filetime_now());
}

void open_sync_status(AppState& state, const std::string& notebook, std::optional<ui::Point> anchor) {
  state.sync.notebook = notebook;
  state.sync.anchor = anchor;
  ui::ui_open_popup(state.ui, sync_status_popup_id());
  request_redraw(state);
}

std::vector<NavigationEntry> navigation_menu(const AppState& state, const NavigationTarget& target) {
  std::vector<NavigationEntry> rows;
  const bool destinations = !navigation_destinations(state, target).empty();
  switch (target.kind) {
    case TargetKind::Page:
      rows.push_back(row("Open", na::Open{}));
      rows.push_back(row("Rename", na::Rename{}));
      rows.push_back(row("New Subpage", na::NewSubpage{}));
      rows.push_back(submenu_row("Move to", NavigationSubmenu::Move, destinations));
      rows.push_back(submenu_row("Copy to", NavigationSubmenu::Copy, destinations));
      rows.push_back(row("Delete", na::Delete{}, true));
      break;
    case TargetKind::Section: {
      // A section file shown on its own has no notebook to write its colour through.
      const ShownLibrary* library = target_library(state, target);
      const bool colours = target_section(state, target) != nullptr && library->kind == ShownLibraryKind::NotebookFolder;
      rows.push_back(row("Open", na::Open{}));
      rows.push_back(row("Rename", na::Rename{}));
      rows.push_back(submenu_row("Section Color", NavigationSubmenu::Colours, colours));
      rows.push_back(row("Delete", na::Delete{}, true));
      break;
    }
    case TargetKind::Group:
      rows.push_back(row("Open", na::Open{}));
      break;
    case TargetKind::Notebook: {
      const ShownLibrary* library = target_library(state, target);
      rows.push_back(row("Open", na::Open{}));
      rows.push_back(row("New Section", na::NewSection{}, true));
      rows.push_back(row("New Section Group", na::NewSectionGroup{}));
      rows.push_back(row("Close This Notebook", na::Close{}, true));
      rows.push_back(row("Open Notebook Folder", na::OpenFolder{}, true));
      // A folder on a server is no folder the desktop's opener can show.
      rows.back().enabled = !is_server_location(target.notebook);
      rows.push_back(row("Properties\u2026", na::Properties{}));
      rows.back().enabled = library != nullptr && library->kind == ShownLibraryKind::NotebookFolder;
      break;
    }
  }
  // What lies in the recycle bin is read-only; a copy of it leaves it as it is.
  if (is_recycle_bin_path(target.path))
    for (NavigationEntry& entry : rows)
      if (entry.label != "Open" && entry.submenu != NavigationSubmenu::Copy) entry.enabled = false;
  return rows;
}

std::vector<std::string> navigation_destinations(const AppState& state, const NavigationTarget& target) {
  std::vector<std::string> paths;
  if (target.kind != TargetKind::Page) return paths;
  const ShownLibrary* library = target_library(state, target);
  if (library == nullptr || library->kind != ShownLibraryKind::NotebookFolder) return paths;
  for (const ShownSection& section : library->sections)
    if (section.path != target.path && !is_recycle_bin_path(section.path)) paths.push_back(section.path);
  return paths;
}

std::expected<void, std::string> run_navigation_action(AppState& state, const NavigationTarget& target,
                                                       const NavigationAction& chosen) {
  const bool page = target.kind == TargetKind::Page && target.page.has_value();
  const bool section = target.kind == TargetKind::Section;
  return std::visit(
      onestore::overloaded{
          [&](const na::Open&) -> std::expected<void, std::string> {
            if (page || section) {
              go_to_notebook_place(state, target.notebook, target.path, target.page);
              return {};
            }
            const ShownLibrary* library = target_library(state, target);
            if (library == nullptr) return {};
            const std::string group = target.kind == TargetKind::Group ? target.path : std::string();
            if (const std::optional<std::string> first = first_section_in(*library, group))
              go_to_notebook_place(state, target.notebook, *first, std::nullopt);
            return {};
          },
          [&](const na::Rename&) -> std::expected<void, std::string> {
            if (page) start_rename(state, rename_target::Page{*target.page});
            if (section) start_rename(state, rename_target::Section{target.path, target.notebook, true});
            return {};
          },
          [&](const na::Delete&) -> std::expected<void, std::string> {
            if (page) {
              state.outcomes.emplace_back(action::DeletePages{std::string(kRecycleBinPagesPath), {*target.page}});
            } else if (section) {
              state.outcomes.emplace_back(action::Library{library_action::DeleteSection{target.notebook, target.path}});
            }
            return {};
          },
          [&](const na::NewPage&) -> std::expected<void, std::string> {
            state.outcomes.emplace_back(action::CreatePage{false, std::nullopt});
            return {};
          },
          [&](const na::NewSubpage&) -> std::expected<void, std::string> {
            if (page) state.outcomes.emplace_back(action::CreatePage{true, target.page});
            return {};
          },
          [&](const na::NewSection&) -> std::expected<void, std::string> {
            state.outcomes.emplace_back(action::Library{library_action::NewSection{target.notebook, ""}});
            return {};
          },
          [&](const na::NewSectionGroup&) -> std::expected<void, std::string> {
            state.outcomes.emplace_back(action::Library{library_action::NewSectionGroup{target.notebook, ""}});
            return {};
          },
          [&](const na::MoveTo& move) -> std::expected<void, std::string> {
            if (page) state.outcomes.emplace_back(action::MovePageToSection{move.destination, *target.page});
            return {};
          },
          [&](const na::CopyTo& copy) -> std::expected<void, std::string> {
            if (page) state.outcomes.emplace_back(action::CopyPageToSection{copy.destination, *target.page});
            return {};
          },
          [&](const na::SetColour& set) -> std::expected<void, std::string> {
            if (section)
              state.outcomes.emplace_back(
                  action::Library{library_action::SetSectionColour{target.notebook, target.path, set.colour}});
            return {};
          },
          [&](const na::SyncStatus&) -> std::expected<void, std::string> {
            if (target.kind == TargetKind::Notebook) open_sync_status(state, target.notebook, std::nullopt);
            return {};
          },
          [&](const na::Properties&) -> std::expected<void, std::string> {
            if (target.kind != TargetKind::Notebook) return {};
            auto summary = read_notebook_summary(target.notebook, state.cache_dir);
            if (!summary) return std::unexpected(summary.error());
            open_notebook_properties(state, std::move(*summary));
            return {};
          },
          [&](const na::OpenFolder&) -> std::expected<void, std::string> {
            if (target.kind != TargetKind::Notebook || is_server_location(target.notebook)) return {};
            if (auto opened = desktop_open(notebook_folder(state, target)); !opened)
              return std::unexpected("Couldn't open the notebook's folder: " + opened.error());
            return {};
          },
          [&](const na::Close&) -> std::expected<void, std::string> {
            state.outcomes.emplace_back(action::CloseLibrary{target.notebook});
            return {};
          },
      },
      chosen);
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
  if (menu.target.kind == TargetKind::Notebook && state.section_view && state.section_view->section) {
    if (!entries.empty()) entries.front().separator_before = true;
    const std::string summary = notebook_sync_summary(state);
    entries.insert(entries.begin(), row(summary, na::SyncStatus{summary}));
  }
  std::vector<ui::MenuItem> rows(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rows[i].label = entries[i].label;
    rows[i].submenu = entries[i].submenu != NavigationSubmenu::None;
    rows[i].disabled = !entries[i].enabled;
    rows[i].separator_before = entries[i].separator_before;
  }
  const ui::Placement at{ui::placement_kind::AtPoint, ui::Rect{menu.anchor.x, menu.anchor.y, menu.anchor.x, menu.anchor.y}};
  const std::optional<std::size_t> picked = ui::ui_menu_popup(state.ui, context_menu_id(), at, rows);
  menu_submenus(state.ui, context_menu_id(), rows, [&](std::size_t at_row) -> std::optional<ui::Id> {
    return submenu_id(entries[at_row].submenu);
  });
  std::optional<NavigationAction> chosen;
  if (picked && *picked < entries.size()) chosen = entries[*picked].action;
  for (const NavigationSubmenu submenu : {NavigationSubmenu::Move, NavigationSubmenu::Copy, NavigationSubmenu::Colours})
    if (!chosen) chosen = destination_menu(state, submenu, menu.target);
  if (!chosen) return std::nullopt;
  state.context_menu.reset();
  ui::ui_close_popups(state.ui, context_menu_id());
  request_redraw(state);
  // The status opens where the menu was.
  if (std::holds_alternative<na::SyncStatus>(*chosen)) {
    open_sync_status(state, menu.target.notebook, menu.anchor);
    return std::expected<void, std::string>{};
  }
  return run_navigation_action(state, menu.target, *chosen);
}

}  // namespace quillmere
