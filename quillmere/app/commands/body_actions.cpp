#include "quillmere/app/commands/body_actions.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/commands/page_actions.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/services/pages/pages.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/commands/recycle.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"

namespace quillmere {

namespace body_actions_detail {

// The notebook the action names, read as a library for its section-file job.
std::expected<SectionFileJob, std::string> job_for(AppState& state, const std::string& folder, std::string title) {
  auto library = library_for_change(state, folder);
  if (!library) return std::unexpected(title + ": " + library.error());
  SectionFileJob job{std::move(*library), {}, nullptr, {}, nullptr};
  job.report.library = folder;
  job.report.failure_title = std::move(title);
  return job;
}

// The request carried out with the entry that undoes its step recorded once it succeeds.
std::expected<void, std::string> run_recorded(AppState& state, const std::string& folder, std::string title,
                                              SectionFileStep step) {
  auto job = job_for(state, folder, std::move(title));
  if (!job) return std::unexpected(job.error());
  job->report.entry = notebook_history_entry(*job->library, step);
  job->report.records_new_section = std::holds_alternative<section_file_step::NewSection>(step);
  job->request.push_back(std::move(step));
  return add_section_files(state, std::move(*job));
}

std::expected<void, std::string> reorder(AppState& state, const library_action::ReorderSections& order) {
  return run_recorded(state, order.notebook, "Couldn't put the sections in order",
                      section_file_step::Reorder{order.group, order.paths});
}

// A name the library refuses opens the field again with what was typed and the library's reason; the
// shown section is opened again from its new file.
std::expected<void, std::string> rename(AppState& state, const library_action::RenameSection& rename) {
  // The shown page's edit is committed first: its section is let go before it is opened again.
  if (auto committed = commit_page_edit(state); !committed) return std::unexpected(committed.error());
  auto job = job_for(state, rename.notebook, "Couldn't rename the section");
  if (!job) return std::unexpected(job.error());
  const section_file_step::Rename step{rename.section, rename.name};
  job->report.entry = notebook_history_entry(*job->library, step);
  job->report.typed_rename = std::pair{rename.section, rename.name};
  job->request.push_back(step);
  return add_section_files(state, std::move(*job));
}

std::expected<void, std::string> add_section(AppState& state, const library_action::NewSection& added) {
  auto first_page = create_new_page(state, std::nullopt);
  // Said in the window by the action queue, under the title it names.
  if (!first_page) return std::unexpected("Couldn't add the section: " + first_page.error());
  if (auto committed = commit_page_edit(state); !committed) return std::unexpected(committed.error());
  return run_recorded(state, added.notebook, "Couldn't add the section",
                      section_file_step::NewSection{added.group, added.name, std::move(*first_page)});
}

std::expected<void, std::string> add_section_group(AppState& state, const library_action::NewSectionGroup& added) {
  return run_recorded(state, added.notebook, "Couldn't add the section group",
                      section_file_step::NewGroup{added.group, added.name});
}

std::expected<void, std::string> delete_section(AppState& state, const library_action::DeleteSection& gone) {
  if (auto committed = commit_page_edit(state); !committed) return std::unexpected(committed.error());
  return run_recorded(state, gone.notebook, "Couldn't delete the section", section_file_step::Delete{gone.section});
}

// The section leaves its group for another, then takes its place there before the anchor. The undo entry
// is the move's, which puts the section back into its old group in its old order.
std::expected<void, std::string> move_section_to_group(AppState& state, const library_action::MoveSection& move) {
  if (auto committed = commit_page_edit(state); !committed) return std::unexpected(committed.error());
  auto job = job_for(state, move.notebook, "Couldn't move the section");
  if (!job) return std::unexpected(job.error());
  const section_file_step::Move step{move.section, move.group};
  job->report.entry = notebook_history_entry(*job->library, step);
  job->request.push_back(step);
  if (move.anchor) {
    const std::string_view file = std::string_view(move.section).substr(move.section.find_last_of('/') + 1);
    const std::string moved = move.group.empty() ? std::string(file) : move.group + "/" + std::string(file);
    std::vector<std::string> order;
    for (const SectionListing& listed : library_sections(*job->library, move.group)) {
      if (listed.path == *move.anchor) order.push_back(moved);
      order.push_back(listed.path);
    }
    if (std::ranges::find(order, moved) == order.end()) order.push_back(moved);
    job->request.push_back(section_file_step::Reorder{move.group, std::move(order)});
  }
  return add_section_files(state, std::move(*job));
}

// No undo entry: a colour is set again as easily as it was set.
std::expected<void, std::string> set_section_colour(AppState& state, const library_action::SetSectionColour& set) {
  auto job = job_for(state, set.notebook, "Couldn't change the section's colour");
  if (!job) return std::unexpected(job.error());
  job->request.push_back(section_file_step::Colour{set.section, set.colour});
  return add_section_files(state, std::move(*job));
}

std::expected<void, std::string> run_library(AppState& state, const LibraryAction& request) {
  return std::visit(onestore::overloaded{
                        [&](const library_action::OpenSection& open) { return show_notebook_section(state, open); },
                        [&](const library_action::ReorderSections& order) { return reorder(state, order); },
                        [&](const library_action::RenameSection& renamed) { return rename(state, renamed); },
                        [&](const library_action::NewSection& added) { return add_section(state, added); },
                        [&](const library_action::NewSectionGroup& added) { return add_section_group(state, added); },
                        [&](const library_action::DeleteSection& gone) { return delete_section(state, gone); },
                        [&](const library_action::EmptyRecycleBin& emptied) {
                          return empty_recycle_bin_files(state, emptied);
                        },
                        [&](const library_action::SetSectionColour& set) { return set_section_colour(state, set); },
                        [&](const library_action::MoveSection& move) { return move_section_to_group(state, move); },
                    },
                    request);
}

// The banner's requests act on the open page and the page it is, or is a conflict copy of.
std::expected<void, std::string> run_conflict(AppState& state, const ConflictAction& request) {
  if (const auto* step = std::get_if<conflict_action::SelectChange>(&request)) {
    select_conflict_change(state, step->next);
    return {};
  }
  if (!state.section_view || !state.section_view->current_page) return std::unexpected(std::string("No section is open"));
  const onestore::ExGuid open = *state.section_view->current_page;
  PageVariants& variants = variants_of(state.page_variants, *state.section_view);
  const onestore::PageConflicts* owner = conflicts_owning(variants, open);
  if (owner == nullptr) return std::unexpected(std::string("Couldn't change the conflict page: the page has none"));
  const onestore::ExGuid primary = owner->page;
  const bool on_copy = open != primary;
  return std::visit(
      onestore::overloaded{
          [&](const conflict_action::ShowConflicts& show) -> std::expected<void, std::string> {
            if (show.shown)
              variants.showing_conflicts = primary;
            else if (variants.showing_conflicts == primary)
              variants.showing_conflicts.reset();
            state.conflicts_expanded = show.shown;
            request_redraw(state);
            return {};
          },
          // Collapsed while a copy is shown, the page itself comes back: its copy has no row any more.
          [&](const conflict_action::CollapseConflicts&) -> std::expected<void, std::string> {
            if (variants.showing_conflicts == primary) variants.showing_conflicts.reset();
            state.conflicts_expanded = false;
            if (on_copy) state.outcomes.emplace_back(action::GoToPage{primary});
            request_redraw(state);
            return {};
          },
          [&](const conflict_action::DeleteConflictPage&) -> std::expected<void, std::string> {
            if (!on_copy) return std::unexpected(std::string("Couldn't delete the conflict page: the page shown is no conflict page"));
            return delete_conflict_page(state, action::DeleteConflictPage{primary, open});
          },
          [&](const conflict_action::CopyConflictPage& copy) -> std::expected<void, std::string> {
            if (!on_copy) return std::unexpected(std::string("Couldn't copy the conflict page: the page shown is no conflict page"));
            return copy_page_into_section(state, copy.section, open, std::nullopt, primary);
          },
          [&](const conflict_action::SelectChange&) -> std::expected<void, std::string> { return {}; },
      },
      request);
}

}  // namespace body_actions_detail

std::expected<void, std::string> run_body_action(AppState& state, ActionRecord& record) {
  if (const auto* library = std::get_if<action::Library>(&record))
    return body_actions_detail::run_library(state, library->request);
  if (const auto* conflict = std::get_if<action::Conflict>(&record))
    return body_actions_detail::run_conflict(state, conflict->request);
  return {};
}

}  // namespace quillmere
