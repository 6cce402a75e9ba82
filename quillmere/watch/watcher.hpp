// A local folder and every folder below it watched with inotify, on a thread of its own named
// "quillmere-watch", which hands each batch of changed paths to the caller's callback.
//
// What stays true:
// - One read of the inotify descriptor (up to 64 KiB of events) gives at most one callback, with the paths
//   in the order the kernel reported them, duplicates kept; nothing is delayed or merged.
// - Folders that appear are watched from their creation event on, with everything below them; folders
//   whose watch the kernel drops leave the table. Symbolic links to folders are never followed.
// - When the kernel's queue overflowed, the root itself is reported: the caller treats the whole tree as
//   possibly changed.
// - The callback runs on the watcher thread only, and never after the handle's destructor has returned.
// - Failures inside the tree (a folder that cannot be watched or listed) are passed over: the rest is
//   still watched. A failed wait or read ends the thread quietly; the handle still stops cleanly.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillmere {

inline constexpr const char* kWatchThreadName = "quillmere-watch";
// Modify, attrib, close-write, moved-from, moved-to, create, delete, delete-self and move-self.
inline constexpr std::uint32_t kWatchMask = 0xFCE;
inline constexpr std::size_t kWatchReadSize = 65536;

// What stopped a watcher from starting: the step and the system's error number.
struct WatchError {
  std::string step;  // "inotify_init1", "eventfd", "failed to spawn thread"
  int error_number = 0;
  // The step, ": " and the system's text for the error number.
  std::string text() const;
  friend bool operator==(const WatchError&, const WatchError&) = default;
};

// Called on the watcher thread with one batch of changed paths (each the watched folder's path, joined
// with the entry's name when the event names one).
using ChangeCallback = std::function<void(std::vector<std::string>)>;

// Watch descriptor -> the folder it watches.
using WatchTable = std::unordered_map<int, std::string>;

// The handle of a running watcher. Dropping it stops the thread, waits for it and closes both
// descriptors.
class Watcher {
 public:
  Watcher(int inotify_fd, int stop_fd, std::thread thread);
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher();

 private:
  int inotify_fd_;
  int stop_fd_;
  std::thread thread_;
};

// Starts watching `root` and everything below it.
[[nodiscard]] std::expected<std::unique_ptr<Watcher>, WatchError> start_file_watcher(std::string root,
                                                                                     ChangeCallback on_change);

// Watches `folder` and every folder below it, recording each watch in `watches`. Folders that cannot be
// watched or listed, and paths holding a zero byte, are passed over.
void add_watch_tree(int inotify_fd, const std::string& folder, WatchTable& watches);

}  // namespace quillmere
