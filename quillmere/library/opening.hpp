// Opening a location as a library: an "smb://" location over its share, a local folder that lies on a
// mounted SMB share through that share, any other folder through the file system; reading a library's
// notebook afresh for a job that changes it; and the background engine and file watcher of a local
// notebook, linked so that a change the watcher sees makes the engine look at once.
//
// What stays true:
// - Opening never fails: a location that cannot be reached still gives a library, `Unavailable` with
//   the text of why, so the window can show it and every section refuses with that text.
// - A password written into a location is dropped before the text becomes the library's path, a
//   display-name key or a line on standard error.
// - The watcher holds the engine only weakly, through a cell set once the engine exists: before that, and
//   after the engine's last handle is dropped, a change wakes nothing.
// - An engine started here stops when the last of its handles goes, whichever library (a rebuilt one
//   shares it) held it last.
// - Everything here runs on worker threads; it talks to the engine only through the notebook library's
//   thread-safe calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "notebook/notebook.hpp"
#include "quillmere/desktop/keyring.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

// The sign-in a connection is made with.
using ServerCredentials = KeyringCredentials;

// What opening asks of the desktop; tests give stand-ins.
struct OpeningWorld {
  // The mount table's text, in the form of /proc/self/mounts.
  std::function<std::string()> mount_table;
  // The credentials for a location with a user, or the failure text ("Signing in was canceled").
  std::function<std::expected<ServerCredentials, std::string>(const SmbLocation&)> keyring;
};
// Why a notebook on a server was opened without signing in: the keyring kept no password for it and
// nothing asked for one (the start of the program asks no question before its window is there).
inline constexpr std::string_view kNotSignedIn = "Sign in to reach this notebook\u2019s server.";
// Whether opening may ask for a password the keyring does not hold.
enum class PasswordPrompt : bool { Never, Allowed };
// The desktop's own: this process's mount table and the keyring, with its password dialog when allowed
// (without it a missing password is kNotSignedIn).
OpeningWorld desktop_opening_world(PasswordPrompt prompt = PasswordPrompt::Allowed);


// The library of a location text as the user gave it (see the module comment for the three ways).
// A folder on a mounted share whose share cannot be used opens locally, with the failure in
// `share_problem`.
[[nodiscard]] Library build_mounted_share_library(std::string_view location, const std::string& cache_dir,
                                                  const OpeningWorld& world = desktop_opening_world());

// The library of a notebook on a share, reached with `credentials`; `location` is the text the library
// keeps as its path (without a password). The failure is the text for the user.
[[nodiscard]] std::expected<Library, std::string> build_server_library(std::string_view location,
                                                                       const SmbLocation& parsed,
                                                                       const ServerCredentials& credentials,
                                                                       const std::string& cache_dir);

// The library of a notebook on a server that cannot be used now (`why`, for the user), as this computer
// kept it: the tree the last opening recorded and its sections' caches, with `login` kept for when the
// server is back. None when nothing of it was kept here.
[[nodiscard]] std::optional<Library> offline_server_library(std::string_view location,
                                                            std::shared_ptr<const ServerLogin> login,
                                                            const std::string& cache_dir, std::string why);

// The library of an offline one built again over its server once that answers its login; the failure
// text when it still does not (the library is then still offline).
[[nodiscard]] std::expected<Library, std::string> reconnect_server_library(const Library& offline);

// The content of a notebook library: the opened notebook and the tree its discovered folders give.
[[nodiscard]] library_content::Notebook notebook_content(notebook::Notebook notebook);

// The library of a notebook just created in `folder`: named after the folder whatever name is stored.
[[nodiscard]] Library library_from_notebook(std::string_view folder, notebook::Notebook created,
                                            const std::string& cache_dir);

// The library's notebook read afresh: over its share when it has a sign-in, else from its folder.
[[nodiscard]] notebook::NotebookResult<notebook::Notebook> open_notebook_session(const Library& library);

struct NotebookBackground {
  std::optional<notebook::Background> background;
  std::shared_ptr<Watcher> watcher;
};
// The engine of a local notebook in `folder`, with a watcher when the folder's file system is a local
// one. The notebook's pending reads become the engine's watched sections. When the engine does not
// start, a line goes to standard error and there is neither.
[[nodiscard]] NotebookBackground start_notebook_background(notebook::Notebook& notebook, const std::string& folder);

// The library's notebook read afresh through its own session and the library rebuilt over it, so that
// its engine, watcher, unlocked sections and tag pictures carry over to the new tree. The failure is the
// notebook library's text.
[[nodiscard]] std::expected<std::shared_ptr<Library>, std::string> reread_library(const Library& old);

// A watcher of `folder` that tells `background` what changed (paths relative to the folder), or none
// when it cannot start. Also what `rebuild_library` starts.
[[nodiscard]] std::shared_ptr<Watcher> start_linked_watcher(const std::string& folder,
                                                            const notebook::Background& background);

// For a notebook library, empties what has lain in its recycle bin too long, on a thread of its own;
// failures go to standard error. Nothing for other libraries.
void start_library(std::shared_ptr<const Library> library);

// The notebook read afresh and handed to `keep`; a failure of either is the one line
// "<library>: <doing> failed: <error>" on standard error, and nothing is tried again.
template <class Keep>
void keep_in_notebook(const Library& library, std::string_view doing, Keep&& keep);
// The failure line of `keep_in_notebook`.
void report_keeping_failure(const Library& library, std::string_view doing, const notebook::NotebookError& error);

// What has lain in the library's recycle bin too long purged, as of `now`.
void empty_recycle_bin(const Library& library,
                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A time as Time32: seconds since 1980-01-01 00:00:00 UTC, 0 before that, at most 2^32 - 1.
[[nodiscard]] std::uint32_t time32_at(std::chrono::system_clock::time_point at);
[[nodiscard]] std::uint32_t time32_now();

template <class Keep>
void keep_in_notebook(const Library& library, std::string_view doing, Keep&& keep) {
  auto notebook = open_notebook_session(library);
  if (!notebook) return report_keeping_failure(library, doing, notebook.error());
  if (auto kept = keep(*notebook); !kept) report_keeping_failure(library, doing, kept.error());
}

}  // namespace quillmere
