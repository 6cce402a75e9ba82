// The paragraph structure of every container brought in line with the page after: new paragraphs as
// inserts, existing ones that stand elsewhere or out of order as moves, keeping the longest run of
// paragraphs that are already in order where they are. Containers are taken in the page after's document
// order, so a paragraph's ancestors are in place before its own children are placed; a paragraph inserted
// with its new children is not inserted again when it is reached as a container.
//
// Outlines and cells that are new altogether bring their paragraphs with them (the new outline's Add, the
// new row's or column's table operation) and are left alone here.
#include "onestore/op/lower/structure.hpp"

#include <optional>
#include <set>
#include <vector>

#include "onestore/op/lower/objects.hpp"
#include "onestore/op/lower/table.hpp"
#include "onestore/page/op/resolve.hpp"

namespace onestore {

namespace {

ExGuid root_owner(const IndexedPage& index, ExGuid id) {
  for (auto up = index.parents.find(id); up != index.parents.end(); up = index.parents.find(id)) id = up->second;
  return id;
}

void paragraph_order(std::span<const PageParagraph> paragraphs, std::vector<ExGuid>& out) {
  for (const PageParagraph& paragraph : paragraphs) {
    out.push_back(paragraph.id);
    const auto* table = std::get_if<Table>(&paragraph.content);
    if (!table) continue;
    for (const TableRow& row : table->rows) {
      for (const TableCell& cell : row.cells) {
        out.push_back(cell.id);
        paragraph_order(cell.paragraphs, out);
      }
    }
  }
}

// Every container of the page after, each before what it holds: outlines (the title's included), then
// the parents from outside the list, then paragraphs and the cells of their tables, depth first.
std::vector<ExGuid> document_order(const LoweringContext& context, const Page& page,
                                   std::span<const ExGuid> outside_parents) {
  std::vector<ExGuid> order;
  const auto outline_order = [&](const Outline& outline) {
    if (settled_outline(context, outline.id)) return;  // every container of it holds what it held
    order.push_back(outline.id);
    order.insert(order.end(), outside_parents.begin(), outside_parents.end());
    paragraph_order(outline.paragraphs, order);
  };
  for (const PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<Outline>(&object)) {
      outline_order(*outline);
    } else if (const auto* title = std::get_if<Title>(&object)) {
      for (const Outline& inner : title->outlines) outline_order(inner);
    }
  }
  return order;
}

// The identities the working page holds, gathered once when first asked and grown by every insert of
// this phase (moves change none): asking the page each time would cost a scan of it per paragraph.
class HeldIdentities {
 public:
  explicit HeldIdentities(const Page& page) : page_(page) {}

  bool contains(const ExGuid& id) {
    if (!built_) build();
    return ids_.contains(id);
  }
  void add(std::span<const PageParagraph> paragraphs) {
    if (!built_) return;
    for (const ExGuid& id : paragraph_object_ids(paragraphs)) ids_.insert(id);
  }

 private:
  void build() {
    built_ = true;
    const auto outline_ids = [&](const Outline& outline) {
      ids_.insert(outline.id);
      add(outline.paragraphs);
    };
    for (const PageObject& object : page_.objects) {
      ids_.insert(page_object_id(object));
      if (const auto* outline = std::get_if<Outline>(&object)) {
        outline_ids(*outline);
      } else if (const auto* title = std::get_if<Title>(&object)) {
        for (const Outline& inner : title->outlines) outline_ids(inner);
      } else if (const auto* ink = std::get_if<Ink>(&object)) {
        for (const InkStroke& stroke : ink->strokes) ids_.insert(stroke.id);
      }
    }
  }

  const Page& page_;
  bool built_ = false;
  std::set<ExGuid> ids_;
};

struct StructureState {
  const IndexedPage& before;
  const IndexedPage& after;
  std::set<ExGuid> inserted;  // brought in by an insert of this call, with their new descendants
  HeldIdentities held;
};

// Already on the working page: known from the page before or brought by an earlier operation, else
// whatever else the working page holds under that identity.
bool working_page_holds(const LoweringContext& context, StructureState& state, const ExGuid& id) {
  return state.before.paragraphs.contains(id) || context.created.contains(id) || state.held.contains(id);
}

// One insert of the pending paragraphs (gathered last to first) and their new descendants, parents first,
// into `container` in front of `before`.
Result<void> insert_new_paragraphs(LoweringContext& context, const ExGuid& container,
                                   const std::optional<ExGuid>& before, std::span<const ExGuid> pending,
                                   StructureState& state) {
  if (pending.empty()) return {};
  std::vector<PageParagraph> paragraphs;
  paragraphs.reserve(pending.size());
  // The top of the stack is the next paragraph in document order.
  std::vector<ExGuid> stack(pending.begin(), pending.end());
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    const PageParagraph& paragraph = *state.after.paragraphs.at(id);
    paragraphs.push_back(bare_paragraph(paragraph));
    // Pasted paragraphs tend to come with rising identities: each goes in at the end in constant time.
    state.inserted.emplace_hint(state.inserted.end(), id);
    context.created.emplace_hint(context.created.end(), id);
    if (const auto* text = std::get_if<TextObject>(&paragraph.content)) {
      context.created.emplace_hint(context.created.end(), text->id);
    } else if (const auto* table = std::get_if<Table>(&paragraph.content)) {
      for (const TableRow& row : table->rows) {
        for (const TableCell& cell : row.cells) {
          for (const ExGuid& inner : paragraph_object_ids(cell.paragraphs)) context.created.insert(inner);
        }
      }
    }
    // Children already on the page are placed later, as existing paragraphs of this one.
    const std::vector<ExGuid>& children = state.after.children.at(id);
    for (std::size_t k = children.size(); k-- > 0;) {
      const ExGuid& child = children[k];
      if (state.inserted.contains(child) || working_page_holds(context, state, child)) continue;
      stack.push_back(child);
    }
  }
  state.held.add(paragraphs);  // a refused insert ends the phase, and the state with it
  return push_page_op(context, page_op::Insert{container, before, std::move(paragraphs)});
}

