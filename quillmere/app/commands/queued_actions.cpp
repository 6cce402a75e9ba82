// The queued actions other than `Run`: what the window's panels, menus, dialogs and the canvas ask of
// the application after the frame, and what commands put off to the next frame. Each runs on the UI
// thread in queue order (run_action_queue).
#include "quillmere/app/commands/queued_actions.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/page_actions.hpp"
#include "quillmere/app/services/pages/pages.hpp"
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/state/new_notebook_state.hpp"
#include "quillmere/app/commands/dialog_actions.hpp"
#include "quillmere/app/services/app_menu_entry.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/commands/guide_action.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/paste/paste.hpp"
#include "quillmere/app/commands/server_actions.hpp"
#include "quillmere/app/services/server/server_opening.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/templates/template_art.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/window/clipboard.hpp"

namespace quillmere {

namespace queued_actions_detail {

using Result = std::expected<void, std::string>;

Result queued(AppState& state, ActionRecord action) {
  queue_action(state, std::move(action));
  return {};
}

Result run_canvas_request(AppState& state, canvas::CanvasRequest& request) {
  namespace ask = canvas::canvas_request;
  // Every request the canvas can make has its branch here: one left out would answer success unseen.
  return std::visit(onestore::overloaded{
                        [&](ask::PlayRecording& play) -> Result { return play_recording(state, play.object, play.start_ms); },
                        [&](ask::ChangePageDateTime& change) -> Result {
                          return change_page_date_time(state, change.which == onestore::DateField::Time);
                        },
                        [&](ask::CopyText& copy) -> Result {
                          if (auto sent = send_clipboard_text(state, std::move(copy.text)); !sent)
                            return std::unexpected(sent.error());
                          return {};
                        },
                        [&](ask::Paste&) -> Result { return paste_into_page(state); },
                        [&](ask::FollowLink& follow) -> Result { return follow_link(state, follow.address); },
                        [&](ask::OpenObject& open) -> Result { return activate_attachment(state, open.object); },
                    },
                    request);
}

Result choose_notebook_to_open(AppState& state) {
  // A notebook's table of contents opens its folder; a section or package opens as itself.
  const std::optional<std::filesystem::path> chosen = quillmere::choose_notebook_to_open("Open Notebook");
  if (chosen) open_path_in_background(state, chosen->string());
  return {};
}

// The folder of the new notebook is asked for, then the notebook is made and opened on a worker; what
// stands in the way of it there is told in a message of its own.
Result create_notebook(AppState& state) {
  const std::optional<std::filesystem::path> chosen =
      choose_save_path(kNewNotebookDialogTitle, kNewNotebookSuggestedName, "Create", {});
  if (!chosen) return {};
  auto first_page = create_new_page(state, std::nullopt);
  if (!first_page) return std::unexpected(std::string(kNewNotebookFailedTitle) + ": " + first_page.error());
  spawn_section_job(state.workers,
                    NewNotebookRequest{notebook_change_events(state.proxy), chosen->string(), std::move(*first_page),
                                       state.cache_dir.string()},
                    &new_notebook_job);
  state.workers.pending_since = JobClock::now();
  return {};
}

// The welcome view's rows run as the actions of the same name.
Result run_welcome(AppState& state, WelcomeAction request) {
  switch (request) {
    case WelcomeAction::NewNotebook:
      return queued(state, action::CreateNotebook{});
    case WelcomeAction::OpenExisting:
      return choose_notebook_to_open(state);
    case WelcomeAction::OpenServer:
      return queued(state, action::ShowServerDialog{});
    case WelcomeAction::InstallDesktopEntry:
      return queued(state, action::InstallDesktopEntry{});
  }
  return {};
}

// The title of an action's failure when its text names none.
std::string action_failure_title(const ActionRecord& record) {
  namespace ask = canvas::canvas_request;
  return std::visit(
      onestore::overloaded{
          [](const action::CreateNotebook&) { return std::string(kNewNotebookFailedTitle); },
          [](const action::CloseLibrary&) { return std::string("Couldn't close the notebook"); },
          [](const action::CreatePage&) { return std::string("Couldn't add the page"); },
          [](const action::Template&) { return std::string("Couldn't apply the template"); },
          [](const action::ShowPageVersions&) { return std::string("Couldn't show the page versions"); },
          [](const action::Versions&) { return std::string("Couldn't change the page versions"); },
          [](const action::DeletePages&) { return std::string("Couldn't delete the pages"); },
          [](const action::ReorderPages&) { return std::string("Couldn't move the pages"); },
          [](const action::MovePageToSection&) { return std::string("Couldn't move the page"); },
          [](const action::CopyPageToSection&) { return std::string("Couldn't copy the page"); },
          [](const action::DeleteConflictPage&) { return std::string("Couldn't delete the conflict page"); },
          [](const action::RunUndoableChange&) { return std::string("Couldn't change the page"); },
          [](const action::Canvas& canvas) {
            return std::visit(onestore::overloaded{
                                  [](const ask::PlayRecording&) { return std::string("Couldn't play the recording"); },
                                  [](const ask::ChangePageDateTime&) { return std::string("Couldn't change the date"); },
                                  [](const ask::CopyText&) { return std::string("Couldn't copy"); },
                                  [](const ask::Paste&) { return std::string("Couldn't paste"); },
                                  [](const ask::FollowLink&) { return std::string("Couldn't follow the link"); },
                                  [](const ask::OpenObject&) { return std::string("Couldn't open the file"); },
                              },
                              canvas.request);
          },
          [](const action::Run& run) {
            if (const Command* command = run.command()) {
              std::string_view label = command_row(*command).label;
              if (label.ends_with("\u2026")) label.remove_suffix(std::string_view("\u2026").size());
              return "Couldn't run \u201C" + std::string(label) + "\u201D";
            }
            return std::string("Couldn't change the page");  // a font, colour, list, table, template or pen
          },
          // Opening a notebook or a page, the sections' own changes, the welcome view, dialogs, passwords.
          [](const auto&) { return std::string(kCouldntOpenTitle); },
      },
      record);
}

}  // namespace queued_actions_detail

ToldFailure queued_failure(const ActionRecord& action, std::string error) {
  constexpr std::string_view kTitled = "Couldn't ";
  if (error.starts_with(kTitled))
    if (const std::size_t colon = error.find(": "); colon != std::string::npos)
      return ToldFailure{error.substr(0, colon), error.substr(colon + 2)};
  return ToldFailure{queued_actions_detail::action_failure_title(action), std::move(error)};
}

std::expected<void, std::string> run_queued_action(AppState& state, ActionRecord& record) {
  using namespace queued_actions_detail;
  return std::visit(
      onestore::overloaded{
          [&](action::ChooseNotebookToOpen&) { return choose_notebook_to_open(state); },
          [&](action::ShowServerDialog& show) {
            if (show.saved && show.location) {
              const auto& servers = state.settings.servers;
              if (const auto found = std::ranges::find(servers, *show.location); found != servers.end())
                saved_server_action(state, static_cast<std::size_t>(found - servers.begin()), false);
            } else {
              open_server_dialog(state, std::move(show.location));
            }
            return Result{};
          },
          [&](action::CreateNotebook&) { return create_notebook(state); },
          [&](action::NewCloudNotebook&) {
            open_new_icloud_notebook(state);
            return Result{};
          },
          [&](action::OpenGuideNotebook&) { return open_guide_notebook(state); },
          [&](action::InstallDesktopEntry&) {
            if (!state.desktop_entry_installed) toggle_desktop_entry(state);
            return Result{};
          },
          [&](action::CloseLibrary& close) { return close_library_at(state, close.notebook); },
          [&](action::Library&) { return run_body_action(state, record); },
          [&](action::CreatePage& create) { return create_page(state, create); },
          [&](action::Template& chosen) { return apply_template_choice(state, chosen.choice); },
          [&](action::GoToPage& go) { return show_section_page(state, go.page); },
          [&](action::Conflict&) { return run_body_action(state, record); },
          [&](action::ShowPageVersions& request) { return show_page_versions(state, request); },
          [&](action::Canvas& canvas) { return run_canvas_request(state, canvas.request); },
          [&](action::Run& run) { return execute_command(state, run.item); },
          [&](action::Welcome& welcome) { return run_welcome(state, welcome.request); },
          [&](action::Dialog& dialog) { return run_dialog_action(state, dialog.request); },
          [&](action::Password& password) {
            set_section_password(state, *password.request);
            return Result{};
          },
          [&](action::RunUndoableChange& change) { return run_undoable_change(state, std::move(change.op)); },
          [&](action::DeletePages& request) { return delete_pages(state, request); },
          [&](action::ReorderPages& request) { return reorder_pages(state, request); },
          [&](action::MovePageToSection& request) { return move_page_to_section(state, request); },
          [&](action::CopyPageToSection& request) { return copy_page_to_section(state, request); },
          [&](action::DeleteConflictPage& request) { return delete_conflict_page(state, request); },
          [&](action::Versions& request) { return run_version_action(state, request.request); },
      },
      record);
}

}  // namespace quillmere
