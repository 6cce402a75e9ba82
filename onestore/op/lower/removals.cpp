// What the page before holds and the page after does not, as deletions: one at the top of each removed
// subtree, so that nothing is deleted twice. Paragraphs go first (identity order), then pictures, files
// and ink standing on the page (page order), then outlines (identity order); a paragraph of a removed
// outline, of a removed paragraph or of a removed row or column goes with it. Joined paragraphs are gone
// already, and an outline the structural phase emptied went with its last paragraph, on the stored page
// as on the working one.
#include "onestore/op/lower/removals.hpp"

#include <algorithm>

namespace onestore {

namespace {

// Whether the removed paragraph needs a deletion of its own: its first owner that survives decides; on the
// way up, anything else that goes takes it along.
bool deleted_on_its_own(const IndexedPage& before, const IndexedPage& after, const std::set<ExGuid>& joined,
                        const std::set<ExGuid>& outside, const ExGuid& paragraph) {
  ExGuid owner = before.parents.at(paragraph);
  while (true) {
    if (after.paragraphs.contains(owner)) return true;
    const bool outline = before.outlines.contains(owner);
    const bool removed_paragraph = before.paragraphs.contains(owner);
    if (outline && !after.outlines.contains(owner)) return false;
    if (removed_paragraph && !joined.contains(owner)) return false;
    if (!outline && !removed_paragraph && !after.children.contains(owner) && !outside.contains(owner)) return false;
    auto up = before.parents.find(owner);
    if (up == before.parents.end()) return true;
    owner = up->second;
  }
}

bool outline_on_page(const Page& page, const ExGuid& id) {
  return std::ranges::any_of(page.objects, [&](const PageObject& object) {
    if (const auto* outline = std::get_if<Outline>(&object)) return outline->id == id;
    if (const auto* title = std::get_if<Title>(&object))
      return std::ranges::any_of(title->outlines, [&](const Outline& outline) { return outline.id == id; });
    return false;
  });
}

}  // namespace

Result<void> lower_removals(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                            const std::set<ExGuid>& joined) {
  const std::set<ExGuid> outside(before.outside_parents.begin(), before.outside_parents.end());
  for (const auto& entry : compared_paragraphs(context, before)) {
    const ExGuid& id = entry.first;
    if (after.paragraphs.contains(id) || joined.contains(id)) continue;
    if (!deleted_on_its_own(before, after, joined, outside, id)) continue;
    if (auto pushed = push_page_op(context, page_op::Delete{id}); !pushed) return pushed;
  }

  std::set<ExGuid> kept;
  for (const PageObject& object : after.page->objects) kept.insert(page_object_id(object));
  for (const PageObject& object : before.page->objects) {
    const bool placed = std::holds_alternative<Image>(object) || std::holds_alternative<Attachment>(object) ||
                        std::holds_alternative<Ink>(object);
    if (!placed || kept.contains(page_object_id(object))) continue;
    if (auto pushed = push_page_op(context, page_op::Delete{page_object_id(object)}); !pushed) return pushed;
  }

  for (const auto& entry : before.outlines) {
    const ExGuid& id = entry.first;
    if (after.outlines.contains(id)) continue;
    if (before.title_outlines.contains(id)) return fail("Title outlines cannot be removed", 0);
    if (!outline_on_page(context.page, id)) continue;
    if (auto pushed = push_page_op(context, page_op::Delete{id}); !pushed) return pushed;
  }
  return {};
}

}  // namespace onestore
