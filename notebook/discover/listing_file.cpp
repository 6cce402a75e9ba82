#include "notebook/discover/listing_file.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/seal.hpp"

namespace notebook {

namespace {

constexpr std::string_view kListings = "listings";
constexpr std::string_view kSuffix = ".json";
// Far beyond any notebook's listing; a larger file is not one of ours.
constexpr std::streamoff kListingFileLimit = std::streamoff{256} << 20;

// What listing_file_path names a file of the folder: 64 lower-case hexadecimal digits and ".json". A
// killed save of any notebook's listing may have left a temporary of such a name.
bool is_listing_file_name(std::string_view name) {
  constexpr std::size_t kDigits = 64;
  if (name.size() != kDigits + kSuffix.size() || !name.ends_with(kSuffix)) return false;
  return std::ranges::all_of(name.substr(0, kDigits), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string listings_folder(std::string_view cache_root) { return location_text(cache_root, kListings); }

std::string listing_file_path(std::string_view cache_root, std::string_view location) {
  return location_text(listings_folder(cache_root), sha256_hex(bytes_of(location)) + std::string(kSuffix));
}

FolderListing read_listing_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kListingFileLimit) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  auto listing = read_listing(bytes);
  if (!listing) return {};
  return std::move(*listing);
}

IoResult<void> write_listing_file(const std::string& path, const FolderListing& listing,
                                  const TemporaryFileIo& through) {
  auto text = listing_to_json(listing);
  if (!text) return io_fail(IoErrorKind::InvalidData, "Cannot write the listing: " + text.error().message);
  const auto [folder, name] = split_location(path);
  if (auto made = make_folders(folder); !made) return made;
  return write_file_by_rename(folder, name, bytes_of(*text), is_listing_file_name, through);
}

}  // namespace notebook
