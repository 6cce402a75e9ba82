// Decodes revisions and whole stores into the typed document and lists a section's pages.
//
// How a section lies in a store, as the decoders walk it:
//   root object space, default context -> revision; its role-1 root is the Section (kSectionJcid)
//     Section.children           -> PageSeries objects (kPageSeriesJcid) of the same revision
//     PageSeries.child_spaces    -> page object spaces (kChildSpacesPid, object-space references)
//   page object space, default context -> revision; its role-1 root is the page Manifest (kManifestJcid)
//     Manifest.contents          -> the Page (kPageJcid) of the same revision
//     Manifest.history           -> a context of the page space (kVersionContextPid, context reference),
//                                   normally the version-history context, whose revision's root is a
//                                   VersionHistory
//     VersionProxy.context       -> a context of the same space whose revision's root is an older Manifest
// Object-space references send the whole-store walk to (that space, default context); context references
// to (this space, that context). Each (space, context) pair is handled once, each revision decoded once.
//
// Within one revision only object references are followed. An encrypted object cannot be read, so the
// walk stops there, the revision's reachability check is skipped, and what lies behind it stays out of
// the decoded objects. A protected section is decoded the same way from the clear objects that its
// decryption supplies, with file payloads from the decrypted files.
//
// Reachability: without an encrypted object, the revision's stored reference counts must equal what the
// walk finds (a root's role counts one, each object reference one), no object may be the root of two
// roles, and the references must not form a cycle; these are checked after the walk, in that order, with
// the messages the reading side's recount gives. Each object's property set is parsed once, by the walk,
// and its sets handed to the decoding.
#include "onestore/document/decode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/readers.hpp"
#include "onestore/read/properties.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kDefaultRole = 1;
constexpr std::uint16_t kTaskTagBit = 4;

// The role-1 root object of a revision, if declared and decoded.
const DocumentObject* default_root(const DocumentRevision& revision) {
  auto root = revision.roots.find(kDefaultRole);
  if (root == revision.roots.end()) return nullptr;
  auto object = revision.objects.find(root->second);
  return object == revision.objects.end() ? nullptr : &object->second;
}

// --- One revision ---

// The objects of a loaded revision by position, in ascending identity (the map's order), so that a walk
// over them keeps its state in arrays.
class ObjectIndex {
 private:
  auto id_at() const {
    return [this](std::uint32_t at) -> const ExGuid& { return ids_[at]; };
  }

 public:
  static constexpr std::uint32_t kMissing = IdPositions::kMissing;

  // From a loaded revision's map.
  void reset(const std::map<ExGuid, StoredObject>& objects) {
    start(objects.size());
    for (const auto& [id, object] : objects) add(id, object);
  }
  // From a flat load, through its order by identity.
  void reset(const LoadedObjects& loaded) {
    start(loaded.objects.size());
    for (const std::uint32_t at : loaded.order) add(loaded.objects[at].first, loaded.objects[at].second);
  }

  std::uint32_t size() const { return static_cast<std::uint32_t>(ids_.size()); }
  const ExGuid& id(std::uint32_t at) const { return ids_[at]; }
  const StoredObject& object(std::uint32_t at) const { return *objects_[at]; }
  // The position of `id`, or kMissing.
  std::uint32_t position(const ExGuid& id) const { return positions_.find(id, id_at()); }

 private:
  void start(std::size_t size) {
    ids_.clear();
    objects_.clear();
    ids_.reserve(size);
    objects_.reserve(size);
    positions_.reset(size);
  }
  // The next object in ascending identity.
  void add(const ExGuid& id, const StoredObject& object) {
    positions_.add(id, static_cast<std::uint32_t>(ids_.size()), id_at());
    ids_.push_back(id);
    objects_.push_back(&object);
  }

  IdPositions positions_;
  std::vector<ExGuid> ids_;
  std::vector<const StoredObject*> objects_;
};

// What the walk learns of each object it visits: its references, resolved once from the property sets
// that the walk parses and hands straight to the decoding.
struct Visited {
  bool visited = false;
  bool encrypted = false;
  std::vector<ExGuid> object_spaces;
  std::vector<ExGuid> contexts;
  std::uint32_t first_edge = 0;  // [first_edge, end_edge) of the walk's edges: its object references
  std::uint32_t end_edge = 0;
};

