// The share folder form of notebook storage: each operation checks its relative paths, places them
// below `base`, and then makes its one share operation, or hands the path to the share's section file
// storage.
#include "notebook/share/notebook_storage.hpp"

#include "notebook/cache/replicas.hpp"
#include "notebook/errors/store_image.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/share/folder_listing.hpp"
#include "notebook/share/storage.hpp"
#include "notebook/smb/files.hpp"
#include "notebook/smb/snapshot.hpp"

namespace notebook {

namespace {

NotebookError remote(WriteFailure failure) {
  return NotebookError(notebook_error::Remote{failure.state, std::move(failure.error)});
}

NotebookResult<void> remote_result(WriteResult written) {
  if (!written) return std::unexpected(remote(std::move(written.error())));
  return {};
}

}  // namespace

NotebookResult<std::string> ShareFolder::full_path(std::string_view relative, Use use) const {
  if (!valid_relative_path(relative)) return notebook_fail(IoErrorKind::InvalidInput);
  // The notebook's own folder is an entry of the folder above it, outside the notebook.
  if (use == Use::Entry && relative.empty()) return notebook_fail(IoErrorKind::PermissionDenied);
  return share_path(base_, relative);
}

NotebookResult<void> ShareFolder::discover(NotebookDiscovery& discovery) {
  auto checked = share_folder(connection_, base_);
  if (!checked) return notebook_fail(checked.error());
  const ShareFolder root(checked->base(), replica_dir_, connection_);
  auto discovered = discovery.discover_share(root);
  if (!discovered) return std::unexpected(NotebookError(std::move(discovered.error())));
  return {};
}

std::string ShareFolder::location() const {
  return share_location(smb::server_name_of(connection_->address), connection_->tree.share, base_);
}

NotebookResult<bool> ShareFolder::exists(std::string_view path) {
  if (!valid_relative_path(path)) return notebook_fail(IoErrorKind::InvalidInput);
  auto found = smb::smb_path_exists(*connection_, share_path(base_, path));
  return found && *found;
}

NotebookResult<std::vector<std::uint8_t>> ShareFolder::read(std::string_view path) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  return lift(smb::smb_read_file_limited(*connection_, *full, kShareReadLimit));
}

NotebookResult<std::vector<std::uint8_t>> ShareFolder::read_section(std::string_view path) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  auto read = smb::smb_read_file(*connection_, *full, kShareReadLimit);
  // A file too short for a header is no revision store: refused in the words a local folder uses.
  if (!read && read.error().kind == IoErrorKind::UnexpectedEof) return notebook_fail(check_store_image({}).error());
  return lift(std::move(read));
}

NotebookResult<std::vector<std::uint8_t>> ShareFolder::read_limited(std::string_view path, std::uint64_t maximum) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  return lift(smb::smb_read_file_limited(*connection_, *full, maximum));
}

NotebookResult<void> ShareFolder::create_new(std::string_view path, std::span<const std::uint8_t> bytes) {
  auto full = full_path(path, Use::Entry);
  if (!full) return std::unexpected(full.error());
  return lift(smb::smb_create_file(*connection_, *full, bytes));
}

NotebookResult<void> ShareFolder::create_folder(std::string_view path) {
  auto full = full_path(path, Use::Entry);
  if (!full) return std::unexpected(full.error());
  auto folder = smb::smb_open_file(*connection_, *full, smb::access::GenericRead, smb::share_access::All,
                                   smb::disposition::Create, smb::create_option::DirectoryFile);
  if (!folder) return notebook_fail(folder.error());
  return lift(smb::close_share_file(std::move(*folder)));
}

NotebookResult<void> ShareFolder::hide(std::string_view path) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  return lift(smb::smb_set_hidden(*connection_, *full));
}

NotebookResult<void> ShareFolder::move(std::string_view from, std::string_view to, bool replacing) {
  auto source = full_path(from, Use::Entry);
  if (!source) return std::unexpected(source.error());
  auto target = full_path(to, Use::Entry);
  if (!target) return std::unexpected(target.error());
  return lift(smb::smb_rename(*connection_, *source, *target, replacing));
}

NotebookResult<void> ShareFolder::rename(std::string_view from, std::string_view to) { return move(from, to, false); }

NotebookResult<void> ShareFolder::rename_replacing(std::string_view from, std::string_view to) {
  return move(from, to, true);
}

NotebookResult<void> ShareFolder::remove(std::string_view path) {
  auto full = full_path(path, Use::Entry);
  if (!full) return std::unexpected(full.error());
  return lift(remove_share_entry(*connection_, *full));
}

NotebookResult<void> ShareFolder::set_ancestor(std::string_view path, const onestore::Guid& ancestor,
                                               std::string_view file_name) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  return remote_result(write_share_file_ancestor(*connection_, *full, ancestor, file_name));
}

NotebookResult<void> ShareFolder::commit(std::string_view path, const onestore::Transaction& transaction) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  return remote_result(commit_share_file(*connection_, *full, transaction));
}

NotebookResult<void> ShareFolder::replace(std::string_view path, const EditSnapshot& snapshot,
                                          std::string_view replacement) {
  auto full = full_path(path);
  if (!full) return std::unexpected(full.error());
  auto prepared = full_path(replacement);
  if (!prepared) return std::unexpected(prepared.error());
  return remote_result(replace_share_file(*connection_, *full, snapshot, *prepared));
}

}  // namespace notebook
