// Password protection over notebooks the notebook library writes: the dialog in each of its modes,
// driven through the toolkit's input as a user drives it, and the actions behind it (unlocking on
// entering, set, change, remove, Lock All, re-locking on leaving, the idle lock).
//
// Index (the suites, in order)
//   SecretText, Protection, LockingSections
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <future>
#include <thread>

#include "notebook/notebook.hpp"
#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/views/password/password_dialog.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/state/secret_text.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/library/open_section.hpp"

namespace {
namespace password_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

const ui::WindowSize kSize{900, 620};
constexpr const char* kPassword = "Tiger7";

ui::Id popup() { return ui::ui_id_with(ui::kRootId, "password"); }
ui::Id button(std::string_view label) { return ui::ui_id_with(ui::ui_id_with(popup(), "buttons"), label); }
bool laid_out(const AppState& state, ui::Id id) { return ui::ui_last_rect(state.ui, id).has_value(); }

// Whether `password` opens the section, asked of the notebook library.
bool opens_with(const std::string& folder, const std::string& cache, const std::string& section,
                std::string_view password) {
  auto notebook = notebook::list_notebook_folder(folder, cache);
  EXPECT_TRUE(notebook.has_value());
  return notebook && notebook::unlock_section_caches(*notebook, section, password).has_value();
}

// A notebook of "Plans" in the clear and "Private" protected by kPassword, "Plans" shown.
class Protection : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string notebook;
  std::string cache() const { return (folder / "cache").string(); }

  void SetUp() override { make(false); }

  void make(bool dark) {
    state = bt::headless_state(dark);
    // Password jobs post their reports here; the tests take them up as the loop would.
    state->proxy = EventProxy::unwoken();
    state->cache_dir = folder / "cache";
    if (notebook.empty()) {
      bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Private.one", "Secret plan", 0x0092E7AD}});
      notebook = (folder / "Work").string();
      auto listed = notebook::list_notebook_folder(notebook, cache());
      ASSERT_TRUE(listed.has_value());
      auto set = notebook::set_section_password(*listed, "Private.one", kPassword, std::nullopt);
      ASSERT_TRUE(set.has_value()) << notebook::to_string(set.error());
    }
    bt::show_notebook(*state, notebook);
    bt::settle(*state, kSize, 1);
    ASSERT_TRUE(state->library.has_value());
    ASSERT_TRUE(section_is_locked(*state->library, "Private.one"));
  }

  // The queued records run as the frame runs them after presenting.
  void run_outcomes() {
    for (int pass = 0; pass < 4 && !state->outcomes.empty(); ++pass) {
      std::vector<ActionRecord> records = std::move(state->outcomes);
      state->outcomes.clear();
      for (ActionRecord& record : records) {
        if (const auto* job = std::get_if<action::Password>(&record)) {
          set_section_password(*state, *job->request);
          std::vector<std::string> failures;
          finish_password_jobs(&failures);
          EXPECT_TRUE(failures.empty()) << failures.front();
        } else if (const auto* run = std::get_if<action::Run>(&record)) {
          auto ran = execute_command(*state, run->item);
          ASSERT_TRUE(ran.has_value()) << ran.error();
        } else {
          auto ran = run_body_action(*state, record);
          ASSERT_TRUE(ran.has_value()) << ran.error();
        }
      }
    }
  }

  // The password jobs waited for (20 s at most) and their reports taken up, as the loop takes them up;
  // what a report's finish answered as failures goes to `failures`.
  void finish_password_jobs(std::vector<std::string>* failures = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state->history.in_flight > 0 && std::chrono::steady_clock::now() < until) {
      for (UserEvent& event : state->proxy.take())
        if (auto* done = std::get_if<user_event::JobDone>(&event))
          if (auto finished = done->work(*state); !finished && failures) failures->push_back(finished.error());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(state->history.in_flight, 0u) << "a password job did not end";
    drain_job_results(state->workers, {});
  }

  void open(const std::string& section) {
    ActionRecord record = action::Library{library_action::OpenSection{notebook, section}};
    auto opened = run_body_action(*state, record);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    bt::settle(*state, kSize, 1);
  }

  std::string shown() const {
    return state->section_view ? library_section_path(*state->library, state->section_view->path) : "";
  }

  // The key of "Private", asked of the notebook library.
  auto unlocked_key() {
    auto listed = notebook::list_notebook_folder(notebook, cache());
    EXPECT_TRUE(listed.has_value());
    auto key = notebook::unlock_section_caches(*listed, "Private.one", kPassword);
    EXPECT_TRUE(key.has_value());
    return std::move(*key);
  }

  // A second notebook, "Home" with "Garden" in the clear, shown in place of "Work".
  void show_home() {
    const std::filesystem::path home = folder / "Home";
    if (!std::filesystem::exists(home)) bt::write_notebook(folder, "Home", {{"Garden.one", "Beds", std::nullopt}});
    bt::show_notebook(*state, home.string());
    bt::settle(*state, kSize, 1);
    ASSERT_TRUE(state->library.has_value());
    ASSERT_EQ(state->library->path, home.string());
  }

  // Frames until the dialog is laid out.
  void open_dialog_frames() {
    bt::frame(*state, kSize);
    bt::frame(*state, kSize);
  }

