// How the main window drives password protection: which section Password Protect is for, the password
// dialog's opener, the password jobs, the locked notice shown in place of a locked section's page,
// re-locking a section the user leaves, the idle lock and Lock All.
//
// A protected section is unlocked while its notebook's open-section table holds its handle; the shown
// section's view shares that handle. The password jobs run on the UI thread: each is one rewrite of one
// section file, and the section is closed while it runs.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/password/secret_text.hpp"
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

// What the dialog hands the set-password job: the new password (none to remove it) and, for a section
// already protected, its protection as the old password unlocked it.
struct PasswordRequest {
  std::string notebook;
  std::string section;
  std::optional<SecretText> password;
  std::optional<notebook::SectionKey> current;
};
// The section closed (the page's change saved first: a failure is shown as "Couldn't set the password"
// and nothing changes), its handles let go and its jobs withdrawn, then the file rewritten; a failure of
// the rewrite is shown the same way.
void set_section_password(AppState& app, const PasswordRequest& request);

// The locked notice in place of the page: opens of sections and pages begun before no longer count,
// the shown section is left (re-locked, or kept unlocked in the background), the focus on the notice.
[[nodiscard]] std::expected<void, std::string> lock_protected_section(AppState& app, const std::string& notebook,
                                                                     const std::string& section);
// Re-locks a protected section the user leaves when the settings ask for it; whether it did.
bool relock_on_leave(AppState& app, const std::string& notebook, const std::string& section);
// Hands the section view being replaced to the protection rules: re-locked on leaving when asked for,
// else kept unlocked in its notebook.
void leave_section_view(AppState& app, const SectionView& left);
// When the shown section is locked (by the idle lock or Lock All): the view closed, the password dialog
// closed, the locked notice shown.
[[nodiscard]] std::expected<void, std::string> lock_current_if_locked(AppState& app);
// Every unlocked protected section locked again, then the shown one's notice.
[[nodiscard]] std::expected<void, std::string> lock_all_sections(AppState& app);
// A notebook's protected section locked again: its unlocked key forgotten and its kept section closed
// on a thread of its own. The path when it was unlocked; nothing for a library that is no notebook.
std::vector<std::string> lock_section(const Library& library, std::string_view path);
// Every unlocked section of the notebook locked so, in the notebook's order; the paths locked.
std::vector<std::string> lock_all_sections(const Library& library);
// The frame's idle lock: the shown section's use recorded when the page changed, sections idle for the
// settings' minutes locked, a repaint within 30 seconds while one stays unlocked.
[[nodiscard]] std::expected<void, std::string> run_idle_lock(AppState& app, std::chrono::steady_clock::time_point now);

}  // namespace quillmere
