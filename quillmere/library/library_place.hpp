// Where an open notebook lives, as the window's dialogs and panels need to know it: the chain of names
// shown above its sync status, its local folder, the local path of a file named inside its share, the
// work-offline switch of all its sections, a change of one of its sections that leaves the section's
// unlocked record behind, and a path taken relative to a mount point.
//
// What stays true:
// - Only a text that begins with exactly "smb://" (lower case) and parses is a server location here; a
//   scheme written otherwise is a local path, as the openers take it.
// - Paths are compared by whole '/'-separated components; "." and ".." are kept as written, never
//   resolved (only `real_path` asks the file system).
// - Nothing here changes the library but the flags and the unlocked record stated.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

// The label of this machine at the head of a local notebook's place.
inline constexpr std::string_view kThisComputer = "This Computer";

// The names leading to the folder that holds the library at `path`, outermost first: the server's
// display name, the share and the folders inside it, for a library on a share (the sign-in's location
// when there is one, else the path's own when it is a server location); for a local path, "This
// Computer" and the folders below `home` (when given, not empty and holding the path), the folders below
// "/Volumes" without the label, or "This Computer" and every folder. Empty for a notebook that is `home`
// itself.
[[nodiscard]] std::vector<std::string> place_of_path(std::string_view path, const ServerLogin* server,
                                                     const char* home);
// The same for the library, with the environment's HOME.
[[nodiscard]] std::vector<std::string> library_place(const Library& library);

// The name a server is shown under: a service-discovery name's decoded instance name, else the host
// without its port and without trailing "." and ".local".
[[nodiscard]] std::string server_display_name(std::string_view host);

// The non-empty pieces of a "/"-separated text, in order, as views into it: the root, doubled and
// trailing slashes give none.
[[nodiscard]] std::vector<std::string_view> path_segments(std::string_view path);

// The library's path, unless it is a server location.
[[nodiscard]] std::optional<std::string> library_local_folder(const Library& library);

// `path` itself when absolute; for a library signed in to a share whose own path is local (a mounted
// share), a path inside the share's folder taken to the same place below the library's path; else none.
[[nodiscard]] std::optional<std::string> library_local_path(const Library& library, std::string_view path);

// "Work offline" stored in the library's engine and in each of its kept sections, newest first.
void set_library_offline(const Library& library, bool offline);

// A change made to one section through the notebook; what the section is unlocked with afterwards.
using SectionChange =
    std::function<notebook::NotebookResult<UnlockedSection>(notebook::Notebook& notebook, std::string_view path)>;
// The change applied to the section at `path` of a notebook library, its answer remembered as the
// section's unlocked record, and that record as now kept. None for a library without a notebook or a
// change that failed (the caller reports that it did not happen).
[[nodiscard]] std::optional<UnlockedSection> change_library_section(const Library& library, std::string_view path,
                                                                    const SectionChange& change);

// `path` made canonical (left as given when it cannot be) and taken relative to `mount_point`, '/'-joined
// without a leading '/' (empty for the mount point itself), non-UTF-8 bytes replaced; none when the path
// does not lie under the mount point.
[[nodiscard]] std::optional<std::string> real_path(std::string_view path, std::string_view mount_point);

}  // namespace quillmere
