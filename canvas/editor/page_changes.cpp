// Recording and taking the page changes, and the operations of an edit inside one outline.
#include "canvas/editor/page_changes.hpp"

#include <algorithm>
#include <utility>

#include "canvas/document/queries.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace page_changes_detail {

bool is_root(std::span<const PageParagraph> list, std::uint64_t at) {
  return at >= list.size() || !list[at].parent;
}

// The list before a change, read in place: `current` with positions start..end standing for `old`.
struct ListBefore {
  std::span<const PageParagraph> current;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::span<const PageParagraph> old;

  std::uint64_t size() const { return current.size() - (end - start) + old.size(); }
  const PageParagraph& operator[](std::uint64_t at) const {
    if (at < start) return current[at];
    if (at < start + old.size()) return old[at - start];
    return current[at - start - old.size() + end];
  }
  bool root(std::uint64_t at) const { return at >= size() || !(*this)[at].parent; }
};

void collect_tag_definitions(std::span<const onestore::Tag> tags, std::set<ExGuid>& out) {
  for (const onestore::Tag& tag : tags) {
    if (tag.definition) out.insert(*tag.definition);
  }
}

void collect_definitions(std::span<const PageParagraph> paragraphs, std::set<ExGuid>& out) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (paragraph.style) out.insert(*paragraph.style);
    out.insert(paragraph.lists.begin(), paragraph.lists.end());
    collect_tag_definitions(paragraph.tags, out);
    std::visit(onestore::overloaded{
                   [&](const onestore::TextObject& text) { collect_tag_definitions(text.tags, out); },
                   [&](const onestore::Table& table) {
                     collect_tag_definitions(table.tags, out);
                     for (const onestore::TableRow& row : table.rows)
                       for (const onestore::TableCell& cell : row.cells) collect_definitions(cell.paragraphs, out);
                   },
                   [&](const onestore::Image& image) { collect_tag_definitions(image.tags, out); },
                   [&](const onestore::Attachment& attachment) { collect_tag_definitions(attachment.tags, out); },
                   [](const auto&) {},
               },
               paragraph.content);
  }
}

// Every table of the paragraphs, cells' tables included, whose identity the map names.
void collect_table_columns(std::span<const PageParagraph> paragraphs,
                           const std::map<ExGuid, std::vector<float>>& named, std::vector<onestore::PageOp>& out) {
  for (const PageParagraph& paragraph : paragraphs) {
    const onestore::Table* table = table_of(paragraph);
    if (!table) continue;
    if (named.contains(table->id))
      out.emplace_back(onestore::page_op::Table{table->id, onestore::table_edit::Columns{table->columns}});
    for (const onestore::TableRow& row : table->rows)
      for (const onestore::TableCell& cell : row.cells) collect_table_columns(cell.paragraphs, named, out);
  }
}

}  // namespace page_changes_detail

std::vector<ExGuid> op_identities(const onestore::PageOp& page_op) {
  namespace op = onestore::page_op;
  std::vector<ExGuid> out;
  const auto add = [&](const std::optional<ExGuid>& id) {
    if (id) out.push_back(*id);
  };
  std::visit(onestore::overloaded{
                 [&](const op::Text& o) { add(o.text); },
                 [&](const op::Format& o) { add(o.text); },
                 [&](const op::Link& o) { add(o.text); },
                 [&](const op::Equation& o) { add(o.text); },
                 [&](const op::Insert& o) {
                   add(o.container);
                   add(o.before);
                   for (const PageParagraph& p : o.paragraphs) add(p.parent);
                 },
                 [&](const op::Split& o) {
                   add(o.text);
                   add(o.paragraph);
                 },
                 [&](const op::Join& o) {
                   add(o.left);
                   add(o.right);
                 },
                 [&](const op::Move& o) {
                   add(o.object);
                   add(o.parent);
                   add(o.before);
                 },
                 [&](const op::Delete& o) { add(o.object); },
                 [&](const op::Level& o) { add(o.paragraph); },
                 [&](const op::Outline& o) { add(o.object); },
                 [&](const op::Paragraph& o) { add(o.paragraph); },
                 [&](const op::Style& o) { add(o.paragraph); },
                 [&](const op::Unstyle& o) { add(o.paragraph); },
                 [&](const op::Media& o) { add(o.paragraph); },
                 [&](const op::List& o) { add(o.paragraph); },
                 [&](const op::Tags& o) { add(o.target); },
                 [&](const op::Picture& o) { add(o.picture); },
                 [&](const op::Attachment& o) { add(o.attachment); },
                 [&](const op::Strokes& o) { add(o.ink); },
                 [&](const op::Table& o) { add(o.table); },
                 [](const auto&) {},  // page-wide: colour, rule lines, the date, restyles, new objects
             },
             page_op);
  return out;
}

