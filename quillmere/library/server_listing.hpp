// What the server form shows of a server: the shares of a server named without one, or the sub-folders
// and section files of a folder in a share, with whether that folder is a notebook. Listing runs on a
// thread of its own, one per request, and answers on the form's channel.
//
// The rules of a folder's listing:
// - The folder is a notebook when any entry's extension is "onetoc2" in any ASCII letter case.
// - Entries whose names begin with "." and the recycle bin's folder "OneNote_RecycleBin" are skipped.
// - Folders are listed as folders; files whose extension is "one" (any ASCII case) as sections; other
//   files and anything that is neither a file nor a folder are left out.
// - Both lists, like the shares, are sorted by their names' full lower-case forms.
// - At most 10,000 entries are read; a larger folder fails. Connecting and listing shares allow 10 s.
//
// The requested folder is a path inside the share, checked as every notebook path is (no "..", no empty
// or "." components) before the server is asked.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

inline constexpr std::uint64_t kServerFolderLimit = 10000;

// One question of the server form: the location (without a share: the server's shares) with the
// sign-in, and the form's number for it. A reach question only asks whether the location's host takes
// connections on its port, before anyone is asked for a password; it signs in to nothing.
struct ServerRequest {
  ServerLogin login;
  std::uint64_t number = 0;
  bool reach = false;
};

struct ServerFolder {
  std::vector<std::string> folders;
  std::vector<std::string> sections;
  bool notebook = false;
  std::vector<std::string> shares;
  friend bool operator==(const ServerFolder&, const ServerFolder&) = default;
};

// The answer: the request's location and number (its sign-in stays with the form), and what was listed
// or the failure of the step that failed.
struct ServerListing {
  SmbLocation location;
  std::uint64_t number = 0;
  std::expected<ServerFolder, notebook::IoError> listed;
};

// A folder's entries sorted into folders and sections by the rules above.
[[nodiscard]] ServerFolder server_folder_listing(std::span<const notebook::FolderEntry> entries);
// Sorted by the names' full lower-case forms in code-point order (`compare_names_lowercase`); names whose
// forms are equal keep their order.
void sort_by_lower_case(std::vector<std::string>& names);

// The answer to a request: for a reach question an empty folder once the host took a connection (10 s
// allowed), else the listing.
[[nodiscard]] ServerListing list_server_folder(const ServerRequest& request);

// What answers a request: list_server_folder, or a stand-in.
using ServerLister = std::function<ServerListing(const ServerRequest&)>;

// The thread body: the listing sent on the form's channel (a form gone is not told), then `wake`.
void browse_server(ServerRequest request, const notebook::FifoSender<ServerListing>& answers,
                   const std::function<void()>& wake);
void browse_server(ServerRequest request, const ServerLister& lister, const notebook::FifoSender<ServerListing>& answers,
                   const std::function<void()>& wake);
// browse_server on a thread of its own.
void start_browse_server(ServerRequest request, notebook::FifoSender<ServerListing> answers,
                         std::function<void()> wake);
void start_browse_server(ServerRequest request, ServerLister lister, notebook::FifoSender<ServerListing> answers,
                         std::function<void()> wake);

}  // namespace quillmere
