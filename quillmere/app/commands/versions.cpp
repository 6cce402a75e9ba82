#include "quillmere/app/commands/versions.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/commands/page_actions.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace versions_detail {

using Result = std::expected<void, std::string>;

constexpr std::chrono::milliseconds kPublishWait{10'000};

Result no_section() { return std::unexpected(std::string("No section is open")); }

const onestore::PageVersion* find_version(const onestore::PageVersions& listed, const onestore::ExGuid& version) {
  const auto found = std::ranges::find(listed.versions, version, &onestore::PageVersion::version);
  return found == listed.versions.end() ? nullptr : &*found;
}

std::string notebook_text(const notebook::NotebookError& error) { return notebook::to_string(error); }

// The versions read again after a change of them; the page itself shown in place of a version.
Result after_change(AppState& state, const onestore::ExGuid& page) {
  if (auto read = refresh_page_versions(*state.section_view, state.page_variants); !read)
    return std::unexpected(notebook_text(read.error()));
  queue_action(state, action::GoToPage{page});
  request_redraw(state);
  return {};
}

Result show_version(AppState& state, const version_action::Show& request) {
  const SectionView& view = *state.section_view;
  const onestore::PageVersions* listed = listed_page_versions(state, request.page);
  const onestore::PageVersion* version = listed ? find_version(*listed, request.version) : nullptr;
  if (version == nullptr) return std::unexpected(std::string("The page has no such version"));
  std::optional<onestore::ExGuid> following;
  const auto at = static_cast<std::size_t>(version - listed->versions.data());
  if (at + 1 < listed->versions.size()) following = listed->versions[at + 1].version;
  spawn_page_version_job(state.workers, PageVersionRequest{view.section, request.page, request.version, following});
  state.workers.pending_since = JobClock::now();
  return {};
}

Result restore_version(AppState& state, const version_action::Restore& request) {
  const SectionView& view = *state.section_view;
  auto restored = notebook::restore_page_version(*view.section, request.page, request.version, state.user_name);
  if (!restored) return std::unexpected(notebook_text(restored.error()));
  request_search_index(state, {request.page});
  return after_change(state, request.page);
}

Result delete_version(AppState& state, const version_action::Delete& request) {
  const SectionView& view = *state.section_view;
  auto deleted = notebook::delete_page_versions(*view.section, {{request.page, {request.version}}});
  if (!deleted) return std::unexpected(notebook_text(deleted.error()));
  return after_change(state, request.page);
}

std::string scope_name(const AppState& state, VersionScope scope) {
  const SectionView& view = *state.section_view;
  switch (scope) {
    case VersionScope::Section:
      return section_display_name(view.path);
    case VersionScope::SectionGroup:
      if (!state.library) return {};
      return std::filesystem::path(parent_path(library_section_path(*state.library, view.path))).filename().string();
    case VersionScope::Notebook:
      return notebook_display_name(state.cache_dir, view.notebook.empty() ? view.path : view.notebook);
  }
  return {};
}

Result delete_all_versions(AppState& state, const version_action::DeleteAll& request) {
  const SectionView& view = *state.section_view;
  const std::string question = delete_versions_question(request.scope, scope_name(state, request.scope));
  if (ask_question(question, kDeleteVersionsDetail, "Cancel", "Delete Versions") == QuestionAnswer::Cancel) return {};
  if (auto cleared = delete_all_page_versions(*view.section); !cleared) return std::unexpected(notebook_text(cleared.error()));
  if (auto read = refresh_page_versions(view, state.page_variants); !read) return std::unexpected(notebook_text(read.error()));
  if (const std::optional<ShownVersion> shown = shown_stored_version(state))
    queue_action(state, action::GoToPage{shown->page});
  if (request.scope != VersionScope::Section && state.library && state.open_library && !view.notebook.empty()) {
    // The shown section is cleared above; the others of its scope, listed and cleared on a thread of
    // their own.
    spawn_detached([library = state.open_library, scope = request.scope,
                    shown = library_section_path(*state.library, view.path)]() mutable {
      run_delete_versions_job(library, scope, std::move(shown));
    });
  }
  request_redraw(state);
  return {};
}

}  // namespace versions_detail

