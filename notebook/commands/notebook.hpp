// The notebook handle: one open notebook, local or on a share, with the storage every file of it is read
// and written through, the tree discovery last found, the listing snapshot discovery works from, and the
// cache root under which its sections' caches lie. The notebook commands (creating, renaming, moving,
// protecting, deleting, the recycle bin, unlocking, themes and tags) take it by reference; sections opened
// from it live on without it.
//
// What stays true:
// - The tree changes only through refresh_notebook, which every command that changes files runs last. A
//   failed refresh keeps the old tree and listings; steps a command already took on the files stay done
//   and the next refresh brings the tree in line with them.
// - Lookups by path compare bytes (case matters) and visit the root's sections first, then each group in
//   order, a group's sections before its own groups. Table-of-contents entries are matched by name with
//   only the ASCII letters folded.
// - A section's cache is named by its document identity (the GUID of its root object space), on both
//   storages; only a copy has a replica folder of its own.
// - The listing file is only a record of what was read: saving it never fails a command, and a missing or
//   damaged one opens the notebook as if it were seen for the first time.
// - A notebook has one owner at a time: it is moved whole into the job that runs a command.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/discover/discover.hpp"
#include "notebook/discover/tree.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "notebook/smb/connection.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The name a new table of contents gets in every folder of a notebook.
inline constexpr std::string_view kTocFileName = "Open Notebook.onetoc2";

// The section group of deleted sections and pages, in the notebook's folder.
inline constexpr std::string_view kRecycleBinFolder = "OneNote_RecycleBin";

// The refusals of a name a command gives a new or renamed section (its name without ".one") or group.
inline constexpr const char* kChooseEntryName =
    "Choose a name without \"/\", \"\\\" or NUL that is not \".\" or \"..\"";
inline constexpr const char* kChooseVisibleName =
    "Choose a name that does not begin with \".\" or \"~$\" and, for a section group, does not end in "
    "\"_onefiles\"";
// InvalidInput, before anything is touched, for a name that is no table-of-contents entry name (it would
// name a place in another folder, or an entry discovery refuses) or one discovery passes over (the item
// would drop out of the notebook).
NotebookResult<void> check_entry_name(std::string_view name, bool group);

// The limits every discovery of an open notebook runs under.
inline constexpr DiscoveryLimits kNotebookDiscoveryLimits{100000, 268435456, 64};

struct Notebook {
  std::string cache_root;
  DiscoveredFolder tree;
  std::string listing_file;
  std::optional<std::string> local_folder;  // canonical; absent for a notebook on a share
  std::unique_ptr<NotebookStorage> storage;
  Listings listings;
  // What the caches of the notebook's sections held when it was opened: section path -> the cached base's
  // header and the number of queued edits, for each section whose cache is there.
  std::map<std::string, CacheSummary> cache_summaries;
};

// A notebook over a storage, opened in the order below: the listing file read, discovered; for each
// location its readable sections use, the replica folder made and each section's cache that is not there
// taken from an older place (the cache root, its "smb" folder, then other replica folders in listing
// order; from a replica folder only a cache whose base header is the file's, and the folder removed when
// only its location file is left); the listing file saved, stale caches cleared, the caches summarised.
// Only a file that holds a cache is ever moved, and a move never replaces a cache (busy: passed over). The openers of a local folder and of a share
// folder make the storage and call it; tests give it a storage of their own.
NotebookResult<Notebook> open_notebook(std::unique_ptr<NotebookStorage> storage, std::string_view cache_root,
                                       std::optional<std::string> local_folder);
// A local folder opened: made canonical, listing file read, discovered, listing file saved, replica
// folders made, stale caches cleared. A folder that is no directory: Io NotADirectory.
NotebookResult<Notebook> list_notebook_folder(std::string_view folder, std::string_view cache_root);
// The same for a folder of a share (backslashes read as "/").
NotebookResult<Notebook> open_share_notebook(std::shared_ptr<smb::ShareConnection> connection,
                                             std::string_view folder, std::string_view cache_root);
// The same folder of a share when the server cannot be reached: its tree as the listing file kept it
// from the last opening, its sections' caches where that opening left them, no file read and nothing
// written on the share (every operation of its storage fails with NotConnected). `address` is the
// server's "host:port", `share` the share's name. A folder whose listing file holds nothing: Io
// NotConnected.
NotebookResult<Notebook> open_offline_share_notebook(std::string_view address, std::string_view share,
                                                     std::string_view folder, std::string_view cache_root);

// The section or group at exactly this path; none: Io NotFound.
NotebookResult<const DiscoveredSection*> find_section(const Notebook& notebook, std::string_view path);
NotebookResult<const DiscoveredFolder*> find_group(const Notebook& notebook, std::string_view path);

