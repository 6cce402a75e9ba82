// What the system says about where a folder lies: whether its file system is a local one, and, for a
// folder on a mounted SMB share, the mount that holds it.
//
// The mount table is read in the form of /proc/self/mounts: one mount a line, six fields parted by
// spaces (source, mount point, type, options, dump, pass), with a space, tab, line feed or backslash
// inside a field written as "\" and three octal digits. Lines with fewer than four fields are passed
// over. Later lines mount over earlier ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// False when the path lies on a network or user-space file system (NFS, SMB, SMB 2, CIFS, 9P, FUSE,
// AFS, Ceph); true otherwise, and when the system cannot be asked.
[[nodiscard]] bool is_local_filesystem(const std::string& path);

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
