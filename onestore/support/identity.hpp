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
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/error.hpp"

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
  [[gnu::always_inline]] friend inline std::strong_ordering operator<=>(const Guid& a, const Guid& b) {
    const auto a0 = a.half(0), b0 = b.half(0);
    if (a0 != b0) return __builtin_bswap64(a0) <=> __builtin_bswap64(b0);
    return __builtin_bswap64(a.half(1)) <=> __builtin_bswap64(b.half(1));
  }
  [[gnu::always_inline]] friend inline bool operator==(const Guid& a, const Guid& b) {
    return a.half(0) == b.half(0) && a.half(1) == b.half(1);
  }

  // Bytes 8*i to 8*i+7 as one word, in memory order.
  [[gnu::always_inline]] std::uint64_t half(int i) const {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + 8 * i, 8);
    return word;
  }
};

struct ExGuid {
  Guid guid;
  std::uint32_t n = 0;

  bool is_zero() const { return n == 0 && guid.is_zero(); }
  // Written out (not defaulted) so map lookups inline to word compares instead of an out-of-line call.
  [[gnu::always_inline]] friend inline std::strong_ordering operator<=>(const ExGuid& a, const ExGuid& b) {
    if (const auto order = a.guid <=> b.guid; order != 0) return order;
    return a.n <=> b.n;
  }
  [[gnu::always_inline]] friend inline bool operator==(const ExGuid& a, const ExGuid& b) {
    return a.n == b.n && a.guid == b.guid;
  }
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

// The process-wide identity source is one of these; tests make their own with a fake random source.
// Failure: "System random source failed" at byte 0, when a new GUID is needed and cannot be drawn.
class IdentitySource {
 public:
  using RandomGuid = RandomSource;
  explicit IdentitySource(RandomGuid random) : random_(std::move(random)) {}
  Result<ExGuid> next();

 private:
  RandomGuid random_;
  std::mutex lock_;
  std::optional<ExGuid> current_;  // the GUID being handed out and the n of the next identity
};

// The next identity of the process-wide source.
Result<ExGuid> next_process_identity();

}  // namespace onestore