// The state of decoding one revision, kept from one revision to the next so that its buffers are reused.
struct RevisionWork {
  ObjectIndex index;
  std::vector<Visited> visited;   // by position in the index
  std::vector<std::uint32_t> edges;  // positions, in the order the objects reference them
  std::vector<std::uint32_t> stack;
  std::vector<ExGuid> references;  // one object's object references
  PropertySet parsed;  // one object's property sets; their lists, and the spares, serve object after object
  std::vector<std::vector<PropertyEntry>> spare_lists;
  std::vector<std::uint32_t> counts;
  std::vector<std::uint32_t> remaining;
  std::vector<std::uint32_t> ready;
  std::vector<DocumentObject*> nodes;  // by position: a visited object's place among the decoded objects
  std::uint32_t visited_count = 0;
  bool met_encrypted = false;
  // The first failure of decoding in ascending identity, reported once the walk and the counts pass.
  std::uint32_t failed_at = ObjectIndex::kMissing;
  std::optional<Error> failure;
  // The decoded objects the checks after decoding look at, in ascending identity: rich text and objects
  // with note tags; and manifests with a history and version proxies, for the whole-store check.
  std::vector<const DocumentObject*> checked;
  std::vector<const DocumentObject*> versioned;
};

// Decodes the object at `at` into its place among the decoded objects, its sets parsed already when it is Plain; a
// failure is kept when it comes before the one kept so far.
void decode_visited(std::uint32_t at, PropertySet* parsed, bool decode_toc, const PayloadSource& payloads,
                    RevisionWork& work) {
  DocumentObject& object = *work.nodes[at];
  auto read = document_detail::decode_object(work.index.object(at), parsed ? &parsed->sets : nullptr, decode_toc,
                                             payloads, object);
  if (!read && at < work.failed_at) {
    work.failed_at = at;
    work.failure = read.error();
  }
}

// From the roots through object references, depth first; each object's references are resolved in set
// order, then property order, as resolve_property_references lists them. Each object is decoded as it
// is met, while its bytes and parsed sets are at hand; a decoding failure waits for the walk and the
// reference checks, which come first.
Result<void> walk_revision(const std::map<std::uint32_t, ExGuid>& roots, bool decode_toc, const PayloadSource& payloads,
                           RevisionWork& work, DecodedRevision& decoded) {
  const ObjectIndex& index = work.index;
  work.visited.assign(index.size(), Visited{});
  // Every object gets its place first, in one block and in ascending identity, so that a revision's
  // objects lie together in memory; the places of objects left unvisited go afterwards.
  work.nodes.resize(index.size());
  decoded.objects.reserve(index.size());
  for (std::uint32_t at = 0; at < index.size(); ++at) work.nodes[at] = &decoded.objects.append(index.id(at));
  work.edges.clear();
  work.stack.clear();
  work.visited_count = 0;
  work.met_encrypted = false;
  work.failed_at = ObjectIndex::kMissing;
  work.failure.reset();

  for (const auto& [role, root] : roots) work.stack.push_back(index.position(root));
  while (!work.stack.empty()) {
    const std::uint32_t at = work.stack.back();
    work.stack.pop_back();
    if (at == ObjectIndex::kMissing) return fail("Document object has no declaration", 0);
    Visited& entry = work.visited[at];
    if (entry.visited) continue;
    entry.visited = true;
    ++work.visited_count;
    entry.first_edge = entry.end_edge = static_cast<std::uint32_t>(work.edges.size());
    const StoredObject& object = index.object(at);
    if (std::holds_alternative<object_data::Encrypted>(object.data)) {
      work.met_encrypted = true;
      entry.encrypted = true;
      decode_visited(at, nullptr, decode_toc, payloads, work);
      continue;
    }
    const auto* plain = std::get_if<object_data::Plain>(&object.data);
    if (!plain) {  // file data has no property set
      decode_visited(at, nullptr, decode_toc, payloads, work);
      continue;
    }
    if (auto parsed = parse_property_set_into(plain->bytes, work.parsed, work.spare_lists); !parsed) {
      return std::unexpected(parsed.error());
    }
    const GlobalIdTable& table = document_detail::id_table(object.global_ids);
    work.references.clear();
    for (const auto& set : work.parsed.sets) {
      for (const PropertyEntry& property : set) {
        const auto* refs = std::get_if<property_value::References>(&property.value);
        if (!refs) continue;
        std::vector<ExGuid>& into = refs->stream == ReferenceStream::Objects        ? work.references
                                    : refs->stream == ReferenceStream::ObjectSpaces ? entry.object_spaces
                                                                                    : entry.contexts;
        auto resolved = document_detail::append_ex_guids(refs->ids, table, into);
        if (!resolved) return std::unexpected(resolved.error());
      }
    }
    for (const ExGuid& target : work.references) {
      const std::uint32_t position = index.position(target);
      if (position != ObjectIndex::kMissing) work.edges.push_back(position);
      work.stack.push_back(position);
    }
    entry.end_edge = static_cast<std::uint32_t>(work.edges.size());
    decode_visited(at, &work.parsed, decode_toc, payloads, work);
  }
  if (work.visited_count != index.size()) {
    decoded.objects.erase_if([&work, &index](const DocumentObjects::value_type& object) {
      return !work.visited[index.position(object.first)].visited;
    });
  }
  return {};
}

