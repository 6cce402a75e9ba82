// What the system says about where a folder lies: whether its file system is a local one, and, for a
// folder on a mounted SMB share, the mount that holds it.
//
// The mount table is read in the form of /proc/self/mounts: one mount a line, six fields parted by
// spaces (source, mount point, type, options, dump, pass), with a space, tab, line feed or backslash
// inside a field written as "\" and three octal digits. Lines with fewer than four fields are passed
// over. Later lines mount over earlier ones.
//
// A notebook folder is watched for changes only on a local file system: inotify hears nothing of what
// other machines change on a network share or what a user-space file system does behind the kernel.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/watch/watcher.hpp"

namespace quillmere {

// False when the path lies on a network or user-space file system (NFS, SMB, SMB 2, CIFS, 9P, FUSE,
// AFS, Ceph); true otherwise, and when the system cannot be asked.
[[nodiscard]] bool is_local_filesystem(const std::string& path);

// The statfs type number of the file system holding `path`; none when the system cannot say.
[[nodiscard]] std::optional<std::uint32_t> file_system_type(const std::string& path);
// Whether a statfs type number is one of the network or user-space file systems named above.
[[nodiscard]] bool is_remote_file_system_type(std::uint32_t type);

// How a watched folder's file system is asked about and its watcher started; tests give stand-ins.
struct FolderWatching {
  std::function<std::optional<std::uint32_t>(const std::string&)> type_of = file_system_type;
  std::function<std::expected<std::unique_ptr<Watcher>, WatchError>(std::string, ChangeCallback)> start =
      start_file_watcher;
};
// A watcher of the folder at `path` and everything below it, reporting to `on_change` with paths under
// the folder's canonical form; none when the folder is not watched. A path that does not resolve, a file
// system the system cannot name, and a network or user-space one go unwatched without a word; a watcher
// that cannot start writes "<canonical path>: changes go unwatched: <failure>" to standard error.
[[nodiscard]] std::unique_ptr<Watcher> watch_local_folder(const std::string& path, ChangeCallback on_change,
                                                          const FolderWatching& watching = {});

// The SMB mount that holds a folder, as the mount table names it.
struct MountedShare {
  std::string source;   // "//server/share..." as mounted, escapes decoded
  std::string below;    // the folder's path below the mount point, no "/" at either end
  std::string options;  // the mount's option text
  friend bool operator==(const MountedShare&, const MountedShare&) = default;
};

// The mount of `table` that holds the absolute path `path` (the longest mount point, the later line
// among equal ones), when it is a "cifs" or "smb3" mount; none for a path on any other file system. A
// path in a share that gvfs mounted ("fuse.gvfsd-fuse", a folder "smb-share:server=…,share=…" under
// it) is given in the same form: source "//server/share", the user, domain and port as the options
// "username", "domain" and "port".
[[nodiscard]] std::optional<MountedShare> smb_mount_in_table(std::string_view table, std::string_view path);

// The same for this process's mount table, with the path made canonical first when it can be.
[[nodiscard]] std::optional<MountedShare> smb_mount_for_path(const std::string& path);

// The text of the mount table of this process (/proc/self/mounts); empty when it cannot be read.
[[nodiscard]] std::string read_mount_table();

}  // namespace quillmere
