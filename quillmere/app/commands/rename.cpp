#include "quillmere/app/commands/rename.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/services/undo/filetime.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace rename_detail {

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

std::optional<std::string> finish_section_rename(AppState& state, bool commit) {
  if (!state.section_rename) return std::nullopt;
  request_redraw(state);
  SectionRename& rename = *state.section_rename;
  const auto closed = [&state]() -> std::optional<std::string> {
    state.section_rename.reset();
    ui::ui_focus(state.ui, page_node_id());
    return std::nullopt;
  };
  if (!commit) return closed();
  // Spaces round the name are not part of it; a blank name changes nothing.
  const std::string name = trimmed_name(rename.field.text);
  if (name.empty()) return closed();
  if (!state.library || !section_index(*state.library, rename.section)) {
    rename.problem = "No section is open";
    return rename.problem;
  }
  // A bad name keeps the field open with what was typed and the library's reason.
  if (auto checked = notebook::check_entry_name(name, false); !checked) {
    rename.problem = notebook::to_string(checked.error());
    ui::ui_focus(state.ui, section_rename_field_id());
    return rename.problem;
  }
  if (name != section_display_name(rename.section))
    state.outcomes.emplace_back(
        action::Library{library_action::RenameSection{state.library->path, rename.section, name}});
  return closed();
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
