#include "quillmere/app/services/update/update.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "onestore/onestore.hpp"
#include "quillmere/app/services/update/release.hpp"

#ifndef QUILLMERE_VERSION
#define QUILLMERE_VERSION ""
#endif
#ifndef QUILLMERE_UPDATE_SITE
#define QUILLMERE_UPDATE_SITE ""
#endif
#ifndef QUILLMERE_HELP_SITE
#define QUILLMERE_HELP_SITE ""
#endif

namespace quillmere {

namespace update_detail {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace update_detail

using namespace update_detail;

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  const std::size_t split = text.find("-r");
  if (split == std::string_view::npos) return std::nullopt;
  const std::string_view date = text.substr(0, split);
  if (date.size() != 10) return std::nullopt;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? date[i] != '-' : !ascii_digit(date[i])) return std::nullopt;
  }
  std::string_view number = text.substr(split + 2);
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || !ascii_digit(number.front())) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || value == 0) return std::nullopt;
  return ReleaseVersion{std::string(date), value};
}

std::string version_text(const ReleaseVersion& version) {
  return version.date + "-r" + std::to_string(version.number);
}

bool release_is_newer(const ReleaseVersion& later, const ReleaseVersion& earlier) {
  if (later.date != earlier.date) return later.date > earlier.date;
  return later.number > earlier.number;
}

std::vector<Change> newer_releases(std::span<const Change> changes, const std::optional<ReleaseVersion>& installed) {
  std::vector<Change> newer;
  for (const Change& change : changes) {
    const std::optional<ReleaseVersion> version = parse_release_version(change.version);
    if (version && (!installed || release_is_newer(*version, *installed))) newer.push_back(change);
  }
  return newer;
}

std::string version_display(const ReleaseVersion& version) {
  return "build " + version.date + " revision " + std::to_string(version.number);
}

std::span<const ChangeKindWords> release_note_kinds() {
  static constexpr ChangeKindWords kinds[] = {{ChangeKind::Feature, "feature", "features"},
                                              {ChangeKind::Fix, "bug fix", "bug fixes"},
                                              {ChangeKind::Other, "other change", "other changes"}};
  return kinds;
}

std::vector<std::string> release_note_parts(std::span<const Change> changes, std::span<const ChangeKindWords> kinds) {
  std::vector<std::string> parts;
  for (const ChangeKindWords& words : kinds) {
    const auto count =
        static_cast<std::size_t>(std::ranges::count(changes, words.kind, [](const Change& c) { return c.kind; }));
    if (count == 0) continue;
    parts.push_back(count == 1 ? "1 " + std::string(words.one) : std::to_string(count) + " " + std::string(words.many));
  }
  return parts;
}

std::string_view change_heading(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Feature:
      return "Features";
    case ChangeKind::Fix:
      return "Bug fixes";
    case ChangeKind::Other:
      break;
  }
  return "Other changes";
}

std::string release_question_text(std::string_view first_sentence, std::span<const Change> notes) {
  const std::optional<std::string> summary = summarize_release_notes(notes);
  if (!summary) return std::string(first_sentence);
  std::string text = std::string(first_sentence) + " It brings " + *summary + ".\n";
  std::optional<ChangeKind> kind;
  const std::size_t shown = std::min(notes.size(), kQuestionChanges);
  for (const Change& change : notes.first(shown)) {
    if (kind != change.kind) {
      kind = change.kind;
      text += "\n" + std::string(change_heading(change.kind)) + "\n";
    }
    text += "\u2022 " + change.title + "\n";
  }
  if (notes.size() > shown) text += "and " + std::to_string(notes.size() - shown) + " more\n";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::optional<std::string> summarize_release_notes(std::span<const Change> changes) {
  const std::vector<std::string> parts = release_note_parts(changes, release_note_kinds());
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1) return parts[0];
  if (parts.size() == 2) return parts[0] + " and " + parts[1];
  return parts[0] + ", " + parts[1] + ", and " + parts[2];
}

std::optional<ShownRelease> shown_release(const UpdateStatus& status) {
  return std::visit(onestore::overloaded{
                        [](const update_status::Downloading& s) -> std::optional<ShownRelease> {
                          return ShownRelease{&s.version, {}, false, true};
                        },
                        [](const update_status::Staged& s) -> std::optional<ShownRelease> {
                          return ShownRelease{&s.version, s.changes, true, false};
                        },
                        [](const update_status::Available& s) -> std::optional<ShownRelease> {
                          return ShownRelease{&s.version, s.changes, false, false};
                        },
                        [](const auto&) -> std::optional<ShownRelease> { return std::nullopt; },
                    },
                    status);
}

std::optional<std::string> update_text(const UpdateStatus& status) {
  const std::optional<ShownRelease> release = shown_release(status);
  if (!release) return std::nullopt;
  const std::string version = version_display(*release->version);
  if (release->downloading) return "Downloading " + version + "\u2026";
  return version + (release->staged ? " is ready" : " is available");
}

std::string_view update_site() { return QUILLMERE_UPDATE_SITE; }
bool updates_offered() { return !update_site().empty() && !built_in_release_key_text().empty(); }
std::string_view build_version_text() { return QUILLMERE_VERSION; }
std::string_view help_site() { return QUILLMERE_HELP_SITE; }

std::expected<std::string, std::string> release_folder_address(std::string_view site, const ReleaseVersion& version) {
  if (site.empty()) return std::unexpected(std::string(kNoUpdateSite));
  return std::string(site) + version.date + ".r" + std::to_string(version.number) + "/";
}

}  // namespace quillmere
