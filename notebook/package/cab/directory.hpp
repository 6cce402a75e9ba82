// The directory pass over a cabinet (CAB) image: its header, folder entries and file entries, then a
// walk over every data block. Nothing is decompressed here; extract.hpp does that for a checked image.
//
// The layout (every number little-endian):
//   header     "MSCF", reserved1 (u32), cbCabinet (u32, the whole cabinet's size), reserved2 (u32),
//              coffFiles (u32, where the first file entry lies), reserved3 (u32), versionMinor (u8),
//              versionMajor (u8), cFolders (u16), cFiles (u16), flags (u16), setID (u16), iCabinet
//              (u16): 36 bytes. With flag 0x0004 cbCFHeader (u16), cbCFFolder (u8) and cbCFData (u8)
//              follow, then cbCFHeader reserve bytes; with flag 0x0001 the zero-terminated names of the
//              previous cabinet and its disk; with flag 0x0002 those of the next one. The folder entries
//              come straight after.
//   folder     coffCabStart (u32, the first data block), cCFData (u16, its number of blocks),
//              typeCompress (u16: 0 stored, 1 MSZIP, 2 Quantum, 3 LZX with the window's bits in bits 8
//              to 12), then cbCFFolder reserve bytes.
//   file       cbFile (u32, unpacked size), uoffFolderStart (u32, offset in the folder's unpacked
//              stream), iFolder (u16; 0xFFFD to 0xFFFF continue a file from or into another cabinet),
//              date (u16), time (u16), attribs (u16), then the name, zero-terminated, at most 255 bytes.
//   data       csum (u32, see checksum.hpp), cbData (u16, packed bytes), cbUncomp (u16, unpacked bytes,
//              at most 32768), cbCFData reserve bytes, then cbData bytes. A folder's blocks lie one after
//              the other from coffCabStart.
//
// What a reader does on a bad image: it stops at the first fault with an IoError, InvalidData unless
// said otherwise: the signature ("Not a cabinet file (invalid file signature)"), a version above 1.3
// ("Version 1.4 cabinet files are not supported"), cbCabinet above 2147483647 ("Cabinet total size field
// is too large (...)"), a compression it cannot read ("Quantum decompression is not yet supported.",
// "Invalid compression type: 0x..." with the whole typeCompress field), a name over 255 bytes, a file in
// no folder of this cabinet ("File entry folder index out of bounds"), a data block whose checksum does
// not match, and an image that ends early (UnexpectedEof). Names are decoded as UTF-8, a malformed
// sequence becoming U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "notebook/errors/error.hpp"

namespace notebook::cab {

struct Folder {
  std::uint32_t first_block = 0;  // coffCabStart
  std::uint16_t blocks = 0;       // cCFData
  std::uint16_t compression = 0;  // typeCompress as stored
  std::uint64_t unpacked = 0;     // the sum of its blocks' cbUncomp, once check_data has walked them
};

struct File {
  std::string name;  // decoded, as stored: "\" kept
  std::uint32_t size = 0;
  std::uint32_t offset = 0;  // in its folder's unpacked stream
  std::uint16_t folder = 0;
};

struct Directory {
  std::vector<Folder> folders;
  std::vector<File> files;  // in directory order
  std::uint8_t data_reserve = 0;  // cbCFData
};

// The header, folders and files of `image`; no data block is read.
IoResult<Directory> read_directory(std::span<const std::uint8_t> image);

// Walks the data blocks of every folder: each lies inside the image (else UnexpectedEof), unpacks to at
// most 32768 bytes, and matches its stored checksum when it has one ("Checksum error in data block N
// (expected 0x..., actual 0x...)", N counted from 0 within its folder). Fills each folder's unpacked
// size; a file reaching past it is UnexpectedEof.
IoResult<void> check_data(std::span<const std::uint8_t> image, Directory& directory);

}  // namespace notebook::cab
