#include "quillmere/app/services/password/protection.hpp"

#include <algorithm>
#include <cstdio>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

// The shown section's path within its notebook's library; none for a section on its own.
std::optional<std::string> shown_section_path(const AppState& app) {
  if (!app.section_view || app.section_view->notebook.empty() || !app.library ||
      app.library->path != app.section_view->notebook)
    return std::nullopt;
  return library_section_path(*app.library, app.section_view->path);
}

std::optional<canvas::PageEditor> empty_page_canvas(AppState& app) {
  if (!app.canvas || !app.fonts) return std::nullopt;
  const canvas::LayoutContext layout{*app.fonts, &canvas::equation_content()};
  auto opened = empty_page_view(layout);
  if (!opened) return std::nullopt;
  return canvas::replace_page(*app.canvas, std::move(opened->editor), std::move(opened->pictures), {0, 0},
                              std::nullopt);
}

void close_handles_apart(std::vector<std::shared_ptr<notebook::Section>> handles) {
  close_left_sections(std::move(handles));
}

void close_kept_apart(notebook::Section section) {
  spawn_detached([section = std::make_shared<notebook::Section>(std::move(section))]() mutable { close_section(*section); });
}

namespace protection_detail {

using Result = std::expected<void, std::string>;
// What a lock lets go of, closed apart once the lock is done.
using Handles = std::vector<std::shared_ptr<notebook::Section>>;

// The library of that notebook, when it is the one open.
ShownLibrary* library_of(AppState& app, std::string_view notebook) {
  return app.library && app.library->kind == ShownLibraryKind::NotebookFolder && app.library->path == notebook
             ? &*app.library
             : nullptr;
}

std::vector<onestore::ExGuid> view_pages(const SectionView& view) {
  std::vector<onestore::ExGuid> pages;
  pages.reserve(view.pages.size() + 1);
  for (const onestore::PageListEntry& entry : view.pages) pages.push_back(entry.page);
  if (view.current_page) pages.push_back(*view.current_page);
  return pages;
}

// The editors kept for the pages and their undo marks: their journals hold the pages' text.
void forget_section_pages(AppState& app, std::span<const onestore::ExGuid> pages) {
  forget_page_history(app.history, pages);
}

// Its pages prepared ahead of use and their pictures, decrypted for the opening, are forgotten.
void forget_prefetched(AppState& app, std::string_view notebook, std::string_view section) {
  const std::string key = compose_key(notebook, section);
  if (app.workers.prefetch) {
    forget_prefetched_section(*app.workers.prefetch, key);
  } else {
    forget_cached_section(app.workers.cache, key);
  }
}

// Its pages' text in the notebook search index; the window's query runs again without them.
void forget_indexed(AppState& app, const std::string& key) {
  const SearchIndexService& service = app.search.index;
  if (!service.index) return;
  {
    auto index = service.index->lock();  // a poisoned index is cleared all the same
    std::erase_if(index->entries, [&](const notebook::SearchEntry& entry) { return entry.key == key; });
    index->sections.erase(key);
  }
  if (service.generation) service.generation->fetch_add(1, std::memory_order_acq_rel);
}

// Every section that locks comes through here: its prepared pages forgotten, the notebook's own key and
// kept section of it let go (the kept one into `closing`), its search entries and queued work withdrawn, and the copies
// opened from its attached files, which were decrypted for the opening, removed with its conflict and
// version lists.
void withdraw_jobs(AppState& app, std::string_view notebook, std::string_view section, Handles& closing) {
  forget_prefetched(app, notebook, section);
  forget_indexed(app, compose_key(notebook, section));
  if (const LibraryHandle open = find_open_library(app, notebook))
    (void)lock_section(*open, section, [&closing](notebook::Section kept) {
      closing.push_back(std::make_shared<notebook::Section>(std::move(kept)));
    });
  if (app.jobs) post_to_job_queue(*app.jobs, compose_key(notebook, section));
  // Copies and lists name the section's file: they are found within its own notebook, which a lock
  // reaches whether or not it is shown.
  const std::string folder(notebook);
  std::vector<std::string> files;
  for (const AttachmentCopy& copy : app.handoff.copies)
    if (!copy.section.empty() && notebook_section_path(folder, copy.section) == section) files.push_back(copy.section);
  for (const std::string& file : files) remove_protected_attachment_copies(app.handoff, file);
  if (!app.page_variants.section.empty() && notebook_section_path(folder, app.page_variants.section) == section)
    app.page_variants = PageVariants{};
}

// Entries taken out of the open-section table: their handles into `closing`, their pages forgotten.
void let_go_entries(AppState& app, std::vector<OpenSectionEntry> entries, Handles& closing) {
  for (OpenSectionEntry& entry : entries) {
    forget_section_pages(app, entry.pages);
    closing.push_back(std::move(entry.handle));
  }
}

// The shown section given up as it locks (its page's change already saved): the page off the canvas
// with its editor, the editors kept for its pages forgotten, its handle into `closing`.
void drop_shown_view(AppState& app, Handles& closing) {
  if (!app.section_view) return;
  SectionView left = std::move(*app.section_view);
  app.section_view.reset();
  app.workers.shown_key.reset();
  { std::optional<canvas::PageEditor> dropped = empty_page_canvas(app); }
  forget_section_pages(app, view_pages(left));
  closing.push_back(std::move(left.section));
}

void show_notice(AppState& app, const std::string& notebook, const std::string& section) {
  app.locked_section = LockedSection{section, notebook};
  ui::ui_focus(app.ui, ui::ui_id_with(ui::kRootId, "locked-notice"));
  update_window_title(app);
  request_redraw(app);
}

// Re-locked on leaving when the settings ask for it: the table's entry and the notebook's key let go.
bool relock_into(AppState& app, const std::string& notebook, const std::string& section, Handles& closing) {
  if (!app.settings.passwords.lock_on_leave) return false;
  ShownLibrary* library = library_of(app, notebook);
  if (library == nullptr || !section_is_protected(*library, section)) return false;
  let_go_entries(app, close_section_handles(*library, section), closing);
  withdraw_jobs(app, notebook, section, closing);
  return true;
}

// When the shown section is locked (by the idle lock or Lock All): the view given up, the password
// dialog closed, the locked notice shown.
Result lock_shown_if_locked(AppState& app, Handles& closing) {
  const std::optional<std::string> path = shown_section_path(app);
  if (!path || !section_is_locked(*app.library, *path)) return {};
  const std::string notebook = app.section_view->notebook;
  if (auto committed = commit_page_edit(app); !committed) return committed;
  drop_shown_view(app, closing);
  withdraw_jobs(app, notebook, *path, closing);
  if (app.password_dialog) {
    app.password_dialog.reset();
    ui::ui_close_popups(app.ui, ui::ui_id_with(ui::kRootId, "password"));
  }
  if (app.library) app.library->pending.reset();
  show_notice(app, notebook, *path);
  return {};
}

// The tables of unlocked sections the window keeps, with their notebooks: every open notebook's, and the
// shown one's should it have none kept.
std::vector<std::pair<std::string, std::shared_ptr<OpenSectionTable>>> notebook_tables(const AppState& app) {
  std::vector<std::pair<std::string, std::shared_ptr<OpenSectionTable>>> tables(app.open_tables.begin(),
                                                                               app.open_tables.end());
  if (app.library && app.library->kind == ShownLibraryKind::NotebookFolder &&
      std::ranges::find(tables, app.library->open, &decltype(tables)::value_type::second) == tables.end())
    tables.emplace_back(app.library->path, app.library->open);
  return tables;
}

// The table of unlocked sections of that notebook: the shown listing's, else the one kept while it is
// not shown; none when it has none.
std::shared_ptr<OpenSectionTable> notebook_table(AppState& app, std::string_view notebook) {
  if (const ShownLibrary* library = library_of(app, notebook)) return library->open;
  const auto kept = app.open_tables.find(notebook);
  return kept == app.open_tables.end() ? nullptr : kept->second;
}

// Every section unlocked in the table locked again, all the window held of it let go.
void lock_table(AppState& app, const std::string& notebook, OpenSectionTable& table, Handles& closing) {
  std::vector<OpenSectionEntry> entries = close_section_handles(table, std::nullopt);
  for (const OpenSectionEntry& entry : entries) withdraw_jobs(app, notebook, entry.path, closing);
  let_go_entries(app, std::move(entries), closing);
}

// The notebook's listing read again after a section's protection changed, keeping what is unlocked.
void relist(AppState& app, const std::string& notebook, LibraryHandle rebuilt) {
  const ShownLibrary* library = library_of(app, notebook);
  if (library == nullptr) return;
  const std::string current = library->current < library->sections.size() ? library->sections[library->current].path : "";
  const std::shared_ptr<OpenSectionTable> open = library->open;
  auto fresh = reread_notebook_listing(app, notebook, std::move(rebuilt));
  if (!fresh) {
    tell_unlisted_notebook(app, notebook, fresh.error());
    return;
  }
  fresh->open = open;
  fresh->current = section_index(*fresh, current).value_or(0);
  app.library = std::move(*fresh);
}

}  // namespace protection_detail

