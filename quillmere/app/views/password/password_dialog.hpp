// The dialog "password": unlocks a protected section, shows whether a section is protected, and sets,
// changes or removes its password. One dialog switches between its five modes in place; the title, the
// rows and the buttons follow the mode. Enter in a password field is OK. Unlocking runs on a job (the key
// derivation, the section's opening), the dialog open meanwhile; the other modes' password checks go to
// the notebook library on the UI thread (one key derivation each), and the rewrite of the section is
// queued as an action run after the frame.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/services/password/password_job.hpp"
#include "quillmere/app/state/password_state.hpp"

namespace quillmere {

struct AppState;

inline constexpr float kPasswordDialogWidth = 440;
// The status form of a protected section: its four buttons need more than 440 points at the dialogs'
// text size, and a cut-off Close button is no button.
inline constexpr float kPasswordStatusWidth = 520;

std::string_view password_dialog_title(PasswordMode mode);
// "Section “Name” is password protected." or "… is not password protected."
std::string section_protection_text(std::string_view section, bool is_protected);

// One frame of the dialog over `app.password_dialog`, which is taken out for the step and put back when
// the dialog stays open.
void build_password_dialog(AppState& app);

// OK (or Enter) in the dialog's current mode: a problem shown and the dialog kept, or the job started
// and the dialog closed.
DialogStep confirm_password_dialog(AppState& app, PasswordDialogState& dialog);

// On the UI thread, with the unlock job's report: for the dialog that asked, still open, the section kept
// unlocked in its notebook and opened, or "Password is incorrect." with the field empty; another failure
// shown as "Couldn't unlock the section". A section unlocked after its dialog went stays locked.
[[nodiscard]] std::expected<void, std::string> finish_unlock_job(AppState& app, UnlockReport report);

}  // namespace quillmere
