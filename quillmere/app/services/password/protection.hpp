// How the main window drives password protection: which section Password Protect is for, the password
// dialog's opener, the password jobs, the locked notice shown in place of a locked section's page,
// re-locking a section the user leaves, the idle lock and Lock All.
//
// A protected section is unlocked while its notebook's open-section table holds its handle; the shown
// section's view shares that handle. A password change runs on a worker job (password_job.hpp); the
// section waits behind its notice meanwhile.
//
// What stays true when a section locks, however it locks:
// - Its handles (the table's, the view's, the notebook's kept section) are closed on a thread of their
//   own: closing waits for the section's synchronization to stop, which the UI thread never does.
// - Nothing decrypted of it stays: its page leaves the canvas, the editors kept for its pages and their
//   undo marks go, and so do its prepared pages, its conflict and version lists and copies opened from
//   its attached files.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/services/password/password_job.hpp"
#include "quillmere/app/state/secret_text.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

struct AppState;
struct SectionView;

struct ProtectionTarget {
  std::string notebook;  // the folder
  std::string section;   // relative to it
  friend bool operator==(const ProtectionTarget&, const ProtectionTarget&) = default;
};

// The locked notice's section when no section is shown; the shown section of a notebook (never a
// section file on its own); else none.
std::optional<ProtectionTarget> protection_target(const AppState& app);

// The dialog in its status form for that section, replacing any other password dialog.
// The shown section's path within its notebook's library; none for a section on its own.
std::optional<std::string> shown_section_path(const AppState& app);
void open_password_dialog(AppState& app, std::string notebook, std::string section);

// The section locked as it is for any lock (the page's change saved first: a failure is shown as
// "Couldn't set the password" and nothing changes), its notice shown when it was shown, and the job
// started that rewrites it; answers at once. The job's failure is shown under the same title.
void set_section_password(AppState& app, const PasswordRequest& request,
                          PasswordRewrite rewrite = notebook_password_rewrite());
// On the UI thread, with the job's report: the listing read again over the rebuilt notebook, the
// failure shown, and the section's notice left for the section opened again once it is in the clear.
[[nodiscard]] std::expected<void, std::string> finish_password_job(AppState& app, PasswordReport report);

// The locked notice in place of the page: opens of sections and pages begun before no longer count,
// the shown section is left (re-locked, or kept unlocked in the background), the focus on the notice.
[[nodiscard]] std::expected<void, std::string> lock_protected_section(AppState& app, const std::string& notebook,
                                                                     const std::string& section);
// Re-locks a protected section the user leaves when the settings ask for it; whether it did.
bool relock_on_leave(AppState& app, const std::string& notebook, const std::string& section);
// Hands the section view being replaced to the protection rules: re-locked on leaving when asked for
// (its handle taken out of `left` and closed apart, the editors of its pages forgotten), else kept
// unlocked in its notebook with the pages it showed remembered.
void leave_section_view(AppState& app, SectionView& left);
// The canvas given an empty page; the editor of the page it showed, none without a canvas.
std::optional<canvas::PageEditor> empty_page_canvas(AppState& app);
// Handles let go of, closed on one thread of their own (none started for none). Each one's worker is
// stopped by whoever holds it last; a failed synchronization goes to standard error.
void close_handles_apart(std::vector<std::shared_ptr<notebook::Section>> handles);
// When the shown section is locked (by the idle lock or Lock All): the view closed, the password dialog
// closed, the locked notice shown.
[[nodiscard]] std::expected<void, std::string> lock_current_if_locked(AppState& app);
// Every unlocked protected section locked again, then the shown one's notice.
[[nodiscard]] std::expected<void, std::string> lock_all_sections(AppState& app);
// The unlocked sections of a notebook being closed locked again, its table forgotten: opened again, it
// asks for their passwords.
void lock_closed_notebook(AppState& app, std::string_view notebook);
// What closes a kept section a lock took out of its notebook.
using KeptSectionCloser = std::function<void(notebook::Section section)>;
// The kept section closed on a new thread of its own.
void close_kept_apart(notebook::Section section);
// A notebook's protected section locked again: its unlocked key forgotten and its kept section handed
// to `close`. The path when it was unlocked; nothing for a library that is no notebook.
std::vector<std::string> lock_section(const Library& library, std::string_view path,
                                      const KeptSectionCloser& close = close_kept_apart);
// Every unlocked section of the notebook locked so, in the notebook's order; the paths locked.
std::vector<std::string> lock_all_sections(const Library& library, const KeptSectionCloser& close = close_kept_apart);
// The frame's idle lock: the shown section's use recorded when the page changed, sections idle for the
// settings' minutes locked, a repaint within 30 seconds while one stays unlocked.
[[nodiscard]] std::expected<void, std::string> run_idle_lock(AppState& app, std::chrono::steady_clock::time_point now);

}  // namespace quillmere