using namespace protection_detail;

std::optional<ProtectionTarget> protection_target(const AppState& app) {
  if (!app.section_view) {
    if (!app.locked_section) return std::nullopt;
    return ProtectionTarget{app.locked_section->notebook, app.locked_section->path};
  }
  std::optional<std::string> path = shown_section_path(app);
  if (!path) return std::nullopt;
  return ProtectionTarget{app.section_view->notebook, std::move(*path)};
}

void open_password_dialog(AppState& app, std::string notebook, std::string section) {
  app.password_dialog.reset();
  PasswordDialogState dialog;
  dialog.notebook = std::move(notebook);
  dialog.section = std::move(section);
  enter_password_mode(dialog, PasswordMode::Status);
  app.password_dialog = std::move(dialog);
  ui::ui_open_popup(app.ui, ui::ui_id_with(ui::kRootId, "password"));
}

void set_section_password(AppState& app, const PasswordRequest& request, PasswordRewrite rewrite) {
  const bool shown = app.section_view && app.section_view->notebook == request.notebook &&
                     shown_section_path(app) == request.section;
  PasswordJob job;
  if (shown) {
    if (auto committed = commit_page_edit(app); !committed) {
      show_message_detached(MessageKind::Warning, kPasswordFailureTitle, committed.error());
      return;
    }
    if (app.library) app.library->pending.reset();
    drop_shown_view(app, job.handles);
  }
  // Locked as for any lock; the handles go to the job, which stops them before it rewrites the file.
  withdraw_jobs(app, request.notebook, request.section, job.handles);
  if (const std::shared_ptr<OpenSectionTable> table = notebook_table(app, request.notebook))
    let_go_entries(app, close_section_handles(*table, request.section), job.handles);
  // A section in the clear prepared ahead of a switch to it (its tab pointed at) is kept open by its
  // notebook, its cache held: the job stops it with the others.
  if (const LibraryHandle open = find_open_library(app, request.notebook))
    if (std::optional<notebook::Section> kept = take_kept_section(*open, request.section))
      job.handles.push_back(std::make_shared<notebook::Section>(std::move(*kept)));
  if (shown) show_notice(app, request.notebook, request.section);

  job.request.notebook = request.notebook;
  job.request.section = request.section;
  if (request.password) job.request.password.emplace(request.password->view());
  job.request.current = request.current;
  job.cache_dir = app.cache_dir.string();
  job.open = find_open_library(app, request.notebook);
  job.rewrite = std::move(rewrite);
  ++app.history.in_flight;
  if (app.history.run_jobs_in_place) {
    if (auto finished = finish_password_job(app, carry_out_password_job(job)); !finished)
      std::fprintf(stderr, "%s\n", finished.error().c_str());
    return;
  }
  spawn_reporting_job(app.workers, app.proxy, std::move(job), &carry_out_password_job, &finish_password_job);
}

