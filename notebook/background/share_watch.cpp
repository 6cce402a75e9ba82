// The share watch of a notebook's background engine: the subscription comes from the SMB client, whose
// runtime runs every delivery; the engine is reached only through its two watcher entry points, which
// take its state lock briefly and do nothing once the engine is gone.
#include "notebook/background/share_watch.hpp"

#include <utility>

namespace notebook {

IoResult<std::unique_ptr<smb::ShareWatch>> start_share_watcher(smb::ShareConnection& connection,
                                                               std::string_view folder,
                                                               std::weak_ptr<BackgroundShared> background,
                                                               std::uint64_t generation) {
  return smb::smb_watch_directory(
      connection, folder, true, kShareWatchFilter,
      [background, generation](smb::ShareChanges changes) {
        // An overflow names the notebook folder itself: every folder holding a watched section is listed.
        std::vector<std::string> paths = changes.overflow ? std::vector<std::string>{""} : std::move(changes.paths);
        deliver_share_changes(background, generation, std::move(paths));
      },
      [background, generation](const IoError&) {
        deliver_share_changes(background, generation,
                              std::unexpected(IoError(IoErrorKind::NotConnected, "The change subscription ended")));
      });
}

void deliver_share_changes(const std::weak_ptr<BackgroundShared>& background, std::uint64_t generation,
                           IoResult<std::vector<std::string>> changes) {
  if (changes) {
    notify_changed_paths(background, *changes);
  } else {
    watcher_failed(background, generation);
  }
}

}  // namespace notebook
