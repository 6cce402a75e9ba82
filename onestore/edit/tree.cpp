// Moving and deleting subtrees (described in tree.hpp).
//
// edit_tree's failures, in the order they are checked: "Tree editing requires a single active page";
// editable_page_of's and tree_path_to_page's; "Select a paragraph or ordinary page outline"; for a move
// "A subtree cannot move inside itself" and "Choose a compatible destination and one of its direct
// children"; while tidying "The emptied container cannot be deleted", "This container cannot be emptied by
// a tree edit", "Removing this group would exceed 31 child indentation levels", "The redundant outline
// group cannot be deleted"; for a delete "The selected subtree contains content that cannot be deleted";
// editable_referrers' and edit_time_now's; "A tree-edit identity already exists; reconcile the existing
// edit"; those of the property operations and refresh_cached_title.
#include "onestore/edit/tree.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "onestore/edit/paragraph.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/active.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/write/declare.hpp"
#include "onestore/edit/title.hpp"

namespace onestore {

namespace {

constexpr const char* kSelectObject = "Select a paragraph or ordinary page outline";
constexpr const char* kCompatible = "Choose a compatible destination and one of its direct children";
constexpr std::uint32_t kNotDeletable = kDeletableFlag & 0x7FFFFFFFu;  // Deletable stored false

bool is_zero_guid(const Guid& guid) {
  return std::ranges::all_of(guid.bytes, [](std::uint8_t b) { return b == 0; });
}

template <class... K>
bool is_any_kind(const DocumentObject& object) {
  return (kind_of<K>(object) || ...);
}

bool is_page_level(const DocumentObject& object) {
  return is_any_kind<kind::Outline, kind::Ink, kind::Image, kind::Attachment>(object);
}
bool is_paragraph_container(const DocumentObject& object) {
  return is_any_kind<kind::Outline, kind::Paragraph, kind::OutlineGroup, kind::Cell>(object);
}

bool contains(const std::vector<ExGuid>& list, const ExGuid& id) { return std::ranges::find(list, id) != list.end(); }

// The tree being edited: the decoded objects, whose child lists and levels change.
class TreeModel {
 public:
  TreeModel(const WorkingRevision& working, const ExGuid& page)
      : working_(working), page_(page), model_(working.view.decoded) {}

  DocumentObject& at(const ExGuid& id) { return model_.objects.at(id); }
  const DecodedRevision& decoded() const { return model_; }
  const DocumentObjects& objects() const { return model_.objects; }

  // Takes the object out of its parent's children and tidies the containers it leaves.
  Result<void> tidy(ExGuid container) {
    while (true) {
      DocumentObject& c = at(container);
      if (kind_of<kind::Page>(c)) return {};
      if (kind_of<kind::Paragraph>(c) && c.children.empty()) return {};
      if (c.children.empty()) {
        if (kind_of<kind::Cell>(c)) return {};
        if (!is_any_kind<kind::Outline, kind::OutlineGroup>(c)) return fail("This container cannot be emptied by a tree edit", 0);
        if (has_own_property(c, kNotDeletable)) return fail("The emptied container cannot be deleted", 0);
        auto path = tree_path_to_page(working_.view.decoded.objects, working_.view.parents, page_, container);
        if (!path) return std::unexpected(path.error());
        if (path->size() < 2) return fail("This container cannot be emptied by a tree edit", 0);
        const ExGuid parent = (*path)[1];
        std::erase(at(parent).children, container);
        changed.erase(container);
        changed.insert(parent);
        container = parent;
        continue;
      }
      if (!is_any_kind<kind::Outline, kind::Paragraph, kind::OutlineGroup>(c)) return {};
      const bool all_groups = std::ranges::all_of(c.children, [&](const ExGuid& child) {
        auto found = model_.objects.find(child);
        return found != model_.objects.end() && kind_of<kind::OutlineGroup>(found->second);
      });
      if (!all_groups) return {};
      unsigned smallest = 255;
      for (const ExGuid& child : c.children) smallest = std::min<unsigned>(smallest, child_level(at(child)));
      const unsigned level = child_level(c);
      if (level + smallest > 31) return fail("Removing this group would exceed 31 child indentation levels", 0);
      std::vector<ExGuid> children;
      const std::vector<ExGuid> groups = c.children;
      for (const ExGuid& group_id : groups) {
        DocumentObject& group = at(group_id);
        lifted.insert(group_id);
        if (child_level(group) == smallest) {
          if (has_own_property(group, kNotDeletable)) return fail("The redundant outline group cannot be deleted", 0);
          children.insert(children.end(), group.children.begin(), group.children.end());
          changed.erase(group_id);
        } else {
          group.level = static_cast<std::uint8_t>(child_level(group) - smallest);
          children.push_back(group_id);
          changed.insert(group_id);
        }
      }
      DocumentObject& same = at(container);
      same.children = std::move(children);
      same.level = static_cast<std::uint8_t>(level + smallest);
      changed.insert(container);
    }
  }

