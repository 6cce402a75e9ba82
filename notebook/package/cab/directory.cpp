// The directory pass (layout and rules in directory.hpp).
#include "notebook/package/cab/directory.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "notebook/package/cab/checksum.hpp"
#include "notebook/package/cab/schema.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/text.hpp"

namespace notebook::cab {

namespace {

std::unexpected<IoError> ends_early() { return io_fail(IoErrorKind::UnexpectedEof, "The package ends early"); }

// A bounded reader over the image from a given offset; every read past the end is UnexpectedEof.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> image, std::uint64_t at) : image_(image), at_(at) {}

  std::uint64_t offset() const { return at_; }
  bool has(std::uint64_t n) const { return at_ <= image_.size() && n <= image_.size() - at_; }

  IoResult<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (!has(n)) return ends_early();
    auto bytes = image_.subspan(static_cast<std::size_t>(at_), static_cast<std::size_t>(n));
    at_ += n;
    return bytes;
  }
  IoResult<std::uint8_t> u8() {
    auto b = take(1);
    if (!b) return std::unexpected(b.error());
    return (*b)[0];
  }
  IoResult<std::uint16_t> u16() {
    auto b = take(2);
    if (!b) return std::unexpected(b.error());
    return onestore::load_u16(b->data());
  }
  IoResult<std::uint32_t> u32() {
    auto b = take(4);
    if (!b) return std::unexpected(b.error());
    return onestore::load_u32(b->data());
  }
  // A zero-terminated string of at most kMaxNameBytes bytes before its zero.
  IoResult<std::string> text() {
    if (at_ > image_.size()) return ends_early();
    const auto rest = image_.subspan(static_cast<std::size_t>(at_));
    const auto limit = std::min(rest.size(), kMaxNameBytes + 1);
    const auto end = std::find(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(limit), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - rest.begin());
    if (length > kMaxNameBytes) {
      return io_fail(IoErrorKind::InvalidData,
                     "String longer than maximum of " + std::to_string(kMaxNameBytes) + " bytes");
    }
    if (length == rest.size()) return ends_early();
    at_ += length + 1;
    return decode_name(std::string_view(reinterpret_cast<const char*>(rest.data()), length));
  }

 private:
  static std::string decode_name(std::string_view raw) {
    if (onestore::is_valid_utf8(raw)) return std::string(raw);
    std::string out;
    std::size_t at = 0;
    while (at < raw.size()) {
      const auto point = onestore::next_utf8_code_point(raw, at);
      onestore::append_utf8(out, point ? *point : onestore::kReplacementCharacter);
    }
    return out;
  }

  std::span<const std::uint8_t> image_;
  std::uint64_t at_;
};

IoResult<void> check_compression(std::uint16_t field) {
  const std::uint16_t method = field & kCompressionMask;
  if (method == kCompressionQuantum) {
    return io_fail(IoErrorKind::InvalidData, "Quantum decompression is not yet supported.");
  }
  bool known = (method == kCompressionNone || method == kCompressionMszip) && (field & ~kCompressionMask) == 0;
  if (method == kCompressionLzx) {
    const unsigned window = (field >> kLzxWindowShift) & kLzxWindowMask;
    known = (field & ~kLzxFieldMask) == 0 && window >= kLzxWindowMin && window <= kLzxWindowMax;
  }
  if (!known) return io_fail(IoErrorKind::InvalidData, "Invalid compression type: " + hex_text(field, 4));
  return {};
}

}  // namespace

