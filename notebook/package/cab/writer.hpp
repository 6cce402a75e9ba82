// The cabinet writer of packages: one MSZIP folder holding every file, one after the other. The header,
// the folder entry and the file entries (layout in directory.hpp) are written first, then the files'
// bytes are fed in order as one stream, cut into blocks of 32768 unpacked bytes (the last may be
// shorter). Each block is "CK" and a raw deflate stream of its own that ends in a final block, so a
// block never refers to the bytes of the one before; a block that deflate cannot shrink is written as one
// stored deflate block. Every data block carries its checksum.
//
// What the header holds: cbCabinet the whole image, coffFiles 44, version 1.3, one folder, the number of
// files, no flags, setID 0 and iCabinet 0; nothing is reserved.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "notebook/errors/error.hpp"

namespace notebook::cab {

// What a file entry holds.
struct FileEntry {
  std::string name;  // stored as given, zero-terminated
  std::uint64_t size = 0;
  std::uint16_t date = 0;  // DOS form
  std::uint16_t time = 0;
  std::uint16_t attributes = 0;
};

// A DOS date and time (two-second steps; an odd second goes up to the next even one) of a time given in
// whole seconds since 1970-01-01 UTC; before 1980 it is 1980-01-01 00:00:00, after 2107 2107-12-31
// 23:59:58.
struct DosTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  friend bool operator==(const DosTime&, const DosTime&) = default;
};
DosTime dos_time(std::int64_t unix_seconds);

// The deflate settings of every block; the benchmark's baseline uses the same.
inline constexpr int kDeflateWindowBits = -15;  // raw deflate, 32 KiB window
inline constexpr int kDeflateMemLevel = 8;

class Writer {
 public:
  // Checks the files against the format's limits before anything is compressed. InvalidInput "Cabinet has
  // too many files (N; max is 65535)", "String longer than maximum of 255 bytes" (a name), "File is already
  // at maximum size of 2147450880 bytes"; InvalidData "Folder is overfull (file offset of N bytes, max is
  // 4294967295 bytes)", and "Folder is overfull (N bytes of data, max is 2147450880 bytes)" when the
  // files together need more blocks than a folder can count.
  static IoResult<Writer> begin(std::span<const FileEntry> files, int level);
  ~Writer();
  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;

  // The next bytes of the stream. InvalidData "Cabinet file is too large (already N bytes; max is
  // 2147483647 bytes)"; "MSZIP compression failed: " and zlib's words; InvalidInput "The files are longer
  // than their entries" past the sizes given to begin.
  IoResult<void> feed(std::span<const std::uint8_t> bytes);
  // The image, with the last block written. InvalidInput "The files are shorter than their entries" when
  // fewer bytes came than the entries' sizes add up to.
  IoResult<std::vector<std::uint8_t>> finish();

  struct State;

 private:
  explicit Writer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace notebook::cab