  // The locked notice's card pressed with Enter: the dialog in its unlock form.
  void unlock_dialog() {
    open("Private.one");
    ASSERT_TRUE(state->locked_section.has_value());
    ui::ui_focus(state->ui, ui::ui_id_with(ui::kRootId, "locked-notice"));
    bt::key(state->ui, draw::NamedKey::Enter);
    bt::frame(*state, kSize);
    ASSERT_TRUE(state->password_dialog.has_value());
    open_dialog_frames();
  }

  // The unlock job waited for (20 s at most) and its report taken up, as the loop takes it up.
  void finish_unlock() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto trying = [&] { return state->password_dialog && state->password_dialog->unlocking; };
    while (trying() && std::chrono::steady_clock::now() < until) {
      for (UserEvent& event : state->proxy.take())
        if (auto* done = std::get_if<user_event::JobDone>(&event)) {
          auto finished = done->work(*state);
          EXPECT_TRUE(finished.has_value()) << finished.error();
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(trying()) << "the unlock job did not end";
    drain_job_results(state->workers, {});
  }

  void unlock_private() {
    unlock_dialog();
    state->password_dialog->fields[0].buffer() = kPassword;
    bt::click(state->ui, button("OK"));
    bt::frame(*state, kSize);
    finish_unlock();
    ASSERT_FALSE(state->password_dialog.has_value());
    run_outcomes();
    bt::settle(*state, kSize, 1);
    ASSERT_EQ(shown(), "Private.one");
  }

  // The status form of "Private", then the mode its button leads to, laid out.
  void status_then(PasswordMode mode, std::string_view label) {
    open_password_dialog(*state, notebook, "Private.one");
    open_dialog_frames();
    bt::click(state->ui, button(label));
    bt::frame(*state, kSize);
    ASSERT_EQ(state->password_dialog->mode, mode);
    bt::frame(*state, kSize);
  }

  void fill(std::initializer_list<const char*> texts) {
    ASSERT_TRUE(state->password_dialog.has_value());
    ASSERT_EQ(state->password_dialog->fields.size(), texts.size());
    std::size_t i = 0;
    for (const char* text : texts) state->password_dialog->fields[i++].buffer() = text;
  }

  std::optional<std::string> problem() const {
    return state->password_dialog ? state->password_dialog->problem : std::nullopt;
  }
};

TEST(SecretText, ItsWholeBufferIsZeroWhenLetGo) {
  for (const std::string& text : {std::string("short"), std::string(200, 'k')}) {
    SecretText secret(text);
    secret.buffer().reserve(300);
    const char* bytes = secret.buffer().data();
    const std::size_t capacity = secret.buffer().capacity();
    secret.wipe();
    EXPECT_TRUE(secret.empty());
    ASSERT_EQ(secret.buffer().data(), bytes);  // the same buffer, still held
    EXPECT_EQ(std::count(bytes, bytes + capacity, '\0'), static_cast<std::ptrdiff_t>(capacity)) << text.size();
  }
  // A short text is copied by a move, not handed over: the source's own bytes go too.
  SecretText source("abc");
  const char* inside = source.buffer().data();
  const std::size_t capacity = source.buffer().capacity();
  SecretText moved(std::move(source));
  EXPECT_EQ(moved.view(), "abc");
  EXPECT_EQ(std::count(inside, inside + capacity, '\0'), static_cast<std::ptrdiff_t>(capacity));
}

TEST_F(Protection, OpeningALockedSectionShowsItsNotice) {
  open("Private.one");
  EXPECT_FALSE(state->section_view.has_value());
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Private.one");
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(ui::kRootId, "locked-notice")));
  EXPECT_EQ(state->ui.focused, ui::ui_id_with(ui::kRootId, "locked-notice"));
  // Password Protect is for the locked section.
  EXPECT_EQ(protection_target(*state), (ProtectionTarget{notebook, "Private.one"}));
}

TEST_F(Protection, UnlockRefusesAWrongPasswordAndZeroesIt) {
  unlock_dialog();
  EXPECT_EQ(state->password_dialog->mode, PasswordMode::Unlock);
  // The first field has the keyboard.
  EXPECT_EQ(state->ui.focused, password_field_id(0));
  state->password_dialog->fields[0].buffer() = std::string(40, 't');  // wrong, and long enough for the heap
  const char* bytes = state->password_dialog->fields[0].buffer().data();
  const std::size_t capacity = state->password_dialog->fields[0].buffer().capacity();
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, kSize);
  finish_unlock();
  ASSERT_TRUE(state->password_dialog.has_value());
  EXPECT_TRUE(state->password_dialog->incorrect);
  EXPECT_TRUE(state->password_dialog->fields[0].empty());
  ASSERT_EQ(state->password_dialog->fields[0].buffer().data(), bytes);
  EXPECT_EQ(std::count(bytes, bytes + capacity, '\0'), static_cast<std::ptrdiff_t>(capacity));
  bt::frame(*state, kSize);
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(popup(), "problem")));
  EXPECT_TRUE(state->outcomes.empty());
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
}

