// Section snapshots, the table-of-contents lookup, page re-creation and the I/O form of failures.
//
// A snapshot walks the page list as the section stores it, reading one object space at a time:
//   section space   role-1 root of its active revision: the section node (Section), whose children are the
//                   page series (PageSeries) in page-list order; each series lists page spaces
//   page space      role-1 root of its active revision: the page manifest (Manifest), whose contents name
//                   the page node (Page); the page's creation time is the node's own Time32 (0x14001D09)
// Each space is decoded alone instead of the whole document at once: decoding the document refuses a file
// in which any listed space lacks an active revision, and the snapshot must still list the other pages.
#include "notebook/cache/section_services.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <variant>

#include "onestore/document/decode.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/copy.hpp"
#include "onestore/protected/cache.hpp"
#include "onestore/protected/decrypt.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/pages/placement.hpp"

namespace notebook {

namespace {

using onestore::ExGuid;

// How a space's revision is loaded: straight from the store, or with its payloads decrypted.
struct SpaceReader {
  const onestore::Revisions& revisions;
  std::function<onestore::Result<onestore::LoadedRevision>(const ExGuid& space, const ExGuid& revision)> load;
  onestore::PayloadSource payloads;
};

// The decoded revision views the loaded one, so both are kept together.
struct ReadSpace {
  onestore::LoadedRevision stored;
  onestore::DecodedRevision decoded;
};

onestore::Result<std::unique_ptr<ReadSpace>> read_space(const SpaceReader& reader, const ExGuid& space) {
  auto revision = onestore::active_default_revision(reader.revisions, space);
  if (!revision) return std::unexpected(revision.error());
  auto loaded = reader.load(space, *revision);
  if (!loaded) return std::unexpected(loaded.error());
  auto read = std::make_unique<ReadSpace>();
  read->stored = std::move(*loaded);
  auto decoded = onestore::decode_revision(space, read->stored, false, reader.payloads);
  if (!decoded) return std::unexpected(decoded.error());
  read->decoded = std::move(*decoded);
  return read;
}

const onestore::DocumentObject* role_root(const onestore::DecodedRevision& revision) {
  auto root = revision.roots.find(1);
  if (root == revision.roots.end()) return nullptr;
  auto found = revision.objects.find(root->second);
  return found == revision.objects.end() ? nullptr : &found->second;
}

std::unexpected<NotebookError> document_failure(const char* message) {
  return std::unexpected(NotebookError(onestore::Error{0, message}));
}

// An encrypted definition views its ciphertext in the file's bytes; the summary takes a copy of its own.
void own_ciphertexts(onestore::Page& page) {
  for (auto& [id, definition] : page.definitions) {
    auto* encrypted = std::get_if<onestore::kind::Encrypted>(&definition.kind);
    if (!encrypted || encrypted->held) continue;
    encrypted->held = std::make_shared<const std::vector<std::uint8_t>>(encrypted->ciphertext.begin(),
                                                                         encrypted->ciphertext.end());
    encrypted->ciphertext = *encrypted->held;
  }
}

// The readable pages of one page space, in its manifest's order.
void add_space_pages(const SpaceReader& reader, const ExGuid& space, std::vector<PageSummary>& out) {
  auto read = read_space(reader, space);
  if (!read) return;  // no active revision, or one that does not load or decode: the page is left out
  const onestore::DocumentObject* manifest = role_root((*read)->decoded);
  if (!manifest || !onestore::kind_of<onestore::kind::Manifest>(*manifest)) return;
  for (const ExGuid& id : manifest->contents) {
    const auto found = (*read)->decoded.objects.find(id);
    if (found == (*read)->decoded.objects.end() || !onestore::kind_of<onestore::kind::Page>(found->second)) continue;
    auto page = onestore::page_model((*read)->decoded, id, &(*read)->stored.objects);
    if (!page) continue;
    own_ciphertexts(*page);
    out.push_back(PageSummary{std::move(*page), found->second.created, space, onestore::latest_modified((*read)->decoded)});
  }
}

NotebookResult<std::vector<PageSummary>> page_summaries(const SpaceReader& reader) {
  auto root = read_space(reader, reader.revisions.root);
  if (!root) return notebook_fail(root.error());
  const onestore::DocumentObject* section = role_root((*root)->decoded);
  if (!section) return document_failure("Section root is unavailable");
  // A protected section read without its key has nothing to show.
  if (onestore::kind_of<onestore::kind::Encrypted>(*section)) return std::vector<PageSummary>{};
  if (!onestore::kind_of<onestore::kind::Section>(*section)) return document_failure("Expected a section document");

  std::vector<PageSummary> pages;
  std::set<ExGuid> read_spaces;  // a space listed twice is listed once
  for (const ExGuid& series_id : section->children) {
    const auto series = (*root)->decoded.objects.find(series_id);
    if (series == (*root)->decoded.objects.end()) return document_failure("Page series is unavailable");
    if (!onestore::kind_of<onestore::kind::PageSeries>(series->second)) {
      return document_failure("Section child is not a page series");
    }
    for (const ExGuid& space : series->second.child_spaces) {
      if (read_spaces.insert(space).second) add_space_pages(reader, space, pages);
    }
  }
  return pages;
}

// Store failures of decryption are the document's; the others are the protection's.
NotebookError decryption_failure(const onestore::ProtectionError& error) {
  if (error.kind == onestore::ProtectionError::Kind::Store) return NotebookError(error.store);
  return NotebookError(error);
}

}  // namespace

NotebookResult<std::vector<PageSummary>> open_section_snapshot(std::span<const std::uint8_t> bytes) {
  auto store = onestore::parse_store(bytes);
  if (!store) return notebook_fail(store.error());
  if (!store->crc_mismatches.empty()) return document_failure("Document transaction checksum mismatch");
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  const SpaceReader reader{*revisions,
                           [&](const ExGuid& space, const ExGuid& revision) {
                             return onestore::load_revision(*revisions, space, revision);
                           },
                           onestore::PayloadSource::store(*store)};
  return page_summaries(reader);
}

NotebookResult<std::vector<PageSummary>> open_protected_snapshot(std::span<const std::uint8_t> bytes,
                                                                 const onestore::SectionProtection& protection) {
  auto store = onestore::parse_store(bytes);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  onestore::WorkBudget budget = kSnapshotBudget;
  auto clear = onestore::decrypt_protected_revision(*revisions, protection, budget);
  if (!clear) return std::unexpected(decryption_failure(clear.error()));
  const SpaceReader reader{*revisions,
                           [&](const ExGuid& space, const ExGuid& revision) {
                             return onestore::load_protected_revision(*clear, space, revision);
                           },
                           onestore::PayloadSource::decrypted_map(clear->state.files)};
  return page_summaries(reader);
}

NotebookResult<std::vector<ListedTocEntry>> toc_listed_entries(std::span<const std::uint8_t> bytes) {
  auto store = onestore::parse_store(bytes);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  auto document = onestore::decode_document(*revisions);
  if (!document) return notebook_fail(document.error());
  auto revision = onestore::active_root_object(*document, document->root);
  if (!revision) return notebook_fail(revision.error());
  const onestore::DocumentObject* root = role_root(**revision);
  const auto* toc = root ? onestore::kind_of<onestore::kind::Toc>(*root) : nullptr;
  std::vector<ListedTocEntry> listed;
  if (!toc) return listed;
  for (const ExGuid& entry : toc->entries) {
    const auto* held = onestore::kind_of<onestore::kind::Toc>((*revision)->objects, entry);
    if (held && held->identity) listed.push_back(ListedTocEntry{*held->identity, held->filename.value_or("")});
  }
  return listed;
}

NotebookResult<std::vector<onestore::Guid>> toc_listed_guids(std::span<const std::uint8_t> bytes) {
  auto entries = toc_listed_entries(bytes);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<onestore::Guid> listed;
  listed.reserve(entries->size());
  for (const ListedTocEntry& entry : *entries) listed.push_back(entry.identity);
  return listed;
}

NotebookResult<bool> toc_lists_guid(std::span<const std::uint8_t> bytes, const onestore::Guid& identity) {
  auto listed = toc_listed_guids(bytes);
  if (!listed) return std::unexpected(std::move(listed.error()));
  return std::find(listed->begin(), listed->end(), identity) != listed->end();
}

IoError notebook_error_to_io(const NotebookError& error) {
  IoErrorKind kind = IoErrorKind::Other;
  if (const IoError* carried = error.io()) {
    kind = carried->kind;
  } else if (const auto* remote = std::get_if<notebook_error::Remote>(&error.value)) {
    kind = remote->error.kind;
  }
  return IoError(kind, to_string(error));
}

NotebookResult<void> resolve_section_spaces(const onestore::RevisionStore& store, const onestore::Revisions& revisions,
                                            const std::optional<SectionKey>& key) {
  if (!key) return lift(onestore::resolve_object_spaces(revisions));
  auto payloads = onestore::open_payload_cache(store, *key);
  if (!payloads) return notebook_fail(payloads.error());
  onestore::ClearArena arena;
  return lift(onestore::resolve_object_spaces(revisions, onestore::decrypting_transform(**payloads, arena)));
}

}  // namespace notebook
