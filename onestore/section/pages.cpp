#include "onestore/section/pages.hpp"

#include <cstring>
#include <utility>
#include <variant>

#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/section/working.hpp"

namespace onestore {

namespace {

constexpr const char* kNoActiveRevision = "Object space has no active default revision";

// One object space as the section holds it, with the decoding of single objects the page list needs.
class SpaceReader {
 public:
  SpaceReader(const OpenSection& section, const ObjectSpaceState& state, const PayloadSource& stored_payloads) {
    if (const auto* working = std::get_if<WorkingRevision>(&state.revision)) {
      objects_ = &working->objects.revision;
      view_ = &working->view;
      working_payloads_.emplace(working_payloads(section, *working));
      payloads_ = &*working_payloads_;
    } else {
      objects_ = &std::get<StoredSpaceRevision>(state.revision).objects;
      payloads_ = &stored_payloads;
    }
  }

  const LoadedRevision& objects() const { return *objects_; }

  // The object's decoded form; nothing when the revision does not hold it.
  Result<std::optional<DocumentObject>> decode(const ExGuid& id) const {
    if (view_) {
      if (auto found = view_->decoded.objects.find(id); found != view_->decoded.objects.end()) {
        return std::optional<DocumentObject>(found->second);
      }
    }
    auto stored = objects_->objects.find(id);
    if (stored == objects_->objects.end()) return std::optional<DocumentObject>{};
    auto decoded = decode_kind(stored->second, false, *payloads_);
    if (!decoded) return std::unexpected(decoded.error());
    return std::optional<DocumentObject>(std::move(*decoded));
  }

  // The root of `role`, decoded; nothing when there is none or the revision lacks its object.
  Result<std::optional<DocumentObject>> decode_root(std::uint32_t role) const {
    auto root = objects_->roots.find(role);
    if (root == objects_->roots.end()) return std::optional<DocumentObject>{};
    return decode(root->second);
  }

 private:
  const LoadedRevision* objects_ = nullptr;
  const ActiveView* view_ = nullptr;
  const PayloadSource* payloads_ = nullptr;
  std::optional<PayloadSource> working_payloads_;
};

Result<const ObjectSpaceState*> space_state(const OpenSection& section, const ExGuid& space) {
  auto found = section.spaces.find(space);
  if (found == section.spaces.end()) return fail(kNoActiveRevision, 0);
  return &found->second;
}

// The section root of the section space's working revision.
Result<std::pair<WorkingRevision*, const DocumentObject*>> section_root(OpenSection& section) {
  auto working = working_revision(section, section.root);
  if (!working) return std::unexpected(working.error());
  const LoadedRevision& objects = (*working)->objects.revision;
  auto root = objects.roots.find(1);
  if (root == objects.roots.end() || !objects.objects.contains(root->second)) {
    return fail("Section root is unavailable", 0);
  }
  auto decoded = (*working)->view.decoded.objects.find(root->second);
  if (decoded == (*working)->view.decoded.objects.end()) {
    end_on_broken("active view invariant", "every working object is decoded");
  }
  return std::pair<WorkingRevision*, const DocumentObject*>{*working, &decoded->second};
}

// A conflicting change's mark among the object's own stored properties.
Result<bool> marked_as_conflicting(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return false;
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->sets.empty()) return false;
  for (const PropertyEntry& entry : parsed->sets.front()) {
    if (entry.id == kConflictingChangeFlag) return true;
  }
  return false;
}

// The conflict metadata's creation time: the first own property with that id holding exactly 8 bytes.
Result<std::optional<std::uint64_t>> conflict_created(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return std::optional<std::uint64_t>{};
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->sets.empty()) return std::optional<std::uint64_t>{};
  for (const PropertyEntry& entry : parsed->sets.front()) {
    const auto* bytes = std::get_if<property_value::Bytes>(&entry.value);
    if (entry.id != kSectionCreatedPid || !bytes || bytes->bytes.size() != 8) continue;
    return std::optional<std::uint64_t>(load_u64(bytes->bytes.data()));
  }
  return std::optional<std::uint64_t>{};
}

}  // namespace

Result<std::vector<ExGuid>> section_page_spaces(OpenSection& section) {
  auto root = section_root(section);
  if (!root) return std::unexpected(root.error());
  const auto& [working, section_node] = *root;
  std::vector<ExGuid> spaces;
  for (const ExGuid& child : section_node->children) {
    auto series = working->view.decoded.objects.find(child);
    if (series == working->view.decoded.objects.end()) continue;
    spaces.insert(spaces.end(), series->second.child_spaces.begin(), series->second.child_spaces.end());
  }
  return spaces;
}

