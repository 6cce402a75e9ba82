// The cabinet writer (layout in directory.hpp, what is written in writer.hpp).
#include "notebook/package/cab/writer.hpp"

#include <zlib.h>

#include <chrono>
#include <cstring>

#include "notebook/package/cab/checksum.hpp"
#include "notebook/package/cab/schema.hpp"
#include "onestore/support/error.hpp"

namespace notebook::cab {

namespace {

// A stored deflate block: BFINAL set, BTYPE 00, then LEN and its complement.
constexpr std::size_t kStoredBlockHeader = 5;

}  // namespace

DosTime dos_time(std::int64_t unix_seconds) {
  using namespace std::chrono;
  if (unix_seconds % 2 != 0) unix_seconds += 1;  // odd seconds round up (an odd negative one too)
  const sys_seconds at{seconds{unix_seconds}};
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const int year = static_cast<int>(date.year());
  if (year < kDosEpochYear) return DosTime{static_cast<std::uint16_t>((1 << 5) | 1), 0};
  if (year > kDosLastYear) {
    return DosTime{static_cast<std::uint16_t>(((kDosLastYear - kDosEpochYear) << 9) | (12 << 5) | 31),
                   static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  }
  const hh_mm_ss clock{at - day};
  return DosTime{
      static_cast<std::uint16_t>(((year - kDosEpochYear) << 9) | (static_cast<unsigned>(date.month()) << 5) |
                                 static_cast<unsigned>(date.day())),
      static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                 (clock.seconds().count() / 2))};
}

struct Writer::State {
  std::vector<std::uint8_t> image;
  z_stream deflate{};
  bool deflating = false;
  std::vector<std::uint8_t> pending;  // the part of the current block fed so far
  std::uint64_t expected = 0;         // the entries' sizes added up
  std::uint64_t fed = 0;
  std::uint32_t blocks = 0;
  std::size_t directory_size = 0;  // header, folder and file entries: where the first block lies

  ~State() {
    if (deflating) (void)deflateEnd(&deflate);
  }

  IoResult<void> emit(std::span<const std::uint8_t> data) {
    const std::size_t at = image.size();
    const std::size_t stored = kStoredBlockHeader + data.size();
    image.resize(at + kDataHeaderSize + sizeof kMszipSignature + stored);
    std::uint8_t* block = image.data() + at;
    std::memcpy(block + kDataHeaderSize, kMszipSignature, sizeof kMszipSignature);
    std::uint8_t* out = block + kDataHeaderSize + sizeof kMszipSignature;

    if (const int reset = deflateReset(&deflate); reset != Z_OK) return failure(reset);
    deflate.next_in = const_cast<Bytef*>(data.data());
    deflate.avail_in = static_cast<uInt>(data.size());
    deflate.next_out = out;
    deflate.avail_out = static_cast<uInt>(stored);
    const int result = ::deflate(&deflate, Z_FINISH);
    std::size_t packed = 0;
    if (result == Z_STREAM_END) {
      packed = stored - deflate.avail_out;
    } else if (result == Z_OK || result == Z_BUF_ERROR) {
      // Deflate would not make it smaller than storing it does.
      out[0] = 0x01;
      onestore::store_u16(out + 1, static_cast<std::uint16_t>(data.size()));
      onestore::store_u16(out + 3, static_cast<std::uint16_t>(~data.size()));
      std::memcpy(out + kStoredBlockHeader, data.data(), data.size());
      packed = stored;
    } else {
      return failure(result);
    }
    const std::size_t length = sizeof kMszipSignature + packed;
    onestore::store_u16(block + 4, static_cast<std::uint16_t>(length));
    onestore::store_u16(block + 6, static_cast<std::uint16_t>(data.size()));
    onestore::store_u32(block, block_checksum(std::span(block + kDataHeaderSize, length),
                                              std::span<const std::uint8_t, 4>(block + 4, 4)));
    image.resize(at + kDataHeaderSize + length);
    ++blocks;
    if (image.size() > kMaxCabinetBytes) {
      return io_fail(IoErrorKind::InvalidData, "Cabinet file is too large (already " + std::to_string(image.size()) +
                                                   " bytes; max is " + std::to_string(kMaxCabinetBytes) + " bytes)");
    }
    return {};
  }

