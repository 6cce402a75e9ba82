// Notebook storage on an SMB share: the operations of NotebookStorage on a folder of a share,
// through the share client's operations and the share forms of the section file storage.
//
// What stays true:
// - Every relative path of every operation (both of a rename or a replacement) obeys the path rule of
//   folder_listing and is refused with Io InvalidInput before the share is asked anything; a path
//   that passes names `base` itself when empty, else lies below it ("/" between names).
// - The empty path names `base`, the notebook's folder itself: it can be read and listed, but not
//   created, removed or renamed (PermissionDenied), as a local notebook's root cannot.
// - `rename` never replaces an existing target (AlreadyExists); `rename_replacing` does.
// - `commit`, `replace` and `set_ancestor` go through the share's section file storage and report how
//   far a failed write got (Remote with its CommitState); every other failure is Io, passed on as the
//   SMB layer gives it.
// - A whole-file `read` takes the file's bytes, whatever they are, up to kShareReadLimit (FileTooLarge
//   past it); `read_section` is one verified read of a revision store of at most kShareReadLimit bytes,
//   and a file that changed while it was read is WouldBlock.
// - A name is looked up as the server looks it up: `exists` asks the server, so a name that differs
//   only in case from an entry is there on a server whose names are not case-sensitive, as
//   `create_new` finds it there.
// - The connection is shared by every user of the share; its exchanges run one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/local/notebook_storage.hpp"
#include "notebook/smb/connection.hpp"

namespace notebook {

// The largest file that `read` and `read_section` take from a share.
inline constexpr std::uint64_t kShareReadLimit = 268435456;

// A notebook in a folder of a share. `base` is the folder within the share ("/" separators, empty for
// the share's top folder); `replica_dir` the local folder of the notebook's section caches, absent for
// a folder listed only for the search index.
class ShareFolder final : public NotebookStorage {
 public:
  ShareFolder(std::string base, std::optional<std::string> replica_dir, std::shared_ptr<smb::ShareConnection> connection)
      : base_(std::move(base)), replica_dir_(std::move(replica_dir)), connection_(std::move(connection)) {}

  const std::string& base() const { return base_; }
  const std::optional<std::string>& replica_dir() const { return replica_dir_; }
  const std::shared_ptr<smb::ShareConnection>& connection() const { return connection_; }

  // `base` checked by share_folder (Io), then discovery runs on a folder of the checked base, the same
  // replica folder and connection.
  NotebookResult<void> discover(NotebookDiscovery& discovery) override;
  // "smb://" + host + "/" + share + "/" + base, as share_location makes it.
  std::string location() const override;
  // The server opens the path for its attributes and closes it; every failure is false.
  NotebookResult<bool> exists(std::string_view path) override;
  NotebookResult<std::vector<std::uint8_t>> read(std::string_view path) override;
  NotebookResult<std::vector<std::uint8_t>> read_limited(std::string_view path, std::uint64_t maximum) override;
  NotebookResult<void> create_new(std::string_view path, std::span<const std::uint8_t> bytes) override;
  NotebookResult<void> create_folder(std::string_view path) override;
  // Sets the hidden attribute (0x2), keeping the others and the times.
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
  // How an operation uses a path: the file or folder it names, or an entry it makes, moves or removes.
  enum class Use { Named, Entry };
  // The path on the share of a checked relative path; InvalidInput for one that fails the rule.
  NotebookResult<std::string> full_path(std::string_view relative, Use use = Use::Named) const;
  NotebookResult<void> move(std::string_view from, std::string_view to, bool replacing);

  std::string base_;
  std::optional<std::string> replica_dir_;
  std::shared_ptr<smb::ShareConnection> connection_;
};

}  // namespace notebook
