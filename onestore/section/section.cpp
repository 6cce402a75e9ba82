#include "onestore/section/section.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace onestore {

Result<ByteView> file_data_lookup(std::span<const FileDataEntry> entries, const Guid& guid) {
  const auto less = [](const FileDataEntry& entry, const Guid& g) {
    return std::ranges::lexicographical_compare(entry.guid.bytes, g.bytes);
  };
  auto found = std::lower_bound(entries.begin(), entries.end(), guid, less);
  if (found == entries.end() || found->guid != guid) return fail("File-data object is not declared", 0);
  if (auto next = found + 1; next != entries.end() && next->guid == guid) {
    return fail("Duplicate file-data identity", 0);
  }
  return found->content;
}

DecodingContext file_data_context(SharedFileData file_data) {
  if (!file_data) file_data = std::make_shared<const std::vector<FileDataEntry>>();
  auto lookup = std::make_shared<const PayloadSource::Function>(
      [file_data](const Guid& guid) { return file_data_lookup(*file_data, guid); });
  return std::make_shared<const PayloadSource>(PayloadSource::shared_function(std::move(lookup)));
}

}  // namespace onestore
