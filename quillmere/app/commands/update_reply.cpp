#include "quillmere/app/commands/update_reply.hpp"

#include "onestore/onestore.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace update_reply_detail {

ReplyDialog reply_message(std::string title, std::string text) {
  return ReplyDialog{.title = std::move(title), .text = std::move(text), .action = ReplyAction::None,
                     .later_label = {}, .continue_label = {}};
}

}  // namespace update_reply_detail

using namespace update_reply_detail;

std::optional<ReplyDialog> update_reply_dialog(const UpdateStatus& reply, std::string_view label) {
  using R = std::optional<ReplyDialog>;
  return std::visit(
      onestore::overloaded{
          [&](const update_status::UpToDate&) -> R {
            return reply_message("Quillmere is up to date", "You have " + std::string(label) + ".");
          },
          [](const update_status::Staged& s) -> R {
            return ReplyDialog{
                .title = "Update ready",
                .text = release_question_text("Quillmere " + version_display(s.version) + " is ready to install.",
                                              s.changes),
                .action = ReplyAction::RestartToUpdate,
                .later_label = "Later",
                .continue_label = "Restart to Update"};
          },
          [](const update_status::Available& s) -> R {
            return ReplyDialog{
                .title = "Update available",
                .text = release_question_text(
                    "Download Quillmere " + version_display(s.version) + " from its build folder.", s.changes),
                .action = ReplyAction::OpenBuildFolder,
                .later_label = "Later",
                .continue_label = "Open Build Folder"};
          },
          [](const update_status::Failed& s) -> R {
            return reply_message("Unable to check for updates", s.message);
          },
          [](const auto&) -> R { return std::nullopt; },
      },
      reply);
}

void open_build_folder(const ReleaseVersion& version) {
  auto address = release_folder_address(update_site(), version);
  if (!address) {
    show_message_detached(MessageKind::Warning, "Build Folder", address.error());
  } else if (auto opened = desktop_open(*address); !opened) {
    show_message_detached(MessageKind::Warning, "Build Folder",
                          "Couldn\u2019t open the release\u2019s folder: " + opened.error());
  }
}

void show_update_reply(AppState& state, const UpdateStatus& reply) {
  const std::optional<ReplyDialog> dialog = update_reply_dialog(reply, version_label());
  if (!dialog) return;
  if (dialog->action == ReplyAction::None) {
    show_message_detached(MessageKind::Warning, dialog->title, dialog->text);
    return;
  }
  if (ask_question(dialog->title, dialog->text, dialog->later_label, dialog->continue_label) != QuestionAnswer::Continue)
    return;
  if (dialog->action == ReplyAction::RestartToUpdate) {
    state.sync.restart_requested = true;
    if (state.loop) close_application(&state, *state.loop);
    return;
  }
  if (const std::optional<ShownRelease> release = shown_release(reply)) open_build_folder(*release->version);
}

}  // namespace quillmere