TEST_F(Protection, UnlockWithTheRightPasswordShowsTheSection) {
  unlock_private();
  EXPECT_FALSE(state->locked_section.has_value());
  EXPECT_FALSE(section_is_locked(*state->library, "Private.one"));
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, popup()));
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(ui::kRootId, "page")));
  // The notebook held open keeps the section's key, which what opens the section from it later needs;
  // Lock All takes it out again.
  const LibraryHandle open = find_open_library(*state, notebook);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open_section_handle(*open, "Private.one").has_value());
  ASSERT_TRUE(lock_all_sections(*state).has_value());
  EXPECT_FALSE(open_section_handle(*open, "Private.one").has_value());
}

TEST_F(Protection, StatusOffersWhatTheSectionAllows) {
  struct Case {
    const char* section;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    const char* text;
  };
  const Case cases[] = {
      {"Plans.one", {"Set Password\u2026", "Lock All", "Close"}, {"Change Password\u2026", "Remove Password\u2026", "OK"},
       "Section \u201CPlans\u201D is not password protected."},
      {"Private.one", {"Change Password\u2026", "Remove Password\u2026", "Lock All", "Close"}, {"Set Password\u2026", "OK"},
       "Section \u201CPrivate\u201D is password protected."},
  };
  for (const Case& c : cases) {
    open_password_dialog(*state, notebook, c.section);
    open_dialog_frames();
    for (const char* label : c.present) EXPECT_TRUE(laid_out(*state, button(label))) << c.section << " " << label;
    for (const char* label : c.absent) EXPECT_FALSE(laid_out(*state, button(label))) << c.section << " " << label;
    EXPECT_EQ(section_protection_text(c.section, section_is_protected(*state->library, c.section)), c.text);
    // Every button fits inside the panel's padding.
    const std::optional<ui::Rect> panel = ui::ui_last_rect(state->ui, popup());
    const std::optional<ui::Rect> close = ui::ui_last_rect(state->ui, button("Close"));
    ASSERT_TRUE(panel && close);
    EXPECT_LE(close->x1, panel->x1 - 15) << c.section;
    bt::click(state->ui, button("Close"));
    bt::frame(*state, kSize);
    EXPECT_FALSE(state->password_dialog.has_value());
  }
}

TEST_F(Protection, SetRefusesThenProtectsTheShownSection) {
  ASSERT_EQ(shown(), "Plans.one");
  ASSERT_TRUE(command_state(*state, Command::PasswordProtect, {}).enabled);
  ASSERT_TRUE(execute_command(*state, Command::PasswordProtect).has_value());
  open_dialog_frames();
  bt::click(state->ui, button("Set Password\u2026"));
  bt::frame(*state, kSize);
  ASSERT_EQ(state->password_dialog->mode, PasswordMode::Set);
  bt::frame(*state, kSize);
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(popup(), "caution-text")));
  struct Case {
    const char* first;
    const char* second;
    const char* problem;
  };
  const Case cases[] = {{"", "", "Enter a password."},
                        {"", "Lion5", "Enter a password."},
                        {"Lion5", "Lion6", "The passwords don\u2019t match."},
                        {"Lion5", "lion5", "The passwords don\u2019t match."},
                        {"Lion5", "Lion5 ", "The passwords don\u2019t match."}};
  for (const Case& c : cases) {
    fill({c.first, c.second});
    bt::click(state->ui, button("OK"));
    bt::frame(*state, kSize);
    EXPECT_EQ(problem(), c.problem) << c.first << "/" << c.second;
    // What was typed stays.
    EXPECT_EQ(state->password_dialog->fields[0].view(), c.first);
    EXPECT_EQ(state->password_dialog->fields[1].view(), c.second);
  }
  // Enter in the confirmation field is OK.
  fill({"Lion5", "Lion5"});
  ui::ui_focus(state->ui, password_field_id(1));
  bt::frame(*state, kSize);
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, kSize);
  EXPECT_FALSE(state->password_dialog.has_value());
  run_outcomes();
  EXPECT_TRUE(section_is_protected(*state->library, "Plans.one"));
  // The section was closed for the rewrite and now waits behind its notice.
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Plans.one");
  EXPECT_TRUE(opens_with(notebook, cache(), "Plans.one", "Lion5"));
}

TEST_F(Protection, ChangeChecksTheNewPasswordsBeforeTheOldOne) {
  status_then(PasswordMode::Change, "Change Password\u2026");
  struct Case {
    const char* old_password;
    const char* fresh;
    const char* confirm;
    const char* problem;
    const char* old_after;  // a refused old password is emptied
  };
  const Case cases[] = {
      {"wrong", "", "", "Enter a password.", "wrong"},
      {"wrong", "Puma1", "Puma2", "The new passwords don\u2019t match.", "wrong"},
      {"wrong", "Puma1", "Puma1", "Password is incorrect.", ""},
  };
  for (const Case& c : cases) {
    fill({c.old_password, c.fresh, c.confirm});
    bt::click(state->ui, button("OK"));
    bt::frame(*state, kSize);
    ASSERT_TRUE(state->password_dialog.has_value()) << c.problem;
    EXPECT_EQ(problem(), c.problem);
    EXPECT_EQ(state->password_dialog->fields[0].view(), c.old_after) << c.problem;
  }
  fill({kPassword, "Puma1", "Puma1"});
  bt::click(state->ui, button("OK"));
  bt::frame(*state, kSize);
  EXPECT_FALSE(state->password_dialog.has_value());
  run_outcomes();
  EXPECT_TRUE(opens_with(notebook, cache(), "Private.one", "Puma1"));
  EXPECT_FALSE(opens_with(notebook, cache(), "Private.one", kPassword));
}

