#include "quillmere/app/views/password/password_dialog.hpp"

#include <array>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/library_place.hpp"

namespace quillmere {

namespace password_dialog_detail {

constexpr std::string_view kIncorrect = "Password is incorrect.";
constexpr std::string_view kEnterPassword = "Enter a password.";
constexpr std::string_view kMismatch = "The passwords don\u2019t match.";
constexpr std::string_view kNewMismatch = "The new passwords don\u2019t match.";
constexpr std::string_view kCaution =
    "If you lose or forget the password, Quillmere cannot recover your data. (Remember that passwords are "
    "case-sensitive.)";

// The field labels of each mode, in row order.
std::span<const std::string_view> field_labels(PasswordMode mode) {
  static constexpr std::string_view kUnlock[] = {"Enter Password:"};
  static constexpr std::string_view kSet[] = {"Enter Password:", "Confirm Password:"};
  static constexpr std::string_view kChange[] = {"Old Password:", "Enter New Password:", "Confirm Password:"};
  static constexpr std::string_view kRemove[] = {"To remove password protection, enter the current password:"};
  switch (mode) {
    case PasswordMode::Unlock:
      return kUnlock;
    case PasswordMode::Set:
      return kSet;
    case PasswordMode::Change:
      return kChange;
    case PasswordMode::Remove:
      return kRemove;
    case PasswordMode::Status:
      break;
  }
  return {};
}

bool is_protected(const AppState& app, const PasswordDialogState& dialog) {
  return app.library && app.library->path == dialog.notebook && section_is_protected(*app.library, dialog.section);
}

// The key of the section for this password, its stale caches folded in; the notebook library's failure.
notebook::NotebookResult<notebook::SectionKey> unlock_key(const AppState& app, const PasswordDialogState& dialog,
                                                          const SecretText& password) {
  return section_key_for(dialog.notebook, dialog.section, password.view(), app.cache_dir.string());
}

bool wrong_password(const notebook::NotebookError& error) {
  return error.kind() == notebook::NotebookErrorKind::Protected;
}

void queue_job(AppState& app, const PasswordDialogState& dialog, std::optional<SecretText> password,
               notebook::SectionKey current) {
  auto request = std::make_shared<PasswordRequest>();
  request->notebook = dialog.notebook;
  request->section = dialog.section;
  request->password = std::move(password);
  request->current = std::move(current);
  app.outcomes.emplace_back(action::Password{std::move(request)});
}

DialogStep unlock(AppState& app, PasswordDialogState& dialog) {
  // The password given is tried once; OK again meanwhile changes nothing.
  if (dialog.unlocking) return DialogStep::Stay;
  dialog.incorrect = false;
  dialog.unlocking = true;
  // The job keeps a copy of its own; the field's own buffer is wiped at once.
  UnlockJob job{dialog.notebook, dialog.section, SecretText(dialog.fields[0].view()), app.cache_dir.string(),
                refresh_notifier(app.proxy)};
  dialog.fields[0].wipe();
  spawn_reporting_job(app.workers, app.proxy, std::move(job), &carry_out_unlock_job, &finish_unlock_job);
  return DialogStep::Stay;
}

// The new password at `at` and its confirmation after it: the problem when there is one.
std::optional<std::string> new_password_problem(const PasswordDialogState& dialog, std::size_t at,
                                                std::string_view mismatch) {
  if (dialog.fields[at].empty()) return std::string(kEnterPassword);
  if (!(dialog.fields[at] == dialog.fields[at + 1])) return std::string(mismatch);
  return std::nullopt;
}

DialogStep set(AppState& app, PasswordDialogState& dialog) {
  if ((dialog.problem = new_password_problem(dialog, 0, kMismatch))) return DialogStep::Stay;
  auto request = std::make_shared<PasswordRequest>();
  request->notebook = dialog.notebook;
  request->section = dialog.section;
  request->password = std::move(dialog.fields[0]);
  app.outcomes.emplace_back(action::Password{std::move(request)});
  return DialogStep::Close;
}

DialogStep change(AppState& app, PasswordDialogState& dialog) {
  if ((dialog.problem = new_password_problem(dialog, 1, kNewMismatch))) return DialogStep::Stay;
  auto key = unlock_key(app, dialog, dialog.fields[0]);
  if (!key) {
    if (wrong_password(key.error())) {
      dialog.problem = std::string(kIncorrect);
      dialog.fields[0].wipe();
    } else {
      show_message_detached(MessageKind::Warning, "Couldn't set the password", notebook::to_string(key.error()));
    }
    return DialogStep::Stay;
  }
  queue_job(app, dialog, std::move(dialog.fields[1]), std::move(*key));
  return DialogStep::Close;
}

DialogStep remove(AppState& app, PasswordDialogState& dialog) {
  auto key = unlock_key(app, dialog, dialog.fields[0]);
  if (!key) {
    dialog.incorrect = true;
    dialog.fields[0].wipe();
    return DialogStep::Stay;
  }
  queue_job(app, dialog, std::nullopt, std::move(*key));
  return DialogStep::Close;
}

// The rows and buttons of the mode; the click of the frame. The status form's buttons switch the mode
// here and report nothing, so the dialog stays.
DialogClick rows(AppState& app, PasswordDialogState& dialog, float u) {
  ui::UiContext& ui = app.ui;
  const bool protected_now = is_protected(app, dialog);
  switch (dialog.mode) {
    case PasswordMode::Unlock:
      dialog_text(ui, "about", section_protection_text(dialog.section, true), false, u);
      if (dialog.incorrect) problem_line(ui, kIncorrect, u);
      break;
    case PasswordMode::Status:
      dialog_text(ui, "status", section_protection_text(dialog.section, protected_now), false, u);
      break;
    case PasswordMode::Set:
    case PasswordMode::Change:
      if (dialog.problem) problem_line(ui, *dialog.problem, u);
      break;
    case PasswordMode::Remove:
      if (dialog.incorrect) problem_line(ui, kIncorrect, u);
      break;
  }
  const FieldStyle style{ui.theme.field_background, ui.theme.border, std::nullopt};
  const std::span<const std::string_view> labels = field_labels(dialog.mode);
  for (std::size_t i = 0; i < labels.size() && i < dialog.fields.size(); ++i)
    password_row(ui, style, dialog.fields[i].buffer(), i, labels[i], u);
  if (dialog.mode == PasswordMode::Set) {
    dialog_text(ui, "caution", "Caution", true, u);
    dialog_text(ui, "caution-text", kCaution, false, u);
  }
  // The first field takes the keyboard while none of the fields has it.
  if (!dialog.fields.empty()) {
    bool held = false;
    for (std::size_t i = 0; i < dialog.fields.size(); ++i) held = held || ui.focused == password_field_id(i);
    if (!held) ui::ui_focus(ui, password_field_id(0));
  }

  dialog_button_row(ui);
  DialogClick click = DialogClick::None;
  if (dialog.mode == PasswordMode::Status) {
    std::optional<PasswordMode> next;
    if (!protected_now) {
      if (dialog_button(ui, "Set Password\u2026", "Set Password\u2026", false)) next = PasswordMode::Set;
    } else {
      if (dialog_button(ui, "Change Password\u2026", "Change Password\u2026", false)) next = PasswordMode::Change;
      if (dialog_button(ui, "Remove Password\u2026", "Remove Password\u2026", false) && !next)
        next = PasswordMode::Remove;
    }
    const bool lock_all = dialog_button(ui, "Lock All", "Lock All", false);
    const bool close = dialog_button(ui, "Close", "Close", true);
    if (next) {
      enter_password_mode(dialog, *next);
    } else if (lock_all) {
      app.outcomes.emplace_back(action::Run{Command::LockAll});
      click = DialogClick::Dismiss;
    } else if (close) {
      click = DialogClick::Dismiss;
    }
  } else {
    const bool cancel = dialog_button(ui, "Cancel", "Cancel", false);
    const bool ok = dialog_button(ui, "OK", "OK", true);
    click = cancel ? DialogClick::Dismiss : ok ? DialogClick::Confirm : DialogClick::None;
  }
  ui::ui_pop(ui);
  return click;
}

}  // namespace password_dialog_detail

std::string_view password_dialog_title(PasswordMode mode) {
  switch (mode) {
    case PasswordMode::Unlock:
      return "Protected Section";
    case PasswordMode::Status:
    case PasswordMode::Set:
      return "Password Protection";
    case PasswordMode::Change:
      return "Change Password";
    case PasswordMode::Remove:
      return "Remove Password";
  }
  return "Password Protection";
}

std::string section_protection_text(std::string_view section, bool is_protected) {
  return "Section \u201C" + section_display_name(section) +
         (is_protected ? "\u201D is password protected." : "\u201D is not password protected.");
}

std::expected<void, std::string> finish_unlock_job(AppState& app, UnlockReport report) {
  using namespace password_dialog_detail;
  request_redraw(app);
  // The dialog that asked, still open: it closes once the section is open, or says why it is not.
  PasswordDialogState* dialog = app.password_dialog && app.password_dialog->mode == PasswordMode::Unlock &&
                                        app.password_dialog->unlocking &&
                                        app.password_dialog->notebook == report.notebook &&
                                        app.password_dialog->section == report.section
                                    ? &*app.password_dialog
                                    : nullptr;
  if (dialog != nullptr) dialog->unlocking = false;
  if (!report.opened) {
    if (wrong_password(report.opened.error())) {
      if (dialog != nullptr) dialog->incorrect = true;
      return {};
    }
    const std::string text = notebook::to_string(report.opened.error());
    show_message_detached(MessageKind::Warning, "Couldn't unlock the section", text);
    return std::unexpected("Couldn't unlock the section: " + text);
  }
  std::shared_ptr<notebook::Section> opened = std::move(*report.opened);
  // Given up while it was tried (the dialog cancelled or replaced): the section stays locked.
  std::optional<ShownLibrary> other;
  ShownLibrary* listing = dialog != nullptr ? notebook_listing(app, report.notebook, other) : nullptr;
  if (listing == nullptr) {
    close_handles_apart({std::move(opened)});
    return {};
  }
  app.password_dialog.reset();
  ui::ui_close_popups(app.ui, ui::ui_id_with(ui::kRootId, "password"));
  // The key is kept as the notebook's unlocked record, so that what opens the section from the notebook
  // later (a job, the prefetch) finds it unlocked, and Lock All and the idle lock drop it there.
  if (const LibraryHandle open = find_open_library(app, report.notebook); open && report.key)
    (void)change_library_section(*open, report.section,
                                 [&](notebook::Notebook&, std::string_view) -> notebook::NotebookResult<UnlockedSection> {
                                   return *report.key;
                                 });
  // Kept in its notebook's table, shown or not: a section reached from another notebook opens from it.
  spawn_unlock_section(*listing, report.section, std::move(opened), Clock::now(), report.colour);
  app.outcomes.emplace_back(action::Library{library_action::OpenSection{report.notebook, report.section}});
  return {};
}

DialogStep confirm_password_dialog(AppState& app, PasswordDialogState& dialog) {
  using namespace password_dialog_detail;
  if (dialog.fields.size() != password_field_count(dialog.mode)) return DialogStep::Stay;
  switch (dialog.mode) {
    case PasswordMode::Unlock:
      return unlock(app, dialog);
    case PasswordMode::Set:
      return set(app, dialog);
    case PasswordMode::Change:
      return change(app, dialog);
    case PasswordMode::Remove:
      return remove(app, dialog);
    case PasswordMode::Status:
      break;  // no OK in the status form; Enter has no field to come from
  }
  return DialogStep::Stay;
}

void build_password_dialog(AppState& app) {
  std::optional<PasswordDialogState> record = std::move(app.password_dialog);
  app.password_dialog.reset();
  if (!record) return;
  const std::vector<ui::Id> ids = password_field_ids(0, std::min<std::size_t>(record->fields.size(), 3));
  const bool four_buttons =
      record->mode == PasswordMode::Status && password_dialog_detail::is_protected(app, *record);
  const DialogFrame frame{ui::ui_id_with(ui::kRootId, "password"), password_dialog_title(record->mode),
                          four_buttons ? kPasswordStatusWidth : kPasswordDialogWidth,
                          ids};
  const bool open = run_dialog(
      app.ui, record, frame,
      [&](PasswordDialogState& dialog, float u) { return password_dialog_detail::rows(app, dialog, u); },
      [&](PasswordDialogState& dialog) { return confirm_password_dialog(app, dialog); });
  // A dialog opened anew during the step (none does today) wins over the one that ran.
  if (open && !app.password_dialog) app.password_dialog = std::move(record);
}

}  // namespace quillmere