std::expected<void, std::string> finish_password_job(AppState& app, PasswordReport report) {
  if (app.history.in_flight > 0) --app.history.in_flight;
  relist(app, report.notebook, std::move(report.rebuilt));
  Result finished;
  if (!report.outcome) {
    if (!app.history.run_jobs_in_place)
      show_message_detached(MessageKind::Warning, kPasswordFailureTitle, report.outcome.error());
    finished = std::unexpected(std::string(kPasswordFailureTitle) + ": " + report.outcome.error());
  }
  // The section's notice stays while it is protected; in the clear it opens again (unless the user has
  // moved on).
  ShownLibrary* library = library_of(app, report.notebook);
  if (!app.section_view && app.locked_section == LockedSection{report.section, report.notebook} && library &&
      !section_is_locked(*library, report.section)) {
    app.locked_section.reset();
    app.outcomes.emplace_back(action::Library{library_action::OpenSection{report.notebook, report.section}});
  }
  request_redraw(app);
  Result waited = run_waiting_presses(app, !report.outcome);
  return finished ? waited : finished;
}

std::expected<void, std::string> lock_protected_section(AppState& app, const std::string& notebook,
                                                        const std::string& section) {
  // An opening still under way would show another section over the notice once it arrived.
  if (app.workers.pending_since) cancel_pending_open(app);
  if (app.library) app.library->pending.reset();
  if (auto committed = commit_page_edit(app); !committed) return committed;
  Handles closing;
  if (app.section_view) {
    SectionView left = std::move(*app.section_view);
    app.section_view.reset();
    app.workers.shown_key.reset();
    // The page's undo steps stay with it for when it is shown again, unless it locks on leaving.
    if (std::optional<canvas::PageEditor> was = empty_page_canvas(app))
      keep_left_editor(app, left.current_page, std::move(*was));
    leave_section_view(app, left);
    closing.push_back(std::move(left.section));
  }
  close_handles_apart(std::move(closing));
  show_notice(app, notebook, section);
  return {};
}

bool relock_on_leave(AppState& app, const std::string& notebook, const std::string& section) {
  Handles closing;
  const bool relocked = relock_into(app, notebook, section, closing);
  close_handles_apart(std::move(closing));
  return relocked;
}