TEST_F(Protection, TabMovesBetweenTheFieldsAndTypesNothing) {
  status_then(PasswordMode::Change, "Change Password\u2026");
  ASSERT_EQ(state->ui.focused, password_field_id(0));
  struct Case {
    bool shift;
    std::size_t field;  // the field that has the keyboard after the press
  };
  // The toolkit's navigation: on through the fields and, with Shift, back (past the last field Tab goes
  // on to the dialog's buttons, as through any popup's stops).
  const Case cases[] = {{false, 1}, {false, 2}, {true, 1}, {true, 0}, {false, 1}};
  for (const Case& c : cases) {
    ui::ui_push_event(state->ui, ui::event::Modifiers{c.shift ? ui::kModifierShift : 0u});
    ui::ui_push_event(state->ui, ui::event::Key{"\t", ui::UiKey{draw::NamedKey::Tab}, false});
    bt::frame(*state, kSize);
    ui::ui_push_event(state->ui, ui::event::Modifiers{0});
    bt::frame(*state, kSize);
    EXPECT_EQ(state->ui.focused, password_field_id(c.field)) << c.shift << " to " << c.field;
  }
  // What is typed next goes into the field that has the keyboard, and no Tab went into any.
  ui::ui_push_event(state->ui, ui::event::Key{"k", ui::UiKey{std::string("k")}, false});
  bt::frame(*state, kSize);
  ASSERT_TRUE(state->password_dialog.has_value());
  EXPECT_EQ(state->password_dialog->fields[0].view(), "");
  EXPECT_EQ(state->password_dialog->fields[1].view(), "k");
  EXPECT_EQ(state->password_dialog->fields[2].view(), "");
}

TEST_F(Protection, RemoveWantsTheCurrentPassword) {
  status_then(PasswordMode::Remove, "Remove Password\u2026");
  fill({"tiger7"});
  bt::click(state->ui, button("OK"));
  bt::frame(*state, kSize);
  ASSERT_TRUE(state->password_dialog.has_value());
  EXPECT_TRUE(state->password_dialog->incorrect);
  EXPECT_TRUE(state->password_dialog->fields[0].empty());
  fill({kPassword});
  bt::click(state->ui, button("OK"));
  bt::frame(*state, kSize);
  EXPECT_FALSE(state->password_dialog.has_value());
  run_outcomes();
  EXPECT_FALSE(section_is_protected(*state->library, "Private.one"));
  open("Private.one");
  EXPECT_EQ(shown(), "Private.one");
}

TEST_F(Protection, CancelKeepsEverything) {
  status_then(PasswordMode::Remove, "Remove Password\u2026");
  fill({kPassword});
  bt::click(state->ui, button("Cancel"));
  bt::frame(*state, kSize);
  EXPECT_FALSE(state->password_dialog.has_value());
  EXPECT_TRUE(state->outcomes.empty());
  EXPECT_TRUE(section_is_protected(*state->library, "Private.one"));
}

TEST_F(Protection, LockAllReplacesThePageWithTheNotice) {
  unlock_private();
  ASSERT_TRUE(execute_command(*state, Command::LockAll).has_value());
  bt::settle(*state, kSize, 1);
  EXPECT_FALSE(state->section_view.has_value());
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Private.one");
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(ui::kRootId, "locked-notice")));
  EXPECT_FALSE(laid_out(*state, ui::ui_id_with(ui::kRootId, "page")));
}