namespace {

// One listed page, the state the section holds for it, and its manifest when the listing decoded it.
struct ListedPage {
  PageListEntry entry;
  const ObjectSpaceState* state = nullptr;
  std::optional<std::optional<DocumentObject>> manifest;  // outer: not decoded yet
};

Result<std::vector<ListedPage>> listed_pages(OpenSection& section, const PayloadSource& payloads) {
  auto spaces = section_page_spaces(section);
  if (!spaces) return std::unexpected(spaces.error());
  std::vector<ListedPage> pages;
  pages.reserve(spaces->size());
  for (const ExGuid& space : *spaces) {
    auto state = space_state(section, space);
    if (!state) return std::unexpected(state.error());
    const SpaceReader reader(section, **state, payloads);
    ListedPage& page = pages.emplace_back(ListedPage{PageListEntry{{}, space, 1}, *state, std::nullopt});
    std::optional<std::string> title;
    auto metadata = reader.decode_root(2);
    if (!metadata) return std::unexpected(metadata.error());
    if (*metadata) {
      if (const auto* kind = kind_of<kind::Metadata>(**metadata)) {
        page.entry.level = kind->level.value_or(1);
        title = kind->title;
      }
    }
    if (!title) {
      auto manifest = reader.decode_root(1);
      if (!manifest) return std::unexpected(manifest.error());
      if (*manifest && !(*manifest)->contents.empty()) {
        auto node = reader.decode((*manifest)->contents.front());
        if (!node) return std::unexpected(node.error());
        if (*node) {
          if (const auto* kind = kind_of<kind::Page>(**node)) title = kind->alternate_title;
        }
      }
      page.manifest = std::move(*manifest);
    }
    page.entry.title = visible_text(title.value_or(std::string()));
  }
  return pages;
}

}  // namespace

Result<std::vector<PageListEntry>> list_pages(OpenSection& section) {
  auto pages = listed_pages(section, file_data_payloads(section.file_data));
  if (!pages) return std::unexpected(pages.error());
  std::vector<PageListEntry> entries;
  entries.reserve(pages->size());
  for (ListedPage& page : *pages) entries.push_back(std::move(page.entry));
  return entries;
}

Result<std::set<ExGuid>> section_root_children(OpenSection& section) {
  auto root = section_root(section);
  if (!root) return std::unexpected(root.error());
  return std::set<ExGuid>(root->second->children.begin(), root->second->children.end());
}

Result<std::vector<PageConflicts>> list_pages_with_metadata(OpenSection& section) {
  const PayloadSource payloads = file_data_payloads(section.file_data);
  auto pages = listed_pages(section, payloads);
  if (!pages) return std::unexpected(pages.error());
  std::vector<PageConflicts> listed;
  for (ListedPage& listed_page : *pages) {
    const PageListEntry& entry = listed_page.entry;
    if (!listed_page.manifest) {
      auto decoded = SpaceReader(section, *listed_page.state, payloads).decode_root(1);
      if (!decoded) return std::unexpected(decoded.error());
      listed_page.manifest = std::move(*decoded);
    }
    const std::optional<DocumentObject>& manifest = *listed_page.manifest;
    if (!manifest) continue;
    PageConflicts page{entry.page, {}};
    const std::vector<ExGuid>& spaces = manifest->child_spaces;
    for (auto space = spaces.rbegin(); space != spaces.rend(); ++space) {
      auto held = section.spaces.find(*space);
      if (held == section.spaces.end()) continue;
      const SpaceReader conflict(section, held->second, payloads);
      auto metadata = conflict.decode_root(2);
      if (!metadata) return std::unexpected(metadata.error());
      const auto* kind = *metadata ? kind_of<kind::ConflictMetadata>(**metadata) : nullptr;
      if (!kind) continue;
      const StoredObject& stored = conflict.objects().objects.at(conflict.objects().roots.at(2));
      auto created = conflict_created(stored);
      if (!created) return std::unexpected(created.error());
      ConflictPage found{*space, *created, kind->title.value_or(std::string()), kind->author.value_or(std::string()), {}};
      for (const auto& [id, object] : conflict.objects().objects) {
        auto marked = marked_as_conflicting(object);
        if (!marked) return std::unexpected(marked.error());
        if (*marked) found.marked.push_back(id);
      }
      page.conflicts.push_back(std::move(found));
    }
    if (!page.conflicts.empty()) listed.push_back(std::move(page));
  }
  return listed;
}

Result<DecodedRevision> decode_space_revision(const OpenSection& section, const ExGuid& space) {
  auto state = space_state(section, space);
  if (!state) return std::unexpected(state.error());
  if (const auto* working = std::get_if<WorkingRevision>(&(*state)->revision)) return working->view.decoded;
  return decode_revision(space, std::get<StoredSpaceRevision>((*state)->revision).objects, false,
                         file_data_payloads(section.file_data));
}

Result<PageDocument> page_document(const OpenSection& section, const ExGuid& space) {
  auto state = space_state(section, space);
  if (!state) return std::unexpected(state.error());
  auto document = decode_space_revision(section, space);
  if (!document) return std::unexpected(document.error());
  std::vector<ExGuid> pages;
  if (const auto* working = std::get_if<WorkingRevision>(&(*state)->revision)) {
    pages = working->view.roots;
  } else {
    pages = manifest_pages(*document);
  }
  if (pages.size() != 1) return fail(kOneActivePage, 0);
  return PageDocument{std::move(*document), pages.front()};
}

std::vector<ExGuid> manifest_pages(const DecodedRevision& document) {
  std::vector<ExGuid> pages;
  auto root = document.roots.find(1);
  if (root == document.roots.end()) return pages;
  auto manifest = document.objects.find(root->second);
  if (manifest == document.objects.end() || !kind_of<kind::Manifest>(manifest->second)) return pages;
  for (const ExGuid& id : manifest->second.contents) {
    auto page = document.objects.find(id);
    if (page != document.objects.end() && kind_of<kind::Page>(page->second)) pages.push_back(id);
  }
  return pages;
}

}  // namespace onestore
