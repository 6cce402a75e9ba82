// The identity fields of an existing header, edited in place (what changes is in header_identity.hpp).
#include "onestore/write/header_identity.hpp"

#include <cstring>

#include "onestore/read/header.hpp"
#include "onestore/support/checksum.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

void put_guid(std::span<std::uint8_t> image, std::size_t offset, const Guid& guid) {
  std::memcpy(image.data() + offset, guid.bytes.data(), 16);
}

}  // namespace

std::array<std::uint8_t, 20> HeaderAncestor::stored() const {
  std::array<std::uint8_t, 20> out{};
  std::memcpy(out.data(), guidAncestor.bytes.data(), 16);
  std::memcpy(out.data() + 16, &crcName, 4);  // little-endian host, as error.cpp checks
  return out;
}

HeaderAncestor name_crc32(const Guid& ancestor, std::string_view name) {
  const auto bytes = utf16le_bytes(name);
  return HeaderAncestor{ancestor, ~store_crc_update(0xFFFFFFFFu, bytes, false)};
}

Result<Guid> renew_file_identity(std::span<std::uint8_t> image) { return renew_file_identity(image, random_guid); }

Result<Guid> renew_file_identity(std::span<std::uint8_t> image, const RandomSource& random) {
  auto header = parse_store_header(image);
  if (!header) return std::unexpected(header.error());
  const std::uint64_t generation = header->nFileVersionGeneration;
  // Every draw and check comes before the first write, so a failure leaves the image as it was. The
  // failures keep their order: the first draw, then the counter, then the other two draws.
  auto file = random();
  if (!file) return std::unexpected(file.error());
  if (generation == 0xFFFFFFFFFFFFFFFFull) {
    return fail("File generation counter is exhausted", header_offset::nFileVersionGeneration);
  }
  auto version = random();
  if (!version) return std::unexpected(version.error());
  auto deny_read = random();
  if (!deny_read) return std::unexpected(deny_read.error());

  const std::uint64_t next = generation + 1;
  put_guid(image, header_offset::guidFile, *file);
  put_guid(image, header_offset::guidFileVersion, *version);
  std::memcpy(image.data() + header_offset::nFileVersionGeneration, &next, 8);
  put_guid(image, header_offset::guidDenyReadFileVersion, *deny_read);
  return *file;
}

Result<void> set_header_ancestor(std::span<std::uint8_t> image, const std::optional<Ancestor>& ancestor) {
  auto header = parse_store_header(image);
  if (!header) return std::unexpected(header.error());
  const HeaderAncestor field = ancestor ? name_crc32(ancestor->guid, ancestor->name) : HeaderAncestor{};
  const auto stored = field.stored();
  std::memcpy(image.data() + header_offset::guidAncestor, stored.data(), stored.size());
  return {};
}

}  // namespace onestore
