#include "quillmere/app/services/update/check.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/services/update/staging.hpp"
#include "quillmere/net/download.hpp"

namespace quillmere {

namespace check_detail {

using FetchedBytes = std::vector<std::uint8_t>;

update_status::Failed unreachable_site() { return {std::string(kUpdateUnreachable)}; }

update_status::Failed rejected(std::string_view reason) {
  log_rejection(reason);
  return {std::string(kUpdateRejected)};
}

std::expected<FetchedBytes, update_status::Failed> fetch_release_file(const UpdateFetcher& fetcher, std::string_view path,
                                                               std::uint64_t limit) {
  std::expected<FetchedBytes, std::string> got = std::unexpected(std::string(kNoUpdateSite));
  if (fetcher.fetch) got = fetcher.fetch(path, limit);
  if (got) return std::move(*got);
  std::fprintf(stderr, "Cannot fetch %s%.*s: %s\n", fetcher.site.c_str(), static_cast<int>(path.size()), path.data(),
               got.error().c_str());
  return std::unexpected(unreachable_site());
}

std::string release_folder(const ReleaseVersion& version) {
  return version.date + ".r" + std::to_string(version.number) + "/";
}

// The build's changes newer than this build, features first, then fixes, then the rest; within a kind
// in the order build.json gives them.
std::vector<Change> notes_newer_than(std::span<const Change> changes, const std::optional<ReleaseVersion>& current) {
  std::vector<Change> notes = newer_releases(changes, current);
  std::ranges::stable_sort(notes, {}, [](const Change& c) { return static_cast<int>(c.kind); });
  return notes;
}

}  // namespace check_detail

using namespace check_detail;

UpdateFetcher https_update_fetcher(std::string site, std::optional<std::string> trusted_certificates) {
  UpdateFetcher fetcher;
  fetcher.site = site;
  fetcher.fetch = [base = std::move(site), trusted = std::move(trusted_certificates)](
                      std::string_view path, std::uint64_t limit) -> std::expected<FetchedBytes, std::string> {
    if (base.empty()) return std::unexpected(std::string(kNoUpdateSite));
    DownloadLimits limits;
    limits.max_bytes = limit;
    limits.max_time = kUpdateRequestTime;
    limits.connect_time = kUpdateConnectTime;
    limits.max_redirects = 10;
    limits.allow_http = false;
    limits.trusted_certificates = trusted;
    auto got = download(base + std::string(path), limits);
    if (!got) return std::unexpected(std::move(got.error().text));
    return std::move(*got);
  };
  return fetcher;
}

UpdateFetcher fetch_update_file() { return https_update_fetcher(std::string(update_site())); }

void log_rejection(std::string_view reason) {
  std::fprintf(stderr, "Rejecting the update: %.*s\n", static_cast<int>(reason.size()), reason.data());
}

UpdateStatus check_for_update(const UpdateFetcher& fetcher, ReleaseKey key, const std::optional<ReleaseVersion>& current,
                              const std::optional<std::filesystem::path>& install, const UpdateProgress& progress,
                              std::string_view platform) {
  auto latest_bytes = fetch_release_file(fetcher, "latest.json", kLatestLimit);
  if (!latest_bytes) return latest_bytes.error();
  auto named = read_latest(*latest_bytes, platform);
  if (!named) return rejected("latest.json: " + named.error());
  if (!*named) return update_status::UpToDate{};
  const std::optional<ReleaseVersion> version = parse_release_version(**named);
  if (!version) return rejected("latest.json names " + **named);
  if (current && !release_is_newer(*version, *current)) return update_status::UpToDate{};

  const std::string folder = release_folder(*version);
  auto build_json = fetch_release_file(fetcher, folder + "build.json", kBuildLimit);
  if (!build_json) return build_json.error();
  auto signature = fetch_release_file(fetcher, folder + "build.json.sig", kSignatureLimit);
  if (!signature) return signature.error();
  auto verified = verify_build(key, *build_json, *signature, version, platform);
  if (!verified) return rejected(verified.error());
  std::vector<Change> notes = notes_newer_than(verified->build.changes, current);

  const std::optional<std::filesystem::path> staging = install ? staging_folder_for(*install) : std::nullopt;
  if (!staging) return update_status::Available{*version, std::move(notes)};

  // A copy staged earlier of this release is trusted only as far as it verifies again now; one that does
  // not is discarded and the release fetched anew (a stage of another release is replaced anyway).
  if (stage_names(*staging, *version)) {
    auto staged = verify_stage(key, *staging, version, platform);
    if (staged) return update_status::Staged{*version, std::move(notes), staged->program.string()};
    log_rejection("the staged copy in " + staging->string() + ": " + staged.error());
    if (auto discarded = discard_stage(*staging); !discarded)
      std::fprintf(stderr, "Cannot remove the staged update: %s\n", discarded.error().c_str());
  }

  if (progress) progress(update_status::Downloading{*version});
  const Archive& archive = verified->archive;
  auto program = fetch_release_file(fetcher, folder + archive.file, archive.size);
  if (!program) return program.error();
  if (auto matches = verify_archive(key, archive, *program); !matches) return rejected(matches.error());
  auto staged = stage_update(*program, *staging, *version, SignedBuild{*build_json, *signature});
  if (!staged) {
    std::fprintf(stderr, "Cannot stage the update in %s: %s\n", staging->c_str(), staged.error().c_str());
    // A half-written stage would only be refused by the next check; it goes now.
    (void)discard_stage(*staging);
    return update_status::Available{*version, std::move(notes)};
  }
  return update_status::Staged{*version, std::move(notes), staged->string()};
}

}  // namespace quillmere