IoResult<Directory> read_directory(std::span<const std::uint8_t> image) {
  if (image.size() < sizeof kSignature || std::memcmp(image.data(), kSignature, sizeof kSignature) != 0) {
    return io_fail(IoErrorKind::InvalidData, "Not a cabinet file (invalid file signature)");
  }
  if (image.size() < kHeaderSize) return ends_early();
  const std::uint8_t minor = image[header_offset::versionMinor];
  const std::uint8_t major = image[header_offset::versionMajor];
  if (major > kVersionMajor || (major == kVersionMajor && minor > kVersionMinor)) {
    return io_fail(IoErrorKind::InvalidData, "Version " + std::to_string(major) + "." + std::to_string(minor) +
                                                 " cabinet files are not supported");
  }
  const std::uint32_t total = onestore::load_u32(image.data() + header_offset::cbCabinet);
  if (total > kMaxCabinetBytes) {
    return io_fail(IoErrorKind::InvalidData, "Cabinet total size field is too large (" + std::to_string(total) +
                                                 " bytes; max is " + std::to_string(kMaxCabinetBytes) + " bytes)");
  }
  const std::uint32_t files_at = onestore::load_u32(image.data() + header_offset::coffFiles);
  const std::uint16_t folder_count = onestore::load_u16(image.data() + header_offset::cFolders);
  const std::uint16_t file_count = onestore::load_u16(image.data() + header_offset::cFiles);
  const std::uint16_t flags = onestore::load_u16(image.data() + header_offset::flags);

  Directory directory;
  Reader at(image, kHeaderSize);
  std::uint8_t folder_reserve = 0;
  if (flags & kFlagReservePresent) {
    auto header_reserve = at.u16();
    if (!header_reserve) return std::unexpected(header_reserve.error());
    auto folder = at.u8();
    if (!folder) return std::unexpected(folder.error());
    auto data = at.u8();
    if (!data) return std::unexpected(data.error());
    folder_reserve = *folder;
    directory.data_reserve = *data;
    if (auto skipped = at.take(*header_reserve); !skipped) return std::unexpected(skipped.error());
  }
  // The names of neighbouring cabinets of a set are read and dropped: a package is one cabinet.
  const int neighbours = ((flags & kFlagPrevCabinet) ? 1 : 0) + ((flags & kFlagNextCabinet) ? 1 : 0);
  for (int i = 0; i < 2 * neighbours; ++i) {
    if (auto name = at.text(); !name) return std::unexpected(name.error());
  }

  directory.folders.reserve(folder_count);
  for (std::uint16_t i = 0; i < folder_count; ++i) {
    Folder folder;
    auto start = at.u32();
    if (!start) return std::unexpected(start.error());
    auto blocks = at.u16();
    if (!blocks) return std::unexpected(blocks.error());
    auto compression = at.u16();
    if (!compression) return std::unexpected(compression.error());
    if (auto skipped = at.take(folder_reserve); !skipped) return std::unexpected(skipped.error());
    if (auto checked = check_compression(*compression); !checked) return std::unexpected(checked.error());
    folder.first_block = *start;
    folder.blocks = *blocks;
    folder.compression = *compression;
    directory.folders.push_back(folder);
  }

  Reader entries(image, files_at);
  directory.files.reserve(file_count);
  for (std::uint16_t i = 0; i < file_count; ++i) {
    File file;
    auto fixed = entries.take(kFileEntrySize);
    if (!fixed) return std::unexpected(fixed.error());
    file.size = onestore::load_u32(fixed->data());
    file.offset = onestore::load_u32(fixed->data() + 4);
    file.folder = onestore::load_u16(fixed->data() + 8);
    auto name = entries.text();
    if (!name) return std::unexpected(name.error());
    file.name = std::move(*name);
    // This also refuses the continuation indexes 0xFFFD to 0xFFFF: a package is a single cabinet.
    if (file.folder >= directory.folders.size()) {
      return io_fail(IoErrorKind::InvalidData, "File entry folder index out of bounds");
    }
    directory.files.push_back(std::move(file));
  }
  return directory;
}

IoResult<void> check_data(std::span<const std::uint8_t> image, Directory& directory) {
  for (Folder& folder : directory.folders) {
    Reader at(image, folder.first_block);
    folder.unpacked = 0;
    for (std::uint32_t block = 0; block < folder.blocks; ++block) {
      auto header = at.take(kDataHeaderSize);
      if (!header) return std::unexpected(header.error());
      const std::uint32_t stored = onestore::load_u32(header->data());
      const std::uint16_t packed = onestore::load_u16(header->data() + 4);
      const std::uint16_t unpacked = onestore::load_u16(header->data() + 6);
      if (auto reserve = at.take(directory.data_reserve); !reserve) return std::unexpected(reserve.error());
      auto data = at.take(packed);
      if (!data) return std::unexpected(data.error());
      if (unpacked > kBlockMax) {
        return io_fail(IoErrorKind::InvalidData, "A data block of the package unpacks to more than " +
                                                     std::to_string(kBlockMax) + " bytes");
      }
      if (stored != 0) {
        const std::uint32_t actual = block_checksum(*data, header->subspan<4, 4>());
        if (actual != stored) {
          return io_fail(IoErrorKind::InvalidData, "Checksum error in data block " + std::to_string(block) +
                                                       " (expected " + hex_text(stored, 8) + ", actual " +
                                                       hex_text(actual, 8) + ")");
        }
      }
      folder.unpacked += unpacked;
    }
  }
  for (const File& file : directory.files) {
    if (std::uint64_t{file.offset} + file.size > directory.folders[file.folder].unpacked) {
      return io_fail(IoErrorKind::UnexpectedEof, "A file of the package reaches past the end of its folder's data");
    }
  }
  return {};
}

}  // namespace notebook::cab
