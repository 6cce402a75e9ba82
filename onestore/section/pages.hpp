// The pages of an open section: the page list with titles and levels, the page series the section root
// lists, the conflict pages hanging off each page with the changes they mark, and the one-space document
// of a page from which the page model is built (the page model itself is the page layer's: it takes
// what page_document gives).
//
// How a section stores its page list, as read here:
//   section root       role-1 root of the section's own space (Section): children -> the page series
//   page series        (PageSeries): object-space references -> the page spaces, in page-list order
//   page manifest      role-1 root of a page space (Manifest): contents -> the page node first;
//                      object-space references -> the spaces of the page's conflict pages
//   page metadata      role-2 root of a page space (Metadata): the cached title and the level
//   page node          (Page): the alternate title, consulted when the metadata has no title
//   conflict metadata  role-2 root of a conflict page's space (ConflictMetadata): title, author, and the
//                      creation time 0x18001C65 (a FILETIME) among its own properties
// A conflicting change is an object of the conflict page whose own properties carry 0x88001D96.
//
// The section's own space is read through its working revision, so page-list changes not yet committed
// show; every page space is read as the section holds it (its working objects, or its stored revision).
// Only the objects the list shows are decoded: the metadata, and the manifest and page node when needed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

struct PageListEntry {
  std::string title;  // without object placeholders; empty when none is stored
  ExGuid page;        // the page's object space
  std::uint32_t level = 1;
  friend bool operator==(const PageListEntry&, const PageListEntry&) = default;
};

struct ConflictPage {
  ExGuid space;
  std::optional<std::uint64_t> created;  // FILETIME
  std::string title;
  std::string author;
  std::vector<ExGuid> marked;  // ascending
  friend bool operator==(const ConflictPage&, const ConflictPage&) = default;
};

struct PageConflicts {
  ExGuid page;
  std::vector<ConflictPage> conflicts;  // never empty; the manifest's order reversed
  friend bool operator==(const PageConflicts&, const PageConflicts&) = default;
};

// The page spaces the section's page series list, in order (a space may repeat). "Section root is
// unavailable" at 0 when the section space's working revision has no role-1 root object; the failures of
// working_revision.
Result<std::vector<ExGuid>> section_page_spaces(OpenSection& section);

// Failures at 0: those of section_page_spaces, "Object space has no active default revision" for a listed
// space the section does not hold, and the decoder's.
Result<std::vector<PageListEntry>> list_pages(OpenSection& section);
// The identities the section root's children name, ascending and once each.
Result<std::set<ExGuid>> section_root_children(OpenSection& section);
// Every listed page that has conflict pages, in page-list order. Failures: those of list_pages, and
// those of the decoder and the property-set parser.
Result<std::vector<PageConflicts>> list_pages_with_metadata(OpenSection& section);

// One object space's revision decoded as a one-space document: its roots by role and its objects (the
// document decoder's checks apply to a stored revision; a working revision gives its view).
Result<DecodedRevision> decode_space_revision(const OpenSection& section, const ExGuid& space);

// What the page model of a page is built from: the page space's document and its one page.
struct PageDocument {
  DecodedRevision document;
  ExGuid page;
};

inline constexpr const char* kOneActivePage = "Choose an object space containing one active page";

// Failures at 0: "Object space has no active default revision", the decoder's, and kOneActivePage when the
// space's manifest lists no page or more than one.
Result<PageDocument> page_document(const OpenSection& section, const ExGuid& space);

// The pages of a decoded page space: the contents of its role-1 root, when that is a Manifest, that are
// Page objects; none without such a root.
std::vector<ExGuid> manifest_pages(const DecodedRevision& document);

}  // namespace onestore