using namespace versions_detail;

const onestore::PageVersions* listed_page_versions(const AppState& state, const onestore::ExGuid& page) {
  const PageVariants* variants = open_variants(state);
  if (variants == nullptr) return nullptr;
  const auto found = std::ranges::find(variants->versions, page, &onestore::PageVersions::page);
  return found == variants->versions.end() || found->versions.empty() ? nullptr : &*found;
}

bool page_versions_listed(const AppState& state, const onestore::ExGuid& page) {
  const PageVariants* variants = open_variants(state);
  return variants != nullptr && variants->showing_versions == page;
}

void open_sub_row(AppState& state, const onestore::ExGuid& page, const onestore::ExGuid& sub) {
  const PageVariants* variants = open_variants(state);
  const onestore::PageConflicts* owner = variants ? conflicts_owning(*variants, sub) : nullptr;
  if (owner == nullptr || owner->page != page || sub == page) return open_version_row(state, page, sub);
  if (state.section_view->current_page == sub) return;
  state.outcomes.emplace_back(action::GoToPage{sub});
  request_redraw(state);
}

void open_version_row(AppState& state, const onestore::ExGuid& page, const onestore::ExGuid& version) {
  const onestore::PageVersions* listed = listed_page_versions(state, page);
  if (listed == nullptr || find_version(*listed, version) == nullptr) return;
  if (shown_stored_version(state) == ShownVersion{page, version}) return;
  state.outcomes.emplace_back(action::Versions{version_action::Show{page, version}});
  request_redraw(state);
}

std::expected<void, std::string> show_page_versions(AppState& state, const action::ShowPageVersions& request) {
  if (!state.section_view) return no_section();
  PageVariants& variants = variants_of(state.page_variants, *state.section_view);
  if (request.on) {
    variants.showing_versions = request.page;
  } else {
    if (variants.showing_versions == request.page) variants.showing_versions.reset();
    if (const std::optional<ShownVersion> shown = shown_stored_version(state); shown && shown->page == request.page)
      queue_action(state, action::GoToPage{request.page});
  }
  request_redraw(state);
  return {};
}

std::expected<void, std::string> run_version_action(AppState& state, const VersionAction& request) {
  if (!state.section_view || !state.section_view->section) return no_section();
  return std::visit(onestore::overloaded{
                        [&](const version_action::Show& show) { return show_version(state, show); },
                        [&](const version_action::Restore& restore) { return restore_version(state, restore); },
                        [&](const version_action::Delete& deleted) { return delete_version(state, deleted); },
                        [&](const version_action::DeleteAll& all) { return delete_all_versions(state, all); },
                        [&](const version_action::Copy& copy) {
                          return copy_page_into_section(state, copy.target, copy.page, copy.version);
                        },
                    },
                    request);
}

std::vector<notebook::PageVersionList> version_page_lists(std::span<const onestore::PageVersions> stored) {
  std::vector<notebook::PageVersionList> lists;
  lists.reserve(stored.size());
  for (const onestore::PageVersions& page : stored) {
    notebook::PageVersionList& entry = lists.emplace_back();
    entry.page = page.page;
    for (const onestore::PageVersion& version : page.versions) entry.versions.push_back(version.version);
  }
  return lists;
}

notebook::NotebookResult<void> delete_all_page_versions(const notebook::Section& section) {
  auto listed = notebook::page_versions(section);
  if (!listed) return std::unexpected(std::move(listed.error()));
  std::vector<notebook::PageVersionList> pages = version_page_lists(*listed);
  if (pages.empty()) return {};
  auto deleted = notebook::delete_page_versions(section, std::move(pages));
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return {};
}

