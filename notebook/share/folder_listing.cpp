// Share listings, small files from a share, and sections taken from their caches.
#include "notebook/share/folder_listing.hpp"

#include <sys/stat.h>

#include "notebook/cache/base.hpp"
#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/smb/files.hpp"
#include "notebook/smb/listing.hpp"
#include "notebook/smb/snapshot.hpp"

namespace notebook {

IoResult<ShareFolder> share_folder(std::shared_ptr<smb::ShareConnection> connection, std::string_view path) {
  auto base = share_folder_base(path);
  if (!base) return std::unexpected(base.error());
  return ShareFolder(std::move(*base), std::nullopt, std::move(connection));
}

IoResult<std::vector<FolderEntry>> list_share_folder(const ShareFolder& root, std::string_view relative,
                                                     std::uint64_t maximum) {
  if (!valid_relative_path(relative)) return io_fail(IoErrorKind::InvalidInput);
  auto listed = smb::smb_list_directory(*root.connection(), share_path(root.base(), relative), maximum);
  if (!listed) return std::unexpected(listed.error());
  std::vector<FolderEntry> entries;
  entries.reserve(listed->size());
  for (auto& entry : *listed) {
    entries.push_back(FolderEntry{std::move(entry.name), entry.size, entry.modified, share_entry_kind(entry.attributes)});
  }
  return entries;
}

IoResult<std::vector<std::uint8_t>> read_share_notebook_file(const ShareFolder& root, std::string_view relative,
                                                             std::uint64_t limit) {
  if (!valid_relative_path(relative)) return io_fail(IoErrorKind::InvalidInput);
  return smb::smb_read_file(*root.connection(), share_path(root.base(), relative), limit);
}

std::optional<std::vector<std::uint8_t>> read_cached_share_section(const ShareFolder& root, std::string_view relative,
                                                                   const onestore::Guid& identity) {
  if (!root.replica_dir()) return std::nullopt;
  const std::string cache = cache_file_path(*root.replica_dir(), identity);
  struct stat status{};
  if (::stat(cache.c_str(), &status) != 0) return std::nullopt;
  if (!valid_relative_path(relative)) return std::nullopt;
  auto fetched = smb::smb_fetch_header(*root.connection(), share_path(root.base(), relative));
  if (!fetched) return std::nullopt;
  auto db = connect_cache(cache);  // closed again when it goes
  if (!db) return std::nullopt;
  auto base = read_image_header(*db, ImageTable::Base);
  if (!base || !*base) return std::nullopt;
  if ((*base)->length != fetched->size || (*base)->header != fetched->header) return std::nullopt;
  auto image = read_image(*db, ImageTable::Base);
  if (!image || !*image) return std::nullopt;
  return std::move(**image);
}

}  // namespace notebook