const EditableOutline* held_outline(const PageEditor& editor, const ExGuid& identity) {
  if (!std::holds_alternative<active_outline_kind::Listed>(editor.active)) {
    const EditableOutline& active = active_outline(editor);
    if (active.identity == identity) return &active;
  }
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity == identity) return &outline;
  }
  return nullptr;
}

bool op_refers_to_paragraph(const onestore::PageOp& page_op, const ExGuid& paragraph, const PageParagraph& content) {
  const onestore::TextObject* text = text_object(content);
  return std::ranges::any_of(op_identities(page_op), [&](const ExGuid& id) {
    return id == paragraph || (text && id == text->id);
  });
}

namespace page_changes_detail {

// An unsent deferred paragraph and every identity its outline holds: the outline's own, and each of its
// document's paragraphs, contents, rows and cells.
struct Unsent {
  ExGuid outline;
  DeferredParagraph* deferred = nullptr;
  std::set<ExGuid> identities;
};

std::vector<Unsent> unsent_paragraphs(PageEditor& editor) {
  std::vector<Unsent> out;
  for (auto& [outline, deferred] : editor.deferred_paragraphs) {
    if (deferred.sent) continue;
    Unsent unsent{outline, &deferred, {outline}};
    if (const EditableOutline* held = held_outline(editor, outline)) {
      for (const ExGuid& id : onestore::paragraph_object_ids(held->document.paragraphs)) unsent.identities.insert(id);
    }
    for (const ExGuid& id : onestore::paragraph_object_ids(std::span(&deferred.paragraph, 1)))
      unsent.identities.insert(id);
    out.push_back(std::move(unsent));
  }
  return out;
}

}  // namespace page_changes_detail

void record_page_ops(PageEditor& editor, PageOpsResult result) {
  auto* pending = std::get_if<pending_changes::Ok>(&editor.pending);
  if (!pending) return;  // the first failure's message stays; nothing more is recorded until taken
  if (!result) {
    editor.pending = pending_changes::Failed{std::move(result.error())};
    return;
  }
  // Gathered only while a deferred paragraph waits, which is seldom: typing elsewhere pays nothing.
  std::vector<page_changes_detail::Unsent> unsent;
  if (!editor.deferred_paragraphs.empty()) unsent = page_changes_detail::unsent_paragraphs(editor);
  for (onestore::PageOp& op : *result) {
    if (!unsent.empty()) {
      const std::vector<ExGuid> named = op_identities(op);
      for (page_changes_detail::Unsent& entry : unsent) {
        if (entry.deferred->sent) continue;
        if (std::ranges::none_of(named, [&](const ExGuid& id) { return entry.identities.contains(id); })) continue;
        entry.deferred->sent = true;
        pending->ops.emplace_back(onestore::page_op::Insert{entry.outline, std::nullopt, {entry.deferred->paragraph}});
      }
    }
    pending->ops.push_back(std::move(op));
  }
}

PendingPageChanges take_page_changes(PageEditor& editor) {
  PendingPageChanges taken = std::exchange(editor.pending, pending_changes::Ok{});
  if (auto* ok = std::get_if<pending_changes::Ok>(&taken)) {
    if (!editor.base || ok->ops.empty()) return taken;
    PageBase& base = *editor.base;
    if (base.ops.empty()) base.replayed = base.page;
    if (base.replayed) {
      ok->against = *base.replayed;
      for (const onestore::PageOp& op : ok->ops) {
        if (onestore::resolve_page_op(*base.replayed, op)) continue;
        base.replayed.reset();
        break;
      }
    }
    base.ops.insert(base.ops.end(), ok->ops.begin(), ok->ops.end());
  } else {
    // The store missed a change, so the copy no longer describes what it holds.
    editor.base.reset();
  }
  return taken;
}

