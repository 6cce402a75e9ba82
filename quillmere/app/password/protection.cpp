#include "quillmere/app/password/protection.hpp"

#include <cstdio>

#include "notebook/notebook.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/content.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/library/open_sections.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/app/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

// The shown section's path within its notebook's library; none for a section on its own.
std::optional<std::string> shown_section_path(const AppState& app) {
  if (!app.section_view || app.section_view->notebook.empty() || !app.library ||
      app.library->path != app.section_view->notebook)
    return std::nullopt;
  return library_section_path(*app.library, app.section_view->path);
}

namespace protection_detail {

using Result = std::expected<void, std::string>;

// The library of that notebook, when it is the one open.
ShownLibrary* library_of(AppState& app, std::string_view notebook) {
  return app.library && app.library->kind == ShownLibraryKind::NotebookFolder && app.library->path == notebook
             ? &*app.library
             : nullptr;
}


// Every section that locks comes through here: its queued work is withdrawn and the copies opened
// from its attached files, which were decrypted for the opening, are removed.
// Its pages prepared ahead of use and their pictures, decrypted for the opening, are forgotten, and the
// notebook's own key and kept section of it let go.
void forget_prefetched(AppState& app, std::string_view notebook, std::string_view section) {
  const std::string key = compose_key(notebook, section);
  if (app.workers.prefetch) {
    forget_prefetched_section(*app.workers.prefetch, key);
  } else {
    forget_cached_section(app.workers.cache, key);
  }
}

void withdraw_jobs(AppState& app, std::string_view notebook, std::string_view section) {
  forget_prefetched(app, notebook, section);
  if (app.open_library && app.open_library->path == notebook) (void)lock_section(*app.open_library, section);
  if (app.jobs) post_to_job_queue(*app.jobs, compose_key(notebook, section));
  if (app.library && app.library->path == notebook) {
    std::vector<std::string> files;
    for (const AttachmentCopy& copy : app.handoff.copies)
      if (library_section_path(*app.library, copy.section) == section) files.push_back(copy.section);
    for (const std::string& file : files) remove_protected_attachment_copies(app.handoff, file);
  }
}

// The page's change saved, the view given up; the handle's worker result taken when `finish` is set
// (the section is being locked), else the handle left to whoever else holds it.
Result close_section_view(AppState& app, bool finish) {
  if (auto committed = commit_page_edit(app); !committed) return committed;
  if (!app.section_view) return {};
  std::shared_ptr<notebook::Section> handle = std::move(app.section_view->section);
  app.section_view.reset();
  if (finish && handle) {
    if (auto result = notebook::take_section_result(*handle); result && !*result)
      return std::unexpected(notebook::to_string(result->error()));
  }
  return {};
}

// The notebook's listing read again after a section's protection changed, keeping what is unlocked.
void relist(AppState& app, const std::string& notebook) {
  const ShownLibrary* library = library_of(app, notebook);
  if (library == nullptr) return;
  const std::string current = library->current < library->sections.size() ? library->sections[library->current].path : "";
  const std::shared_ptr<OpenSectionTable> open = library->open;
  auto fresh = reread_notebook_listing(app, notebook);
  if (!fresh) {
    std::fprintf(stderr, "Couldn't list the sections of %s: %s\n", notebook.c_str(), fresh.error().c_str());
    return;
  }
  fresh->open = open;
  fresh->current = section_index(*fresh, current).value_or(0);
  app.library = std::move(*fresh);
}

void warn(std::string_view title, std::string_view text) { show_message_dialog(MessageLevel::Warning, title, text); }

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

void set_section_password(AppState& app, const PasswordRequest& request) {
  static constexpr std::string_view kTitle = "Couldn't set the password";
  const bool shown = app.section_view && app.section_view->notebook == request.notebook &&
                     shown_section_path(app) == request.section;
  if (shown) {
    if (auto closed = close_section_view(app, true); !closed) {
      warn(kTitle, closed.error());
      return;
    }
    withdraw_jobs(app, request.notebook, request.section);
  }
  if (ShownLibrary* library = library_of(app, request.notebook)) (void)close_section_handles(*library, request.section);

  auto notebook = notebook::list_notebook_folder(request.notebook, app.cache_dir.string());
  if (!notebook) {
    warn(kTitle, notebook::to_string(notebook.error()));
    return;
  }
  std::optional<std::string_view> password;
  if (request.password) password = request.password->view();
  auto rewritten = notebook::set_section_password(*notebook, request.section, password, request.current);
  if (!rewritten) warn(kTitle, notebook::to_string(rewritten.error()));
  relist(app, request.notebook);
  if (!shown) return;
  // The section left the view to be rewritten: a protected one waits behind its notice, a clear one
  // opens again.
  if (ShownLibrary* library = library_of(app, request.notebook); library && section_is_locked(*library, request.section)) {
    if (auto noticed = lock_protected_section(app, request.notebook, request.section); !noticed)
      std::fprintf(stderr, "%s\n", noticed.error().c_str());
  } else {
    app.outcomes.emplace_back(action::Library{library_action::OpenSection{request.notebook, request.section}});
  }
}

std::expected<void, std::string> lock_protected_section(AppState& app, const std::string& notebook,
                                                        const std::string& section) {
  if (app.library) app.library->pending.reset();
  if (auto committed = commit_page_edit(app); !committed) return committed;
  if (app.section_view) {
    const SectionView left = *app.section_view;
    app.section_view.reset();
    // Re-locked on leaving: the worker is stopped and its result looked at; otherwise the handle stays
    // in the notebook's table (where an unlocked section's handle already is).
    if (!left.notebook.empty() && app.library &&
        relock_on_leave(app, left.notebook, library_section_path(*app.library, left.path)) && left.section) {
      if (auto result = notebook::take_section_result(*left.section); result && !*result)
        return std::unexpected(notebook::to_string(result->error()));
    }
  }
  app.locked_section = LockedSection{section, notebook};
  ui::ui_focus(app.ui, ui::ui_id_with(ui::kRootId, "locked-notice"));
  update_window_title(app);
  request_redraw(app);
  return {};
}

bool relock_on_leave(AppState& app, const std::string& notebook, const std::string& section) {
  if (!app.settings.passwords.lock_on_leave) return false;
  ShownLibrary* library = library_of(app, notebook);
  if (library == nullptr || !section_is_protected(*library, section)) return false;
  (void)close_section_handles(*library, section);
  withdraw_jobs(app, notebook, section);
  return true;
}

void leave_section_view(AppState& app, const SectionView& left) {
  if (left.notebook.empty() || !app.library || app.library->path != left.notebook) return;
  (void)relock_on_leave(app, left.notebook, library_section_path(*app.library, left.path));
}

std::expected<void, std::string> lock_current_if_locked(AppState& app) {
  const std::optional<std::string> path = shown_section_path(app);
  if (!path || !section_is_locked(*app.library, *path)) return {};
  const std::string notebook = app.section_view->notebook;
  if (auto closed = close_section_view(app, true); !closed) return closed;
  withdraw_jobs(app, notebook, *path);
  if (app.password_dialog) {
    app.password_dialog.reset();
    ui::ui_close_popups(app.ui, ui::ui_id_with(ui::kRootId, "password"));
  }
  return lock_protected_section(app, notebook, *path);
}

std::expected<void, std::string> lock_all_sections(AppState& app) {
  if (app.library && app.library->kind == ShownLibraryKind::NotebookFolder) {
    const std::string notebook = app.library->path;
    for (const OpenSectionEntry& entry : close_section_handles(*app.library, std::nullopt))
      withdraw_jobs(app, notebook, entry.path);
    if (app.open_library && app.open_library->path == notebook)
      for (const std::string& path : lock_all_sections(*app.open_library)) withdraw_jobs(app, notebook, path);
    // Whatever else of a protected section was prepared goes too, however it came to be unlocked.
    for (const ShownSection& listed : app.library->sections)
      if (section_is_protected(*app.library, listed.path)) forget_prefetched(app, notebook, listed.path);
  }
  return lock_current_if_locked(app);
}

namespace protection_detail {

// The unlocked keys of the notebook's sections taken out, the root group's first, then those of the
// groups below it; `only` limits it to one path. The kept sections of those paths are closed, each on a
// thread of its own: closing waits for its synchronization to stop.
std::vector<std::string> lock_library_sections(const Library& library, std::optional<std::string_view> only) {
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
    if (std::optional<notebook::Section> kept = take_kept_section(library, path)) {
      spawn_detached([section = std::make_shared<notebook::Section>(std::move(*kept))]() mutable {
        std::vector<notebook::Section> closing;
        closing.push_back(std::move(*section));
        close_sections(std::move(closing));
      });
    }
  return locked;
}

}  // namespace protection_detail

std::vector<std::string> lock_section(const Library& library, std::string_view path) {
  return lock_library_sections(library, path);
}

std::vector<std::string> lock_all_sections(const Library& library) { return lock_library_sections(library, std::nullopt); }

std::expected<void, std::string> run_idle_lock(AppState& app, std::chrono::steady_clock::time_point now) {
  if (!app.settings.passwords.lock_after || !app.library) return {};
  if (app.page_changed)
    if (const std::optional<std::string> path = shown_section_path(app)) touch_library_section(*app.library, *path, now);
  bool still_unlocked = false;
  const std::chrono::minutes after(*app.settings.passwords.lock_after);
  for (const std::string& path : lock_idle_sections(*app.library, after, still_unlocked, now))
    withdraw_jobs(app, app.library->path, path);
  if (still_unlocked) ui::ui_repaint_after(app.ui, std::chrono::seconds(30));
  return lock_current_if_locked(app);
}

}  // namespace quillmere
