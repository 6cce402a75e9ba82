// Following a share's change notices for a notebook folder and its whole tree, on behalf of the
// notebook's background engine. The watch runs on the share connection's runtime; it holds the engine
// only weakly and carries the generation of the listing that started it, so a watch left over from an
// older listing can never reset the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/background/engine.hpp"
#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"
#include "notebook/smb/listing.hpp"

namespace notebook {

// File and folder names, attributes, sizes, last-write and creation times.
inline constexpr std::uint32_t kShareWatchFilter = 0x0000005F;

// Subscribes to change notices for `folder` (with "/" between names) and its tree, bounded by the
// connection's time-out, then delivers each batch to the engine until the subscription fails. Failures:
// TimedOut; NotConnected without a session; Unsupported when the server does not offer change
// notification; NotFound for a missing folder; Other carrying the client's failure for anything else.
// Dropping the watch ends it without a delivery.
IoResult<std::unique_ptr<smb::ShareWatch>> start_share_watcher(smb::ShareConnection& connection,
                                                               std::string_view folder,
                                                               std::weak_ptr<BackgroundShared> background,
                                                               std::uint64_t generation);

// A batch of changed paths (an overflow is one empty path, the whole folder) goes to
// notify_changed_paths, a failure to watcher_failed with the generation.
void deliver_share_changes(const std::weak_ptr<BackgroundShared>& background, std::uint64_t generation,
                           IoResult<std::vector<std::string>> changes);

}  // namespace notebook
