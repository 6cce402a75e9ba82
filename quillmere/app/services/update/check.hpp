// One update check: which release the site names for this platform, whether it is newer than this
// build, its signed build description, and its archive downloaded, verified and staged beside the
// installed executable. It keeps nothing between calls; the site, the key, the versions and the paths
// all come in as arguments, so tests run it against a server and a signing key of their own.
//
// Failures are of two kinds only, each one fixed message: the site could not be reached (any fetch
// failing: connection, TLS, time limit, an error status, an answer past its limit, a redirect away from
// HTTPS), after "Cannot fetch {site}{path}: {reason}" on standard error; or what it sent is not to be
// trusted, after "Rejecting the update: {reason}". Nothing is staged by a check that fails, and a stage
// is reused only after it verifies again.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/services/update/release.hpp"
#include "quillmere/app/services/update/update.hpp"

namespace quillmere {

inline constexpr std::string_view kUpdateUnreachable =
    "Quillmere couldn\u2019t reach the update server. Check your connection, then try again.";
inline constexpr std::string_view kUpdateRejected =
    "The update didn\u2019t match Quillmere\u2019s release signature, so it wasn\u2019t installed.";

inline constexpr std::chrono::seconds kUpdateRequestTime{600};
inline constexpr std::chrono::seconds kUpdateConnectTime{30};

// The update site: a base address and how to fetch a path below it within a byte limit.
struct UpdateFetcher {
  std::string site;  // for the messages: "https://…/shr/quillmere/"
  std::function<std::expected<std::vector<std::uint8_t>, std::string>(std::string_view path, std::uint64_t limit)>
      fetch;
};

// The site over HTTPS only (redirects too), within the request's time limits and the byte limit.
// `trusted_certificates` replaces the system's roots (tests trust their own authority). A build without
// a site refuses every fetch with kNoUpdateSite.
[[nodiscard]] UpdateFetcher https_update_fetcher(std::string site,
                                                std::optional<std::string> trusted_certificates = std::nullopt);
// The site this build was made with.
[[nodiscard]] UpdateFetcher fetch_update_file();

// "Rejecting the update: {reason}" on standard error.
void log_rejection(std::string_view reason);

// Called with `Downloading` just before the archive is fetched.
using UpdateProgress = std::function<void(const UpdateStatus&)>;

[[nodiscard]] UpdateStatus check_for_update(const UpdateFetcher& fetcher, ReleaseKey key,
                                            const std::optional<ReleaseVersion>& current,
                                            const std::optional<std::filesystem::path>& install,
                                            const UpdateProgress& progress, std::string_view platform = platform_key());

}  // namespace quillmere