// A copy opened from an attached file of a protected section is its content in the clear: it goes
// when the section locks, shown or not.
TEST_F(Protection, LockingRemovesTheCopiesOpenedFromTheSectionsFiles) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("quillmere-lock-copies-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "bin");
  std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink("/bin/true", scratch / "bin" / "xdg-open");  // the opener does nothing
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved_runtime = old_runtime ? std::optional<std::string>(old_runtime) : std::nullopt;
  ::setenv("PATH", ((scratch / "bin").string() + ":" + old_path).c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);

  onestore::Attachment file;
  file.filename = "plans.txt";
  const std::string text = "the plan";
  file.bytes = onestore::SharedBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  struct Way {
    const char* name;
    bool away;  // another notebook shown when it locks
    std::function<void()> lock;
  };
  const auto idle_lock = [this] {
    state->settings.passwords.lock_after = 1;
    state->page_changed = false;
    ASSERT_TRUE(run_idle_lock(*state, Clock::now() + std::chrono::minutes(2)).has_value());
    state->settings.passwords.lock_after.reset();
  };
  const Way ways[] = {
      {"Lock All", false, [this] { ASSERT_TRUE(lock_all_sections(*state).has_value()); }},
      {"Lock All with another notebook shown", true, [this] { ASSERT_TRUE(lock_all_sections(*state).has_value()); }},
      {"the idle lock with another notebook shown", true, idle_lock},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    unlock_private();
    const auto opened = activate_attachment(*state, file);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    ASSERT_EQ(state->handoff.copies.size(), 1u);
    const std::filesystem::path copy = state->handoff.copies[0].folder;
    EXPECT_TRUE(std::filesystem::exists(copy / "plans.txt"));
    if (way.away) show_home();
    way.lock();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(state->handoff.copies.empty());
  }

  ::setenv("PATH", old_path.c_str(), 1);
  if (saved_runtime) {
    ::setenv("XDG_RUNTIME_DIR", saved_runtime->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::remove_all(scratch);
}

TEST_F(Protection, LockAllFromTheStatusForm) {
  unlock_private();
  open_password_dialog(*state, notebook, "Private.one");
  open_dialog_frames();
  bt::click(state->ui, button("Lock All"));
  bt::frame(*state, kSize);
  EXPECT_FALSE(state->password_dialog.has_value());
  run_outcomes();
  EXPECT_TRUE(state->locked_section.has_value());
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
}

TEST_F(Protection, LeavingRelocksOnlyWhenTheSettingsAsk) {
  for (const bool lock_on_leave : {false, true}) {
    SCOPED_TRACE(lock_on_leave);
    state->settings.passwords.lock_on_leave = lock_on_leave;
    unlock_private();
    open("Plans.one");
    ASSERT_EQ(shown(), "Plans.one");
    EXPECT_EQ(section_is_locked(*state->library, "Private.one"), lock_on_leave);
    open("Private.one");
    EXPECT_EQ(state->locked_section.has_value(), lock_on_leave);
    EXPECT_EQ(shown(), lock_on_leave ? "" : "Private.one");
    ASSERT_TRUE(lock_all_sections(*state).has_value());
    open("Plans.one");
  }
}

// Lock All while an unlocked section's pages are read on its job: what the job read is not shown when it
// arrives; the section's notice is.
TEST_F(Protection, ASectionLockedWhileItsPagesAreReadShowsItsNoticeInstead) {
  state->settings.passwords.lock_on_leave = false;
  unlock_private();
  open("Plans.one");
  ASSERT_EQ(shown(), "Plans.one");
  ActionRecord record = action::Library{library_action::OpenSection{notebook, "Private.one"}};
  ASSERT_TRUE(run_body_action(*state, record).has_value());
  ASSERT_TRUE(state->workers.pending_since.has_value()) << "the section opens on a job";
  ASSERT_TRUE(execute_command(*state, Command::LockAll).has_value());
  bt::settle(*state, kSize, 1);
  EXPECT_EQ(shown(), "");
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Private.one");
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(ui::kRootId, "locked-notice")));
}

TEST_F(Protection, TheIdleLockFiresAfterTheSettingsMinutes) {
  state->settings.passwords.lock_after = 10;
  unlock_private();
  const auto start = Clock::now();
  ASSERT_TRUE(run_idle_lock(*state, start + std::chrono::minutes(9)).has_value());
  EXPECT_EQ(shown(), "Private.one");
  // Work in the section puts the lock off.
  state->page_changed = true;
  ASSERT_TRUE(run_idle_lock(*state, start + std::chrono::minutes(9)).has_value());
  state->page_changed = false;
  ASSERT_TRUE(run_idle_lock(*state, start + std::chrono::minutes(18)).has_value());
  EXPECT_EQ(shown(), "Private.one");
  ASSERT_TRUE(run_idle_lock(*state, start + std::chrono::minutes(19) + std::chrono::seconds(1)).has_value());
  EXPECT_EQ(shown(), "");
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Private.one");
}

