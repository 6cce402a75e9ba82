#include "onestore/identity.hpp"

#include <openssl/evp.h>
#include <sys/random.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "onestore/create.hpp"
#include "onestore/header.hpp"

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

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Guid guid_from_bytes(ByteView sixteen) {
  Guid g;
  std::memcpy(g.bytes.data(), sixteen.data(), 16);
  return g;
}

std::string guid_text(const Guid& guid) {
  std::string out = "{00000000-0000-0000-0000-000000000000}";
  for (int i = 0; i < 16; ++i) {
    std::uint8_t b = guid.bytes[kStoredIndex[i]];
    out[kPairAt[i]] = kHex[b >> 4];
    out[kPairAt[i] + 1] = kHex[b & 0xF];
  }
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
  return guid_text(id.guid) + "," + std::to_string(id.n);
}

std::string debug_string(const ExGuid& id) {
  std::ostringstream out;
  out << "ExGuid { guid: [";
  for (int i = 0; i < 16; ++i) out << (i ? ", " : "") << static_cast<unsigned>(id.guid.bytes[i]);
  out << "], n: " << id.n << " }";
  return out.str();
}

std::array<std::uint8_t, 16> md5_digest(ByteView data, std::size_t zero_padding) {
  std::array<std::uint8_t, 16> digest{};
  static const std::array<std::uint8_t, 8> zeros{};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned int length = 0;
  const bool ok = context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1 &&
                  EVP_DigestUpdate(context, data.data(), data.size()) == 1 &&
                  EVP_DigestUpdate(context, zeros.data(), zero_padding) == 1 &&
                  EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == 16;
  EVP_MD_CTX_free(context);
  if (!ok) {
    std::fputs("onestore: MD5 digest is unavailable\n", stderr);
    std::abort();
  }
  return digest;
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

// --- Edit times ---

namespace {

constexpr std::uint64_t kFiletimeUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kFiletimePerSecond = 10000000ull;
constexpr std::uint64_t kUnixTime32Epoch = 315532800ull;  // 1980-01-01 00:00:00 UTC

thread_local std::optional<std::uint64_t> t_edit_time_override;

Result<EditTime> edit_time_from_unix_seconds(std::uint64_t u) {
  if (u < kUnixTime32Epoch || u - kUnixTime32Epoch > 0xFFFFFFFFull) {
    return fail("System time exceeds the OneNote Time32 range", 0);
  }
  return EditTime{static_cast<std::uint32_t>(u - kUnixTime32Epoch), u * kFiletimePerSecond + kFiletimeUnixEpoch};
}

}  // namespace

std::optional<std::uint64_t> edit_time_override() { return t_edit_time_override; }

void set_edit_time_override(std::optional<std::uint64_t> filetime) { t_edit_time_override = filetime; }

ScopedEditTimeOverride::ScopedEditTimeOverride(std::optional<std::uint64_t> filetime)
    : previous_(t_edit_time_override) {
  t_edit_time_override = filetime;
}

ScopedEditTimeOverride::~ScopedEditTimeOverride() { t_edit_time_override = previous_; }

Result<EditTime> edit_time_now() {
  if (t_edit_time_override) {
    const std::uint64_t f = *t_edit_time_override;
    if (f < kFiletimeUnixEpoch) return fail("An edit time precedes the Unix epoch", 0);
    return edit_time_from_unix_seconds(f / kFiletimePerSecond - kFiletimeUnixEpoch / kFiletimePerSecond);
  }
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return fail("System time precedes the Unix epoch", 0);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return edit_time_from_unix_seconds(static_cast<std::uint64_t>(seconds));
}

// --- Header identity ---

namespace {

void put_guid(std::span<std::uint8_t> image, std::size_t offset, const Guid& guid) {
  std::memcpy(image.data() + offset, guid.bytes.data(), 16);
}

}  // namespace

std::array<std::uint8_t, 20> HeaderAncestor::stored() const {
  std::array<std::uint8_t, 20> out{};
  std::memcpy(out.data(), guidAncestor.bytes.data(), 16);
  std::memcpy(out.data() + 16, &crcName, 4);  // little-endian host, as error.cpp checks
  return out;
}

HeaderAncestor name_crc32(const Guid& ancestor, std::string_view name) {
  const auto bytes = utf16le_bytes(name);
  return HeaderAncestor{ancestor, ~store_crc_update(0xFFFFFFFFu, bytes, false)};
}

Result<Guid> renew_file_identity(std::span<std::uint8_t> image) { return renew_file_identity(image, random_guid); }

Result<Guid> renew_file_identity(std::span<std::uint8_t> image, const RandomSource& random) {
  auto header = parse_store_header(image);
  if (!header) return std::unexpected(header.error());
  const std::uint64_t generation = header->nFileVersionGeneration;
  // Every draw and check comes before the first write, so a failure leaves the image as it was. The
  // failures keep their order: the first draw, then the counter, then the other two draws.
  auto file = random();
  if (!file) return std::unexpected(file.error());
  if (generation == 0xFFFFFFFFFFFFFFFFull) {
    return fail("File generation counter is exhausted", header_offset::nFileVersionGeneration);
  }
  auto version = random();
  if (!version) return std::unexpected(version.error());
  auto deny_read = random();
  if (!deny_read) return std::unexpected(deny_read.error());

  const std::uint64_t next = generation + 1;
  put_guid(image, header_offset::guidFile, *file);
  put_guid(image, header_offset::guidFileVersion, *version);
  std::memcpy(image.data() + header_offset::nFileVersionGeneration, &next, 8);
  put_guid(image, header_offset::guidDenyReadFileVersion, *deny_read);
  return *file;
}

Result<void> set_header_ancestor(std::span<std::uint8_t> image, const std::optional<Ancestor>& ancestor) {
  auto header = parse_store_header(image);
  if (!header) return std::unexpected(header.error());
  const HeaderAncestor field = ancestor ? name_crc32(ancestor->guid, ancestor->name) : HeaderAncestor{};
  const auto stored = field.stored();
  std::memcpy(image.data() + header_offset::guidAncestor, stored.data(), stored.size());
  return {};
}

// --- Author initials ---

namespace {

// `c` is always a scalar value here: decoding gives U+FFFD for ill-formed input and case mapping keeps
// text well formed.
void append_utf8(std::string& out, UChar32 c) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// The full upper-case mapping of one character in the root locale (ß gives SS, ŉ gives ʼN).
void append_upper(std::string& out, UChar32 c) {
  UChar source[U16_MAX_LENGTH];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  // Full mappings give at most three characters; room for three supplementary ones.
  UChar upper[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
  if (U_FAILURE(status) || upper_length > 8) {
    append_utf8(out, c);  // cannot happen with a well-formed character; keep it as it is
    return;
  }
  for (std::int32_t i = 0; i < upper_length;) {
    UChar32 u;
    U16_NEXT(upper, i, upper_length, u);
    append_utf8(out, u);
  }
}

}  // namespace

std::string author_initials(std::string_view name) {
  std::string initials;
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  const std::size_t length = name.size();
  bool in_word = false;
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT_OR_FFFD(s, i, length, c);
    if (u_isUWhiteSpace(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      append_upper(initials, c);
    }
  }
  return initials;
}

const char* message(PageModelError error) {
  switch (error) {
    case PageModelError::Identity:
      return "System random source failed";
  }
  return "System random source failed";
}

std::expected<ExGuid, PageModelError> IdentitySource::next() {
  // Nothing inside the lock can fail half way, so the lock can never be left broken.
  std::lock_guard guard(lock_);
  if (!current_) {
    auto guid = random_();
    if (!guid) return std::unexpected(PageModelError::Identity);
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

std::expected<ExGuid, PageModelError> new_ex_guid() {
  static IdentitySource source(random_guid);
  return source.next();
}

std::expected<Guid, PageModelError> new_guid() {
  auto guid = random_guid();
  if (!guid) return std::unexpected(PageModelError::Identity);
  return *guid;
}

}  // namespace onestore