// Where a group's table of contents is and the identity of that file.
struct GroupToc {
  std::string path;
  onestore::Guid identity;
  friend bool operator==(const GroupToc&, const GroupToc&) = default;
};
// The group's known table of contents, or, for a group without one, "Open Notebook.onetoc2" in it: read
// when it is there, else created empty. The tree is not updated until the next refresh.
NotebookResult<GroupToc> group_toc(Notebook& notebook, std::string_view group);

// How a parent's table of contents lists one of its items.
struct TocIdentity {
  std::string name;                       // a section's file name, a group's folder name
  std::optional<onestore::Guid> identity; // none: the table of contents does not list it
  bool copy = false;                      // a section discovery found to be a copy of another
  friend bool operator==(const TocIdentity&, const TocIdentity&) = default;
};
// The section or group named `child` of the group at `parent`; none: Io NotFound, as is a group whose
// table of contents was not read.
NotebookResult<TocIdentity> child_toc_entry(const Notebook& notebook, std::string_view parent, std::string_view child);
// A section's entry in its folder's table of contents: its own identity, or for a copy the identity the
// table of contents gives its name.
TocIdentity toc_entry_of(const DiscoveredFolder& group, const DiscoveredSection& section);

// The replica folder of a section: the notebook's, or a copy's own.
std::string section_replica_dir(const Notebook& notebook, const DiscoveredSection& section);
// The cache file of the section at `path`. A locked or unreadable section's file is read for its document
// identity (Document when it does not parse). Nothing is created.
NotebookResult<std::string> section_cache_path(Notebook& notebook, std::string_view path);

NotebookResult<std::vector<std::uint8_t>> read_section_file(Notebook& notebook, std::string_view path);
// Io NotFound for a group without a table of contents.
NotebookResult<std::vector<std::uint8_t>> read_group_toc(Notebook& notebook, std::string_view group);
// Whether the group's table of contents lists the identity; false for a group without one. A section or
// group another program put in the folder may well be listed nowhere, and then there is no entry to
// move, remove or reidentify.
NotebookResult<bool> group_lists(Notebook& notebook, const DiscoveredFolder& group, const onestore::Guid& identity);

// Applies the edits to the table of contents at `toc_path` in one write; an entry named like an added or
// renamed one, ignoring ASCII case, is removed first so that no name stands twice. Edits that change
// nothing write nothing.
NotebookResult<void> apply_toc_edits(Notebook& notebook, std::string_view toc_path,
                                     std::span<const onestore::TocEdit> edits);
// apply_toc_edits on the group's table of contents, which group_toc finds or makes.
NotebookResult<void> edit_group_toc(Notebook& notebook, std::string_view group,
                                    std::span<const onestore::TocEdit> edits);

// Discovers the tree again from the notebook's listings, saves the listing file, clears stale caches.
NotebookResult<void> refresh_notebook(Notebook& notebook);
// Writes the snapshot to the listing file; a failure leaves the old file and is not reported.
void save_listing_file(const Notebook& notebook);

// A cache left by an earlier file of a section: same ancestor and name in its base's header, another file
// identity.
struct StaleCache {
  std::string path;
  CacheSummary summary;
  std::string section;  // the section's path
};
std::vector<StaleCache> find_stale_caches(const Notebook& notebook);
// Removes every stale cache that holds no queued edits; failures are passed over.
void clear_stale_caches(const Notebook& notebook);
// Reads the summary of every section's cache that is there into `cache_summaries`, which it replaces.
void list_notebook_sections(Notebook& notebook);

// A readable section as the background engine watches it.
struct WatchListItem {
  std::string path;
  std::optional<std::string> cache_path;
  // The file as discovery read it on its last pass, with its header and length; none when it was not read.
  std::optional<std::vector<std::uint8_t>> bytes;
  std::optional<EditSnapshot> header;
};
// Every readable section in lookup order; the bytes discovery read are taken out of the notebook.
std::vector<WatchListItem> take_watch_list(Notebook& notebook);

// The tree flattened for comparing two trees: a section's path to its name, and a group's path to the
// paths of its sections, then its groups, in tree order.
struct NotebookTreeIndex {
  std::map<std::string, std::string> sections;
  std::map<std::string, std::vector<std::string>> groups;
  friend bool operator==(const NotebookTreeIndex&, const NotebookTreeIndex&) = default;
};
void index_notebook_tree(const DiscoveredFolder& group, NotebookTreeIndex& index);

// The header and length the listing snapshot holds for a section file, with its replica folder; none when
// the snapshot has no usable header for it.
struct SectionProbe {
  EditSnapshot header;
  std::string replica_dir;
  friend bool operator==(const SectionProbe&, const SectionProbe&) = default;
};
std::optional<SectionProbe> section_probe(const Notebook& notebook, const DiscoveredSection& section);

}  // namespace notebook