// A notebook not shown keeps what was unlocked in it; its sections lock after the same idle time as the
// shown one's and with Lock All, and closing it locks them at once.
TEST_F(Protection, TheIdleLockAndLockAllReachANotebookThatIsNotShown) {
  state->settings.passwords.lock_after = 10;
  struct Case {
    const char* name;
    std::optional<std::chrono::minutes> idle;  // none: Lock All
    bool locked;
  };
  const Case cases[] = {
      {"idle within the time", std::chrono::minutes(9), false},
      {"idle past the time", std::chrono::minutes(11), true},
      {"Lock All", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlock_private();
    const auto start = Clock::now();
    show_home();
    if (c.idle) {
      ASSERT_TRUE(run_idle_lock(*state, start + *c.idle).has_value());
    } else {
      ASSERT_TRUE(lock_all_sections(*state).has_value());
    }
    EXPECT_EQ(state->library->path, (folder / "Home").string()) << "the notebook shown stays";
    // Back in the other notebook, the section opens in the clear or asks for its password.
    open("Private.one");
    EXPECT_EQ(state->locked_section.has_value(), c.locked);
    EXPECT_EQ(shown(), c.locked ? "" : "Private.one");
    ASSERT_TRUE(lock_all_sections(*state).has_value());
  }

  unlock_private();
  show_home();
  ASSERT_TRUE(close_library_at(*state, notebook).has_value());
  bt::show_notebook(*state, notebook);
  bt::settle(*state, kSize, 1);
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one")) << "closing the notebook locked it";
}

// A protected section asked for while another notebook is shown shows its notice; unlocked there, it
// opens in its own notebook.
TEST_F(Protection, ASectionUnlockedFromTheNoticeOfANotebookNotShownOpens) {
  show_home();
  unlock_private();
  EXPECT_EQ(state->library->path, notebook);
  EXPECT_FALSE(state->locked_section.has_value());
}

// A password changed while another notebook is shown lets go of the section kept unlocked for it: the
// file is rewritten with nothing holding it, and the section asks for the new password.
TEST_F(Protection, APasswordChangeWithAnotherNotebookShownLetsGoOfTheUnlockedSection) {
  unlock_private();
  const std::weak_ptr<notebook::Section> handle = open_section_handle(*state->library, "Private.one");
  ASSERT_FALSE(handle.expired());
  show_home();
  set_section_password(*state, PasswordRequest{notebook, "Private.one", SecretText("Puma1"), unlocked_key()});
  finish_password_jobs();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!handle.expired() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(handle.expired()) << "the section's handle was not closed";
  EXPECT_TRUE(opens_with(notebook, cache(), "Private.one", "Puma1"));
  open("Private.one");
  EXPECT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(shown(), "");
}

// Pages of a protected section prepared ahead of use are its content in the clear: they go however the
// section is locked, and a section in the clear keeps its own.
TEST_F(Protection, LockingForgetsTheSectionsPreparedPages) {
  struct Case {
    const char* name;
    std::function<void()> lock;
  };
  const Case cases[] = {
      {"Lock All", [this] { ASSERT_TRUE(lock_all_sections(*state).has_value()); }},
      {"the idle lock",
       [this] {
         state->settings.passwords.lock_after = 1;
         state->page_changed = false;  // no work in the section to put the lock off
         ASSERT_TRUE(run_idle_lock(*state, Clock::now() + std::chrono::minutes(2)).has_value());
         state->settings.passwords.lock_after.reset();
       }},
      {"leaving it",
       [this] {
         state->settings.passwords.lock_on_leave = true;
         open("Plans.one");
         state->settings.passwords.lock_on_leave = false;
       }},
  };
  const auto held = [&] {
    std::vector<std::string> sections;
    for (const CacheEntry& entry : state->workers.cache->lock()->entries) sections.push_back(entry.key.section);
    return sections;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlock_private();
    const std::string secret = compose_key(notebook, "Private.one");
    const std::string clear = compose_key(notebook, "Plans.one");
    for (const std::string& key : {secret, clear, secret}) {
      onestore::ExGuid page;
      page.n = static_cast<std::uint32_t>(held().size() + 1);
      (void)insert_cache_entry(*state->workers.cache->lock(), CacheEntry{CacheKey{key, page}, std::nullopt, {}, 0, std::nullopt, false});
    }
    c.lock();
    EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
    EXPECT_EQ(held(), std::vector<std::string>{clear});
    forget_cached_section(state->workers.cache, clear);
  }
}

TEST_F(Protection, NoIdleLockWithoutTheSetting) {
  unlock_private();
  ASSERT_TRUE(run_idle_lock(*state, Clock::now() + std::chrono::hours(30)).has_value());
  EXPECT_EQ(shown(), "Private.one");
}

TEST_F(Protection, PasswordProtectNeedsASectionOfANotebook) {
  EXPECT_TRUE(command_state(*state, Command::PasswordProtect, {}).enabled);
  // A section file shown on its own.
  bt::TempFolder other;
  bt::write_notebook(other, "Loose", {{"Alone.one", "Alone", std::nullopt}});
  auto content = open_section_content((other / "Loose" / "Alone.one").string(), std::nullopt, state->cache_dir,
                                      state->proxy);
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(show_content(*state, std::move(*content)).has_value());
  bt::settle(*state, kSize, 1);
  EXPECT_FALSE(protection_target(*state).has_value());
  EXPECT_FALSE(command_state(*state, Command::PasswordProtect, {}).enabled);
}

// Every mode drawn, light and dark.
TEST_F(Protection, Snapshots) {
  struct Shot {
    const char* name;
    PasswordMode mode;
    std::string section;
    bool incorrect;
    std::optional<std::string> problem;
    std::vector<const char*> fields;
  };
  const Shot shots[] = {
      {"unlock", PasswordMode::Unlock, "Private.one", true, std::nullopt, {""}},
      {"status", PasswordMode::Status, "Private.one", false, std::nullopt, {}},
      {"set", PasswordMode::Set, "Plans.one", false, "The passwords don\u2019t match.", {"Lion5", "Lion6"}},
      {"change", PasswordMode::Change, "Private.one", false, std::nullopt, {"Tiger7", "Puma1", ""}},
      {"remove", PasswordMode::Remove, "Private.one", false, std::nullopt, {""}},
  };
  for (const bool dark : {false, true}) {
    make(dark);
    for (const Shot& shot : shots) {
      const std::string name = std::string("password-") + shot.name + (dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      open_password_dialog(*state, notebook, shot.section);
      enter_password_mode(*state->password_dialog, shot.mode);
      state->password_dialog->incorrect = shot.incorrect;
      state->password_dialog->problem = shot.problem;
      std::size_t i = 0;
      for (const char* text : shot.fields) state->password_dialog->fields[i++].buffer() = text;
      bt::settle(*state, kSize, 1);
      EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kSize, 1)));
      state->password_dialog.reset();
      ui::ui_close_popups(state->ui, popup());
      bt::settle(*state, kSize, 1);
    }
  }
}