std::vector<std::string> sections_below(const LibraryGroup& root, std::string_view group) {
  std::vector<std::string> paths;
  for (const LibraryGroup* node : all_library_groups(root)) {
    if (node->path != group) continue;
    for (const LibraryGroup* below : all_library_groups(*node))
      for (const LibrarySection& section : below->sections) paths.push_back(section.path);
    break;
  }
  return paths;
}

std::vector<std::string> sections_in_scope(const Library& library, std::string_view group) {
  if (std::holds_alternative<library_content::SingleSection>(library.content)) return {library.path};
  const LibraryGroup* root = library_root(library);
  return root ? sections_below(*root, group) : std::vector<std::string>{};
}

void run_delete_versions_job(const LibraryHandle& library, VersionScope scope, std::string shown) {
  if (!library || scope == VersionScope::Section) return;
  // The walk goes on past a section that fails; the window hears of them all at its end, in one warning.
  std::string failures;
  const auto report = [&failures](const std::string& path, const std::string& failure) {
    failures += (failures.empty() ? "" : "\n") + ("Deleting the versions in " + path + " failed: " + failure);
  };
  const std::string group = scope == VersionScope::SectionGroup ? parent_path(shown) : std::string();
  // A section in no group has no group scope: the notebook's root is not one.
  if (scope == VersionScope::SectionGroup && group.empty()) return;
  for (const std::string& path : sections_in_scope(*library, group)) {
    if (path == shown) continue;
    // Nothing of these sections is shown, so their changes concern no one.
    auto opened =
        open_library_section(*library, path, sync_events(silent_notifier(sync_target::SilentKind::PageVersions)));
    if (!opened) {
      report(path, opened.error().text);
      continue;
    }
    if (auto cleared = delete_all_page_versions(*opened); !cleared) report(path, notebook_text(cleared.error()));
    // Published before the section closes, as closing the window does; what is left stays queued.
    (void)wait_for_section_queue(*opened, kPublishWait);
    if (std::optional<notebook::NotebookResult<void>> closed = notebook::take_section_result(*opened); closed && !*closed)
      report(path, notebook_text(closed->error()));
  }
  if (!failures.empty()) tell_failure("Couldn't delete the page versions", std::move(failures));
}

std::string delete_versions_question(VersionScope scope, std::string_view name) {
  const std::string_view word = scope == VersionScope::Section        ? "section"
                                : scope == VersionScope::SectionGroup ? "section group"
                                                                      : "notebook";
  return "Do you want to delete all page versions in the " + std::string(word) + " \"" + std::string(name) + "\"?";
}

std::vector<VersionMenuRow> version_menu_rows(const AppState& state) {
  const bool shown = stored_version_shown(state);
  const bool notebook = state.section_view && !state.section_view->notebook.empty() && state.library;
  const std::string shown_path =
      notebook ? library_section_path(*state.library, state.section_view->path) : std::string();
  const bool grouped = notebook && !parent_path(shown_path).empty() && !is_recycle_bin_path(shown_path);
  const bool listed = state.section_view && state.section_view->current_page &&
                      page_versions_listed(state, *state.section_view->current_page);
  return {{"Restore Version", shown},
          {"Delete Version", shown},
          {"Copy Page To\xE2\x80\xA6", shown && !version_copy_targets(state).empty()},
          {"Delete All Versions in Section", state.section_view.has_value()},
          {"Delete All Versions in Section Group", grouped},
          {"Delete All Versions in Notebook", notebook},
          {"Hide Page Versions", listed}};
}

std::vector<CopyTarget> version_copy_targets(const AppState& state) {
  std::vector<CopyTarget> targets;
  if (!state.section_view || state.section_view->notebook.empty() || !state.library ||
      state.library->path != state.section_view->notebook)
    return targets;
  const std::string shown = library_section_path(*state.library, state.section_view->path);
  for (const std::size_t i : shown_side_sections(*state.library)) {
    const ShownSection& section = state.library->sections[i];
    if (section.path != shown) targets.push_back({section.path, section.name});
  }
  return targets;
}

}  // namespace quillmere
