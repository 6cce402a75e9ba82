#include "quillmere/app/services/update/release.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace release_detail {

// A change's kind as its text: "feature", "fix", and any other text an other change, so that a kind a
// later release adds never makes its build description unreadable.
struct ChangeKindText {
  using Type = ChangeKind;
  static ChangeKind from(std::string_view text) {
    if (text == "feature") return ChangeKind::Feature;
    if (text == "fix") return ChangeKind::Fix;
    return ChangeKind::Other;
  }
  static std::string name(ChangeKind kind) {
    switch (kind) {
      case ChangeKind::Feature: return "feature";
      case ChangeKind::Fix: return "fix";
      case ChangeKind::Other: break;
    }
    return "other";
  }
  static onestore::json::Value write(ChangeKind kind, onestore::json::WriteFault& fault) {
    return onestore::json::Text::write(name(kind), fault);
  }
  static onestore::json::JsonResult<ChangeKind> read(const onestore::json::Value& v) {
    auto text = onestore::json::Text::read(v);
    if (!text) return std::unexpected(std::move(text.error()));
    return from(*text);
  }
  static bool parse(onestore::json::TextReader& in, ChangeKind& out) {
    std::string text;
    if (!onestore::json::Text::parse(in, text)) return false;
    out = from(text);
    return true;
  }
  static void emit(ChangeKind kind, onestore::json::TextWriter& out) { out.string(name(kind)); }
};

}  // namespace release_detail

}  // namespace quillmere

namespace onestore::json {

template <>
struct Fields<quillmere::Archive> {
  static constexpr std::string_view name = "Archive";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("file", r.file, Text{});
    v.required("size", r.size, U64{});
    v.required("sha256", r.sha256, Text{});
    v.required("signature", r.signature, Text{});
  }
};

template <>
struct Fields<quillmere::Change> {
  static constexpr std::string_view name = "Change";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("version", r.version, Text{});
    v.required("kind", r.kind, quillmere::release_detail::ChangeKindText{});
    v.required("title", r.title, Text{});
  }
};

template <>
struct Fields<quillmere::Build> {
  static constexpr std::string_view name = "Build";
  template <class K, class V>
  static void visit(K& r, V& v) {
    v.required("version", r.version, Text{});
    v.required("archives", r.archives, TextMap<Record<quillmere::Archive>>{});
    v.required("changes", r.changes, List<Record<quillmere::Change>>{});
  }
};

}  // namespace onestore::json

namespace quillmere {

namespace release_detail {

namespace json = onestore::json;

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verifies(ReleaseKey key, std::span<const std::uint8_t> message, std::span<const std::uint8_t> signature) {
  if (key.size() != 32 || signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, PkeyDeleter> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!public_key || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 32>> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
    return std::nullopt;
  return digest;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hex_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string as_text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A whole file through codec C, every string checked to be UTF-8; the reader's message with its place.
template <class C>
std::expected<typename C::Type, std::string> read_json_file(std::span<const std::uint8_t> bytes) {
  json::TextReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
  typename C::Type out{};
  if (!C::parse(in, out) || !in.finish()) return std::unexpected(json::to_string(in.take_error()));
  return out;
}

}  // namespace release_detail

using namespace release_detail;

std::string_view platform_key() {
#if defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__x86_64__)
  return "linux-x86_64";
#else
#error "no update platform for this processor"
#endif
}

std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
  while (!text.empty() && hex_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && hex_blank(text.back())) text.remove_suffix(1);
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::expected<std::optional<std::string>, std::string> read_latest(std::span<const std::uint8_t> bytes,
                                                                   std::string_view platform) {
  auto read = read_json_file<json::TextMap<json::Text>>(bytes);
  if (!read) return std::unexpected(std::move(read.error()));
  const auto found = read->find(std::string(platform));
  if (found == read->end()) return std::optional<std::string>();
  return std::optional<std::string>(found->second);
}

std::expected<Build, std::string> read_build(std::span<const std::uint8_t> bytes) {
  return read_json_file<json::Record<Build>>(bytes);
}

std::string write_build(const Build& build) {
  json::WriteFault fault;
  json::TextWriter out(fault);
  json::Record<Build>::emit(build, out);
  return fault.failed() ? std::string() : std::move(out.text());
}

std::expected<void, std::string> verify_release_signature(ReleaseKey key, std::span<const std::uint8_t> message,
                                                          std::string_view signature) {
  const std::optional<std::vector<std::uint8_t>> decoded = decode_hex(signature);
  if (!decoded) return std::unexpected(std::string("The signature isn\u2019t hex"));
  if (!ed25519_verifies(key, message, *decoded))
    return std::unexpected(std::string("The signature doesn\u2019t match the release key"));
  return {};
}

std::expected<void, std::string> verify_archive(ReleaseKey key, const Archive& archive,
                                                std::span<const std::uint8_t> bytes) {
  if (bytes.size() != archive.size)
    return std::unexpected(archive.file + " is " + std::to_string(bytes.size()) + " bytes, not " +
                           std::to_string(archive.size));
  const std::optional<std::array<std::uint8_t, 32>> digest = sha256(bytes);
  const std::optional<std::vector<std::uint8_t>> stated = decode_hex(archive.sha256);
  if (!digest || !stated || !std::ranges::equal(*digest, *stated))
    return std::unexpected(archive.file + "\u2019s SHA-256 doesn\u2019t match");
  return verify_release_signature(key, bytes, archive.signature);
}

std::expected<VerifiedBuild, std::string> verify_build(ReleaseKey key, std::span<const std::uint8_t> build_json,
                                                       std::span<const std::uint8_t> signature,
                                                       const std::optional<ReleaseVersion>& expected,
                                                       std::string_view platform) {
  // The signature is checked before a byte of build.json is read: nothing unsigned reaches the reader.
  if (auto signed_ = verify_release_signature(key, build_json, as_text(signature)); !signed_)
    return std::unexpected(std::move(signed_.error()));
  auto build = read_build(build_json);
  if (!build) return std::unexpected("build.json: " + build.error());
  const std::optional<ReleaseVersion> version = parse_release_version(build->version);
  if (!version || (expected && *version != *expected))
    return std::unexpected("build.json describes " + build->version);
  const auto archive = build->archives.find(std::string(platform));
  if (archive == build->archives.end())
    return std::unexpected(version_text(*version) + " has no " + std::string(platform) + " archive");
  Archive chosen = archive->second;
  return VerifiedBuild{*version, std::move(*build), std::move(chosen)};
}

}  // namespace quillmere