// Locking a notebook's sections: which it answers, in what order, and which kept sections it closes.
TEST(LockingSections, AnswersTheLockedPathsInTheNotebooksOrderAndClosesOnlyWhatIsKept) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work",
                     {{"Plans.one", "Plan", std::nullopt}, {"Private.one", "Secret", std::nullopt},
                      {"Vault.one", "Hidden", std::nullopt}});
  const std::string notebook = (folder / "Work").string();
  const std::string cache = (folder / "cache").string();
  std::map<std::string, notebook::SectionKey> keys;
  {
    auto listed = notebook::list_notebook_folder(notebook, cache);
    ASSERT_TRUE(listed.has_value());
    for (const char* section : {"Private.one", "Vault.one"}) {
      ASSERT_TRUE(notebook::set_section_password(*listed, section, kPassword, std::nullopt).has_value());
      auto key = notebook::unlock_section_caches(*listed, section, kPassword);
      ASSERT_TRUE(key.has_value()) << section;
      keys.emplace(section, std::move(*key));
    }
  }
  struct Case {
    const char* name;
    std::vector<std::string> unlock;  // in this order
    std::vector<std::string> keep;
    std::optional<std::string> lock;  // none: every section
    bool single = false;              // a library of one section file
    std::vector<std::string> locked;
    std::size_t closed;
  };
  const Case cases[] = {
      {"never unlocked", {}, {}, "Private.one", false, {}, 0},
      {"unlocked with nothing kept", {"Private.one"}, {}, "Private.one", false, {"Private.one"}, 0},
      {"two unlocked, one kept", {"Vault.one", "Private.one"}, {"Vault.one"}, std::nullopt, false,
       {"Private.one", "Vault.one"}, 1},
      {"one of two, the other kept", {"Private.one", "Vault.one"}, {"Vault.one"}, "Private.one", false,
       {"Private.one"}, 0},
      {"a section file on its own", {}, {}, std::nullopt, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Library> library;
    if (c.single) {
      library = std::make_shared<Library>(library_for_path(notebook + "/Vault.one", cache));
    } else {
      auto read = read_folder_library(notebook, cache);
      ASSERT_TRUE(read.has_value()) << read.error();
      library = std::move(*read);
    }
    for (const std::string& path : c.unlock) remember_unlocked_section(*library, path, keys.at(path));
    for (const std::string& path : c.keep) {
      auto opened = open_library_section(*library, path, {});
      ASSERT_TRUE(opened.has_value()) << opened.error().text;
      keep_open_section(*library, path, std::move(*opened));
    }
    std::vector<std::string> closed;
    const KeptSectionCloser record = [&closed](notebook::Section section) {
      closed.push_back(section.location);
      std::vector<notebook::Section> closing;
      closing.push_back(std::move(section));
      close_sections(std::move(closing));
    };
    const std::vector<std::string> locked =
        c.lock ? lock_section(*library, *c.lock, record) : lock_all_sections(*library, record);
    EXPECT_EQ(locked, c.locked);
    EXPECT_EQ(closed.size(), c.closed);
    for (const std::string& path : c.unlock) {
      const bool was_locked = std::ranges::find(locked, path) != locked.end();
      EXPECT_EQ(open_section_handle(*library, path).has_value(), !was_locked) << path;
      // A kept section of a locked path is gone from the queue; one of a path left unlocked stays.
      const bool kept = std::ranges::find(c.keep, path) != c.keep.end();
      EXPECT_EQ(take_kept_section(*library, path).has_value(), kept && !was_locked) << path;
    }
  }
}