// The stored reference counts must be those of the graph the walk found (a root's role counts one, each
// object reference one), no object may be the root of two roles, and the graph must be acyclic.
Result<void> check_reference_counts(const std::map<std::uint32_t, ExGuid>& roots, RevisionWork& work) {
  const ObjectIndex& index = work.index;
  work.counts.assign(index.size(), 0);
  for (const auto& [role, root] : roots) {
    std::uint32_t& share = work.counts[index.position(root)];
    if (share != 0) return fail("Object is the root of multiple roles", 0);
    share = 1;
  }
  for (const std::uint32_t target : work.edges) {
    if (work.counts[target] == std::numeric_limits<std::uint32_t>::max()) {
      return fail("Object reference count overflows", 0);
    }
    ++work.counts[target];
  }
  // Kahn's method: with each root's role share taken away, an acyclic graph lets every object be taken
  // once all objects referring to it have been.
  work.remaining = work.counts;
  for (const auto& [role, root] : roots) --work.remaining[index.position(root)];
  work.ready.clear();
  for (std::uint32_t at = 0; at < index.size(); ++at) {
    if (work.visited[at].visited && work.remaining[at] == 0) work.ready.push_back(at);
  }
  std::uint32_t taken = 0;
  while (!work.ready.empty()) {
    const std::uint32_t at = work.ready.back();
    work.ready.pop_back();
    ++taken;
    for (std::uint32_t e = work.visited[at].first_edge; e < work.visited[at].end_edge; ++e) {
      if (--work.remaining[work.edges[e]] == 0) work.ready.push_back(work.edges[e]);
    }
  }
  if (taken != work.visited_count) return fail("Object references form a cycle", 0);
  for (std::uint32_t at = 0; at < index.size(); ++at) {
    if (work.visited[at].visited && index.object(at).ref_count != work.counts[at]) {
      return fail("Stored object reference count disagrees with the reachable graph", 0);
    }
  }
  return {};
}

// --- Cross-object checks of one decoded revision ---

// The decoded object of `id` as the kind K, or null: found by position rather than among the decoded objects.
template <class K>
const K* decoded_kind(const RevisionWork& work, const ExGuid& id) {
  const std::uint32_t at = work.index.position(id);
  if (at == ObjectIndex::kMissing || !work.visited[at].visited) return nullptr;
  return kind_of<K>(*work.nodes[at]);
}

Result<void> check_text_styles(const RevisionWork& work, const kind::RichText& text) {
  static constexpr const char* kNotStyle = "Text formatting does not reference a style";
  if (text.paragraph_style && !decoded_kind<kind::Style>(work, *text.paragraph_style)) {
    return fail(kNotStyle, 0);
  }
  for (const TextRun& run : text.runs) {
    if (run.format && !decoded_kind<kind::Style>(work, *run.format)) return fail(kNotStyle, 0);
  }
  return {};
}

