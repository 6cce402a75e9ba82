// The small services the notebook interface, the background engine and the application call when they
// deal with one section: the pages of a section file read without opening it for editing (for the search
// index and the recycle bin), whether a table of contents lists a section, a page turned back into the
// operation that re-creates it (merge/page_copies.hpp's), whether a file's object spaces resolve, and a
// library failure handed to code that expects an I/O failure. Where a section's cache lies is the replica
// layout's (replicas.hpp).
//
// What stays true:
// - A snapshot lists the pages of the section's page series in page-list order, each read from the active
//   revision of its own object space. A page that cannot be read (its space has no active revision, its
//   revision does not load or decode, its model cannot be built) is left out, so one page another writer
//   left unfinished never hides the others; only a file whose store or section root cannot be read fails,
//   as Document with the store failure.
// - Summaries own everything they hold: they outlive the bytes they were read from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/errors/notebook_error.hpp"
// The section operation that re-creates a page (import_page_op) is the page copies' one.
#include "notebook/merge/page_copies.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// One page of a section file as read without opening the section.
struct PageSummary {
  onestore::Page page;
  std::optional<std::uint32_t> created;  // Time32: the creation time the page's own object stores
  onestore::ExGuid space;                // the page's object space
  // Time32: the latest last-modified time among the objects of the page's revision, which every edit
  // stamps on what it changes; none when no object stores one.
  std::optional<std::uint32_t> modified;
  friend bool operator==(const PageSummary&, const PageSummary&) = default;
};

// The budget of decrypting a section for a snapshot: spins, bytes, objects.
inline constexpr onestore::WorkBudget kSnapshotBudget{1'000'000, 268'435'456, 1'000'000};

// The pages of a section file. Document: the store does not parse, its revisions do not read, a
// transaction's checksum is damaged, or the section's own space has no readable root that is a section.
NotebookResult<std::vector<PageSummary>> open_section_snapshot(std::span<const std::uint8_t> bytes);
// The same for a password-protected section file under its unlocked protection, decrypted under
// kSnapshotBudget. A decryption failure with a store failure is Document; one without (the protection is
// not the file's, the file is not protected, the budget ran out) is Protected.
NotebookResult<std::vector<PageSummary>> open_protected_snapshot(std::span<const std::uint8_t> bytes,
                                                                 const onestore::SectionProtection& protection);

// Whether the table of contents in `bytes` lists an entry with this identity: false when its root object
// is not a table of contents or lists nothing. Document: the file does not parse, read or decode, or its
// root space has no active revision.
NotebookResult<bool> toc_lists_guid(std::span<const std::uint8_t> bytes, const onestore::Guid& identity);
// Every identity the table of contents in `bytes` lists, in its root's order, with the failures of
// toc_lists_guid (which asks this).
NotebookResult<std::vector<onestore::Guid>> toc_listed_guids(std::span<const std::uint8_t> bytes);
// The same entries with the file or folder name each gives (empty when it gives none).
struct ListedTocEntry {
  onestore::Guid identity;
  std::string filename;
  friend bool operator==(const ListedTocEntry&, const ListedTocEntry&) = default;
};
NotebookResult<std::vector<ListedTocEntry>> toc_listed_entries(std::span<const std::uint8_t> bytes);

// The object spaces' references checked (resolve_object_spaces); a protected section's encrypted objects
// are decrypted with its key for the check, and the clear forms go when it returns.
NotebookResult<void> resolve_section_spaces(const onestore::RevisionStore& store, const onestore::Revisions& revisions,
                                            const std::optional<SectionKey>& key);

// The failure as an I/O failure whose message is the failure's display text. Io, Remote and RemoteIo keep
// the kind of the I/O failure they carry (callers branch on it); every other kind becomes Other.
IoError notebook_error_to_io(const NotebookError& error);

}  // namespace notebook
