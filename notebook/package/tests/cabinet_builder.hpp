// Cabinets made by hand from the format's byte layout (notebook/package/cab/directory.hpp), so a test
// can set any field, reserve area, checksum or compression the writer of packages never makes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notebook/package/cab/checksum.hpp"
#include "notebook/package/cab/schema.hpp"
#include "notebook/package/tests/lzx_writer.hpp"
#include "onestore/support/error.hpp"

namespace notebook::testing {

using Bytes = std::vector<std::uint8_t>;

struct RawBlock {
  Bytes data;  // as stored
  std::uint16_t unpacked = 0;
  std::optional<std::uint32_t> checksum;  // none: the right one
};

struct RawFolder {
  std::uint16_t compression = cab::kCompressionNone;
  std::vector<RawBlock> blocks;
  std::optional<std::uint16_t> block_count;  // none: blocks.size()
};

struct RawFile {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
  std::uint16_t folder = 0;
  std::uint16_t attributes = cab::kAttributeArchive;
};

struct RawCabinet {
  std::string signature = "MSCF";
  std::uint8_t major = 1;
  std::uint8_t minor = 3;
  std::optional<std::uint32_t> total;  // cbCabinet; none: the image's size
  bool reserve = false;
  std::uint16_t header_reserve = 0;
  std::uint8_t folder_reserve = 0;
  std::uint8_t data_reserve = 0;
  std::optional<std::pair<std::string, std::string>> previous;  // cabinet and disk names
  std::optional<std::pair<std::string, std::string>> next;
  std::vector<RawFolder> folders;
  std::vector<RawFile> files;
};

inline void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void put_text(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

inline Bytes build_cabinet(const RawCabinet& cabinet) {
  Bytes out(cabinet.signature.begin(), cabinet.signature.end());
  out.resize(cab::kHeaderSize, 0);
  out[cab::header_offset::versionMinor] = cabinet.minor;
  out[cab::header_offset::versionMajor] = cabinet.major;
  onestore::store_u16(out.data() + cab::header_offset::cFolders, static_cast<std::uint16_t>(cabinet.folders.size()));
  onestore::store_u16(out.data() + cab::header_offset::cFiles, static_cast<std::uint16_t>(cabinet.files.size()));
  std::uint16_t flags = 0;
  if (cabinet.reserve) flags |= cab::kFlagReservePresent;
  if (cabinet.previous) flags |= cab::kFlagPrevCabinet;
  if (cabinet.next) flags |= cab::kFlagNextCabinet;
  onestore::store_u16(out.data() + cab::header_offset::flags, flags);
  if (cabinet.reserve) {
    put16(out, cabinet.header_reserve);
    out.push_back(cabinet.folder_reserve);
    out.push_back(cabinet.data_reserve);
    out.insert(out.end(), cabinet.header_reserve, 0xAB);
  }
  if (cabinet.previous) {
    put_text(out, cabinet.previous->first);
    put_text(out, cabinet.previous->second);
  }
  if (cabinet.next) {
    put_text(out, cabinet.next->first);
    put_text(out, cabinet.next->second);
  }
  std::vector<std::size_t> folder_at;
  for (const RawFolder& folder : cabinet.folders) {
    folder_at.push_back(out.size());
    put32(out, 0);
    put16(out, folder.block_count.value_or(static_cast<std::uint16_t>(folder.blocks.size())));
    put16(out, folder.compression);
    out.insert(out.end(), cabinet.folder_reserve, 0xCD);
  }
  onestore::store_u32(out.data() + cab::header_offset::coffFiles, static_cast<std::uint32_t>(out.size()));
  for (const RawFile& file : cabinet.files) {
    put32(out, file.size);
    put32(out, file.offset);
    put16(out, file.folder);
    put16(out, 0x5821);  // 2024-01-01
    put16(out, 0);
    put16(out, file.attributes);
    put_text(out, file.name);
  }
  for (std::size_t f = 0; f < cabinet.folders.size(); ++f) {
    onestore::store_u32(out.data() + folder_at[f], static_cast<std::uint32_t>(out.size()));
    for (const RawBlock& block : cabinet.folders[f].blocks) {
      const std::size_t at = out.size();
      put32(out, 0);
      put16(out, static_cast<std::uint16_t>(block.data.size()));
      put16(out, block.unpacked);
      out.insert(out.end(), cabinet.data_reserve, 0xEF);
      out.insert(out.end(), block.data.begin(), block.data.end());
      const std::uint32_t sum =
          block.checksum.value_or(cab::block_checksum(block.data, std::span<const std::uint8_t, 4>(out.data() + at + 4, 4)));
      onestore::store_u32(out.data() + at, sum);
    }
  }
  onestore::store_u32(out.data() + cab::header_offset::cbCabinet,
                      cabinet.total.value_or(static_cast<std::uint32_t>(out.size())));
  return out;
}

// One block of MSZIP: "CK" and a raw deflate stream of its own.
inline Bytes mszip_block(std::span<const std::uint8_t> data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  Bytes out(2 + deflateBound(&stream, data.size()) + 16);
  out[0] = 'C';
  out[1] = 'K';
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data() + 2;
  stream.avail_out = static_cast<uInt>(out.size() - 2);
  const int result = deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  (void)deflateEnd(&stream);
  return result == Z_STREAM_END ? out : Bytes{};
}

// A folder holding `data` in blocks of 32768 unpacked bytes: stored, MSZIP or LZX (with the window's bits).
inline RawFolder folder_of(std::span<const std::uint8_t> data, std::uint16_t compression,
                           LzxBlocks lzx = LzxBlocks::Alternating) {
  RawFolder folder;
  folder.compression = compression;
  const std::uint16_t method = compression & cab::kCompressionMask;
  std::vector<Bytes> packed;
  if (method == cab::kCompressionLzx) {
    packed = lzx_frames(data, (compression >> cab::kLzxWindowShift) & cab::kLzxWindowMask, lzx);
  }
  for (std::size_t at = 0, i = 0; at < data.size(); at += cab::kBlockMax, ++i) {
    const auto piece = data.subspan(at, std::min<std::size_t>(cab::kBlockMax, data.size() - at));
    RawBlock block;
    block.unpacked = static_cast<std::uint16_t>(piece.size());
    if (method == cab::kCompressionNone) block.data.assign(piece.begin(), piece.end());
    if (method == cab::kCompressionMszip) block.data = mszip_block(piece);
    if (method == cab::kCompressionLzx) block.data = std::move(packed[i]);
    folder.blocks.push_back(std::move(block));
  }
  return folder;
}

struct NamedBytes {
  std::string name;  // as stored
  Bytes data;
};

// The files one after the other in one folder `folder_index` of `cabinet`, appended to its lists.
inline void add_folder(RawCabinet& cabinet, const std::vector<NamedBytes>& files, std::uint16_t compression,
                       LzxBlocks lzx = LzxBlocks::Alternating) {
  Bytes stream;
  const auto index = static_cast<std::uint16_t>(cabinet.folders.size());
  for (const NamedBytes& file : files) {
    cabinet.files.push_back(RawFile{file.name, static_cast<std::uint32_t>(file.data.size()),
                                    static_cast<std::uint32_t>(stream.size()), index});
    stream.insert(stream.end(), file.data.begin(), file.data.end());
  }
  cabinet.folders.push_back(folder_of(stream, compression, lzx));
}

// An MSZIP folder of `blocks` full blocks of zeros: a cabinet of a few bytes a block that declares
// 32,768 unpacked bytes for each.
inline RawFolder mszip_zeros(std::size_t blocks) {
  RawFolder folder;
  folder.compression = cab::kCompressionMszip;
  const Bytes zeros(cab::kBlockMax, 0);
  folder.blocks.assign(blocks, RawBlock{mszip_block(zeros), static_cast<std::uint16_t>(cab::kBlockMax), std::nullopt});
  return folder;
}

inline std::uint16_t lzx_type(unsigned window_bits) {
  return static_cast<std::uint16_t>(cab::kCompressionLzx | (window_bits << cab::kLzxWindowShift));
}

}  // namespace notebook::testing
