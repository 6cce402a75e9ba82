#include "onestore/op/structure.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "onestore/edit/paragraph.hpp"
#include "onestore/edit/tree.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/op/links.hpp"
#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

constexpr const char* kOneParent = "Page content must have one parent";
constexpr const char* kAnchorNotInContainer = "The anchor is no child of the container";
constexpr const char* kInsideItself = "A subtree cannot move inside itself";

// The one referrer of `object`, if it has exactly one.
std::optional<ExGuid> only_referrer(const WorkingRevision& working, const ExGuid& object) {
  const std::span<const ExGuid> referrers = referrers_of(working, object);
  if (referrers.size() != 1) return std::nullopt;
  return referrers.front();
}

// A tree edit that moves `object` under `parent`, before `before` or at its end.
OpResult apply_move(const PageOpContext& context, const ExGuid& object, const ExGuid& parent,
                    const std::optional<ExGuid>& before) {
  auto request = prepare_tree_edit(object, TreeDestination{parent, before}, context.author);
  if (!request) return bare(request.error());
  return apply_command(context, [&](const WorkingRevision& working) { return edit_tree(*request, working); });
}

// The direct parent that a new or moved child of `container` goes into in front of `anchor`: the anchor's
// own parent, which is the container or one of its outline groups.
Expected<ExGuid, OpFailure> parent_at_anchor(const PageOpContext& context, const ExGuid& container,
                                             const ExGuid& anchor) {
  if (auto on_page = require_on_page(context, anchor); !on_page) return std::unexpected(on_page.error());
  auto above = content_parent(context, anchor);
  if (!above) return above;
  if (*above != container) return refuse(kAnchorNotInContainer);
  return single_parent(context, anchor);
}

}  // namespace

OpResult require_on_page(const WorkingRevision& working, const ExGuid& object) {
  if (!working.objects.revision.objects.contains(object) || !working.view.decoded.objects.contains(object)) {
    return not_on_page(object);
  }
  return {};
}

OpResult require_on_page(const PageOpContext& context, const ExGuid& object) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  return require_on_page(**working, object);
}

OpResult check_new_paragraphs(const PageOpContext& context, std::span<const PageParagraph> paragraphs,
                              std::set<ExGuid>& seen) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (auto checked = check_new_paragraph(paragraph); !checked) return checked;
    for (const ExGuid& id : paragraph_object_ids(std::span(&paragraph, 1))) {
      if (!seen.insert(id).second) return already_exists(id);
      if (auto fresh = require_new_identity(context, id); !fresh) return fresh;
    }
  }
  return {};
}

Expected<ExGuid, OpFailure> single_parent(const PageOpContext& context, const ExGuid& object) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto parent = only_referrer(**working, object);
  if (!parent) return refuse(kOneParent);
  return *parent;
}

Expected<ExGuid, OpFailure> content_parent(const PageOpContext& context, const ExGuid& object) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const DecodedRevision& decoded = (*working)->view.decoded;
  ExGuid current = object;
  // A walk up the single referrers ends at the page; a cycle in a damaged revision would have no single
  // parent chain that long.
  for (std::size_t steps = 0; steps <= decoded.objects.size(); ++steps) {
    const auto parent = only_referrer(**working, current);
    if (!parent) return refuse(kOneParent);
    const auto found = decoded.objects.find(*parent);
    if (found == decoded.objects.end()) end_on_broken("content parent", "a referrer has a decoded form");
    if (!kind_of<kind::OutlineGroup>(found->second)) return *parent;
    current = *parent;
  }
  return refuse(kOneParent);
}