  std::set<ExGuid> changed;
  std::set<ExGuid> lifted;

 private:
  const WorkingRevision& working_;
  ExGuid page_;
  DecodedRevision model_;
};

// Every object of the subtrees, depth first, each once.
std::vector<ExGuid> subtree_objects(const DocumentObjects& objects, const std::set<ExGuid>& roots) {
  std::vector<ExGuid> out;
  std::set<ExGuid> seen;
  std::vector<ExGuid> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!seen.insert(id).second) continue;
    out.push_back(id);
    auto found = objects.find(id);
    if (found == objects.end()) continue;
    const std::vector<ExGuid> below = object_references_of(found->second);
    for (auto child = below.rbegin(); child != below.rend(); ++child) stack.push_back(*child);
  }
  return out;
}

}  // namespace

Result<TreeEditRequest> prepare_tree_edit(const ExGuid& object, const std::optional<TreeDestination>& destination,
                                          std::string_view author) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  if (is_zero_guid(object.guid) || author.find('\0') != std::string_view::npos) {
    return fail("Choose page content and an author name without NUL", 0);
  }
  if (destination && (is_zero_guid(destination->parent.guid) || (destination->before && is_zero_guid(destination->before->guid)))) {
    return fail("Choose a destination and sibling on the same page", 0);
  }
  return TreeEditRequest{std::string(author), *guid, object, destination};
}

Result<std::vector<ExGuid>> tree_path_to_page(const DocumentObjects& objects, const Referrers& referrers,
                                              const ExGuid& page, const ExGuid& start) {
  std::vector<ExGuid> path;
  std::set<ExGuid> visited;
  ExGuid at = start;
  while (true) {
    if (!visited.insert(at).second) return fail("Tree ancestry contains a cycle", 0);
    auto found = objects.find(at);
    if (found == objects.end()) return fail("The selected page content is unavailable", 0);
    const DocumentObject& object = found->second;
    if (kind_of<kind::Title>(object) || has_own_property(object, kCannotBeSelectedFlag) ||
        has_own_property(object, kTitleTextFlag) || has_own_property(object, kReadOnlyFlag) ||
        has_own_property(object, kDescendantsFixedFlag)) {
      return fail("Title or protected content cannot be moved or deleted here", 0);
    }
    path.push_back(at);
    if (at == page) return path;
    auto up = referrers.find(at);
    if (up == referrers.end() || up->second.size() != 1) return fail("Tree content must have one active parent", 0);
    at = up->second.front();
  }
}

