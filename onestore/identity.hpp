// Identities of stored objects: GUIDs, extended GUIDs (`ExGuid`) and the sources of new ones.
//
// A GUID is 16 bytes in the stored layout: Data1 u32 LE, Data2 u16 LE, Data3 u16 LE, Data4 8 bytes.
// Its text form is {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hex, the first three groups read as
// little-endian numbers. An ExGuid is a GUID and a u32 `n`; its stored form is 20 bytes (GUID, n LE) and
// its text form the GUID's, ",", and n in decimal. The zero ExGuid stands for "none"; a zero GUID with a
// nonzero n is invalid in a store.
//
// ExGuid order compares the 16 stored bytes as unsigned bytes, then n. It is the key order of every map
// and set keyed by identities, and checks that walk such maps report the first failure in that order.
//
// New identities share one random GUID per process while n counts 1 to 255; then a new GUID is drawn.
//
// Also here, the small services every writer of store images needs:
// - Edit times in the two clock forms a store keeps, from one whole second u since the Unix epoch:
//   Time32 = u - 315532800 (seconds since 1980-01-01 UTC) and FILETIME = u * 10^7 + 116444736000000000
//   (100-ns units since 1601-01-01 UTC). u must lie in 315532800 ..= 315532800 + 0xFFFFFFFF (1980-01-01
//   to 2116-02-07 06:28:15 UTC). The calling thread's edit-time override, when set, stands in for the clock,
//   so everything written while an edit is applied carries the edit's recorded time.
// - The identity fields of an existing header, edited in place (bytes of the 1024-byte header):
//     16..32  guidFile                 212..228 guidFileVersion
//    128..144 guidAncestor             228..236 nFileVersionGeneration (u64 LE)
//    144..148 crcName (u32 LE)         236..252 guidDenyReadFileVersion
//   crcName is the zlib CRC-32 of the file name as UTF-16LE with its terminating zero unit.
// - Author initials: the full upper-case form of the first character of each White_Space-separated word.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/error.hpp"

namespace onestore {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};

  bool is_zero() const {
    for (auto b : bytes) {
      if (b) return false;
    }
    return true;
  }
  // Unsigned bytes, first to last: two big-endian 64-bit comparisons, since every map of objects is
  // keyed by this order.
  friend std::strong_ordering operator<=>(const Guid& a, const Guid& b) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.bytes.data(), 8);
    std::memcpy(&a1, a.bytes.data() + 8, 8);
    std::memcpy(&b0, b.bytes.data(), 8);
    std::memcpy(&b1, b.bytes.data() + 8, 8);
    if (a0 != b0) return __builtin_bswap64(a0) <=> __builtin_bswap64(b0);
    return __builtin_bswap64(a1) <=> __builtin_bswap64(b1);
  }
  friend bool operator==(const Guid&, const Guid&) = default;
};

struct ExGuid {
  Guid guid;
  std::uint32_t n = 0;

  bool is_zero() const { return n == 0 && guid.is_zero(); }
  friend auto operator<=>(const ExGuid&, const ExGuid&) = default;
  friend bool operator==(const ExGuid&, const ExGuid&) = default;
};

// GUID from its stored bytes.
Guid guid_from_bytes(ByteView sixteen);
// GUID from its text form's values, e.g. guid_from_text("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
// ends the program on malformed input, so it is for constants only.
Guid guid_constant(std::string_view braced);

std::string guid_text(const Guid& guid);
std::string ex_guid_text(const ExGuid& id);
// Debug form: ExGuid { guid: [..16 bytes..], n: N }.
std::string debug_string(const ExGuid& id);
inline std::ostream& operator<<(std::ostream& out, const ExGuid& id) { return out << ex_guid_text(id); }
inline std::ostream& operator<<(std::ostream& out, const Guid& g) { return out << guid_text(g); }

// MD5 of the bytes followed by `zero_padding` (at most 8) zero bytes, as read-only objects carry it.
std::array<std::uint8_t, 16> md5_digest(ByteView data, std::size_t zero_padding = 0);

// Reads the 20-byte stored form. Fewer than 16 bytes: "Truncated structure" at the cursor's offset;
// 16 to 19: at offset + 16; zero GUID with n != 0: "Zero GUID has a nonzero extension" at the start.
Result<ExGuid> read_ex_guid(StoreCursor& cursor);
// Reads a GUID (16 bytes) through a cursor.
Result<Guid> read_guid(StoreCursor& cursor);

// Reads the canonical text form, hex digits in either case; anything else is
// "Invalid extended GUID" at byte 0.
Result<ExGuid> parse_ex_guid(std::string_view text);

