// What the update site says about a release, and how the program decides to trust it.
//
// The site's files, all below its base address:
//   latest.json                  at most 64 KiB: an object from platform key ("linux-x86_64") to the
//                                version text of that platform's current release; other members are
//                                ignored, but every value must be a text.
//   {date}.r{n}/build.json       at most 1 MiB: the build description, `Build`.
//   {date}.r{n}/build.json.sig   at most 1 KiB: the Ed25519 signature of build.json's exact bytes, in
//                                hexadecimal (either case), whitespace around it ignored.
//   {date}.r{n}/{file}           the archive of one platform: the new executable itself, its length,
//                                SHA-256 and own Ed25519 signature given in build.json.
//
// `Build` is {"version", "archives", "changes"}, `Archive` {"file", "size", "sha256", "signature"},
// `Change` {"version", "kind", "title"}: every member required, a repeated one refused, unknown ones
// skipped; each record may also be an array of its members in that order. A change's kind reads
// "feature" and "fix" as such and any other text as an other change.
//
// Trust: build.json counts only once its signature verifies against the release key, and it is read
// only after that; an archive only once its length, digest and signature all match what the verified
// build.json says. The release key is the caller's (the program's comes from release-key.pub when it is
// built; tests pass a key of their own).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/services/update/update.hpp"

namespace quillmere {

// The Ed25519 public key releases are signed with: 32 bytes.
using ReleaseKey = std::span<const std::uint8_t>;

inline constexpr std::uint64_t kLatestLimit = 65'536;
inline constexpr std::uint64_t kBuildLimit = 1'048'576;
inline constexpr std::uint64_t kSignatureLimit = 1'024;

struct Archive {
  std::string file;
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;
  friend bool operator==(const Archive&, const Archive&) = default;
};

struct Build {
  std::string version;
  std::map<std::string, Archive> archives;  // by platform key
  std::vector<Change> changes;
  friend bool operator==(const Build&, const Build&) = default;
};

// The text of release-key.pub when this program was built: 64 hexadecimal digits, or empty in a tree
// without one (every release then fails its signature check). Decoded with `decode_hex`.
std::string_view built_in_release_key_text();
inline constexpr std::string_view kReleaseKeyNotHex = "release-key.pub holds a key in hex";

// "{os}-{processor}" of this build: linux-x86_64, linux-aarch64.
std::string_view platform_key();

// The bytes of a hexadecimal text, whitespace around it trimmed; none for an odd length or any other
// character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text);

// latest.json: the platform's version text, none when the platform has no member; the reader's message
// when the file is not an object of texts.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_latest(std::span<const std::uint8_t> bytes,
                                                                                std::string_view platform);
[[nodiscard]] std::expected<Build, std::string> read_build(std::span<const std::uint8_t> bytes);
// build.json as the site writes it (tests make their sites with it).
[[nodiscard]] std::string write_build(const Build& build);

// "The signature isn’t hex" or "The signature doesn’t match the release key".
[[nodiscard]] std::expected<void, std::string> verify_release_signature(ReleaseKey key,
                                                                       std::span<const std::uint8_t> message,
                                                                       std::string_view signature);
// "{file} is {n} bytes, not {size}", "{file}’s SHA-256 doesn’t match" or the signature's reason.
[[nodiscard]] std::expected<void, std::string> verify_archive(ReleaseKey key, const Archive& archive,
                                                             std::span<const std::uint8_t> bytes);

// A build description checked from its signature to its platform's archive: what it says of this
// platform's release.
struct VerifiedBuild {
  ReleaseVersion version;
  Build build;
  Archive archive;
};
// Verifies the signature, then reads build.json and checks that it describes `expected` (when given)
// and has an archive for `platform`. The errors are the rejection reasons: the signature's, "build.json:
// {reader's message}", "build.json describes {version}", "{version} has no {platform} archive".
[[nodiscard]] std::expected<VerifiedBuild, std::string> verify_build(ReleaseKey key,
                                                                    std::span<const std::uint8_t> build_json,
                                                                    std::span<const std::uint8_t> signature,
                                                                    const std::optional<ReleaseVersion>& expected,
                                                                    std::string_view platform);

}  // namespace quillmere