Result<ObjectChanges> edit_tree(const TreeEditRequest& request, const WorkingRevision& working) {
  const auto& view = working.view;
  if (view.roots.size() != 1) return fail("Tree editing requires a single active page", 0);
  const ExGuid page = view.roots.front();
  if (auto editable = editable_page_of(view.decoded, view.parents, std::span(&page, 1), request.object); !editable) {
    return std::unexpected(editable.error());
  }
  auto path = tree_path_to_page(view.decoded.objects, view.parents, page, request.object);
  if (!path) return std::unexpected(path.error());
  if (path->size() < 2) return fail(kSelectObject, 0);
  const ExGuid parent = (*path)[1];
  const DocumentObject& object = view.decoded.objects.at(request.object);
  const DocumentObject& parent_object = view.decoded.objects.at(parent);
  const bool page_level = is_page_level(object);
  const bool paragraph = kind_of<kind::Paragraph>(object) != nullptr;
  if (!((page_level && parent == page) || (paragraph && is_paragraph_container(parent_object))) ||
      !contains(parent_object.children, request.object)) {
    return fail(kSelectObject, 0);
  }

  TreeModel model(working, page);
  model.changed.insert(parent);
  model.lifted.insert(request.object);
  if (!request.destination) {
    std::erase(model.at(parent).children, request.object);
    if (auto tidied = model.tidy(parent); !tidied) return std::unexpected(tidied.error());
  } else {
    const TreeDestination& to = *request.destination;
    auto destination_path = tree_path_to_page(view.decoded.objects, view.parents, page, to.parent);
    if (!destination_path) return std::unexpected(destination_path.error());
    if (contains(*destination_path, request.object)) return fail("A subtree cannot move inside itself", 0);
    const DocumentObject& destination = view.decoded.objects.at(to.parent);
    const bool suits = page_level ? to.parent == page : is_paragraph_container(destination);
    if (!suits || (to.before && !contains(destination.children, *to.before))) return fail(kCompatible, 0);
    if (to.parent == parent && to.before == request.object) return ObjectChanges{};
    const std::vector<ExGuid> before_move = parent_object.children;
    std::erase(model.at(parent).children, request.object);
    std::vector<ExGuid>& into = model.at(to.parent).children;
    auto place = to.before ? std::ranges::find(into, *to.before) : into.end();
    into.insert(place, request.object);
    if (to.parent == parent && into == before_move) return ObjectChanges{};
    model.changed.insert(to.parent);
    if (auto tidied = model.tidy(parent); !tidied) return std::unexpected(tidied.error());
  }

  for (const ExGuid& id : subtree_objects(view.decoded.objects, model.lifted)) {
    if (auto checked = tree_path_to_page(view.decoded.objects, view.parents, page, id); !checked) {
      return std::unexpected(checked.error());
    }
    if (!request.destination && has_own_property(view.decoded.objects.at(id), kNotDeletable)) {
      return fail("The selected subtree contains content that cannot be deleted", 0);
    }
  }

  auto referrers = editable_referrers(model.decoded(), std::span(&page, 1), page);
  if (!referrers) return std::unexpected(referrers.error());
  auto time = edit_time32();
  if (!time) return std::unexpected(time.error());

  ObjectChanges changes;
  const ExGuid author_id{request.guid, 3};
  const bool moved_paragraph = request.destination && paragraph;
  if (moved_paragraph) {
    auto author = author_object(request.guid, request.author);
    if (!author) return std::unexpected(author.error());
    // A replayed move finds its author object already stored.
    const StoredObject* stored = stored_object(working, author_id);
    const auto* plain = stored ? std::get_if<object_data::Plain>(&stored->data) : nullptr;
    const bool same = plain && stored->jcid == author->jcid && std::ranges::equal(plain->bytes, author->bytes);
    if (stored && !same) return fail("A tree-edit identity already exists; reconcile the existing edit", 0);
    if (!stored) changes.emplace(author_id, std::move(*author));
  }

  std::set<ExGuid> stamped;
  for (const ExGuid& container : model.changed) {
    auto up = tree_path_to_page(model.objects(), *referrers, page, container);
    if (!up) return std::unexpected(up.error());
    stamped.insert(up->begin(), up->end());
  }
  const std::vector<std::uint8_t> time_bytes = time32_bytes(*time);
  for (const ExGuid& id : stamped) {
    auto entry = change_entry(changes, working, id);
    if (!entry) return std::unexpected(entry.error());
    std::vector<std::vector<std::uint8_t>> values;
    values.reserve(2);  // the updates view them
    std::vector<PropertyUpdateView> updates;
    if (model.changed.contains(id)) {
      const DocumentObject& changed = model.at(id);
      auto children = references_value(**entry, changed.children);
      if (!children) return std::unexpected(children.error());
      values.push_back(std::move(*children));
      updates.emplace_back(kChildrenPid, values.back());
      if (changed.level) {
        values.push_back({*changed.level});
        updates.emplace_back(kLevelPid, values.back());
      }
    }
    updates.emplace_back(kModifiedPid, time_bytes);
    if (auto patched = patch_properties((*entry)->bytes, updates); !patched) return std::unexpected(patched.error());
  }
  if (moved_paragraph) {
    auto entry = change_entry(changes, working, request.object);
    if (!entry) return std::unexpected(entry.error());
    auto author_ref = references_value(**entry, std::span(&author_id, 1));
    if (!author_ref) return std::unexpected(author_ref.error());
    const std::vector<PropertyUpdateView> updates{{kAuthorMostRecentPid, *author_ref}, {kModifiedPid, time_bytes}};
    if (auto patched = patch_properties((*entry)->bytes, updates); !patched) return std::unexpected(patched.error());
  }
  if (auto refreshed = refresh_cached_title(working, changes); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  return changes;
}

}  // namespace onestore