Result<void> check_note_tags(const RevisionWork& work, const DocumentObject& object) {
  static constexpr const char* kNoAction = "Note tag has no action type";
  // At most nine tags per element, so a short list serves as the set of action types met.
  std::vector<std::uint16_t> actions;
  actions.reserve(object.tags.size());
  for (const Tag& tag : object.tags) {
    std::uint16_t action = 0;
    if (tag.status & kTaskTagBit) {
      if (!tag.action_type) return fail(kNoAction, 0);
      action = *tag.action_type;
    } else {
      const kind::TagDefinition* definition =
          tag.definition ? decoded_kind<kind::TagDefinition>(work, *tag.definition) : nullptr;
      if (!definition) return fail("Note tag does not reference a tag definition", 0);
      if (!definition->action_type) return fail(kNoAction, 0);
      action = *definition->action_type;
    }
    if (std::ranges::find(actions, action) != actions.end()) return fail("Repeated note tag action type", 0);
    actions.push_back(action);
  }
  return {};
}

// The objects of `work.index`, which the caller has set to the revision's objects.
// The roots come by value, so that a load's own can be moved into the decoded revision.
Result<DecodedRevision> decode_revision_with(const ExGuid& space, std::map<std::uint32_t, ExGuid> roots,
                                             bool decode_toc, const PayloadSource& payloads, RevisionWork& work) {
  DecodedRevision decoded;
  if (auto walked = walk_revision(roots, decode_toc, payloads, work, decoded); !walked) {
    return std::unexpected(walked.error());
  }
  // An encrypted object hides its references, so behind one nothing can be counted.
  if (!work.met_encrypted) {
    if (auto counted = check_reference_counts(roots, work); !counted) return std::unexpected(counted.error());
  }
  if (work.failure) return std::unexpected(std::move(*work.failure));

  work.checked.clear();
  work.versioned.clear();
  for (std::uint32_t at = 0; at < work.index.size(); ++at) {
    const Visited& entry = work.visited[at];
    if (!entry.visited) continue;
    if (!entry.encrypted) {
      for (const ExGuid& target : entry.object_spaces) decoded.space_references.emplace_back(target, ExGuid{});
      for (const ExGuid& context : entry.contexts) decoded.space_references.emplace_back(space, context);
    }
    const DocumentObject& object = *work.nodes[at];
    if (kind_of<kind::RichText>(object) || !object.tags.empty()) work.checked.push_back(&object);
    if (const auto* manifest = kind_of<kind::Manifest>(object); (manifest && manifest->history) ||
                                                                kind_of<kind::VersionProxy>(object)) {
      work.versioned.push_back(&object);
    }
  }

  for (const DocumentObject* object : work.checked) {
    if (const auto* text = kind_of<kind::RichText>(*object)) {
      if (auto checked = check_text_styles(work, *text); !checked) return std::unexpected(checked.error());
    }
    if (auto checked = check_note_tags(work, *object); !checked) return std::unexpected(checked.error());
  }

  decoded.roots = std::move(roots);
  return decoded;
}

// --- The whole-store walk ---

// A manifest with a history or a version proxy of a decoded revision.
struct VersionedObject {
  ExGuid space;
  ExGuid revision;
  const DocumentObject* object = nullptr;
};

// Manifests name their version history and version proxies their page version by a context of the same
// space; when that context was reached, its revision's root must be of the kind named. Checked in the
// order of the spaces, their revisions and their objects.
Result<void> check_version_contexts(const Document& document, std::vector<VersionedObject> versioned) {
  struct Resolved {
    const ExGuid* revision = nullptr;      // null: the context was not reached, nothing to check
    const DocumentObject* root = nullptr;  // its role-1 root, if decoded
  };
  std::ranges::stable_sort(versioned, {}, [](const VersionedObject& v) { return std::tie(v.space, v.revision); });
  for (const VersionedObject& entry : versioned) {
    const DocumentSpace& space = document.spaces.at(entry.space);
    auto resolve = [&space](const ExGuid& context) {
      auto reached = space.contexts.find(context);
      if (reached == space.contexts.end()) return Resolved{};
      return Resolved{&reached->second, default_root(space.revisions.at(reached->second))};
    };
    if (const auto* manifest = kind_of<kind::Manifest>(*entry.object)) {
      const Resolved history = resolve(*manifest->history);
      if (history.revision && !(history.root && kind_of<kind::VersionHistory>(*history.root))) {
        return fail("History context does not resolve to version history", 0);
      }
    } else if (const auto* proxy = kind_of<kind::VersionProxy>(*entry.object)) {
      const Resolved current = resolve(ExGuid{});
      const Resolved version = resolve(proxy->context);
      if (version.revision && (!(version.root && kind_of<kind::Manifest>(*version.root)) ||
                               (current.revision && *current.revision == *version.revision))) {
        return fail("Version context does not resolve to a historical page", 0);
      }
    }
  }
  return {};
}

