#include "onestore/section/section.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace onestore {

ByteView ClearArena::copy(ByteView bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > block_capacity_ - block_used_) {
    // A copy larger than a block gets a block of its own size.
    block_capacity_ = std::max(kBlockSize, bytes.size());
    blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(block_capacity_));
    block_used_ = 0;
  }
  std::uint8_t* at = blocks_.back().get() + block_used_;
  std::memcpy(at, bytes.data(), bytes.size());
  block_used_ += bytes.size();
  held_ += bytes.size();
  return ByteView(at, bytes.size());
}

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
