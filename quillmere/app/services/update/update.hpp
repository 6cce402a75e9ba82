// What the window knows of the program's own updates: the checker's status as the sync panel and the
// sync button show it, the release's identity and texts, and the addresses on the update site. The
// checker's thread is update_loop.hpp's, one check (fetching, verifying, staging) check.hpp's; until the
// first check answers the status stays `Idle`.
//
// The update site's base address is fixed when the program is built (QUILLMERE_UPDATE_SITE, an HTTPS
// address whose path ends in "/shr/quillmere/"). A build without one has no update site: every address
// on it is refused with kNoUpdateSite, so nothing is ever opened in its place.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/app/state/update_status.hpp"

namespace quillmere {

inline constexpr std::string_view kNoUpdateSite = "This build has no update site";
// What the window says of updates in a build that has no update site or no release key to check one with.
inline constexpr std::string_view kUpdatesNotOffered = "This build of Quillmere doesn\u2019t offer updates.";
// The same after the version in Options.
inline constexpr std::string_view kNotOfferedSuffix = " \u00B7 updates not offered";

// "2026-10-01-r3"; none for any other form.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);
// "2026-10-01-r3".
std::string version_text(const ReleaseVersion& version);
// Whether `later` came out after `earlier`: a later date (the texts compared byte by byte, a longer text
// after its own beginning), or the same date and a higher number.
bool release_is_newer(const ReleaseVersion& later, const ReleaseVersion& earlier);
// "build 2026-10-01 revision 3".
std::string version_display(const ReleaseVersion& version);

// A kind of change and the words it is counted in.
struct ChangeKindWords {
  ChangeKind kind;
  std::string_view one;   // "feature"
  std::string_view many;  // "features"
};
// The update notice's kinds: features, bug fixes and other changes.
std::span<const ChangeKindWords> release_note_kinds();
// One counted part per kind that has changes, in the kinds' order: "1 feature", "2 bug fixes".
std::vector<std::string> release_note_parts(std::span<const Change> changes, std::span<const ChangeKindWords> kinds);

// The changes, in order, of the releases newer than `installed` (every release without one); a change
// whose release does not parse is left out.
std::vector<Change> newer_releases(std::span<const Change> changes, const std::optional<ReleaseVersion>& installed);

// "Features", "Bug fixes", "Other changes": the heading over a kind's changes.
std::string_view change_heading(ChangeKind kind);

// The text of the questions that offer a release: the first sentence, " It brings {summary}.", then the
// first 12 changes under their kinds' headings ("• " and the title) and "and {n} more"; the first
// sentence alone without changes.
inline constexpr std::size_t kQuestionChanges = 12;
std::string release_question_text(std::string_view first_sentence, std::span<const Change> notes);

// "2 features, 1 bug fix, and 3 other changes"; none without changes.
std::optional<std::string> summarize_release_notes(std::span<const Change> changes);

// The release an update status names (downloading, staged or available), with its changes (none while
// downloading).
struct ShownRelease {
  const ReleaseVersion* version = nullptr;
  std::span<const Change> changes;
  bool staged = false;
  bool downloading = false;
};
std::optional<ShownRelease> shown_release(const UpdateStatus& status);
// "{} is available", "{} is ready" or "Downloading {}…" with the version's display form; none when the
// status names no release.
std::optional<std::string> update_text(const UpdateStatus& status);

// The base address this build was made with; empty when it has none.
std::string_view update_site();
// Whether this build offers updates: it was made with an update site and a release key.
bool updates_offered();
// The release this build is, as the build names it ("2026-10-01-r3"); empty for a development build.
std::string_view build_version_text();
// The address of the product's help pages this build was made with; empty when it has none (Help then
// says it is not available).
std::string_view help_site();
// The release's folder on the site: the base address and "{}.r{}/"; kNoUpdateSite without a site.
[[nodiscard]] std::expected<std::string, std::string> release_folder_address(std::string_view site,
                                                                           const ReleaseVersion& version);

}  // namespace quillmere
