#include "quillmere/app/commands/recycle.hpp"

#include <algorithm>
#include <utility>

#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

bool in_recycle_bin(const AppState& state) {
  if (!state.section_view) return false;
  // As the notebook lists it: a folder named like the bin above the notebook does not count.
  const std::optional<std::string> listed = shown_section_path(state);
  return is_recycle_bin_path(listed ? *listed : state.section_view->path);
}

void recycle_bin_bar(ui::UiContext& ui) {
  ui::NodeStyle bar;
  bar.width = ui::SizeSpec::fill(1);
  bar.height = ui::SizeSpec::fit_children();
  bar.padding = {12, 6};
  bar.direction = ui::kDirectionColumn;
  bar.background = draw::srgb8_to_linear(255, 238, 194);
  bar.role = ui::access_role::Region;
  ui::ui_add_node(ui, ui::ui_id(ui, "recycle bar"), bar);
  const ui::Rgba ink = draw::srgb8_to_linear(32, 32, 32);
  for (const auto& [key, text] : {std::pair{"restore", kRecycleBinRestoreText}, std::pair{"purge", kRecycleBinPurgeText}}) {
    ui::NodeStyle line;
    line.text = text;
    line.text_color = ink;
    line.width = ui::SizeSpec::content();
    line.height = ui::SizeSpec::content();
    line.role = ui::access_role::Label;
    const ui::Id id = ui::ui_id(ui, key);
    (void)ui::ui_leaf(ui, ui::IdKey::of(key), line);
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = std::string(text);
  }
  ui::ui_pop(ui);
}

bool has_recycle_bin_sections(const Library& library) {
  // A section on its own lists itself under any group name.
  return std::holds_alternative<library_content::Notebook>(library.content) &&
         !library_sections(library, notebook::kRecycleBinFolder).empty();
}

void open_recycle_bin(AppState& state, const LibraryHandle& library) {
  if (!library) return;
  if (in_recycle_bin(state)) {
    if (const std::optional<std::string> first = first_listed_section(*library))
      state.outcomes.emplace_back(action::Library{library_action::OpenSection{library->path, *first}});
    return;
  }
  std::vector<std::string> candidates;
  for (const SectionListing& listed : library_sections(*library, notebook::kRecycleBinFolder))
    candidates.push_back(listed.path);
  spawn_section_job(state.workers, RecycleBinRequest{notebook_change_events(state.proxy), library, std::move(candidates)},
                    &recycle_bin_job);
  state.workers.pending_since = JobClock::now();
}

void confirm_empty_recycle_bin(AppState& state, const LibraryHandle& library) {
  if (!library) return;
  if (ask_question(kEmptyBinQuestion, kEmptyBinDetail, "Cancel", kEmptyBinContinue) == QuestionAnswer::Cancel) return;
  state.outcomes.emplace_back(action::Library{library_action::EmptyRecycleBin{library->path}});
}

std::expected<void, std::string> empty_recycle_bin_files(AppState& state,
                                                         const library_action::EmptyRecycleBin& request) {
  auto library = library_for_change(state, request.notebook);
  if (!library) return std::unexpected(std::string(kEmptyBinFailed) + ": " + library.error());
  SectionFileJob job{std::move(*library), {section_file_step::EmptyRecycleBin{}}, nullptr, {}, nullptr};
  job.report.library = request.notebook;
  job.report.failure_title = kEmptyBinFailed;
  return add_section_files(state, std::move(job));
}

}  // namespace quillmere