// 16 bytes from the system random source, marked as a version-4, variant-1 GUID.
// Failure: "System random source failed" at byte 0.
Result<Guid> random_guid();

// Where fresh GUIDs come from; the public operations pass `random_guid`, tests a fake that can fail.
using RandomSource = std::function<Result<Guid>()>;

// GUIDs 0 to largest_index, one draw each in order; the first failed draw is returned.
Result<std::vector<Guid>> random_guid_table(std::uint32_t largest_index);
Result<std::vector<Guid>> random_guid_table(std::uint32_t largest_index, const RandomSource& random);

// --- Edit times ---

struct EditTime {
  std::uint32_t time32 = 0;    // seconds since 1980-01-01 00:00:00 UTC
  std::uint64_t filetime = 0;  // 100-ns units since 1601-01-01 00:00:00 UTC, always whole seconds
  friend bool operator==(const EditTime&, const EditTime&) = default;
};

// The calling thread's edit-time override: nothing, or one FILETIME. Other threads never see it.
std::optional<std::uint64_t> edit_time_override();
void set_edit_time_override(std::optional<std::uint64_t> filetime);

// Sets the calling thread's override for its lifetime and puts back the previous value when it ends,
// on every path out of the scope.
class ScopedEditTimeOverride {
 public:
  explicit ScopedEditTimeOverride(std::optional<std::uint64_t> filetime);
  ~ScopedEditTimeOverride();
  ScopedEditTimeOverride(const ScopedEditTimeOverride&) = delete;
  ScopedEditTimeOverride& operator=(const ScopedEditTimeOverride&) = delete;

 private:
  std::optional<std::uint64_t> previous_;
};

// The override when set, else the system clock, to whole seconds. Failures, all at byte 0:
// override below the Unix epoch "An edit time precedes the Unix epoch"; clock before it "System time
// precedes the Unix epoch"; a second outside the Time32 range "System time exceeds the OneNote Time32 range".
Result<EditTime> edit_time_now();

// --- Header identity ---

// Bytes 128..148 of a store header: guidAncestor, then crcName.
struct HeaderAncestor {
  Guid guidAncestor;
  std::uint32_t crcName = 0;
  std::array<std::uint8_t, 20> stored() const;
  friend bool operator==(const HeaderAncestor&, const HeaderAncestor&) = default;
};

// The ancestor unchanged and the CRC-32 of the name's UTF-16LE bytes with the terminating zero unit
// ("abc" gives 0x15CC89F0). Letter case counts.
HeaderAncestor name_crc32(const Guid& ancestor, std::string_view name);

// Gives a copied image a new identity: fresh guidFile, guidFileVersion and guidDenyReadFileVersion, and
// nFileVersionGeneration + 1; returns the new guidFile. Nothing else changes. Failures: the header
// parser's; "System random source failed" at 0; "File generation counter is exhausted" at 228. All three
// GUIDs are drawn before anything is written, so on any failure the image is as it was.
Result<Guid> renew_file_identity(std::span<std::uint8_t> image);
Result<Guid> renew_file_identity(std::span<std::uint8_t> image, const RandomSource& random);

// The file an image was copied from: its guidFile and its file name.
struct Ancestor {
  Guid guid;
  std::string_view name;
};

// Writes guidAncestor and crcName from `ancestor` (`name_crc32`), or zeroes both without one. An image
// whose header does not parse fails with the parser's error and is left alone.
Result<void> set_header_ancestor(std::span<std::uint8_t> image, const std::optional<Ancestor>& ancestor);

// --- Author initials ---

// The full Unicode upper-case form (one character may give up to three) of the first character of each
// word, concatenated. Words are the runs of characters without the White_Space property; a name without
// words gives "". Ill-formed UTF-8 counts as U+FFFD.
std::string author_initials(std::string_view name);

// The failures of the page model; identities fail only when the random source does.
enum class PageModelError { Identity };
const char* message(PageModelError error);

// The process-wide identity source is one of these; tests make their own with a fake random source.
class IdentitySource {
 public:
  using RandomGuid = RandomSource;
  explicit IdentitySource(RandomGuid random) : random_(std::move(random)) {}
  std::expected<ExGuid, PageModelError> next();

 private:
  RandomGuid random_;
  std::mutex lock_;
  std::optional<ExGuid> current_;  // the GUID being handed out and the n of the next identity
};

std::expected<ExGuid, PageModelError> new_ex_guid();
std::expected<Guid, PageModelError> new_guid();

}  // namespace onestore
