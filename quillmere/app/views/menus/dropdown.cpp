#include "quillmere/app/views/menus/dropdown.hpp"

#include <algorithm>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"

namespace quillmere {

namespace dropdown_detail {

std::string tag_shortcut_text(std::uint64_t index) { return shortcut_label(Command::note_tag(index)); }

ui::CheckState check_state(const std::optional<bool>& checked) {
  if (!checked) return ui::CheckState::NotCheckable;
  return *checked ? ui::CheckState::Checked : ui::CheckState::Unchecked;
}

// The menu of an open face: rows, the choice, and the sub-menus of popup entries.
std::optional<Command> face_menu(ui::UiContext& ctx, ui::Id face, ui::Id popup, std::span<const MenuEntry> entries,
                                 const CommandStateOf& states) {
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  const DropdownRows rows = dropdown_rows(entries, states);
  const std::optional<std::size_t> chosen =
      ui::ui_menu_popup(ctx, popup, popup_below(ctx, ui::ui_last_rect(ctx, face)), rows.items);
  menu_submenus(ctx, popup, rows.items, [&](std::size_t row) -> std::optional<ui::Id> {
    if (const auto* entry = std::get_if<menu_entry::PopupEntry>(&entries[rows.entry_of_row[row]])) {
      return popup_id(entry->key);
    }
    return std::nullopt;
  });
  if (!chosen) return std::nullopt;
  const MenuEntry& entry = entries[rows.entry_of_row[*chosen]];
  if (std::holds_alternative<menu_entry::PopupEntry>(entry)) return std::nullopt;
  return entry_command(entry);
}

}  // namespace dropdown_detail

using namespace dropdown_detail;

std::optional<Command> entry_command(const MenuEntry& entry) {
  return std::visit(onestore::overloaded{
                        [](const menu_entry::CommandEntry& e) -> std::optional<Command> { return e.command; },
                        [](const menu_entry::PopupEntry& e) -> std::optional<Command> { return e.command; },
                        [](const menu_entry::TagEntry& e) -> std::optional<Command> {
                          return Command::note_tag(e.index);
                        },
                        [](const menu_entry::Separator&) -> std::optional<Command> { return std::nullopt; },
                    },
                    entry);
}

std::vector<MenuEntry> command_menu_items(std::span<const std::optional<Command>> commands) {
  std::vector<MenuEntry> entries;
  for (const std::optional<Command>& command : commands)
    if (command && !(*command == Command::ScreenClipping)) entries.push_back(menu_entry::CommandEntry{*command});
  return entries;
}

TagMenuItem tag_menu_item(const canvas::NoteTag& tag, std::uint64_t index, const CommandStateOf& states) {
  const Command command = Command::note_tag(index);
  TagMenuItem item{tag.label, command, tag_shortcut_text(index), tag_icon_for(tag), std::nullopt, std::nullopt,
                   !states(command).enabled};
  if (tag.color) item.text_colour = colorref_to_rgba(*tag.color);
  if (tag.highlight) item.chip_colour = colorref_to_rgba(*tag.highlight);
  return item;
}

std::vector<TagMenuItem> tag_menu_items(std::span<const canvas::NoteTag> tags, const CommandStateOf& states) {
  std::vector<TagMenuItem> items;
  items.reserve(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) items.push_back(tag_menu_item(tags[i], i, states));
  return items;
}

std::vector<std::string> menu_item_shortcuts(std::span<const MenuEntry> entries) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const MenuEntry& entry : entries) {
    if (const auto* c = std::get_if<menu_entry::CommandEntry>(&entry)) {
      texts.push_back(shortcut_label(c->command));
    } else if (const auto* t = std::get_if<menu_entry::TagEntry>(&entry)) {
      texts.push_back(tag_shortcut_text(t->index));
    } else {
      texts.emplace_back();
    }
  }
  return texts;
}

bool entries_live(std::span<const MenuEntry> entries, const CommandStateOf& states) {
  return std::ranges::any_of(entries, [&](const MenuEntry& entry) {
    const std::optional<Command> command = entry_command(entry);
    return command && states(*command).enabled;
  });
}

