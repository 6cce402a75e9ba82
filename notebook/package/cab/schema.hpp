// Every constant of the cabinet (CAB) archive format as notebook packages use it; the reader
// (cab/directory.hpp, where the layout is described) and the writer (cab/writer.hpp) both cite these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace notebook::cab {

// The header.
inline constexpr std::uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};
inline constexpr std::size_t kHeaderSize = 36;       // the fixed part, without reserve or cabinet names
inline constexpr std::size_t kReserveSizesSize = 4;  // cbCFHeader (u16), cbCFFolder (u8), cbCFData (u8)
inline constexpr std::uint8_t kVersionMajor = 1;
inline constexpr std::uint8_t kVersionMinor = 3;  // the highest minor version of major 1 read

namespace header_offset {
inline constexpr std::size_t signature = 0;
inline constexpr std::size_t cbCabinet = 8;
inline constexpr std::size_t coffFiles = 16;
inline constexpr std::size_t versionMinor = 24;
inline constexpr std::size_t versionMajor = 25;
inline constexpr std::size_t cFolders = 26;
inline constexpr std::size_t cFiles = 28;
inline constexpr std::size_t flags = 30;
inline constexpr std::size_t setID = 32;
inline constexpr std::size_t iCabinet = 34;
}  // namespace header_offset

// Header flags.
inline constexpr std::uint16_t kFlagPrevCabinet = 0x0001;  // szCabinetPrev and szDiskPrev follow
inline constexpr std::uint16_t kFlagNextCabinet = 0x0002;  // szCabinetNext and szDiskNext follow
inline constexpr std::uint16_t kFlagReservePresent = 0x0004;

// A folder entry: coffCabStart (u32), cCFData (u16), typeCompress (u16), then the folder reserve.
inline constexpr std::size_t kFolderEntrySize = 8;
// A file entry: cbFile (u32), uoffFolderStart (u32), iFolder (u16), date (u16), time (u16), attribs (u16),
// then the zero-terminated name.
inline constexpr std::size_t kFileEntrySize = 16;
// A data block: csum (u32), cbData (u16), cbUncomp (u16), then the data reserve and the data.
inline constexpr std::size_t kDataHeaderSize = 8;

// typeCompress: the method in the low four bits; LZX keeps its window's bits in bits 8 to 12.
inline constexpr std::uint16_t kCompressionMask = 0x000F;
inline constexpr std::uint16_t kCompressionNone = 0;
inline constexpr std::uint16_t kCompressionMszip = 1;
inline constexpr std::uint16_t kCompressionQuantum = 2;
inline constexpr std::uint16_t kCompressionLzx = 3;
inline constexpr unsigned kLzxWindowShift = 8;
inline constexpr std::uint16_t kLzxWindowMask = 0x1F;
inline constexpr unsigned kLzxWindowMin = 15;
inline constexpr unsigned kLzxWindowMax = 21;
// The bits of typeCompress that mean anything: the method and LZX's window.
inline constexpr std::uint16_t kLzxFieldMask = kCompressionMask | (kLzxWindowMask << kLzxWindowShift);

// iFolder values of files continued from or into another cabinet of a set.
inline constexpr std::uint16_t kFolderContinuedFromPrev = 0xFFFD;
inline constexpr std::uint16_t kFolderContinuedToNext = 0xFFFE;
inline constexpr std::uint16_t kFolderContinuedPrevAndNext = 0xFFFF;

// File attributes.
inline constexpr std::uint16_t kAttributeArchive = 0x20;
inline constexpr std::uint16_t kAttributeNameIsUtf8 = 0x80;

// Limits.
inline constexpr std::size_t kMaxNameBytes = 255;           // a file name, without its terminating zero
inline constexpr std::uint32_t kBlockMax = 32768;           // unpacked bytes of one data block
inline constexpr std::uint32_t kMszipBlockSlack = 12;       // an MSZIP block's data may exceed kBlockMax by this
inline constexpr std::uint32_t kMaxBlocksPerFolder = 65535;  // cCFData is 16 bits
inline constexpr std::uint64_t kMaxFolderBytes = std::uint64_t{kBlockMax} * kMaxBlocksPerFolder;  // 2,147,450,880
inline constexpr std::uint64_t kMaxFileBytes = kMaxFolderBytes;
inline constexpr std::uint64_t kMaxFolderOffset = 0xFFFFFFFF;
inline constexpr std::uint64_t kMaxCabinetBytes = 0x7FFFFFFF;
inline constexpr std::uint32_t kMaxFiles = 65535;

// MSZIP: each block is these two bytes and then a deflate stream of its own.
inline constexpr std::uint8_t kMszipSignature[2] = {'C', 'K'};

// DOS date and time of file entries.
inline constexpr int kDosEpochYear = 1980;
inline constexpr int kDosLastYear = 2107;

}  // namespace notebook::cab
