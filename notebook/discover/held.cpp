#include "notebook/discover/held.hpp"

#include <set>

#include "onestore/document/decode.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/section/working.hpp"

namespace notebook {

namespace {

constexpr const char* kMissingRoot = "Missing notebook TOC root";
constexpr const char* kIncompleteReference = "Incomplete notebook TOC reference";
constexpr const char* kInvalidReference = "Invalid or duplicated notebook TOC reference";
constexpr std::uint32_t kNoColor = 0xFFFFFFFF;
constexpr std::uint32_t kContentRole = 1;
constexpr std::uint32_t kMetadataRole = 2;

template <class K>
const K* root_of(const onestore::DocumentRevision& revision, std::uint32_t role) {
  auto found = revision.roots.find(role);
  if (found == revision.roots.end()) return nullptr;
  return onestore::kind_of<K>(revision.objects, found->second);
}

onestore::Result<Held> toc_held(const onestore::Revisions& revisions, const onestore::DocumentRevision& active) {
  if (auto resolved = onestore::resolve_object_spaces(revisions); !resolved) return std::unexpected(resolved.error());
  const auto* root = root_of<onestore::kind::Toc>(active, kContentRole);
  if (!root) return onestore::fail(kMissingRoot, 0);
  held::Toc toc;
  toc.color = root->color;
  std::set<onestore::Guid> seen;
  for (const onestore::ExGuid& id : root->entries) {
    const auto* entry = onestore::kind_of<onestore::kind::Toc>(active.objects, id);
    if (!entry || !entry->identity || !entry->order) return onestore::fail(kIncompleteReference, 0);
    if (entry->filename && !onestore::is_valid_entry_name(*entry->filename)) return onestore::fail(kInvalidReference, 0);
    if (!seen.insert(*entry->identity).second) return onestore::fail(kInvalidReference, 0);
    toc.unresolved.push_back(TocReference{entry->filename, *entry->identity, *entry->order});
  }
  return toc;
}

// The name and colour the role-2 root records, when it is section metadata.
held::Section labelled_section(const onestore::DocumentRevision& active, const onestore::Guid& document) {
  held::Section section;
  if (const auto* metadata = root_of<onestore::kind::SectionMetadata>(active, kMetadataRole)) {
    section.name = metadata->name;
    if (metadata->color && *metadata->color != kNoColor) section.color = metadata->color;
  }
  section.document = document;
  return section;
}

onestore::Result<Held> section_held(const onestore::Revisions& revisions, const onestore::Document& document,
                                    const onestore::DocumentRevision& active) {
  // Locked before anything else: without the password the rest of the file tells nothing reliable.
  if (root_of<onestore::kind::Encrypted>(active, kContentRole)) return held::Locked{};
  if (auto resolved = onestore::resolve_object_spaces(revisions); !resolved) return std::unexpected(resolved.error());
  if (auto pages = onestore::section_pages(document); !pages) return std::unexpected(pages.error());
  return labelled_section(active, revisions.root.guid);
}

}  // namespace

onestore::Result<Held> held_of_store(const onestore::RevisionStore& store, bool is_toc) {
  auto revisions = onestore::read_revisions(store);
  if (!revisions) return std::unexpected(revisions.error());
  auto document = onestore::decode_document(*revisions);
  if (!document) return std::unexpected(document.error());
  auto active = onestore::active_root_object(*document, document->root);
  if (!active) return std::unexpected(active.error());
  if (is_toc) return toc_held(*revisions, **active);
  return section_held(*revisions, *document, **active);
}

onestore::ProtectionResult<held::Section> unlocked_section_held(std::vector<std::uint8_t> image,
                                                               const onestore::SectionProtection& key) {
  auto opened = onestore::open_protected_section_image(std::make_shared<onestore::ClearArena>(), std::move(image), key);
  if (!opened) return std::unexpected(opened.error());
  const onestore::ExGuid root = opened->root;
  auto working = onestore::working_revision(*opened, root);
  if (!working) return std::unexpected(onestore::ProtectionError::from_store(working.error()));
  return labelled_section((*working)->view.decoded, root.guid);
}

bool store_is_protected(const onestore::RevisionStore& store) {
  auto revisions = onestore::read_revisions(store);
  if (!revisions) return false;
  auto document = onestore::decode_document(*revisions);
  if (!document) return false;
  auto active = onestore::active_root_object(*document, document->root);
  return active && root_of<onestore::kind::Encrypted>(**active, kContentRole) != nullptr;
}

bool read_is_protected(const onestore::Result<onestore::RevisionStore>& parsed) {
  return parsed && store_is_protected(*parsed);
}

std::optional<HeaderProbe> probe_section_header(const Read& record) {
  if (!record.header || record.header->size() != kListingHeaderBytes) return std::nullopt;
  auto header = onestore::parse_store_header(*record.header);
  if (!header) return std::nullopt;
  return HeaderProbe{header->guidFile, header->guidAncestor};
}

}  // namespace notebook
