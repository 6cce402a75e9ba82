// The notebook tree that discovery builds: one record per folder (the notebook folder is the root), with
// its sections, its section groups, its table of contents and the entries that cannot be used; and the
// failures that stop a discovery. Paths are relative to the notebook folder, "/" between names; the root
// has the empty path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/json/listing.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

namespace section_state {
struct Readable {
  std::optional<std::string> name;
  std::optional<std::uint32_t> color;
  onestore::Guid document;  // the root object space's identity: what the section's cache is named by
  friend bool operator==(const Readable&, const Readable&) = default;
};
// Protected by a password; nothing more is known without it.
struct Locked {
  friend bool operator==(const Locked&, const Locked&) = default;
};
// A valid store whose content cannot be decoded.
struct Unreadable {
  onestore::Error error;
  friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
}  // namespace section_state
using SectionState = std::variant<section_state::Readable, section_state::Locked, section_state::Unreadable>;

struct DiscoveredSection {
  std::string path;
  SectionState state;
  onestore::Guid identity;  // guidFile of the file's header
  bool copy = false;        // another file with this identity is the one the user opens
  friend bool operator==(const DiscoveredSection&, const DiscoveredSection&) = default;
};

struct FolderToc {
  std::string filename;
  onestore::Guid identity;  // guidFile of its header
  std::optional<std::uint32_t> color;
  friend bool operator==(const FolderToc&, const FolderToc&) = default;
};

namespace skip_reason {
struct Missing {  // gone while the folder was read
  friend bool operator==(const Missing&, const Missing&) = default;
};
struct Denied {  // may not be read
  friend bool operator==(const Denied&, const Denied&) = default;
};
struct Placeholder {  // listed, but not on this device yet
  friend bool operator==(const Placeholder&, const Placeholder&) = default;
};
struct Busy {  // in use
  friend bool operator==(const Busy&, const Busy&) = default;
};
struct Damaged {  // not usable in its present form
  friend bool operator==(const Damaged&, const Damaged&) = default;
};
struct CopyOf {  // a copied section group; `path` is the group used instead
  std::string path;
  friend bool operator==(const CopyOf&, const CopyOf&) = default;
};
}  // namespace skip_reason
using SkipReason = std::variant<skip_reason::Missing, skip_reason::Busy, skip_reason::Damaged, skip_reason::CopyOf,
                                skip_reason::Denied, skip_reason::Placeholder>;

struct SkippedEntry {
  std::string path;
  std::string message;  // shown to the user
  SkipReason reason;
  friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};

struct DiscoveredFolder {
  std::string path;
  std::vector<DiscoveredSection> sections;  // in table-of-contents order
  std::vector<DiscoveredFolder> groups;     // in table-of-contents order
  // Sections and groups together in table-of-contents order. A group removed as a copy keeps its path
  // here, so a reader of `order` passes over a path that names nothing.
  std::vector<std::string> order;
  std::vector<SkippedEntry> skipped;
  std::optional<FolderToc> toc;
  std::vector<TocReference> unresolved;  // references that match nothing in the folder
  friend bool operator==(const DiscoveredFolder&, const DiscoveredFolder&) = default;
};

// What discovery reads from its previous run and builds for the next: the snapshot of every file read
// (persisted in the listing file) and the bytes of the sections it had to read, for the notebook to
// open without reading them again (at most kPrefetchLimit bytes in all).
struct Listings {
  FolderListing snapshot;
  std::map<std::string, std::vector<std::uint8_t>> prefetched;
  friend bool operator==(const Listings&, const Listings&) = default;
};
inline constexpr std::uint64_t kPrefetchLimit = std::uint64_t{64} << 20;

namespace discovery_error {
struct CannotRead {
  std::string path;
  IoError error;
  friend bool operator==(const CannotRead&, const CannotRead&) = default;
};
struct InvalidFile {
  std::string path;
  onestore::Error error;
  friend bool operator==(const InvalidFile&, const InvalidFile&) = default;
};
struct LimitExceeded {
  std::string path;
  friend bool operator==(const LimitExceeded&, const LimitExceeded&) = default;
};
struct Changed {
  std::string path;
  friend bool operator==(const Changed&, const Changed&) = default;
};
struct InvalidEntry {
  std::string path;
  friend bool operator==(const InvalidEntry&, const InvalidEntry&) = default;
};
}  // namespace discovery_error
using DiscoveryError = std::variant<discovery_error::CannotRead, discovery_error::InvalidFile,
                                    discovery_error::LimitExceeded, discovery_error::Changed,
                                    discovery_error::InvalidEntry>;

// "Cannot read <path>: <error>", "Invalid notebook file <path>: <error>", "Discovery limit exceeded at
// <path>", "Directory changed during discovery: <path>", "Invalid or unsupported directory entry: <path>".
std::string to_string(const DiscoveryError& error);

}  // namespace notebook