// Which kept children stay where they are: all of them when their order already holds, else one longest
// run in order, the earliest predecessor winning among equals.
std::vector<bool> stable_positions(std::span<const std::size_t> kept, std::size_t children) {
  std::vector<bool> stable(children, false);
  bool ordered = true;
  for (std::size_t i = 1; i < kept.size() && ordered; ++i) ordered = kept[i - 1] < kept[i];
  if (ordered) {
    for (std::size_t position : kept) stable[position] = true;
    return stable;
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> length(kept.size(), 1);
  std::vector<std::size_t> predecessor(kept.size(), kNone);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (kept[j] < kept[i] && length[j] + 1 > length[i]) {
        length[i] = length[j] + 1;
        predecessor[i] = j;
      }
    }
  }
  std::size_t end = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (length[i] > length[end]) end = i;
  }
  for (std::size_t i = end; i != kNone; i = predecessor[i]) stable[kept[i]] = true;
  return stable;
}

Result<void> place_children(LoweringContext& context, const ExGuid& container, const std::vector<ExGuid>& wanted,
                            const std::vector<ExGuid>& had, StructureState& state) {
  IdentityTable<std::size_t> position;
  position.reserve(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) position.emplace(wanted[i], i);
  std::vector<std::size_t> kept;
  for (const ExGuid& id : had) {
    if (const std::size_t* found = position.find(id)) kept.push_back(*found);
  }
  const std::vector<bool> stable = stable_positions(kept, wanted.size());

  std::optional<ExGuid> anchor;
  if (context.anchor && context.anchor->parent == container) anchor = context.anchor->paragraph;
  std::vector<ExGuid> pending;
  for (std::size_t i = wanted.size(); i-- > 0;) {
    const ExGuid& child = wanted[i];
    const bool inserted = state.inserted.contains(child);
    if (!inserted && !state.before.paragraphs.contains(child) && !context.created.contains(child)) {
      pending.push_back(child);
      continue;
    }
    if (auto flushed = insert_new_paragraphs(context, container, anchor, pending, state); !flushed) return flushed;
    // What goes in front now goes in front of the paragraphs just inserted, the first of which was
    // gathered last.
    if (!pending.empty()) anchor = pending.back();
    pending.clear();
    if (!stable[i] && !inserted) {
      if (auto moved = push_page_op(context, page_op::Move{child, container, anchor}); !moved) return moved;
    }
    anchor = child;
  }
  return insert_new_paragraphs(context, container, anchor, pending, state);
}

}  // namespace

Result<void> lower_structural_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                                    const ChildrenMap& children) {
  const std::set<ExGuid> outside(after.outside_parents.begin(), after.outside_parents.end());
  std::set<ExGuid> new_containers;
  (void)for_each_compared_holder(context, after, [&](const ExGuid& key, const std::vector<ExGuid>&) -> Result<void> {
    if (!before.children.contains(key) && !after.paragraphs.contains(key) && !outside.contains(key))
      new_containers.insert(key);
    return {};
  });
  StructureState state{before, after, {}, HeldIdentities(context.page)};
  for (const ExGuid& container : document_order(context, *after.page, after.outside_parents)) {
    const auto wanted = after.children.find(container);
    if (wanted == after.children.end() || wanted->second.empty()) continue;
    if (!new_containers.empty() && new_containers.contains(root_owner(after, container))) continue;
    std::vector<ExGuid> had;
    if (auto list = children.find(container); list != children.end()) {
      for (const ExGuid& id : list->second) {
        if (after.paragraphs.contains(id)) had.push_back(id);
      }
    }
    // Nothing new, nothing gone, nothing out of order: the common case of an edit inside paragraphs.
    if (had == wanted->second) continue;
    if (auto placed = place_children(context, container, wanted->second, had, state); !placed) return placed;
  }
  if (auto tables = lower_table_edits(context, before, after); !tables) return tables;
  return lower_paragraph_objects(context, before, after);
}

}  // namespace onestore
