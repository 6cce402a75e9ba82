// The staged copy of a verified release, in a folder beside the installed executable INSTALL:
//
//   .{name}.update/           name: INSTALL's file name (/opt/quillmere/.quillmere.update)
//     quillmere               the archive's bytes unchanged, mode 0755
//     version                 the release's version text, no line end
//     build.json              the signed build description it was verified against, byte for byte
//     build.json.sig          and its signature
//
// The description is kept so that the copy can be verified again whenever it is about to be trusted:
// when a later check would reuse it instead of downloading, and just before the installer swaps it in.
// A copy that no longer matches (changed, truncated, or its description changed or unsigned) is
// discarded with its whole folder; only what verifies against the release key is ever run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere/app/services/update/release.hpp"

namespace quillmere {

inline constexpr std::string_view kStagedProgram = "quillmere";
inline constexpr std::string_view kStagedVersion = "version";
inline constexpr std::string_view kStagedBuild = "build.json";
inline constexpr std::string_view kStagedSignature = "build.json.sig";

// ".{name}.update" beside INSTALL; none when INSTALL has no file name ("/", a path ending in "..").
[[nodiscard]] std::optional<std::filesystem::path> staging_folder_for(const std::filesystem::path& install);

// The signed description a copy is staged with.
struct SignedBuild {
  std::span<const std::uint8_t> build_json;
  std::span<const std::uint8_t> signature;
};

// Replaces the folder with a new stage of `program`; the staged executable's path, or the first
// file-system failure (what was written before it stays).
[[nodiscard]] std::expected<std::filesystem::path, std::string> stage_update(std::span<const std::uint8_t> program,
                                                                            const std::filesystem::path& folder,
                                                                            const ReleaseVersion& version,
                                                                            const SignedBuild& description);

// Whether a "version" file holds exactly this version's text.
[[nodiscard]] bool version_file_matches(std::string_view content, const ReleaseVersion& version);

// Whether the folder's "version" file names this release (a stage of another one is simply replaced).
[[nodiscard]] bool stage_names(const std::filesystem::path& folder, const ReleaseVersion& version);

// A staged copy that verified: its release and description, and the staged executable's path.
struct VerifiedStage {
  VerifiedBuild build;
  std::filesystem::path program;
};

// Verifies the stage in `folder` again from its own files: the description's signature, that it and
// the "version" file name `expected` (when given), and the staged executable's length, digest and
// signature. The reason when it does not; none of the files is changed either way.
[[nodiscard]] std::expected<VerifiedStage, std::string> verify_stage(ReleaseKey key, const std::filesystem::path& folder,
                                                                    const std::optional<ReleaseVersion>& expected,
                                                                    std::string_view platform);

// Removes the folder and everything in it; a folder that is not there is no failure.
[[nodiscard]] std::expected<void, std::string> discard_stage(const std::filesystem::path& folder);

}  // namespace quillmere
