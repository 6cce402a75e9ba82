// Section discovery: a notebook folder walked into the notebook's tree (tree.hpp), the only place that
// walks one. The walk is one routine over a `DiscoverySource`, which a local folder and a folder on a
// share both serve: list one folder, read one small file, and, on a share, the bytes of a section taken
// from its local cache.
//
// What stays true:
// - A file is read only when the previous snapshot has no record of it under the same size and
//   modification stamp with a header the store reader accepts; a reused record goes into the new
//   snapshot unchanged. So a rerun over an unchanged notebook lists its folders and reads no file.
// - The folder itself is held to its form: an entry name that is invalid or repeated, a link or device
//   named like a notebook file, a second table of contents in a folder, a folder deeper than
//   `max_depth`, a folder that changed while it was walked, or any failure of a table of contents stops
//   the whole discovery. A section or sub-folder that cannot be read is a skipped entry and the walk goes
//   on; a section that parses but cannot be decoded stays in the tree as Unreadable.
// - Entries whose names begin with "." or "~$" are never looked at; a folder whose name ends in
//   "_onefiles" (any case) is not walked; files that are neither ".one" nor ".onetoc2" are passed over.
// - On failure the caller's `Listings` stay as they were; on success they are replaced whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/discover/tree.hpp"
#include "notebook/errors/error.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "notebook/share/folder_listing.hpp"
#include "notebook/share/notebook_storage.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/result.hpp"

namespace notebook {

struct DiscoveryLimits {
  std::size_t max_entries = 100000;             // directory entries over the whole walk
  std::uint64_t max_file_bytes = 268435456;     // largest section or table of contents read
  std::size_t max_depth = 64;                   // deepest folder level; the notebook folder is 0
};

// What discovery needs of a notebook's folder, by paths relative to it.
class DiscoverySource {
 public:
  virtual ~DiscoverySource() = default;
  // One folder's entries; more than `maximum`: FileTooLarge.
  virtual IoResult<std::vector<FolderEntry>> list(std::string_view path, std::size_t maximum) = 0;
  // One whole file; more than `limit` bytes: FileTooLarge.
  virtual IoResult<std::vector<std::uint8_t>> read(std::string_view path, std::uint64_t limit) = 0;
  // The section's bytes from its local cache when that still holds the file's current state; a local
  // folder has no such shortcut.
  virtual std::optional<std::vector<std::uint8_t>> cached_section(std::string_view path,
                                                                  const onestore::Guid& document) {
    (void)path;
    (void)document;
    return std::nullopt;
  }
  // The wait before a busy file is read again.
  virtual void pause_before_retry();
};

// The local folder form: `root` is canonical; every path is resolved below it and may not leave it.
class LocalDiscoverySource final : public DiscoverySource {
 public:
  explicit LocalDiscoverySource(std::string root) : root_(std::move(root)) {}
  IoResult<std::vector<FolderEntry>> list(std::string_view path, std::size_t maximum) override;
  IoResult<std::vector<std::uint8_t>> read(std::string_view path, std::uint64_t limit) override;

 private:
  std::string root_;
};

// The share form: paths below the share root; a section comes from its local cache when the cache holds
// the file as it is on the share.
class ShareDiscoverySource final : public DiscoverySource {
 public:
  explicit ShareDiscoverySource(const ShareFolder& root) : root_(root) {}
  IoResult<std::vector<FolderEntry>> list(std::string_view path, std::size_t maximum) override;
  IoResult<std::vector<std::uint8_t>> read(std::string_view path, std::uint64_t limit) override;
  std::optional<std::vector<std::uint8_t>> cached_section(std::string_view path,
                                                          const onestore::Guid& document) override;

 private:
  const ShareFolder& root_;
};

// The form of a share that cannot be reached: the folders as the last discovery's snapshot recorded
// them, each file under its recorded size and stamp, so that every record is taken as it stands and no
// file is read. A folder is listed when a recorded file lies below it; reading fails with NotConnected.
class SnapshotDiscoverySource final : public DiscoverySource {
 public:
  explicit SnapshotDiscoverySource(const FolderListing& snapshot) : snapshot_(snapshot) {}
  IoResult<std::vector<FolderEntry>> list(std::string_view path, std::size_t maximum) override;
  IoResult<std::vector<std::uint8_t>> read(std::string_view path, std::uint64_t limit) override;

 private:
  const FolderListing& snapshot_;
};

// Whether discovery never looks at an entry of this name: one beginning with "." or "~$", or a folder
// whose name ends in "_onefiles" (any case).
bool discovery_passes_over(std::string_view name, bool folder);

// Walks the source's folder from its root; on success `listings` is replaced by the new ones.
onestore::Expected<DiscoveredFolder, DiscoveryError> discover_notebook(DiscoverySource& source, Listings& listings,
                                                                        const DiscoveryLimits& limits);
// discover_notebook over a canonical local folder.
onestore::Expected<DiscoveredFolder, DiscoveryError> discover_local_notebook(const std::string& root,
                                                                              Listings& listings,
                                                                              const DiscoveryLimits& limits);

// discover_notebook over a checked share folder.
onestore::Expected<DiscoveredFolder, DiscoveryError> discover_share_notebook(const ShareFolder& root,
                                                                              Listings& listings,
                                                                              const DiscoveryLimits& limits);

// The storage's discovery: runs it on the root the storage hands over, keeping the listings between
// runs and the last tree found. A failure reaches the storage's caller as Discovery.
class FolderDiscovery final : public NotebookDiscovery {
 public:
  explicit FolderDiscovery(Listings listings = {}, DiscoveryLimits limits = {})
      : listings_(std::move(listings)), limits_(limits) {}
  // Keeps its snapshot in a listing file between openings: read now (a missing or malformed file is an
  // empty snapshot), written after every successful run.
  static FolderDiscovery remembered(std::string listing_file, DiscoveryLimits limits = {});
  onestore::Expected<void, notebook_error::Discovery> discover_local(const LocalFolder& root) override;
  // `root` is the share layer's ShareFolder, the only storage that hands over a share root.
  onestore::Expected<void, notebook_error::Discovery> discover_share(const NotebookStorage& root) override;

  const Listings& listings() const { return listings_; }
  Listings& listings() { return listings_; }
  const std::optional<DiscoveredFolder>& tree() const { return tree_; }

 private:
  Listings listings_;
  DiscoveryLimits limits_;
  std::optional<std::string> listing_file_;
  std::optional<DiscoveredFolder> tree_;

  onestore::Expected<void, notebook_error::Discovery> keep(onestore::Expected<DiscoveredFolder, DiscoveryError> tree);
};

// The storage's form of a discovery failure.
notebook_error::Discovery discovery_failure(const DiscoveryError& error);

}  // namespace notebook
