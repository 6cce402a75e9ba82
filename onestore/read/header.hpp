// The 1024-byte header that begins every revision store image.
//
// Layout (little-endian; GUIDs in the stored layout; FileChunkReference64x32 = stp u64, cb u32):
//    0 16 guidFileType        .one {7B5C52E4-D88C-4DA7-AEB1-5378D02996D3} or .onetoc2
//                             {43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}; verified, sets is_toc
//   16 16 guidFile            read          48 16 guidFileFormat {109ADD3F-911B-49F5-A5D0-1791EDC8AED8}, verified
//   76  4 ffvOldestCodeThatMayReadThisFile  0x2A for .one, 0x1B for .onetoc2; exact match verified
//   96  4 cTransactionsInLog  verified nonzero
//  128 16 guidAncestor       144  4 crcName (not verified)
//  148 12 fcrHashedChunkList 160 12 fcrTransactionLog 172 12 fcrFileNodeListRoot
//  196  8 cbExpectedFileLength (not compared with the image length)
//  212 16 guidFileVersion    228  8 nFileVersionGeneration    236 16 guidDenyReadFileVersion
// Every other field is left alone by the reader; writers that copy a header copy it unchanged.
#pragma once

#include <cstdint>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

inline constexpr std::size_t kHeaderSize = 1024;

// Offsets of the header fields that readers and writers touch.
namespace header_offset {
inline constexpr std::size_t guidFileType = 0;
inline constexpr std::size_t guidFile = 16;
inline constexpr std::size_t guidFileFormat = 48;
inline constexpr std::size_t ffvOldestCodeThatMayReadThisFile = 76;
inline constexpr std::size_t cTransactionsInLog = 96;
inline constexpr std::size_t guidAncestor = 128;
inline constexpr std::size_t crcName = 144;
inline constexpr std::size_t fcrHashedChunkList = 148;
inline constexpr std::size_t fcrTransactionLog = 160;
inline constexpr std::size_t fcrFileNodeListRoot = 172;
inline constexpr std::size_t cbExpectedFileLength = 196;
inline constexpr std::size_t guidFileVersion = 212;
inline constexpr std::size_t nFileVersionGeneration = 228;
inline constexpr std::size_t guidDenyReadFileVersion = 236;
}  // namespace header_offset

const Guid& section_file_type();  // .one
const Guid& toc_file_type();      // .onetoc2
const Guid& store_file_format();


struct StoreHeader {
  bool is_toc = false;
  Guid guidFile;
  Guid guidAncestor;
  std::uint32_t crcName = 0;
  ChunkRef fcrHashedChunkList;
  ChunkRef fcrTransactionLog;
  ChunkRef fcrFileNodeListRoot;
  std::uint64_t cbExpectedFileLength = 0;
  Guid guidFileVersion;
  std::uint64_t nFileVersionGeneration = 0;
  Guid guidDenyReadFileVersion;
  std::uint32_t cTransactionsInLog = 0;
};

// Examines only the first 1024 bytes, so a header on its own serves as well as a whole image.
Result<StoreHeader> parse_store_header(ByteView image);

}  // namespace onestore