DropdownRows dropdown_rows(std::span<const MenuEntry> entries, const CommandStateOf& states) {
  DropdownRows rows;
  const auto listed_as_command = [&](const Command& command) {
    return std::ranges::any_of(entries, [&](const MenuEntry& e) {
      const auto* c = std::get_if<menu_entry::CommandEntry>(&e);
      return c && c->command == command;
    });
  };
  struct Row {
    std::optional<Command> command;
    bool submenu = false;
    bool separator_before = false;
    std::optional<std::size_t> tag_icon;
    std::optional<ui::Rgba> text_colour, chip_colour;
  };
  std::vector<Row> plan;
  std::vector<std::string> shortcuts = menu_item_shortcuts(entries);
  bool separator = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    if (std::holds_alternative<menu_entry::Separator>(entry)) {
      separator = true;
      continue;
    }
    Row row;
    row.command = entry_command(entry);
    row.separator_before = separator && !plan.empty();
    separator = false;
    if (const auto* c = std::get_if<menu_entry::CommandEntry>(&entry)) {
      rows.labels.push_back(c->label.empty() ? std::string(command_label(c->command)) : std::string(c->label));
    } else if (const auto* p = std::get_if<menu_entry::PopupEntry>(&entry)) {
      std::string label(command_label(p->command));
      if (listed_as_command(p->command)) label = face_label(label) + " Options";
      rows.labels.push_back(std::move(label));
      row.submenu = true;
    } else if (const auto* t = std::get_if<menu_entry::TagEntry>(&entry)) {
      TagMenuItem tag = tag_menu_item(t->tag, t->index, states);
      rows.labels.push_back(std::move(tag.label));
      rows.icons.push_back(std::move(tag.icon));
      row.tag_icon = rows.icons.size() - 1;
      row.text_colour = tag.text_colour;
      row.chip_colour = tag.chip_colour;
    }
    rows.shortcuts.push_back(std::move(shortcuts[i]));
    rows.entry_of_row.push_back(i);
    plan.push_back(row);
  }
  rows.items.reserve(plan.size());
  std::size_t command_icons = rows.icons.size();
  for (const Row& row : plan) {
    if (!row.tag_icon && row.command) rows.icons.push_back(command_icon(*row.command));
  }
  for (std::size_t r = 0; r < plan.size(); ++r) {
    const Row& row = plan[r];
    ui::MenuItem item;
    item.label = rows.labels[r];
    item.shortcut = rows.shortcuts[r];
    const IconLayers& icon = row.tag_icon ? rows.icons[*row.tag_icon] : rows.icons[command_icons++];
    if (!icon.empty()) item.icon = icon.front();
    item.text_color = row.text_colour;
    item.chip_color = row.chip_colour;
    const CommandState state = row.command ? states(*row.command) : CommandState{true, Tick::None};
    item.checked = row.submenu ? ui::CheckState::NotCheckable : check_state(state.checked());
    item.submenu = row.submenu;
    item.disabled = !state.enabled;
    item.separator_before = row.separator_before;
    rows.items.push_back(item);
  }
  return rows;
}

std::optional<Command> dropdown_button(ui::UiContext& ctx, std::string_view key, const DropdownFace& face,
                                       std::span<const MenuEntry> entries, const CommandStateOf& states) {
  const ui::Id id = ui::ui_id(ctx, key);
  const ui::Id popup = ui::ui_id_with(id, "popup");
  const bool live = entries_live(entries, states);
  std::optional<Command> chosen;
  // A command's face: the big button when the command can run, else a face that only opens the menu.
  const auto command_face = [&](const Command& command, std::string_view label, const IconLayers& icon,
                                std::string_view tooltip, const std::string& shortcut) {
    const CommandState state = states(command);
    if (state.enabled) {
      if (menu_button(ctx, id, label, icon, std::nullopt, state.checked().value_or(false), popup).clicked) {
        chosen = command;
      }
    } else {
      (void)split_button(ctx, id, icon, false, popup);
      if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(label);
    }
    ui::ui_tooltip(ctx, tooltip, shortcut, std::nullopt);
  };
  std::visit(onestore::overloaded{
                 [&](const dropdown_face::CommandFace& f) {
                   const std::string label = face_label(command_label(f.command));
                   command_face(f.command, label, command_icon(f.command), label, shortcut_label(f.command));
                 },
                 [&](const dropdown_face::TagFace& f) {
                   command_face(Command::note_tag(f.index), f.tag.label, tag_icon_for(f.tag), f.tag.label,
                                tag_shortcut_text(f.index));
                 },
                 [&](const dropdown_face::Labelled& f) {
                   const IconLayers icon{f.icon};
                   if (!live) {
                     (void)icon_arrow_button(ctx, id, icon);
                     return;
                   }
                   (void)split_button(ctx, id, icon, false, popup);
                   if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(f.label);
                 },
                 [&](const dropdown_face::LabelledWithState& f) {
                   const IconLayers icon{f.icon};
                   if (!live) {
                     (void)icon_arrow_button(ctx, id, icon);
                     return;
                   }
                   const bool any_checked = std::ranges::any_of(entries, [&](const MenuEntry& e) {
                     const std::optional<Command> c = entry_command(e);
                     return c && states(*c).checked().value_or(false);
                   });
                   (void)split_button(ctx, id, icon, any_checked, popup);
                   if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(f.label);
                 },
                 [&](const dropdown_face::Menu& f) {
                   const IconLayers icon{draw::icons::kMenu};
                   if (!live) {
                     (void)icon_arrow_button(ctx, id, icon);
                     return;
                   }
                   if (icon_button(ctx, id, icon, ui::ui_popup_is_open(ctx, popup)).press_began) {
                     ui::ui_open_popup(ctx, popup);
                   }
                   ui::ui_set_popup_owner(ctx, id, popup);
                   if (ui::AccessNode* access = ui::ui_node_access(ctx, id)) access->label = std::string(f.label);
                 },
             },
             face);
  const std::optional<Command> from_menu = face_menu(ctx, id, popup, entries, states);
  return chosen ? chosen : from_menu;
}

}  // namespace quillmere
