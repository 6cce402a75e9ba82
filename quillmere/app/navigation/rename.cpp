#include "quillmere/app/navigation/rename.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/body/tab_row.hpp"
#include "quillmere/app/page/page_area.hpp"
#include "quillmere/app/saving.hpp"
#include "quillmere/app/search/search.hpp"
#include "quillmere/app/undo/filetime.hpp"
#include "quillmere/app/undo/undo_op.hpp"
#include "quillmere/app/undo/undo_steps.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace rename_detail {

const onestore::PageListEntry* listed_page(const AppState& state, const onestore::ExGuid& page) {
  if (!state.section_view) return nullptr;
  const auto& pages = state.section_view->pages;
  const auto found = std::ranges::find(pages, page, &onestore::PageListEntry::page);
  return found == pages.end() ? nullptr : &*found;
}

// The new title as one edit of the stored page, through the section's queue; the page list read back,
// the step recorded for Undo, and the page shown as stored.
std::expected<void, std::string> retitle_page(AppState& state, const onestore::ExGuid& page, std::string title) {
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view || !state.section_view->section) return std::unexpected(std::string("No section is open"));
  SectionView& view = *state.section_view;
  auto stored = notebook::load_page(*view.section, page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  auto ops = retitle_ops(*stored, title);
  if (!ops) return std::unexpected(ops.error());
  const onestore::PageListEntry* entry = listed_page(state, page);
  const std::string previous = entry != nullptr ? entry->title : std::string();
  onestore::Edit edit;
  edit.at = filetime_now();
  edit.ops = wrap_page_ops(std::move(*ops), page);
  if (auto submitted = notebook::submit_edit(*view.section, state.user_name, std::move(edit)); !submitted)
    return std::unexpected(notebook::to_string(submitted.error()));
  auto pages = notebook::list_section_pages(*view.section);
  if (!pages) return std::unexpected(notebook::to_string(pages.error()));
  view.pages = std::move(*pages);
  push_section_entry(state, undo_op::PageRetitled{title, previous, page});
  request_search_index(state, {page});
  request_redraw(state);
  return flush_page_edit(state);
}

// A section's new name goes to the notebook after the frame; a name it cannot take keeps the field.
std::expected<void, std::string> rename_section(AppState& state, RenameState rename, const std::string& name) {
  const auto& section = std::get<rename_target::Section>(rename.target);
  if (name == section_rename_text(section.path)) return {};
  // A path without the section ending names a section group.
  if (auto checked = notebook::check_entry_name(name, !section.path.ends_with(".one")); !checked) {
    rename.problem = notebook::to_string(checked.error());
    rename.field.take_focus = true;
    const std::string problem = *rename.problem;
    state.rename = std::move(rename);
    return std::unexpected(problem);
  }
  state.outcomes.emplace_back(
      action::Library{library_action::RenameSection{section.notebook, section.path, name}});
  return {};
}

}  // namespace rename_detail

std::string trimmed_name(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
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
    if (const onestore::PageListEntry* entry = rename_detail::listed_page(state, page)) rename.field.text = entry->title;
  }
  rename.field.take_focus = true;
  state.rename = std::move(rename);
  request_redraw(state);
}

std::expected<void, std::string> finish_rename(AppState& state, bool commit) {
  using namespace rename_detail;
  if (!state.rename && state.section_rename) {
    if (std::optional<std::string> refused = finish_section_rename(state, commit)) return std::unexpected(*refused);
    return {};
  }
  if (!state.rename) return {};
  RenameState rename = std::move(*state.rename);
  state.rename.reset();
  ui::ui_focus(state.ui, page_node_id());
  request_redraw(state);
  const std::string name = trimmed_name(rename.field.text);
  if (name.empty() || !commit) return {};
  if (const auto* page = std::get_if<rename_target::Page>(&rename.target)) return retitle_page(state, page->page, name);
  return rename_section(state, std::move(rename), name);
}

void rename_page(AppState& state, bool commit) {
  const bool page = state.rename && std::holds_alternative<rename_target::Page>(state.rename->target);
  auto finished = finish_rename(state, commit);
  if (finished || !page) return;
  std::fprintf(stderr, "Couldn't rename the page: %s\n", finished.error().c_str());
  if (!state.history.run_jobs_in_place)
    show_message_detached(MessageKind::Warning, "Couldn't rename the page", finished.error());
}

void finish_rename_on_press(AppState& state, const ui::UiEvent& event) {
  const auto* button = std::get_if<ui::event::PointerButton>(&event);
  if (button == nullptr || !button->pressed) return;
  const RenameTarget* field = state.rename           ? &state.rename->field
                              : state.section_rename ? &state.section_rename->field
                                                     : nullptr;
  if (field == nullptr || !field->field) return;
  const std::optional<ui::Rect> at = ui::ui_last_rect(state.ui, *field->field);
  const ui::Point pointer = state.ui.pointer_position;
  if (at && pointer.x >= at->x0 && pointer.x < at->x1 && pointer.y >= at->y0 && pointer.y < at->y1) return;
  rename_page(state, true);
}

RenameTarget* page_rename_field(AppState& state, const onestore::ExGuid& page) {
  if (!state.rename) return nullptr;
  const auto* renamed = std::get_if<rename_target::Page>(&state.rename->target);
  return renamed != nullptr && renamed->page == page ? &state.rename->field : nullptr;
}

RenameState* section_rename_state(AppState& state, std::string_view section) {
  if (!state.rename) return nullptr;
  const auto* renamed = std::get_if<rename_target::Section>(&state.rename->target);
  return renamed != nullptr && renamed->path == section ? &*state.rename : nullptr;
}

}  // namespace quillmere
