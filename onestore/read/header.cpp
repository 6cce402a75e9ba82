#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

const Guid& section_file_type() {
  static const Guid g = guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
  return g;
}
const Guid& toc_file_type() {
  static const Guid g = guid_constant("{43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}");
  return g;
}
const Guid& store_file_format() {
  static const Guid g = guid_constant("{109ADD3F-911B-49F5-A5D0-1791EDC8AED8}");
  return g;
}

namespace {

Guid guid_at(ByteView image, std::size_t offset) { return guid_from_bytes(image.subspan(offset, 16)); }

ChunkRef chunk64x32_at(ByteView image, std::size_t offset) {
  return ChunkRef{load_u64(image.data() + offset), load_u32(image.data() + offset + 8)};
}

}  // namespace

Result<StoreHeader> parse_store_header(ByteView image) {
  namespace at = header_offset;
  if (image.size() < kHeaderSize) return fail("Truncated structure", 0);
  StoreHeader h;
  Guid type = guid_at(image, at::guidFileType);
  if (type == section_file_type()) {
    h.is_toc = false;
  } else if (type == toc_file_type()) {
    h.is_toc = true;
  } else {
    return fail("Unrecognized revision-store file type", 0);
  }
  if (guid_at(image, at::guidFileFormat) != store_file_format()) {
    return fail("Unrecognized revision-store format", at::guidFileFormat);
  }
  std::uint32_t reader = load_u32(image.data() + at::ffvOldestCodeThatMayReadThisFile);
  if (reader != (h.is_toc ? kTocReaderVersion : kSectionReaderVersion)) {
    return fail("Unsupported file-format version", at::ffvOldestCodeThatMayReadThisFile);
  }
  h.cTransactionsInLog = load_u32(image.data() + at::cTransactionsInLog);
  if (h.cTransactionsInLog == 0) return fail("Missing committed transaction", at::cTransactionsInLog);

  h.guidFile = guid_at(image, at::guidFile);
  h.guidAncestor = guid_at(image, at::guidAncestor);
  h.crcName = load_u32(image.data() + at::crcName);
  h.fcrHashedChunkList = chunk64x32_at(image, at::fcrHashedChunkList);
  h.fcrTransactionLog = chunk64x32_at(image, at::fcrTransactionLog);
  h.fcrFileNodeListRoot = chunk64x32_at(image, at::fcrFileNodeListRoot);
  h.cbExpectedFileLength = load_u64(image.data() + at::cbExpectedFileLength);
  h.guidFileVersion = guid_at(image, at::guidFileVersion);
  h.nFileVersionGeneration = load_u64(image.data() + at::nFileVersionGeneration);
  h.guidDenyReadFileVersion = guid_at(image, at::guidDenyReadFileVersion);
  return h;
}

}  // namespace onestore