// One walk for plain and protected documents: `load` puts a revision's objects into a LoadedObjects,
// `payloads` gives the bytes of embedded files.
template <class Loader>
Result<Document> decode_store(const Revisions& revisions, const Loader& load, const PayloadSource& payloads) {
  const RevisionStore& store = *revisions.store;
  if (!store.crc_mismatches.empty()) return fail("Document transaction checksum mismatch", 0);

  Document document;
  document.file_id = store.header.guidFile;
  document.root = revisions.root;
  const bool decode_toc = store.header.is_toc;

  RevisionWork revision_work;
  LoadedObjects loaded;
  std::vector<VersionedObject> versioned;
  std::vector<std::pair<ExGuid, ExGuid>> work{{revisions.root, ExGuid{}}};
  while (!work.empty()) {
    const auto [space_id, context] = work.back();
    work.pop_back();
    DocumentSpace& space = document.spaces[space_id];
    if (space.contexts.contains(context)) continue;

    const ExGuid* revision_id = nullptr;
    if (auto stored = revisions.object_spaces.find(space_id); stored != revisions.object_spaces.end()) {
      if (auto role = stored->second.roles.find({context, kDefaultRole}); role != stored->second.roles.end()) {
        revision_id = &role->second;
      }
    }
    if (!revision_id) {
      if (context == version_history_context()) continue;  // a page without stored versions
      return fail("Document context has no revision", 0);
    }
    space.contexts.emplace(context, *revision_id);
    if (space.revisions.contains(*revision_id)) continue;

    if (auto done = load(revisions, space_id, *revision_id, loaded); !done) return std::unexpected(done.error());
    revision_work.index.reset(loaded);
    // The load's roots are cleared before its next use.
    auto decoded = decode_revision_with(space_id, std::move(loaded.roots), decode_toc, payloads, revision_work);
    if (!decoded) return std::unexpected(decoded.error());
    // The decoded objects' blocks move with the revision, so the objects noted while decoding stay where
    // they are.
    const DocumentRevision& kept = space.revisions.emplace(*revision_id, std::move(*decoded)).first->second;
    for (const DocumentObject* object : revision_work.versioned) versioned.push_back({space_id, *revision_id, object});
    work.insert(work.end(), kept.space_references.begin(), kept.space_references.end());
  }

  if (auto checked = check_version_contexts(document, std::move(versioned)); !checked) {
    return std::unexpected(checked.error());
  }
  return document;
}

}  // namespace

namespace {

// An Encrypted object of `space` given the clear property set of its payload.
Result<void> clear_payload(const ProtectionState& state, const ExGuid& space, StoredObject& object) {
  const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data);
  if (!encrypted) return {};
  auto clear = state.properties.find({space, encrypted->bytes.data()});
  if (clear == state.properties.end()) return fail("Protected object was not decoded", 0);
  object.data = object_data::Plain{clear->second};
  return {};
}

}  // namespace

const ExGuid& version_history_context() {
  static const ExGuid context{guid_constant("{7111497F-1B6B-4209-9491-C98B04CF4C5A}"), 1};
  return context;
}

Result<DecodedRevision> decode_revision(const ExGuid& space, const LoadedRevision& revision, bool decode_toc,
                                        const PayloadSource& payloads) {
  RevisionWork work;
  work.index.reset(revision.objects);
  return decode_revision_with(space, revision.roots, decode_toc, payloads, work);
}

Result<Document> decode_document(const Revisions& revisions) {
  return decode_store(revisions, load_revision_objects, PayloadSource::store(*revisions.store));
}