  std::unexpected<IoError> failure(int code) const {
    const char* words = deflate.msg ? deflate.msg : zError(code);
    return io_fail(IoErrorKind::Other, std::string("MSZIP compression failed: ") + words);
  }
};

Writer::Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Writer::~Writer() = default;
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;

IoResult<Writer> Writer::begin(std::span<const FileEntry> files, int level) {
  if (files.size() > kMaxFiles) {
    return io_fail(IoErrorKind::InvalidInput, "Cabinet has too many files (" + std::to_string(files.size()) +
                                                  "; max is " + std::to_string(kMaxFiles) + ")");
  }
  std::uint64_t offset = 0;
  std::size_t names = 0;
  for (const FileEntry& file : files) {
    if (file.name.size() > kMaxNameBytes) {
      return io_fail(IoErrorKind::InvalidInput,
                     "String longer than maximum of " + std::to_string(kMaxNameBytes) + " bytes");
    }
    if (file.size > kMaxFileBytes) {
      return io_fail(IoErrorKind::InvalidInput,
                     "File is already at maximum size of " + std::to_string(kMaxFileBytes) + " bytes");
    }
    if (offset > kMaxFolderOffset) {
      return io_fail(IoErrorKind::InvalidData, "Folder is overfull (file offset of " + std::to_string(offset) +
                                                   " bytes, max is " + std::to_string(kMaxFolderOffset) + " bytes)");
    }
    offset += file.size;
    names += file.name.size() + 1;
  }
  // cCFData counts at most 65535 blocks: more data than they hold could not be found again.
  if (offset > kMaxFolderBytes) {
    return io_fail(IoErrorKind::InvalidData, "Folder is overfull (" + std::to_string(offset) +
                                                 " bytes of data, max is " + std::to_string(kMaxFolderBytes) +
                                                 " bytes)");
  }

  auto state = std::make_unique<State>();
  state->expected = offset;
  const int started = deflateInit2(&state->deflate, level, Z_DEFLATED, kDeflateWindowBits, kDeflateMemLevel,
                                   Z_DEFAULT_STRATEGY);
  if (started != Z_OK) return state->failure(started);
  state->deflating = true;
  state->pending.reserve(kBlockMax);

  const std::size_t files_at = kHeaderSize + kFolderEntrySize;
  state->directory_size = files_at + files.size() * kFileEntrySize + names;
  std::vector<std::uint8_t>& image = state->image;
  image.assign(state->directory_size, 0);
  std::memcpy(image.data(), kSignature, sizeof kSignature);
  onestore::store_u32(image.data() + header_offset::coffFiles, static_cast<std::uint32_t>(files_at));
  image[header_offset::versionMinor] = kVersionMinor;
  image[header_offset::versionMajor] = kVersionMajor;
  onestore::store_u16(image.data() + header_offset::cFolders, 1);
  onestore::store_u16(image.data() + header_offset::cFiles, static_cast<std::uint16_t>(files.size()));
  onestore::store_u16(image.data() + kHeaderSize + 6, kCompressionMszip);

  std::uint8_t* entry = image.data() + files_at;
  offset = 0;
  for (const FileEntry& file : files) {
    onestore::store_u32(entry, static_cast<std::uint32_t>(file.size));
    onestore::store_u32(entry + 4, static_cast<std::uint32_t>(offset));
    onestore::store_u16(entry + 8, 0);
    onestore::store_u16(entry + 10, file.date);
    onestore::store_u16(entry + 12, file.time);
    onestore::store_u16(entry + 14, file.attributes);
    std::memcpy(entry + kFileEntrySize, file.name.data(), file.name.size());
    entry += kFileEntrySize + file.name.size() + 1;
    offset += file.size;
  }
  return Writer(std::move(state));
}

IoResult<void> Writer::feed(std::span<const std::uint8_t> bytes) {
  State& state = *state_;
  if (bytes.size() > state.expected - state.fed) {
    return io_fail(IoErrorKind::InvalidInput, "The files are longer than their entries");
  }
  state.fed += bytes.size();
  while (!bytes.empty()) {
    if (state.pending.empty() && bytes.size() >= kBlockMax) {
      if (auto emitted = state.emit(bytes.first(kBlockMax)); !emitted) return emitted;
      bytes = bytes.subspan(kBlockMax);
      continue;
    }
    const std::size_t n = std::min<std::size_t>(kBlockMax - state.pending.size(), bytes.size());
    state.pending.insert(state.pending.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (state.pending.size() == kBlockMax) {
      if (auto emitted = state.emit(state.pending); !emitted) return emitted;
      state.pending.clear();
    }
  }
  return {};
}

IoResult<std::vector<std::uint8_t>> Writer::finish() {
  State& state = *state_;
  if (state.fed != state.expected) {
    return io_fail(IoErrorKind::InvalidInput, "The files are shorter than their entries");
  }
  if (!state.pending.empty()) {
    if (auto emitted = state.emit(state.pending); !emitted) return std::unexpected(emitted.error());
    state.pending.clear();
  }
  std::vector<std::uint8_t>& image = state.image;
  onestore::store_u32(image.data() + header_offset::cbCabinet, static_cast<std::uint32_t>(image.size()));
  onestore::store_u32(image.data() + kHeaderSize, static_cast<std::uint32_t>(state.directory_size));
  onestore::store_u16(image.data() + kHeaderSize + 4, static_cast<std::uint16_t>(state.blocks));
  return std::move(image);
}

}  // namespace notebook::cab
