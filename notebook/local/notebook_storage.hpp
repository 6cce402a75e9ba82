// Notebook storage: everything an open notebook reaches in its folder, through one interface of
// fifteen operations on paths relative to the notebook's root, in a fixed order. `LocalFolder` serves
// a folder of the local file system; the share form serves a folder on an SMB share behind the same
// interface, with the share client's operations.
//
// What stays true:
// - Every relative path of every operation (both of a rename or a replacement) obeys the path rule of
//   folder_listing and is refused with Io InvalidInput before anything is touched, so no operation
//   names a place outside the notebook's folder.
// - Locally no operation follows a link out of the folder either: a path is used only once its folder
//   resolves, links and all, at or below the root's canonical path, and a path that names an existing
//   file must itself resolve there; one that leaves it is refused with Io PermissionDenied. A new name
//   is placed in its resolved folder. Removing or renaming a link moves the link, never what it points
//   at. The empty path names the root, whose own entry lies outside it: the root itself can be read,
//   but not removed, renamed or created.
// - `rename` never replaces an existing target (AlreadyExists); `rename_replacing` does.
// - `commit`, `replace` and `set_ancestor` go through the section file storage, under its process-wide
//   file lock and the file's advisory lock; `commit` and `replace` report how far a failed write got
//   (Remote with its CommitState); a path refused or not found on the way fails as Io, before the file
//   is opened. The other operations take no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

class LocalFolder;
class NotebookStorage;

// Section discovery of the notebook interface, which holds its options, state and result. Storage
// hands it the root in the form discovery walks: a local root made canonical; the share form hands
// over a checked share folder as the storage it is, whose type only the share layer and those above
// it know.
class NotebookDiscovery {
 public:
  virtual ~NotebookDiscovery() = default;
  virtual onestore::Expected<void, notebook_error::Discovery> discover_local(const LocalFolder& root) = 0;
  virtual onestore::Expected<void, notebook_error::Discovery> discover_share(const NotebookStorage& root) = 0;
};

class NotebookStorage {
 public:
  virtual ~NotebookStorage() = default;

  // 1. Runs discovery on the notebook's root; a discovery failure is Discovery.
  virtual NotebookResult<void> discover(NotebookDiscovery& discovery) = 0;
  // 2. The notebook's location text, from which its sections' replica folders are named.
  virtual std::string location() const = 0;
  // 3. Whether the path names something; every failure of the file system is false.
  virtual NotebookResult<bool> exists(std::string_view path) = 0;
  // 4. The whole file, whatever it holds.
  virtual NotebookResult<std::vector<std::uint8_t>> read(std::string_view path) = 0;
  // 5. The whole file when it holds at most `maximum` bytes, else FileTooLarge.
  virtual NotebookResult<std::vector<std::uint8_t>> read_limited(std::string_view path, std::uint64_t maximum) = 0;
  // 6. A new file with these bytes; an existing file (or its cloud drive placeholder): AlreadyExists.
  virtual NotebookResult<void> create_new(std::string_view path, std::span<const std::uint8_t> bytes) = 0;
  // 7. One new folder, not its parents.
  virtual NotebookResult<void> create_folder(std::string_view path) = 0;
  // 8. Hides the file from the notebook's users.
  virtual NotebookResult<void> hide(std::string_view path) = 0;
  // 9. Moves a file or folder; an existing target: AlreadyExists, both left as they were.
  virtual NotebookResult<void> rename(std::string_view from, std::string_view to) = 0;
  // 10. Moves a file or folder, replacing an existing target.
  virtual NotebookResult<void> rename_replacing(std::string_view from, std::string_view to) = 0;
  // 11. Removes a file or an empty folder.
  virtual NotebookResult<void> remove(std::string_view path) = 0;
  // 12. Writes the section file's ancestor (its guidAncestor and crcName).
  virtual NotebookResult<void> set_ancestor(std::string_view path, const onestore::Guid& ancestor,
                                            std::string_view file_name) = 0;
  // 13. Commits a transaction to the section file in the crash-safe order.
  virtual NotebookResult<void> commit(std::string_view path, const onestore::Transaction& transaction) = 0;
  // 14. Puts the replacement in the section file's place when the file still matches the snapshot.
  virtual NotebookResult<void> replace(std::string_view path, const EditSnapshot& snapshot,
                                       std::string_view replacement) = 0;
  // 15. A section file or table of contents whole, read so that a file changing meanwhile is not taken
  // half old and half new (WouldBlock when it keeps changing), and checked with check_store_image: what
  // is not a revision store, or holds a damaged transaction, is Io InvalidData.
  virtual NotebookResult<std::vector<std::uint8_t>> read_section(std::string_view path) = 0;
  // Waits between two tries for a lock another writer holds; a test's storage may count the waits
  // instead of spending them.
  virtual void pause_between_tries(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }
};

// A notebook in a local folder. `root` is kept as given (the location text is made of it); every
// operation resolves it again, so a root reached through a link works and follows a moved link.
class LocalFolder final : public NotebookStorage {
 public:
  explicit LocalFolder(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }

  NotebookResult<void> discover(NotebookDiscovery& discovery) override;
  // The root as text, every ill-formed UTF-8 sequence replaced by U+FFFD.
  std::string location() const override;
  NotebookResult<bool> exists(std::string_view path) override;
  NotebookResult<std::vector<std::uint8_t>> read(std::string_view path) override;
  NotebookResult<std::vector<std::uint8_t>> read_limited(std::string_view path, std::uint64_t maximum) override;
  // Created with permission bits 0666 before the umask, synchronized with its folder; a failed write
  // removes the file again.
  NotebookResult<void> create_new(std::string_view path, std::span<const std::uint8_t> bytes) override;
  NotebookResult<void> create_folder(std::string_view path) override;
  // A local file is hidden by the name its caller gives it: nothing to do.
  NotebookResult<void> hide(std::string_view path) override;
  NotebookResult<void> rename(std::string_view from, std::string_view to) override;
  NotebookResult<void> rename_replacing(std::string_view from, std::string_view to) override;
  NotebookResult<void> remove(std::string_view path) override;
  NotebookResult<void> set_ancestor(std::string_view path, const onestore::Guid& ancestor,
                                    std::string_view file_name) override;
  NotebookResult<void> commit(std::string_view path, const onestore::Transaction& transaction) override;
  NotebookResult<void> replace(std::string_view path, const EditSnapshot& snapshot,
                               std::string_view replacement) override;
  NotebookResult<std::vector<std::uint8_t>> read_section(std::string_view path) override;

 private:
  NotebookResult<void> move(std::string_view from, std::string_view to, bool replacing);

  std::string root_;
};

}  // namespace notebook
