#include "quillmere/app/views/palette/palette.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page/page_rows.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/services/switch_section.hpp"

namespace quillmere {

ui::Id palette_actions_id() { return ui::ui_palette_actions_id(palette_popup_id()); }

bool palette_takes_key(const AppState& state, const ui::UiKey& key, std::uint32_t modifiers) {
  const auto* typed = std::get_if<std::string>(&key);
  return typed && (*typed == "k" || *typed == "K") && (modifiers & ui::kModifierControl) != 0 &&
         ui::ui_popup_is_open(state.ui, palette_popup_id());
}

namespace palette_detail {

// The place on screen: the shown page of the shown section, or the section alone.
std::optional<NavigationTarget> shown_place(const AppState& state) {
  if (!state.section_view || !state.library) return std::nullopt;
  const SectionView& view = *state.section_view;
  NavigationTarget place;
  place.notebook = state.library->path;
  place.path = library_section_path(*state.library, view.path);
  if (view.current_page) {
    place.kind = TargetKind::Page;
    place.page = view.current_page;
    const auto entry = std::find_if(view.pages.begin(), view.pages.end(),
                                    [&](const onestore::PageListEntry& listed) { return listed.page == *view.current_page; });
    if (entry == view.pages.end()) return std::nullopt;  // not listed yet
    place.name = page_row_model(*entry).title;
  } else {
    place.kind = TargetKind::Section;
    place.name = section_display_name(place.path);
  }
  return place;
}

bool same_place(const NavigationTarget& a, const NavigationTarget& b) {
  return a.kind == b.kind && a.notebook == b.notebook && a.path == b.path && a.page == b.page;
}

PaletteItem heading(std::string_view label) {
  PaletteItem item;
  item.label = label;
  item.heading = true;
  item.enabled = false;
  return item;
}

PaletteItem target_item(NavigationTarget target, std::string detail, bool marked) {
  PaletteItem item;
  item.label = target.name;
  item.detail = std::move(detail);
  item.marked = marked;
  item.payload = std::move(target);
  return item;
}

// Each group a section lies in, outermost first ("A", "A/B" for "A/B/C.one").
std::vector<std::string> groups_of(std::string_view section) {
  std::vector<std::string> groups;
  for (std::size_t slash = section.find('/'); slash != std::string_view::npos; slash = section.find('/', slash + 1))
    groups.emplace_back(section.substr(0, slash));
  return groups;
}

// The field a place is traced by and its value.
TraceField traced(const NavigationTarget& target) {
  switch (target.kind) {
    case TargetKind::Notebook:
      return {"notebook", target.name};
    case TargetKind::Group:
      return {"group", target.name};
    case TargetKind::Section:
      return {"section", target.name};
    case TargetKind::RecentPlace:
    case TargetKind::SavedServer:
      return {"place", target.notebook};
    case TargetKind::Page:
      break;
  }
  return {"page", target.name};
}

// The section a notebook or group opens on: its first one the palette lists.
std::optional<std::string> first_section_in(const ShownLibrary& library, std::string_view group) {
  for (const std::size_t index : shown_side_sections(library)) {
    const ShownSection& section = library.sections[index];
    if (group.empty() || (section.path.starts_with(group) && section.path.size() > group.size() &&
                          section.path[group.size()] == '/'))
      return section.path;
  }
  return std::nullopt;
}

void open_target(AppState& state, const NavigationTarget& target) {
  switch (target.kind) {
    case TargetKind::Page:
    case TargetKind::Section:
      go_to_notebook_place(state, target.notebook, target.path, target.page);
      return;
    case TargetKind::Group:
    case TargetKind::Notebook: {
      if (!state.library || state.library->path != target.notebook) return;
      const std::string group = target.kind == TargetKind::Group ? target.path : std::string();
      // Already in that notebook or group: the shown section stays.
      if (state.section_view) {
        const std::string shown = library_section_path(*state.library, state.section_view->path);
        if (group.empty() || shown.starts_with(group + "/")) return;
      }
      if (const std::optional<std::string> first = first_section_in(*state.library, group))
        go_to_notebook_place(state, target.notebook, *first, std::nullopt);
      return;
    }
    case TargetKind::RecentPlace:
    case TargetKind::SavedServer:
      return;  // the palette lists neither
  }
}

}  // namespace palette_detail

void remember_shown_place(AppState& state) {
  using namespace palette_detail;
  std::optional<NavigationTarget> place = shown_place(state);
  if (!place) return;
  std::vector<NavigationTarget>& recent = state.dialogs.palette.recent;
  if (!recent.empty() && recent.front() == *place) return;
  std::erase_if(recent, [&](const NavigationTarget& kept) { return same_place(kept, *place); });
  recent.insert(recent.begin(), std::move(*place));
  if (recent.size() > kRecentPlaces) recent.resize(kRecentPlaces);
}

std::vector<PaletteItem> command_items(const AppState& state, const CommandStates& states) {
  std::vector<PaletteItem> items;
  const auto add = [&](std::string_view label, const Command& command) {
    PaletteItem item;
    item.label = label;
    item.detail = shortcut_label(command);
    item.enabled = cached_command_state(states, command).enabled;
    item.payload = command;
    items.push_back(std::move(item));
  };
  for (const CommandRow& row : command_table()) add(row.label, row.command);
  const std::vector<canvas::NoteTag> tags = user_tags(state.settings);
  for (std::size_t i = 0; i < tags.size(); ++i) add(tags[i].label, Command::note_tag(i));
  return items;
}

void notebook_palette_rows(std::vector<PaletteItem>& rows, std::span<const std::shared_ptr<const Library>> notebooks,
                           std::string_view shown) {
  for (const std::shared_ptr<const Library>& notebook : notebooks) {
    if (!notebook || !std::holds_alternative<library_content::Notebook>(notebook->content)) continue;
    NavigationTarget target{TargetKind::Notebook, notebook->path, {}, std::nullopt, notebook->name};
    rows.push_back(palette_detail::target_item(std::move(target), {}, notebook->path == shown));
  }
}

std::optional<PaletteItem> palette_page_row(const notebook::SearchEntry& page,
                                            std::span<const std::shared_ptr<const Library>> libraries) {
  const std::size_t split = page.key.str().find('\n');
  const std::string_view key = page.key;
  const std::string_view notebook_path = split == std::string::npos ? std::string_view() : key.substr(0, split);
  const std::string_view section = split == std::string::npos ? std::string_view() : key.substr(split + 1);
  const auto library = std::ranges::find_if(libraries, [&](const std::shared_ptr<const Library>& l) {
    return l && l->path == notebook_path;
  });
  if (library == libraries.end()) return std::nullopt;
  std::string place = section_display_name(section);
  if (place.empty()) place = (*library)->name;
  NavigationTarget target{TargetKind::Page, (*library)->path, std::string(section), page.page,
                          title_or_untitled(page.title)};
  return palette_detail::target_item(std::move(target), std::move(place), false);
}

std::vector<PaletteItem> target_items(const AppState& state) {
  using namespace palette_detail;
  std::vector<PaletteItem> items;
  const std::optional<NavigationTarget> shown = shown_place(state);
  const ShownLibrary* library = state.library ? &*state.library : nullptr;
  const auto is_open = [&](std::string_view notebook) {
    return (library && library->path == notebook) || find_open_library(state, notebook) != nullptr;
  };

  if (!state.dialogs.palette.recent.empty()) {
    items.push_back(heading("Recent"));
    for (const NavigationTarget& place : state.dialogs.palette.recent) {
      std::string detail;
      if (!is_open(place.notebook))
        detail = "Closed";
      else if (place.kind == TargetKind::Page)
        detail = section_display_name(place.path);
      items.push_back(target_item(place, std::move(detail), shown && same_place(place, *shown)));
    }
  }

  // The open notebooks' listings, the shown one's as the tab row holds it.
  std::vector<ShownLibrary> listings;
  for (const LibraryHandle& open : state.open_libraries)
    if (open && (!library || open->path != library->path)) listings.push_back(shown_library_of(*open, open->path));
  std::vector<const ShownLibrary*> listed;
  for (const LibraryHandle& open : state.open_libraries) {
    if (library && open && open->path == library->path) {
      listed.push_back(library);
      continue;
    }
    const auto found = std::ranges::find(listings, open ? open->path : std::string(), &ShownLibrary::path);
    if (found != listings.end()) listed.push_back(&*found);
  }
  if (library && std::ranges::find(listed, library) == listed.end()) listed.insert(listed.begin(), library);
  if (listed.empty()) return items;

  std::vector<PaletteItem> notebook_rows;
  const std::vector<std::shared_ptr<const Library>> open(state.open_libraries.begin(), state.open_libraries.end());
  notebook_palette_rows(notebook_rows, open, library ? std::string_view(library->path) : std::string_view());
  // A notebook listed without a handle of its own: named after its folder.
  if (library && library->kind == ShownLibraryKind::NotebookFolder && !find_open_library(state, library->path)) {
    NavigationTarget folder{TargetKind::Notebook, library->path, {}, std::nullopt,
                            std::filesystem::path(library->path).filename().string()};
    notebook_rows.insert(notebook_rows.begin(), target_item(std::move(folder), {}, true));
  }
  if (!notebook_rows.empty()) items.push_back(heading("Notebooks"));
  std::ranges::move(notebook_rows, std::back_inserter(items));

  // Each notebook's sections as its tab row shows them: the recycle bin's only while one of them is shown.
  bool sections_heading = false;
  for (const ShownLibrary* notebook : listed) {
    const std::vector<std::size_t> sections =
        notebook == library ? shown_side_sections(*notebook) : tab_row_sections(*notebook, notebook->sections.size());
    if (sections.empty()) continue;
    if (!sections_heading) items.push_back(heading("Sections"));
    sections_heading = true;
    const std::string shown_section = shown && notebook == library ? shown->path : std::string();
    std::vector<std::string> listed_groups;
    for (const std::size_t index : sections) {
      const ShownSection& section = notebook->sections[index];
      // A group comes once, before the first of its sections.
      for (const std::string& group : groups_of(section.path)) {
        if (std::find(listed_groups.begin(), listed_groups.end(), group) != listed_groups.end()) continue;
        listed_groups.push_back(group);
        NavigationTarget target{TargetKind::Group, notebook->path, group, std::nullopt,
                                std::filesystem::path(group).filename().string()};
        items.push_back(target_item(std::move(target), "Section group", shown_section.starts_with(group + "/")));
      }
      NavigationTarget target{TargetKind::Section, notebook->path, section.path, std::nullopt, section.name};
      items.push_back(target_item(std::move(target), parent_path(section.path), section.path == shown_section));
    }
  }

  if (library && state.section_view && !state.section_view->pages.empty()) {
    const SectionView& view = *state.section_view;
    items.push_back(heading("Pages"));
    const std::string section = library_section_path(*library, view.path);
    for (const onestore::PageListEntry& entry : view.pages) {
      NavigationTarget target{TargetKind::Page, library->path, section, entry.page, page_row_model(entry).title};
      items.push_back(target_item(std::move(target), {}, view.current_page == entry.page));
    }
  }
  // The pages of the open notebooks' other sections, as the search index holds them.
  if (!open.empty() && state.search.index.index) {
    const std::string shown_key = current_section_key(state);
    std::vector<PaletteItem> rows;
    {
      auto guard = state.search.index.index->lock();  // a poisoned index is used as it stands
      for (const notebook::SearchEntry& entry : guard->entries) {
        if (entry.key == shown_key) continue;
        if (std::optional<PaletteItem> row = palette_page_row(entry, open)) rows.push_back(std::move(*row));
      }
    }
    if (!rows.empty() && !(state.section_view && !state.section_view->pages.empty())) items.push_back(heading("Pages"));
    std::ranges::move(rows, std::back_inserter(items));
  }
  return items;
}

PaletteLists collect_palette_items(AppState& state) {
  // The commands run once the palette has closed and the page has the keyboard again, so their states
  // are those the page's focus gives, not the query field's.
  const std::optional<ui::Id> focused = state.ui.focused;
  state.ui.focused = page_node_id();
  CommandStates states;
  command_state(state, states, current_selection_format(state));
  state.ui.focused = focused;
  return {target_items(state), command_items(state, states)};
}

std::vector<ui::MenuItem> palette_rows(std::span<const PaletteItem> items) {
  std::vector<ui::MenuItem> rows(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PaletteItem& item = items[i];
    ui::MenuItem& row = rows[i];
    row.label = item.label;
    row.shortcut = item.detail;
    row.heading = item.heading;
    row.disabled = !item.enabled && !item.heading;
    if (item.marked) row.checked = ui::CheckState::Checked;
  }
  return rows;
}

std::vector<PaletteItem> palette_item_actions(const PaletteItem& item) {
  std::vector<PaletteItem> entries{palette_detail::heading("Search actions")};
  if (!item.payload) return entries;
  PaletteItem entry;
  entry.payload = item.payload;
  if (std::holds_alternative<Command>(*item.payload)) {
    entry.label = "Run";
    entry.detail = item.detail;
    entry.enabled = item.enabled;
  } else {
    entry.label = "Open";
  }
  entries.push_back(std::move(entry));
  return entries;
}

void run_palette_item(AppState& state, const PaletteItem& item) {
  if (!item.enabled || !item.payload) return;
  if (const Command* command = std::get_if<Command>(&*item.payload)) {
    trace_action("palette", {{"command", command_text(*command)}});
    state.outcomes.emplace_back(action::Run{*command});
    request_redraw(state);
    return;
  }
  const NavigationTarget& target = std::get<NavigationTarget>(*item.payload);
  trace_action("palette", {palette_detail::traced(target)});
  palette_detail::open_target(state, target);
  request_redraw(state);
}

void build_palette(AppState& state) {
  remember_shown_place(state);
  ui::UiContext& ui = state.ui;
  PaletteState& palette = state.dialogs.palette;
  const ui::Id popup = palette_popup_id();
  if (!ui::ui_popup_is_open(ui, popup)) {
    palette.pending.reset();
    return;
  }
  PaletteLists lists = collect_palette_items(state);
  const std::vector<ui::MenuItem> action_rows = palette_rows(lists.actions);
  const std::vector<ui::MenuItem> target_rows = palette_rows(lists.targets);
  const ui::FilterMode modes[] = {{kCommandPrefix, action_rows}, {"", target_rows}};
  const ui::PaletteOutcome outcome = ui::ui_palette(ui, popup, modes, kPalettePlaceholder);
  const auto item_of = [&](ui::FilterChoice choice) -> PaletteItem& {
    return choice.mode == 0 ? lists.actions[choice.item] : lists.targets[choice.item];
  };
  if (outcome.kind == ui::PaletteOutcomeKind::Chosen) {
    run_palette_item(state, item_of(outcome.choice));
    ui::ui_focus(ui, page_node_id());
    return;
  }
  if (outcome.kind == ui::PaletteOutcomeKind::Actions) palette.pending = item_of(outcome.choice);

  const ui::Id menu = palette_actions_id();
  if (!ui::ui_popup_is_open(ui, menu) || !palette.pending) {
    palette.pending.reset();
    return;
  }
  const std::vector<PaletteItem> entries = palette_item_actions(*palette.pending);
  const std::vector<ui::MenuItem> rows = palette_rows(entries);
  const ui::Placement placement{ui::placement_kind::Beside, ui::ui_last_rect(ui, popup).value_or(ui::Rect{})};
  const std::optional<std::size_t> chosen = ui::ui_menu_popup(ui, menu, placement, rows);
  if (ui::AccessNode* access = ui::ui_node_access(ui, menu)) access->label = "Search actions";
  if (!chosen) return;
  palette.pending.reset();
  run_palette_item(state, entries[*chosen]);
  ui::ui_focus(ui, page_node_id());
}

}  // namespace quillmere
