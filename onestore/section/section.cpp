#include "onestore/section/section.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace onestore {

Result<ByteView> file_data_lookup(std::span<const FileDataEntry> entries, const Guid& guid) {
  const auto less = [](const FileDataEntry& entry, const Guid& g) { return entry.guid < g; };
  auto found = std::lower_bound(entries.begin(), entries.end(), guid, less);
  if (found == entries.end() || found->guid != guid) return fail("File-data object is not declared", 0);
  if (auto next = found + 1; next != entries.end() && next->guid == guid) {
    return fail("Duplicate file-data identity", 0);
  }
  return found->content;
}

PayloadSource file_data_payloads(SharedFileData file_data, std::vector<std::pair<Guid, ByteView>> added) {
  if (!file_data) file_data = std::make_shared<const std::vector<FileDataEntry>>();
  auto lookup = std::make_shared<const PayloadSource::Function>(
      [file_data](const Guid& guid) { return file_data_lookup(*file_data, guid); });
  if (added.empty()) return PayloadSource::shared_function(std::move(lookup));
  return PayloadSource::overrides_then(std::move(added), std::move(lookup));
}

PayloadSource working_payloads(const OpenSection& section, const WorkingRevision& working) {
  std::vector<std::pair<Guid, ByteView>> added = working.new_file_data;
  added.insert(added.end(), section.pending_file_data.begin(), section.pending_file_data.end());
  return file_data_payloads(working.file_data, std::move(added));
}

std::vector<std::uint8_t> current_image(const OpenSection& section) {
  std::size_t length = 0;
  for (const ImageSegment& segment : section.segments) length += segment.bytes.size();
  std::vector<std::uint8_t> image;
  image.reserve(length);
  for (const ImageSegment& segment : section.segments) image.insert(image.end(), segment.bytes.begin(), segment.bytes.end());
  for (const Patch& patch : section.patches) {
    if (patch.offset > image.size() || patch.bytes.size() > image.size() - patch.offset) {
      end_on_broken("open section invariant", "a commit's patches lie inside the image");
    }
    std::copy(patch.bytes.begin(), patch.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(patch.offset));
  }
  if (image.size() < section.writer.header.size()) {
    end_on_broken("open section invariant", "a section image holds its header");
  }
  std::copy(section.writer.header.begin(), section.writer.header.end(), image.begin());
  return image;
}

std::vector<ImageRegion> image_regions(const OpenSection& section) {
  std::vector<ImageRegion> regions;
  regions.reserve(section.segments.size());
  for (const ImageSegment& segment : section.segments) regions.push_back(ImageRegion{segment.offset, segment.bytes});
  return regions;
}

}  // namespace onestore