Result<LoadedRevision> load_protected_revision(const ProtectionState& state, const Revisions& revisions,
                                               const ExGuid& space, const ExGuid& revision) {
  auto loaded = load_revision(revisions, space, revision);
  if (!loaded) return std::unexpected(loaded.error());
  for (auto& [id, object] : loaded->objects) {
    if (auto clear = clear_payload(state, space, object); !clear) return std::unexpected(clear.error());
  }
  return loaded;
}

Result<Document> decode_protected_document(const Revisions& revisions, const ProtectionState& state) {
  auto load = [&state](const Revisions& r, const ExGuid& space, const ExGuid& revision,
                       LoadedObjects& out) -> Result<void> {
    if (auto loaded = load_revision_objects(r, space, revision, out); !loaded) return loaded;
    for (auto& [id, object] : out.objects) {
      if (auto clear = clear_payload(state, space, object); !clear) return clear;
    }
    return {};
  };
  return decode_store(revisions, load, PayloadSource::decrypted_map(state.files));
}

Result<const DocumentRevision*> active_root_object(const Document& document, const ExGuid& space) {
  static constexpr const char* kNoActive = "Object space has no active revision";
  auto found = document.spaces.find(space);
  if (found == document.spaces.end()) return fail(kNoActive, 0);
  auto context = found->second.contexts.find(ExGuid{});
  if (context == found->second.contexts.end()) return fail(kNoActive, 0);
  auto revision = found->second.revisions.find(context->second);
  if (revision == found->second.revisions.end()) return fail(kNoActive, 0);
  return &revision->second;
}

Result<std::map<ExGuid, std::vector<ExGuid>>> reachable_objects_from(const DocumentRevision& revision,
                                                                     std::span<const ExGuid> from) {
  std::map<ExGuid, std::vector<ExGuid>> parents;
  std::set<ExGuid> visited;
  std::vector<ExGuid> stack(from.begin(), from.end());
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    auto found = revision.objects.find(id);
    if (found == revision.objects.end()) return fail("Page content is unavailable", 0);
    const DocumentObject& object = found->second;
    for (const auto* list : {&object.children, &object.contents, &object.structure}) {
      for (const ExGuid& child : *list) {
        parents[child].push_back(id);
        stack.push_back(child);
      }
    }
  }
  return parents;
}

Result<std::vector<SectionPage>> section_pages(const Document& document) {
  auto root_revision = active_root_object(document, document.root);
  if (!root_revision) return std::unexpected(root_revision.error());
  const DocumentObject* root = default_root(**root_revision);
  if (!root) return fail("Section root is unavailable", 0);
  if (kind_of<kind::Encrypted>(*root)) return std::vector<SectionPage>{};
  if (!kind_of<kind::Section>(*root)) return fail("Expected a section document", 0);

  std::vector<SectionPage> pages;
  std::set<std::pair<ExGuid, ExGuid>> listed;
  for (const ExGuid& series_id : root->children) {
    auto series = (*root_revision)->objects.find(series_id);
    if (series == (*root_revision)->objects.end()) return fail("Page series is unavailable", 0);
    if (!kind_of<kind::PageSeries>(series->second)) return fail("Section child is not a page series", 0);
    for (const ExGuid& space : series->second.child_spaces) {
      auto page_revision = active_root_object(document, space);
      if (!page_revision) return std::unexpected(page_revision.error());
      const DocumentObject* manifest = default_root(**page_revision);
      if (!manifest) return fail("Page manifest is unavailable", 0);
      if (!kind_of<kind::Manifest>(*manifest)) return fail("Page space has no manifest", 0);
      for (const ExGuid& page : manifest->contents) {
        if (!kind_of<kind::Page>((*page_revision)->objects, page) || !listed.emplace(space, page).second) {
          return fail("Section page is missing, duplicated or has the wrong type", 0);
        }
        pages.push_back(SectionPage{space, page});
      }
    }
  }
  return pages;
}

std::optional<std::uint32_t> latest_modified(const DecodedRevision& revision) {
  std::optional<std::uint32_t> latest;
  for (const auto& [id, object] : revision.objects)
    if (object.modified && (!latest || *object.modified > *latest)) latest = object.modified;
  return latest;
}

}  // namespace onestore
