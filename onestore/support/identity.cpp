#include "onestore/support/identity.hpp"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Character positions of the 16 byte pairs of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in text order.
constexpr int kPairAt[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
// Text order to stored order: the first three groups are little-endian numbers.
constexpr int kStoredIndex[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// The braced text of a GUID into its 38 characters.
void put_guid_text(const Guid& guid, char* out) {
  std::memcpy(out, "{00000000-0000-0000-0000-000000000000}", 38);
  for (int i = 0; i < 16; ++i) {
    std::uint8_t b = guid.bytes[kStoredIndex[i]];
    out[kPairAt[i]] = kHex[b >> 4];
    out[kPairAt[i] + 1] = kHex[b & 0xF];
  }
}

}  // namespace

Guid guid_from_bytes(ByteView sixteen) {
  Guid g;
  std::memcpy(g.bytes.data(), sixteen.data(), 16);
  return g;
}

std::string guid_text(const Guid& guid) {
  std::string out(38, '\0');
  put_guid_text(guid, out.data());
  return out;
}

Guid guid_constant(std::string_view braced) {
  Guid g;
  if (braced.size() != 38) std::abort();
  for (int i = 0; i < 16; ++i) {
    int hi = hex_value(braced[kPairAt[i]]), lo = hex_value(braced[kPairAt[i] + 1]);
    if (hi < 0 || lo < 0) std::abort();
    g.bytes[kStoredIndex[i]] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return g;
}

std::string ex_guid_text(const ExGuid& id) {
  // Made in place: page and edit JSON writes one per identity.
  char text[49];
  put_guid_text(id.guid, text);
  text[38] = ',';
  const auto [end, ec] = std::to_chars(text + 39, text + sizeof text, id.n);
  return std::string(text, end);
}

std::string debug_string(const ExGuid& id) {
  std::ostringstream out;
  out << "ExGuid { guid: [";
  for (int i = 0; i < 16; ++i) out << (i ? ", " : "") << static_cast<unsigned>(id.guid.bytes[i]);
  out << "], n: " << id.n << " }";
  return out.str();
}

Result<Guid> read_guid(StoreCursor& cursor) {
  auto bytes = cursor.take(16);
  if (!bytes) return std::unexpected(bytes.error());
  return guid_from_bytes(*bytes);
}

Result<ExGuid> read_ex_guid(StoreCursor& cursor) {
  const std::uint64_t start = cursor.offset();
  auto guid = read_guid(cursor);
  if (!guid) return std::unexpected(guid.error());
  auto n = cursor.read_u32();
  if (!n) return std::unexpected(n.error());
  ExGuid id{*guid, *n};
  if (id.guid.is_zero() && id.n != 0) return fail("Zero GUID has a nonzero extension", start);
  return id;
}

Result<ExGuid> parse_ex_guid(std::string_view text) {
  auto invalid = [] { return fail("Invalid extended GUID", 0); };
  if (text.size() < 40 || text.size() > 49 || text.find(',') != 38) return invalid();
  ExGuid id;
  for (int i = 0; i < 16; ++i) {
    int hi = hex_value(text[kPairAt[i]]), lo = hex_value(text[kPairAt[i] + 1]);
    if (hi < 0 || lo < 0) return invalid();
    id.guid.bytes[kStoredIndex[i]] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  std::uint64_t n = 0;
  for (char c : text.substr(39)) {
    if (c < '0' || c > '9') return invalid();
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > 0xFFFFFFFFull) return invalid();
  }
  id.n = static_cast<std::uint32_t>(n);
  if (id.guid.is_zero() && id.n != 0) return invalid();
  // One comparison with the canonical form rejects wrong braces and dashes, signs and leading zeros.
  if (!ascii_iequal(ex_guid_text(id), text)) return invalid();
  return id;
}

Result<Guid> random_guid() {
  Guid g;
  std::size_t filled = 0;
  bool unavailable = false;
  while (filled < 16) {
    ssize_t got = getrandom(g.bytes.data() + filled, 16 - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) {
      unavailable = true;
      break;
    }
    if (got <= 0) return fail("System random source failed", 0);
    filled += static_cast<std::size_t>(got);
  }
  if (unavailable) {
    // Only kernels without getrandom fall back to the device; any other failure is the source's.
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f) return fail("System random source failed", 0);
    filled = std::fread(g.bytes.data(), 1, 16, f);
    std::fclose(f);
    if (filled != 16) return fail("System random source failed", 0);
  }
  g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
  g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
  return g;
}

Result<std::vector<Guid>> random_guid_table(std::uint32_t largest_index) {
  return random_guid_table(largest_index, random_guid);
}

Result<std::vector<Guid>> random_guid_table(std::uint32_t largest_index, const RandomSource& random) {
  std::vector<Guid> table;
  table.reserve(std::size_t{largest_index} + 1);
  for (std::uint64_t i = 0; i <= largest_index; ++i) {
    auto guid = random();
    if (!guid) return std::unexpected(guid.error());
    table.push_back(*guid);
  }
  return table;
}

Result<ExGuid> IdentitySource::next() {
  // Nothing inside the lock can fail half way, so the lock can never be left broken.
  std::lock_guard guard(lock_);
  if (!current_) {
    auto guid = random_();
    if (!guid) return std::unexpected(guid.error());
    current_ = ExGuid{*guid, 1};
  }
  ExGuid id = *current_;
  if (id.n < 255) {
    current_->n = id.n + 1;
  } else {
    current_.reset();
  }
  return id;
}

Result<ExGuid> next_process_identity() {
  static IdentitySource source(random_guid);
  return source.next();
}

}  // namespace onestore
