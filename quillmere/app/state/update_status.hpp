// The program's own updates as the window holds them: a release's identity, the changes it brings and
// the update checker's status, which the sync panel and the sync button show.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quillmere {

// A release: its date ("2026-10-01", ten bytes) and its number (at least 1).
struct ReleaseVersion {
  std::string date;
  std::uint32_t number = 1;
  friend bool operator==(const ReleaseVersion&, const ReleaseVersion&) = default;
};

enum class ChangeKind : std::uint8_t { Feature, Fix, Other };
struct Change {
  std::string version;  // the release that brought it
  ChangeKind kind = ChangeKind::Other;
  std::string title;
  friend bool operator==(const Change&, const Change&) = default;
};

namespace update_status {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct UpToDate {
  friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct Downloading {
  ReleaseVersion version;
  friend bool operator==(const Downloading&, const Downloading&) = default;
};
// Verified and staged: installed when the program restarts.
struct Staged {
  ReleaseVersion version;
  std::vector<Change> changes;
  std::string path;  // the staged executable
  friend bool operator==(const Staged&, const Staged&) = default;
};
// Newer than this build but not staged.
struct Available {
  ReleaseVersion version;
  std::vector<Change> changes;
  friend bool operator==(const Available&, const Available&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace update_status
using UpdateStatus = std::variant<update_status::Idle, update_status::UpToDate, update_status::Downloading,
                                  update_status::Staged, update_status::Available, update_status::Failed>;

}  // namespace quillmere
