// What the window says when a check the user asked for has answered: a message for "up to date" and
// for a failure, a question for a release that is staged (restart into it) or only available (open its
// build folder). Answers to automatic checks are not shown; the sync panel shows their status.
#pragma once

#include <optional>
#include <string>

#include "quillmere/app/services/update/update.hpp"

namespace quillmere {

struct AppState;

enum class ReplyAction : std::uint8_t { None, RestartToUpdate, OpenBuildFolder };

// One native dialog: a warning message, or a question whose second button does `action`.
struct ReplyDialog {
  std::string title;
  std::string text;
  ReplyAction action = ReplyAction::None;
  std::string later_label;     // questions only
  std::string continue_label;  // questions only
  friend bool operator==(const ReplyDialog&, const ReplyDialog&) = default;
};

// None for `Idle` and `Downloading`. `label` is this build's version label ("Quillmere build … ").
[[nodiscard]] std::optional<ReplyDialog> update_reply_dialog(const UpdateStatus& reply, std::string_view label);

// Opens the release's folder on the update site with the desktop's opener; a warning when this build has
// no site or the opener fails.
void open_build_folder(const ReleaseVersion& version);

// Shows the reply's dialog; "Restart to Update" marks the stage for installing at exit and closes the
// window as its close button does, "Open Build Folder" opens the release's folder on the site.
void show_update_reply(AppState& state, const UpdateStatus& reply);

}  // namespace quillmere
