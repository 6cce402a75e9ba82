#include "onestore/section/active.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

namespace {

constexpr const char* kContentUnavailable = "Page content is unavailable";

[[noreturn]] void broken(const char* what) { end_on_broken("active view invariant", what); }

bool is_root(const ActiveView& view, const ExGuid& id) {
  return std::find(view.roots.begin(), view.roots.end(), id) != view.roots.end();
}

bool is_active(const ActiveView& view, const ExGuid& id) { return is_root(view, id) || view.parents.contains(id); }

using Link = std::pair<ExGuid, ExGuid>;  // (referencing, referenced)

// Files `id` in the view's sets as `object` (its decoded form; null once it is gone) says.
void file_object(ActiveView& view, const ExGuid& id, const DocumentObject* object) {
  const auto file = [&](std::set<ExGuid>& set, bool member) {
    if (member) {
      set.insert(set.end(), id);  // decoded whole, a revision comes in ascending identity
    } else {
      set.erase(id);
    }
  };
  const auto* attachment = object ? kind_of<kind::Attachment>(*object) : nullptr;
  file(view.titles, object && has_own_property(*object, kTitleTextFlag));
  file(view.recordings, attachment && attachment->recording_id);
  file(view.empty_cells, object && kind_of<kind::Cell>(*object) && object->children.empty());
}

}  // namespace

void drop_decoded(ActiveView& view, const ExGuid& id) {
  view.decoded.objects.erase(id);
  file_object(view, id, nullptr);
}

bool has_own_property(const DocumentObject& object, std::uint32_t full_id) {
  if (object.extra.empty()) return false;
  for (const ExtraProperty& property : object.extra.front()) {
    if (property.id == full_id) return true;
  }
  return false;
}

std::vector<ExGuid> object_references_of(const DocumentObject& object) {
  std::vector<ExGuid> references;
  references.reserve(object.children.size() + object.contents.size() + object.structure.size());
  references.insert(references.end(), object.children.begin(), object.children.end());
  references.insert(references.end(), object.contents.begin(), object.contents.end());
  references.insert(references.end(), object.structure.begin(), object.structure.end());
  return references;
}

Result<ActiveView> decode_document_definitions(const ExGuid& space, const ObjectGraph& objects, bool is_toc,
                                               const PayloadSource& payloads) {
  (void)space;  // every object is decoded on its own; the space only names whose revision this is
  ActiveView view;
  view.decoded.roots = objects.revision.roots;
  for (const auto& [id, stored] : objects.revision.objects) {
    auto decoded = decode_kind(stored, is_toc, payloads);
    if (!decoded) return std::unexpected(decoded.error());
    file_object(view, id, &*decoded);
    view.decoded.objects.emplace(id, std::move(*decoded));
  }
  if (auto root = objects.revision.roots.find(1); root != objects.revision.roots.end()) {
    auto manifest = view.decoded.objects.find(root->second);
    if (manifest != view.decoded.objects.end() && std::holds_alternative<kind::Manifest>(manifest->second.kind)) {
      view.roots = manifest->second.contents;
    }
  }
  auto parents = reachable_objects_from(view.decoded, view.roots);
  if (!parents) return std::unexpected(parents.error());
  view.parents = std::move(*parents);
  return view;
}

Result<void> update_active_view(ActiveView& view, const ObjectGraph& objects, const std::set<ExGuid>& replaced,
                                const std::set<ExGuid>& reexamine, const PayloadSource& payloads) {
  std::vector<Link> add;
  std::vector<Link> remove;
  // Objects gone from the revision, by their last decoded form, until the update ends.
  DocumentObjects gone;

  // Phase 1: new decoded forms, and the links they add and drop.
  for (const ExGuid& id : reexamine) {
    const bool counted = objects.counts.contains(id);
    auto held = view.decoded.objects.find(id);
    const bool decoded = held != view.decoded.objects.end();
    std::optional<DocumentObject> fresh;
    if (counted) {
      if (decoded && !replaced.contains(id)) continue;
      auto stored = objects.revision.objects.find(id);
      if (stored == objects.revision.objects.end()) broken("every counted object has a declaration");
      auto decoding = decode_kind(stored->second, false, payloads);
      if (!decoding) return std::unexpected(decoding.error());
      fresh = std::move(*decoding);
    } else if (!decoded) {
      continue;
    }

    std::optional<DocumentObject> old;
    if (decoded) old = std::move(held->second);

    // The usual change keeps every reference (a page above typed text gains only its edit time): its
    // lists are compared in place rather than copied.
    const bool same_references = old && fresh && old->children == fresh->children && old->contents == fresh->contents &&
                                 old->structure == fresh->structure;
    if (fresh && !same_references && is_active(view, id)) {
      const std::vector<ExGuid> before = old ? object_references_of(*old) : std::vector<ExGuid>{};
      const std::vector<ExGuid> after = object_references_of(*fresh);
      const auto [dropped, added] = changed_identity_span(before, after);
      for (const ExGuid& reference : dropped) remove.emplace_back(id, reference);
      for (const ExGuid& reference : added) add.emplace_back(id, reference);
    }

    file_object(view, id, fresh ? &*fresh : nullptr);
    if (fresh && decoded) {
      held->second = std::move(*fresh);  // in its place: erased and added again, every entry behind it would move
    } else if (fresh) {
      view.decoded.objects.emplace(id, std::move(*fresh));
    } else if (decoded) {
      view.decoded.objects.erase(held);
      gone.insert_or_assign(id, std::move(*old));
    }
  }

  const auto decoded_form = [&](const ExGuid& id) -> const DocumentObject* {
    if (auto found = view.decoded.objects.find(id); found != view.decoded.objects.end()) return &found->second;
    if (auto found = gone.find(id); found != gone.end()) return &found->second;
    return nullptr;
  };

  // Phase 2: every link is added before any is removed, so an object moving between parents in one batch
  // never falls out of reach on the way.
  while (!add.empty()) {
    const auto [parent, child] = add.back();
    add.pop_back();
    std::vector<ExGuid>& list = view.parents[child];
    list.push_back(parent);
    if (list.size() != 1 || is_root(view, child)) continue;
    const DocumentObject* form = decoded_form(child);
    if (!form) return fail(kContentUnavailable, 0);
    for (const ExGuid& reference : object_references_of(*form)) add.emplace_back(child, reference);
  }

  // Phase 3: links removed; what loses its last parent passes the removal on.
  while (!remove.empty()) {
    const auto [parent, child] = remove.back();
    remove.pop_back();
    auto list = view.parents.find(child);
    if (list == view.parents.end()) broken("a removed link's object has parents");
    auto at = std::find(list->second.begin(), list->second.end(), parent);
    if (at == list->second.end()) broken("a removed link's parent is listed");
    list->second.erase(at);
    if (!list->second.empty()) continue;
    view.parents.erase(list);
    if (is_root(view, child)) continue;
    const DocumentObject* form = decoded_form(child);
    if (!form) return fail(kContentUnavailable, 0);
    for (const ExGuid& reference : object_references_of(*form)) remove.emplace_back(child, reference);
  }
  return {};
}

}  // namespace onestore