PageOpsResult lower_paragraph_change(const ExGuid& container, std::span<const PageParagraph> current,
                                     std::uint64_t start, std::uint64_t end, std::span<const PageParagraph> old,
                                     const Definitions& definitions) {
  using page_changes_detail::is_root;
  if (start > end || end > current.size()) return std::unexpected(std::string(kLostStoredPage));
  const page_changes_detail::ListBefore before{current, start, end, old};
  // The window starts where both lists start a family and ends where the (shared) rest starts one.
  std::uint64_t first = start;
  const auto back_to_family = [&] {
    while (first > 0 && !(is_root(current, first) && before.root(first))) --first;
  };
  const auto on_to_family = [&](std::uint64_t at) {
    while (at < current.size() && current[at].parent) ++at;
    return at;
  };
  back_to_family();
  std::uint64_t last = on_to_family(end);
  // A stored outline needs a paragraph on both sides: an empty side takes in a neighbouring family.
  const auto before_last = [&] { return last - end + start + old.size(); };
  while (first == last || first == before_last()) {
    if (last < current.size()) {
      last = on_to_family(last + 1);
    } else if (first > 0) {
      --first;
      back_to_family();
    } else {
      break;  // the list is left empty: stretch_paragraph_ops gives it one empty paragraph
    }
  }
  // The families around the change by their positions in `current`: those before the stretch, and
  // from its end on those up to the family that follows, which stands in both lists as their end, so
  // that what goes in last goes in before it.
  const PageParagraph* anchor = last < current.size() ? &current[last] : nullptr;
  std::set<std::uint64_t> around;
  for (std::uint64_t at = first; at < start; ++at) around.insert(at);
  for (std::uint64_t at = end; at < last + (anchor ? 1 : 0); ++at) around.insert(at);
  const std::vector<PageParagraph> was = elements_around_stretch(around, start, current, old);
  std::vector<PageParagraph> now = elements_around_stretch(around, start, current, current.subspan(start, end - start));
  const bool none_left = now.empty();
  return stretch_paragraph_ops(now, container, {}, [&](std::span<const PageParagraph> elements) -> PageOpsResult {
    // The empty paragraph given to a list left without any stands at the stored list's end already.
    std::vector<PageParagraph> stored = was;
    if (none_left) stored.insert(stored.end(), elements.begin(), elements.end());
    auto ops = onestore::lower_outline_change(container, stored, elements, anchor, definitions);
    if (!ops) return std::unexpected(std::string(ops.error().message));
    return std::move(*ops);
  });
}

PageOpsResult edit_page_changes(PageEditor& editor, const EditableOutline& outline, const InverseEdit& inverse) {
  const DocumentSplice& splice = inverse.splice;
  auto list = container_paragraphs(outline.document, splice.container);
  if (!list) return std::unexpected(std::string(kLostStoredPage));
  const ExGuid container = std::visit(onestore::overloaded{
                                          [&](const container::Top&) { return outline.identity; },
                                          [](const container::Cell& cell) { return cell.id; },
                                      },
                                      splice.container);
  auto ops = lower_paragraph_change(container, list->paragraphs, splice.start, splice.end, splice.paragraphs,
                                    editor.definitions);
  if (!ops) return ops;
  if (!splice.column_widths.empty())
    page_changes_detail::collect_table_columns(outline.document.paragraphs, splice.column_widths, *ops);
  for (const ObjectPosition& position : inverse.positions) {
    auto moved = position_page_changes(editor, position);
    if (!moved) return moved;
    ops->insert(ops->end(), std::make_move_iterator(moved->begin()), std::make_move_iterator(moved->end()));
  }
  return ops;
}

journal::PageBackground set_page_appearance(PageEditor& editor, std::optional<std::uint32_t> color,
                                            std::optional<onestore::RuleLines> rule_lines) {
  std::vector<onestore::PageOp> ops;
  if (color != editor.color) ops.emplace_back(onestore::page_op::Color{color});
  if (rule_lines != editor.rule_lines) ops.emplace_back(onestore::page_op::RuleLines{rule_lines});
  record_page_ops(editor, std::move(ops));
  journal::PageBackground old{editor.color, editor.rule_lines};
  editor.color = color;
  editor.rule_lines = std::move(rule_lines);
  return old;
}

Definitions paragraph_definitions(const Definitions& definitions, std::span<const PageParagraph> paragraphs) {
  std::set<ExGuid> used;
  page_changes_detail::collect_definitions(paragraphs, used);
  const auto entries = entries_for_identities(std::move(used), definitions);
  return Definitions(entries.begin(), entries.end());
}

onestore::PageOp tag_page_changes(const ExGuid& object, std::vector<onestore::Tag> tags,
                                  const Definitions& definitions) {
  std::set<ExGuid> used;
  page_changes_detail::collect_tag_definitions(tags, used);
  return onestore::page_op::Tags{object, std::move(tags), entries_for_identities(std::move(used), definitions)};
}

}  // namespace canvas
