// The unread marks in the window; see the header.
#include "quillmere/app/services/unread/unread_marks.hpp"

#include <cstdio>
#include <utility>

#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace unread_marks_detail {

// The open notebooks, in the sidebar's order.
std::vector<LibraryHandle> open_notebooks(const AppState& state) { return state.open_libraries; }

// The shown section's path in the open notebook, when the shown section is one of its own.
std::optional<std::string> notebook_section_shown(const AppState& state) {
  if (!state.open_library || !state.library || state.library->path != state.open_library->path) return std::nullopt;
  return shown_section_path(state);
}

std::optional<ReadSectionKey> shown_section_key(const AppState& state) {
  const std::optional<std::string> path = notebook_section_shown(state);
  if (!path) return std::nullopt;
  return find_library_section(*state.open_library, *path);
}

}  // namespace unread_marks_detail

std::optional<ReadPlace> shown_read_place(const AppState& state) {
  using namespace unread_marks_detail;
  const std::optional<std::string> path = notebook_section_shown(state);
  if (!path || !state.section_view->current_page || is_recycle_bin_path(*path)) return std::nullopt;
  const std::optional<ReadSectionKey> key = find_library_section(*state.open_library, *path);
  if (!key) return std::nullopt;
  return ReadPlace{state.open_library->path, *key, *state.section_view->current_page};
}

void follow_unread_marks(AppState& state) {
  const std::uint32_t now = time32_now();
  register_open_notebooks(state.reads, unread_marks_detail::open_notebooks(state), now);
  // After the registration: a section seen for the first time counts what it holds as read.
  spawn_unread_snapshots(state);
  follow_shown_place(state.reads, shown_read_place(state), now);
}

void note_changed_pages(AppState& state, std::span<const onestore::ExGuid> pages) {
  const std::optional<ReadSectionKey> key = unread_marks_detail::shown_section_key(state);
  if (!key) return;
  mark_pages_changed(state.reads, state.open_library->path, *key, pages, time32_now());
}

std::set<onestore::ExGuid> section_unread_pages(const AppState& state) {
  const std::optional<ReadSectionKey> key = unread_marks_detail::shown_section_key(state);
  if (!key) return {};
  return section_unread_pages(state.reads, state.open_library->path, key);
}

bool current_page_unread(const AppState& state) { return current_page_unread(state.reads); }

bool notebook_has_unread(const AppState& state, std::string_view notebook) {
  const LibraryHandle open = find_open_library(state, notebook);
  return open && notebook_has_unread(state.reads, *open);
}

void mark_shown_page_read(AppState& state) {
  toggle_page_read(state.reads, time32_now());
  request_redraw(state);
}

void mark_open_notebook_read(AppState& state, std::optional<std::string_view> notebook) {
  const LibraryHandle open = notebook ? find_open_library(state, *notebook) : state.open_library;
  if (!open) return;
  if (mark_notebook_read(state.reads, open->path)) request_redraw(state);
}

std::expected<void, std::string> go_to_next_unread(AppState& state) {
  const std::optional<std::string> path = unread_marks_detail::notebook_section_shown(state);
  if (!path) return {};
  std::vector<onestore::ExGuid> pages;
  pages.reserve(state.section_view->pages.size());
  for (const onestore::PageListEntry& entry : state.section_view->pages) pages.push_back(entry.page);
  const std::optional<UnreadTarget> target =
      next_unread_target(state.reads, *state.open_library, *path, pages, state.section_view->current_page);
  if (!target) return {};
  if (const auto* page = std::get_if<unread_target::Page>(&*target)) {
    state.outcomes.emplace_back(action::GoToPage{page->page});
  } else {
    const auto& section = std::get<unread_target::Section>(*target);
    // The section opens on the page the window remembers for it.
    state.workers.last_pages.insert_or_assign(compose_key(*state.open_library, section.section), section.page);
    state.outcomes.emplace_back(action::Library{library_action::OpenSection{state.open_library->path, section.section}});
  }
  request_redraw(state);
  return {};
}

void run_unread_snapshot_job(EventProxy proxy, LibraryHandle library, std::vector<std::string> paths,
                             std::optional<std::uint32_t> begun) {
  if (!library) return;
  std::optional<std::vector<SectionSnapshot>> read = read_section_snapshots(*library, paths);
  if (!read) return;
  auto snapshots = std::make_shared<std::vector<SectionSnapshot>>(std::move(*read));
  // A loop that has ended takes nothing.
  (void)proxy.post(user_event::JobDone{[snapshots, notebook = library->path, begun](AppState& ui) -> std::expected<void, std::string> {
    apply_unread_snapshots(ui, *snapshots, notebook, begun);
    return {};
  }});
}

void apply_unread_snapshots(AppState& state, std::span<const SectionSnapshot> snapshots, const std::string& notebook,
                            std::optional<std::uint32_t> begun) {
  UnreadBatch batch = unread_batch_of(notebook, snapshots);
  batch.begun = begun;
  apply_unread_batch(state.reads, batch, time32_now());
  request_redraw(state);
}

void spawn_unread_snapshots(AppState& state) {
  // Without a file to keep them (snapshots, tests) marks of what changed meanwhile concern no one.
  if (state.reads.path.empty()) return;
  for (const LibraryHandle& library : unread_marks_detail::open_notebooks(state)) {
    if (!library_root(*library) || !state.reads.snapshots_read.insert(library->path).second) continue;
    spawn_detached([proxy = state.proxy, library, paths = notebook_section_paths(*library),
                    begun = time32_now()]() mutable {
      run_unread_snapshot_job(std::move(proxy), std::move(library), std::move(paths), begun);
    });
  }
}

}  // namespace quillmere
