// The password dialog's record, held in the application state while the dialog is open, and what the
// dialog hands the set-password job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/secret_text.hpp"

namespace quillmere {

// Unlock: the password of a locked section. Status: whether the section is protected, with the ways on.
// Set, Change, Remove: its password set, changed or taken away.
enum class PasswordMode : std::uint8_t { Unlock, Status, Set, Change, Remove };

struct PasswordDialogState {
  PasswordMode mode = PasswordMode::Unlock;
  std::string section;   // relative to the notebook
  std::string notebook;  // the folder
  bool incorrect = false;  // the password given last was refused
  bool unlocking = false;  // Unlock: the password given is being tried on a job
  std::vector<SecretText> fields;  // the mode's password fields, in row order; each wipes itself
  std::optional<std::string> problem;  // Set and Change: why OK was refused
};

// The number of password fields of a mode: 1, 0, 2, 3, 1.
std::size_t password_field_count(PasswordMode mode);
// Switches the record to `mode` with empty fields (the old ones wiped), no problem, incorrect cleared.
void enter_password_mode(PasswordDialogState& dialog, PasswordMode mode);

// What the dialog hands the set-password job: the new password (none to remove it) and, for a section
// already protected, its protection as the old password unlocked it.
struct PasswordRequest {
  std::string notebook;
  std::string section;
  std::optional<SecretText> password;
  std::optional<notebook::SectionKey> current;
};

}  // namespace quillmere
