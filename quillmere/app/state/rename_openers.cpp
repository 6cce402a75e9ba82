#include "quillmere/app/state/rename_openers.hpp"

#include <algorithm>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

const onestore::PageListEntry* listed_page(const AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view) return nullptr;
  const auto& pages = state.section_view->pages;
  const auto found = std::ranges::find(pages, page, &onestore::PageListEntry::page);
  return found == pages.end() ? nullptr : &*found;
}

std::string section_rename_text(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 3 && name.ends_with(".one")) name.remove_suffix(4);
  return std::string(name);
}

void start_rename(AppState& state, RenameSubject target) {
  RenameState rename{std::move(target), {}, std::nullopt};
  state.section_rename.reset();
  state.rename.reset();
  if (const auto* section = std::get_if<rename_target::Section>(&rename.target);
      section && section->in_tabs && state.library && state.library->path == section->notebook) {
    // The tab row holds the field over the section's tab.
    state.section_rename = SectionRename{section->path, RenameTarget{{}, section_rename_text(section->path)}, std::nullopt};
    ui::ui_focus(state.ui, section_rename_field_id());
    request_redraw(state);
    return;
  }
  if (const auto* section = std::get_if<rename_target::Section>(&rename.target)) {
    if (!section->in_tabs) state.settings.sidebar = true;  // the notebook's list holds the field
    rename.field.text = section_rename_text(section->path);
  } else {
    const onestore::ExGuid& page = std::get<rename_target::Page>(rename.target).page;
    rename.field.page = page;
    if (const onestore::PageListEntry* entry = listed_page(state, page)) rename.field.text = entry->title;
  }
  rename.field.take_focus = true;
  state.rename = std::move(rename);
  request_redraw(state);
}

void start_section_rename(AppState& state, std::size_t index) {
  if (!state.library || index >= state.library->sections.size()) return;
  start_rename(state, rename_target::Section{state.library->sections[index].path, state.library->path, true});
}

}  // namespace quillmere
