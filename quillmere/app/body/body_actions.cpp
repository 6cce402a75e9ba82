#include "quillmere/app/body/body_actions.hpp"

#include <cstdio>

#include "quillmere/app/body/tab_row.hpp"
#include "quillmere/app/content.hpp"
#include "quillmere/app/password/protection.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/jobs/jobs.hpp"

namespace quillmere {

namespace body_actions_detail {

std::expected<void, std::string> open_section(AppState& state, const library_action::OpenSection& open) {
  const bool loose = state.library && state.library->kind == ShownLibraryKind::LooseSection;
  // A protected section opens from its unlocked handle, or shows its locked notice.
  if (!loose && state.library && state.library->path == open.notebook &&
      section_is_protected(*state.library, open.section)) {
    std::shared_ptr<notebook::Section> handle = open_section_handle(*state.library, open.section);
    if (!handle) return lock_protected_section(state, open.notebook, open.section);
    auto content = open_handle_content(std::move(handle), open.notebook + "/" + open.section, open.notebook);
    if (!content) return std::unexpected("Couldn't open the section " + open.section + ": " + content.error());
    return show_content(state, std::move(*content));
  }
  // An open notebook's section opens on a worker job; the frame shows it when its page is laid out.
  if (!loose && state.open_library && state.library && state.library->path == open.notebook) {
    const std::string key = compose_key(*state.open_library, open.section);
    spawn_open_section_at_job(state.workers,
                              OpenSectionAtRequest{notebook_change_events(state.proxy), state.open_library,
                                                   open.section, remembered_page(state.workers.last_pages, key)});
    state.workers.pending_since = JobClock::now();
    return {};
  }
  if (loose) {
    auto content = open_section_content(open.section, std::nullopt, state.cache_dir, state.proxy);
    if (!content) return std::unexpected("Couldn't open the section: " + content.error());
    return show_content(state, std::move(*content));
  }
  auto content = open_notebook_content(open.notebook, open.section, state.cache_dir, state.proxy);
  if (!content) return std::unexpected("Couldn't open the section " + open.section + ": " + content.error());
  if (!*content) return std::unexpected("Couldn't open the section " + open.section + ": it has no page");
  return show_content(state, std::move(**content));
}

std::expected<void, std::string> reorder(AppState& state, const library_action::ReorderSections& order) {
  auto notebook = notebook::list_notebook_folder(order.notebook, state.cache_dir.string());
  if (!notebook) return std::unexpected("Couldn't put the sections in order: " + notebook::to_string(notebook.error()));
  if (auto done = notebook::reorder_group(*notebook, order.group, order.paths); !done)
    return std::unexpected("Couldn't put the sections in order: " + notebook::to_string(done.error()));
  forget_open_library(state, order.notebook);
  return {};
}

// The section file renamed by the notebook library. A name it refuses opens the field again with what
// was typed and the library's reason; the shown section is opened again from its new file.
std::expected<void, std::string> rename(AppState& state, const library_action::RenameSection& rename) {
  const bool shown = state.library && state.library->path == rename.notebook &&
                     state.library->current < state.library->sections.size() &&
                     state.library->sections[state.library->current].path == rename.section;
  // The shown page's edit is committed first: its section is let go before it is opened again.
  if (shown)
    if (auto committed = commit_page_edit(state); !committed) return std::unexpected(committed.error());
  auto notebook = notebook::list_notebook_folder(rename.notebook, state.cache_dir.string());
  if (!notebook) return std::unexpected("Couldn't rename the section: " + notebook::to_string(notebook.error()));
  auto renamed = notebook::rename_notebook_item(*notebook, rename.section, rename.name);
  if (!renamed) {
    state.section_rename =
        SectionRename{rename.section, RenameTarget{{}, rename.name}, notebook::to_string(renamed.error())};
    ui::ui_focus(state.ui, section_rename_field_id());
    request_redraw(state);
    return {};
  }
  forget_open_library(state, rename.notebook);
  if (!state.library || state.library->path != rename.notebook) return {};
  rename_library_section(*state.library, rename.section, *renamed);
  request_redraw(state);
  if (!shown) return {};
  if (state.section_view) state.section_view->section.reset();
  return open_section(state, library_action::OpenSection{rename.notebook, *renamed});
}

std::expected<void, std::string> run_library(AppState& state, const LibraryAction& request) {
  if (const auto* open = std::get_if<library_action::OpenSection>(&request)) return open_section(state, *open);
  if (const auto* order = std::get_if<library_action::ReorderSections>(&request)) return reorder(state, *order);
  if (const auto* renamed = std::get_if<library_action::RenameSection>(&request)) return rename(state, *renamed);
  return std::unexpected(std::string("Couldn't add a section: adding sections is not available yet"));
}

}  // namespace body_actions_detail

std::expected<void, std::string> run_body_action(AppState& state, ActionRecord& record) {
  if (const auto* library = std::get_if<action::Library>(&record))
    return body_actions_detail::run_library(state, library->request);
  if (const auto* conflict = std::get_if<action::Conflict>(&record)) {
    if (const auto* show = std::get_if<conflict_action::ShowConflicts>(&conflict->request)) {
      state.conflicts_expanded = show->shown;
      request_redraw(state);
      return {};
    }
    if (std::holds_alternative<conflict_action::CollapseConflicts>(conflict->request)) {
      state.conflicts_expanded = false;
      request_redraw(state);
      return {};
    }
    return std::unexpected(std::string("Couldn't change the conflict page: its changes are not available yet"));
  }
  return {};
}

}  // namespace quillmere
