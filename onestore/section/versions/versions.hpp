// Page versions. A page keeps its earlier states in its own object space: the version-history context
// (version_history_context) is assigned a revision whose role-1 root is a VersionHistory object; its
// children are VersionProxy objects, newest first, each naming in its context reference (0x3400347B)
// another context of the space, to which the store assigns (role 1) the revision holding the page as it
// was. The open section keeps each page space's history revision as `history`.
//
// Objects of the version history as a restore writes them:
//   history root   0x0006003C  ElementChildNodes -> the proxies
//   version proxy  0x0006003D  0x14001D09 Time32 when filed, 0x18001D77 FILETIME of the content,
//                              0x20001D79 -> an Author, 0x3400347B -> the version's context
//   author         0x00120001  initials 0x1C001DF8 and name 0x1C001D75, UTF-16LE
// When the content of revision (G, n) is filed, its context is (G ^ kVersionContextMask, n) and its proxy
// (G ^ kVersionContextMask ^ kVersionProxyMask, n); the same rule recognises a version whose revision is
// still queued in the open section. A restore with GUID g names at most (g, 1) (the revision it files from
// pending changes), (g, 2) (the author of the restored content's metadata) and (g, 3) (the author of the
// new version); a GUID already used for any of them is refused, so a restore applied twice cannot write
// a revision identity twice.
//
// Listing and opening read the section as stored now (a parsed copy of the current image) and change
// nothing. A version's objects loaded from that copy are pointed at the open section's own bytes, which
// must be identical at the same place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

inline constexpr std::array<std::uint8_t, 16> kVersionContextMask = {
    0x7C, 0xFE, 0x52, 0x9D, 0xBC, 0x8F, 0x95, 0x44, 0x93, 0x00, 0x12, 0x9B, 0x57, 0x97, 0xA9, 0xEA};
inline constexpr std::array<std::uint8_t, 16> kVersionProxyMask = {
    0xCA, 0x0B, 0x44, 0x88, 0x8C, 0x11, 0x81, 0x0E, 0x32, 0xBF, 0x83, 0xDB, 0x8C, 0xB8, 0xB6, 0xB5};

struct PageVersion {
  std::optional<std::uint64_t> modified;  // FILETIME of the content
  std::optional<std::string> author;
  ExGuid version;  // the version's context
  friend bool operator==(const PageVersion&, const PageVersion&) = default;
};

// One listed version and the proxy object that lists it.
struct ListedVersion {
  ExGuid proxy;
  PageVersion version;
  friend bool operator==(const ListedVersion&, const ListedVersion&) = default;
};

struct PageVersions {
  ExGuid page;
  std::vector<PageVersion> versions;  // never empty
  friend bool operator==(const PageVersions&, const PageVersions&) = default;
};

// The versions the page's history root lists, in its order; none for a page the section lacks or without
// a history. Failures at 0: "A version proxy is unavailable", "A version history lists another kind of
// object", and the decoder's.
Result<std::vector<ListedVersion>> page_versions(const OpenSection& section, const ExGuid& page);
// Every listed page that has versions, in page-list order. The failures of list_pages and page_versions.
Result<std::vector<PageVersions>> section_page_versions(OpenSection& section);

// What a version's page model is built from: its one-space document, its one page, and the stored objects
// the document was decoded from.
struct VersionDocument {
  DecodedRevision document;
  ExGuid page;
  LoadedRevision objects;
};

// Failures at 0: "The page has no such version", "A version's revision is not stored", "A version's bytes
// lie outside the section", "Choose an object space containing one active page", and those of listing,
// parsing, loading and decoding.
Result<VersionDocument> page_version_document(const OpenSection& section, const ExGuid& page,
                                              const ExGuid& version);

namespace restore_outcome {
struct Restored {
  friend bool operator==(const Restored&, const Restored&) = default;
};
// The page lists no such version; nothing changed.
struct Missing {
  ExGuid version;
  friend bool operator==(const Missing&, const Missing&) = default;
};
}  // namespace restore_outcome
using RestoreOutcome = std::variant<restore_outcome::Restored, restore_outcome::Missing>;

inline constexpr const char* kRestoreIdentityInUse = "This restore identity already exists; restore with a new identity";

// Makes the version the page's working content, filing the content it replaces as a new version first
// (the next commit writes both). `author` names the new version's and the restored content's author.
// Failures at 0: "A failed edit left the section to be reopened"; listing's; "This version is still
// saving. Restore it in a moment." (its revision is queued); kRestoreIdentityInUse (zero GUID, or one
// whose identities the page already holds); those of finding and loading the version; the edit-time
// failures ("An edit time precedes the Unix epoch", "System time precedes the Unix epoch", "System time
// exceeds the Time32 range"); "A page never saved has no versions"; "The page has no version history";
// "The version history has no content"; and those of preparing, encoding, decoding and
// apply_object_changes. A failed restore leaves the section as it was.
Result<RestoreOutcome> restore_page_version(OpenSection& section, std::string_view author, const ExGuid& page,
                                            const ExGuid& version, const Guid& guid);

// The role-4 root (the revision metadata) decoded, when it is a RevisionMetadata; none without such a
// root or object. The decoder's failures.
Result<std::optional<kind::RevisionMetadata>> revision_metadata(const LoadedRevision& revision);
std::optional<kind::RevisionMetadata> revision_metadata(const DecodedRevision& revision);
// The GUID bytes exclusive-ored with `mask`; n unchanged.
ExGuid xor_guid(ExGuid& identity, const Guid& mask);

}  // namespace onestore