// However a section locks, the window lets go of all it held of it: its handle is closed on a thread of
// its own (the lock answers first), the editors kept for its pages and their undo marks go, its page
// leaves the canvas and its pages leave the search index.
TEST_F(Protection, EveryWayOfLockingLetsGoOfWhatTheWindowKeptOfTheSection) {
  // A minute's limit, a moment past it, no work in the section to put it off.
  const auto idle_lock = [this] {
    state->settings.passwords.lock_after = 1;
    state->page_changed = false;
    ASSERT_TRUE(run_idle_lock(*state, Clock::now() + std::chrono::minutes(2)).has_value());
    state->settings.passwords.lock_after.reset();
  };
  struct Way {
    const char* name;
    bool leave_first;  // shown elsewhere, the section still unlocked, when it locks
    std::function<void()> lock;
  };
  const Way ways[] = {
      {"Lock All", false, [this] { ASSERT_TRUE(lock_all_sections(*state).has_value()); }},
      {"Lock All after leaving it", true, [this] { ASSERT_TRUE(lock_all_sections(*state).has_value()); }},
      {"the idle lock", false, idle_lock},
      {"the idle lock after leaving it", true, idle_lock},
      {"leaving it", false,
       [this] {
         state->settings.passwords.lock_on_leave = true;
         open("Plans.one");
         state->settings.passwords.lock_on_leave = false;
       }},
      // Last: the section keeps the new password.
      {"a password change", false,
       [&, this] {
         PasswordRequest request{notebook, "Private.one", SecretText("Puma1"), unlocked_key()};
         set_section_password(*state, request);
         finish_password_jobs();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    unlock_private();
    ASSERT_TRUE(state->open_library);
    remember_unlocked_section(*state->open_library, "Private.one", unlocked_key());
    const onestore::ExGuid page = *state->section_view->current_page;
    record_outcome(*state, canvas::type_text(*state->canvas, "x"));
    ASSERT_FALSE(state->canvas->editor.undo.empty());
    ASSERT_TRUE(commit_page_edit(*state).has_value());
    const std::weak_ptr<notebook::Section> handle = open_section_handle(*state->library, "Private.one");
    ASSERT_FALSE(handle.expired());
    // Its page as the search index holds it, beside one of the section in the clear.
    const std::string secret = compose_key(notebook, "Private.one");
    const std::string clear = compose_key(notebook, "Plans.one");
    {
      auto index = state->search.index.index->lock();
      index->entries.clear();
      for (const std::string& key : {secret, clear}) {
        index->entries.push_back(notebook::SearchEntry{key, "Secret plan", "", "", "", 0, page, {}, {}});
        index->sections[key] = {page};
      }
    }
    if (way.leave_first) {
      open("Plans.one");
      ASSERT_EQ(shown(), "Plans.one");
      ASSERT_TRUE(std::ranges::any_of(state->history.saved_editors, [&](const SavedEditor& s) { return s.page == page; }));
    }
    way.lock();
    EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
    EXPECT_FALSE(open_section_handle(*state->open_library, "Private.one").has_value());
    EXPECT_FALSE(std::ranges::any_of(state->history.saved_editors, [&](const SavedEditor& s) { return s.page == page; }));
    EXPECT_EQ(count_page_marks(state->history.undo, page), 0u);
    EXPECT_EQ(count_page_marks(state->history.redo, page), 0u);
    EXPECT_NE(state->canvas->editor.page_title, "Secret plan");
    {
      auto index = state->search.index.index->lock();
      ASSERT_EQ(index->entries.size(), 1u);
      EXPECT_EQ(index->entries[0].key, clear);
      EXPECT_FALSE(index->sections.contains(secret));
    }
    EXPECT_NE(shown(), "Private.one");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!handle.expired() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(handle.expired()) << "the section's handle was not closed";
  }
}

// The rewrite runs on a job: the action answers while the file is still being written, frames go on
// meanwhile, and the file read back afterwards opens with the new password only.
TEST_F(Protection, APasswordChangeRunsBesideTheFrames) {
  unlock_private();
  auto listed = notebook::list_notebook_folder(notebook, cache());
  ASSERT_TRUE(listed.has_value());
  auto key = notebook::unlock_section_caches(*listed, "Private.one", kPassword);
  ASSERT_TRUE(key.has_value());
  struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> written{false};
  };
  auto gate = std::make_shared<Gate>();
  // Let through however the test ends, so the job never waits for good.
  const std::shared_ptr<void> release(nullptr, [gate](void*) {
    try {
      gate->open.set_value();
    } catch (const std::future_error&) {
    }
  });
  const PasswordRewrite held = [gate](notebook::Notebook& book, std::string_view section,
                                      std::optional<std::string_view> password,
                                      const std::optional<notebook::SectionKey>& current) {
    gate->opened.wait();
    auto written = notebook_password_rewrite()(book, section, password, current);
    gate->written = true;
    return written;
  };
  set_section_password(*state, PasswordRequest{notebook, "Private.one", SecretText("Puma1"), std::move(*key)}, held);
  EXPECT_FALSE(gate->written);
  ASSERT_TRUE(state->locked_section.has_value());
  EXPECT_EQ(state->locked_section->path, "Private.one");
  for (int i = 0; i < 3; ++i) bt::frame(*state, kSize);
  EXPECT_TRUE(laid_out(*state, ui::ui_id_with(ui::kRootId, "locked-notice")));
  EXPECT_FALSE(gate->written);
  EXPECT_EQ(state->history.in_flight, 1u);
  gate->open.set_value();
  finish_password_jobs();
  EXPECT_TRUE(gate->written);
  EXPECT_TRUE(opens_with(notebook, cache(), "Private.one", "Puma1"));
  EXPECT_FALSE(opens_with(notebook, cache(), "Private.one", kPassword));
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
  EXPECT_EQ(state->locked_section, (LockedSection{"Private.one", notebook}));
}

// A rewrite the notebook refuses is told under the dialog's title and changes nothing.
TEST_F(Protection, ARefusedPasswordChangeIsToldAndChangesNothing) {
  unlock_private();
  // No current protection for a protected section: the file cannot be read for the rewrite.
  set_section_password(*state, PasswordRequest{notebook, "Private.one", SecretText("Puma1"), std::nullopt});
  std::vector<std::string> failures;
  finish_password_jobs(&failures);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("Couldn't set the password: ")) << failures[0];
  EXPECT_TRUE(opens_with(notebook, cache(), "Private.one", kPassword));
  EXPECT_TRUE(section_is_locked(*state->library, "Private.one"));
  EXPECT_EQ(state->locked_section, (LockedSection{"Private.one", notebook}));
}

}  // namespace password_test
}  // namespace
