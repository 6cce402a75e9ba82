#include "quillmere/app/state/password_state.hpp"

namespace quillmere {

std::size_t password_field_count(PasswordMode mode) {
  switch (mode) {
    case PasswordMode::Unlock:
    case PasswordMode::Remove:
      return 1;
    case PasswordMode::Status:
      return 0;
    case PasswordMode::Set:
      return 2;
    case PasswordMode::Change:
      return 3;
  }
  return 0;
}

void enter_password_mode(PasswordDialogState& dialog, PasswordMode mode) {
  dialog.mode = mode;
  dialog.fields.clear();  // each field wipes itself as it goes
  dialog.fields.resize(password_field_count(mode));
  dialog.problem.reset();
  dialog.incorrect = false;
}

}  // namespace quillmere