void leave_section_view(AppState& app, SectionView& left) {
  if (left.notebook.empty() || !app.library || app.library->path != left.notebook) return;
  const std::string path = library_section_path(*app.library, left.path);
  Handles closing;
  if (relock_into(app, left.notebook, path, closing)) {
    forget_section_pages(app, view_pages(left));
    closing.push_back(std::move(left.section));
  } else if (section_is_protected(*app.library, path)) {
    remember_section_pages(*app.library, path, view_pages(left));
  }
  close_handles_apart(std::move(closing));
}

std::expected<void, std::string> lock_current_if_locked(AppState& app) {
  Handles closing;
  Result locked = lock_shown_if_locked(app, closing);
  close_handles_apart(std::move(closing));
  return locked;
}

std::expected<void, std::string> lock_all_sections(AppState& app) {
  Handles closing;
  for (const auto& [notebook, table] : notebook_tables(app)) lock_table(app, notebook, *table, closing);
  if (app.library && app.library->kind == ShownLibraryKind::NotebookFolder) {
    // Whatever else of a protected section was prepared goes too, however it came to be unlocked.
    for (const ShownSection& listed : app.library->sections)
      if (section_is_protected(*app.library, listed.path)) forget_prefetched(app, app.library->path, listed.path);
  }
  // The keys and kept sections every open notebook holds of its own lock too.
  std::vector<LibraryHandle> open(app.open_libraries);
  if (app.open_library && std::ranges::find(open, app.open_library) == open.end()) open.push_back(app.open_library);
  for (const LibraryHandle& library : open) {
    if (!library) continue;
    const auto keep = [&closing](notebook::Section kept) {
      closing.push_back(std::make_shared<notebook::Section>(std::move(kept)));
    };
    for (const std::string& path : lock_all_sections(*library, keep)) withdraw_jobs(app, library->path, path, closing);
  }
  Result locked = lock_shown_if_locked(app, closing);
  close_handles_apart(std::move(closing));
  return locked;
}

void lock_closed_notebook(AppState& app, std::string_view notebook) {
  const auto kept = app.open_tables.find(notebook);
  if (kept == app.open_tables.end()) return;
  const std::shared_ptr<OpenSectionTable> table = std::move(kept->second);
  const std::string path = kept->first;
  app.open_tables.erase(kept);
  Handles closing;
  lock_table(app, path, *table, closing);
  close_handles_apart(std::move(closing));
}

namespace protection_detail {

// The unlocked keys of the notebook's sections taken out, the root group's first, then those of the
// groups below it; `only` limits it to one path. The kept sections of those paths go to `close`.
std::vector<std::string> lock_library_sections(const Library& library, std::optional<std::string_view> only,
                                               const KeptSectionCloser& close) {
  std::vector<std::string> locked;
  const LibraryGroup* root = library_root(library);
  if (root == nullptr || !library.unlocked) return locked;
  {
    auto unlocked = library.unlocked->lock();
    if (unlocked.poisoned()) return locked;
    for (const LibraryGroup* group : all_library_groups(*root))
      for (const LibrarySection& section : group->sections) {
        if (only && section.path != *only) continue;
        if (unlocked->erase(section.key) > 0) locked.push_back(section.path);
      }
  }
  for (const std::string& path : locked)
    if (std::optional<notebook::Section> kept = take_kept_section(library, path)) close(std::move(*kept));
  return locked;
}

}  // namespace protection_detail

std::vector<std::string> lock_section(const Library& library, std::string_view path, const KeptSectionCloser& close) {
  return lock_library_sections(library, path, close);
}

std::vector<std::string> lock_all_sections(const Library& library, const KeptSectionCloser& close) {
  return lock_library_sections(library, std::nullopt, close);
}

std::expected<void, std::string> run_idle_lock(AppState& app, std::chrono::steady_clock::time_point now) {
  if (!app.settings.passwords.lock_after) return {};
  if (app.page_changed && app.library)
    if (const std::optional<std::string> path = shown_section_path(app)) touch_library_section(*app.library, *path, now);
  bool still_unlocked = false;
  const std::chrono::minutes after(*app.settings.passwords.lock_after);
  Handles closing;
  // Every open notebook's, shown or not: time passes for a section whatever is shown.
  for (const auto& [notebook, table] : notebook_tables(app)) {
    std::vector<OpenSectionEntry> taken;
    for (const std::string& path : lock_idle_sections(*table, after, still_unlocked, now, &taken))
      withdraw_jobs(app, notebook, path, closing);
    let_go_entries(app, std::move(taken), closing);
  }
  if (still_unlocked) ui::ui_repaint_after(app.ui, std::chrono::seconds(30));
  Result locked = lock_shown_if_locked(app, closing);
  close_handles_apart(std::move(closing));
  return locked;
}

}  // namespace quillmere