OpResult insert_paragraphs(const PageOpContext& context, const ExGuid& container, const std::optional<ExGuid>& before,
                           std::span<const PageParagraph> paragraphs) {
  if (paragraphs.empty()) return refuse("Insert at least one paragraph");
  ExGuid direct = container;
  if (before) {
    auto found = parent_at_anchor(context, container, *before);
    if (!found) return std::unexpected(found.error());
    direct = *found;
  }
  std::set<ExGuid> seen;
  if (auto checked = check_new_paragraphs(context, paragraphs, seen); !checked) return checked;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::optional<ExGuid>& parent = paragraphs[i].parent;
    if (!parent || *parent == container) continue;
    const bool earlier = std::any_of(paragraphs.begin(), paragraphs.begin() + static_cast<std::ptrdiff_t>(i),
                                     [&](const PageParagraph& p) { return p.id == *parent; });
    if (!earlier) return refuse("An inserted paragraph's parent precedes it among them");
  }
  auto container_level = content_level(context, container);
  if (!container_level) return std::unexpected(container_level.error());

  // Relative levels by the content parent they are measured from: the container for the paragraphs that
  // hang on it (also those that go into one of its outline groups), else the parent paragraph.
  std::map<ExGuid, std::vector<std::pair<ExGuid, std::uint32_t>>> levels;
  for (const PageParagraph& paragraph : paragraphs) {
    const bool on_container = !paragraph.parent || *paragraph.parent == container;
    const ExGuid measured_from = on_container ? container : *paragraph.parent;
    std::uint32_t parent_level = *container_level;
    if (!on_container) {
      parent_level = std::ranges::find(paragraphs, *paragraph.parent, &PageParagraph::id)->level;
    }
    if (paragraph.level <= parent_level) return refuse("A paragraph lies deeper than its parent");
    levels[measured_from].emplace_back(paragraph.id, paragraph.level - parent_level);
    const ExGuid target = on_container ? direct : *paragraph.parent;
    const InsertAnchor anchor = on_container && before ? InsertAnchor(insert_anchor::BeforeChild{*before})
                                                       : InsertAnchor(insert_anchor::AtEnd{});
    if (auto inserted = insert_at_anchor(context, target, anchor, paragraph, std::nullopt, false); !inserted) {
      return inserted;
    }
  }
  if (auto refreshed = refresh_title_after_insertion(context); !refreshed) return refreshed;
  for (const auto& [target, list] : levels) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    const DocumentObject* object = decoded_object(**working, target);
    if (!object) end_on_broken("paragraph insertion", "an insertion target has a decoded form");
    if (kind_of<kind::Cell>(*object)) continue;
    if (auto set = set_child_levels(context, target, list); !set) return set;
  }
  return {};
}

OpResult move_content(const PageOpContext& context, const ExGuid& object, const std::optional<ExGuid>& parent,
                      const std::optional<ExGuid>& before) {
  if (!parent) {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    if ((*working)->view.roots.size() != 1) return refuse("Choose a page space holding one page");
    const ExGuid page = (*working)->view.roots.front();
    if (before) {
      const auto holder = only_referrer(**working, *before);
      if (!holder) return refuse(kOneParent);
      if (*holder != page) return refuse("The anchor is not on the page");
    }
    return apply_move(context, object, page, before);
  }

  if (auto on_page = require_on_page(context, *parent); !on_page) return on_page;
  if (*parent == object) return refuse(kInsideItself);
  {
    auto working = working_revision_for(context);
    if (!working) return std::unexpected(working.error());
    ExGuid current = *parent;
    for (std::size_t steps = 0; steps <= (*working)->view.decoded.objects.size(); ++steps) {
      const auto above = only_referrer(**working, current);
      if (!above) break;
      if (*above == object) return refuse(kInsideItself);
      current = *above;
    }
  }
  ExGuid direct = *parent;
  if (before) {
    auto found = parent_at_anchor(context, *parent, *before);
    if (!found) return std::unexpected(found.error());
    direct = *found;
  }
  auto level = content_level(context, object);
  if (!level) return std::unexpected(level.error());
  if (auto moved = apply_move(context, object, direct, before); !moved) return moved;

  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const DocumentObject* destination = decoded_object(**working, *parent);
  if (!destination) end_on_broken("move", "the destination has a decoded form");
  if (kind_of<kind::Cell>(*destination)) return {};
  auto parent_level = content_level(context, *parent);
  if (!parent_level) return std::unexpected(parent_level.error());
  const std::uint32_t relative = *level > *parent_level ? *level - *parent_level : 1;
  const std::pair<ExGuid, std::uint32_t> wanted{object, relative};
  return set_child_levels(context, *parent, std::span(&wanted, 1));
}

}  // namespace onestore
