// The renewal of what an undo or a redo brings back: which identities come back to a store that holds
// them, and every place of the journals and the editor that names one. The model's own records are
// walked through their identity fields as declared for their value form (the page copy's walk), so no
// field of a paragraph, table, picture or drawing is missed; the laid-out records are walked here.
#include "canvas/editor/journal_renewal.hpp"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/queries.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace journal_renewal_detail {

using Identities = std::set<ExGuid>;
using Renewed = std::map<ExGuid, ExGuid>;

// ---- What the store holds, what the editor holds ------------------------------------------------------

struct Collect {
  Identities& out;
  onestore::Result<void> operator()(ExGuid& id) const {
    out.insert(id);
    return {};
  }
};

// Every identity the stored page holds and every one the operations taken since name: those they added,
// split off or inserted among them.
Identities stored_identities(PageBase& base) {
  Identities out;
  Collect collect{out};
  (void)onestore::json::Record<onestore::Page>::identities(base.page, collect);
  for (onestore::PageOp& op : base.ops) (void)onestore::json::Enum<onestore::PageOp>::identities(op, collect);
  return out;
}

// A drawing's own identity, its strokes' and its nested drawings'.
void ink_identities(const onestore::Ink& ink, Identities& out) {
  out.insert(ink.id);
  for (const onestore::InkStroke& stroke : ink.strokes) out.insert(stroke.id);
  for (const onestore::Ink& group : ink.groups) ink_identities(group, out);
}

Identities held_identities(const PageEditor& editor) {
  Identities out;
  for (const EditableOutline* outline : editor_outlines(editor)) {
    out.insert(outline->identity);
    for (const ExGuid& id : onestore::paragraph_object_ids(outline->document.paragraphs)) out.insert(id);
  }
  for (const CanvasObject& object : editor.objects) {
    if (const auto id = page_object_identity(object)) out.insert(*id);
    if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) ink_identities(drawing->ink, out);
  }
  if (editor.title_block) out.insert(editor.title_block->date.outline.id);
  return out;
}

// ---- What an entry brings back ------------------------------------------------------------------------

struct Returning {
  const Identities& stored;
  const Identities& held;
  Identities out;

  bool back(const ExGuid& id) const { return stored.contains(id) && !held.contains(id); }

  // A paragraph that comes back renews everything it carries.
  void paragraphs(std::span<const PageParagraph> list) {
    for (const PageParagraph& paragraph : list) {
      if (!back(paragraph.id)) continue;
      for (const ExGuid& id : onestore::paragraph_object_ids(std::span(&paragraph, 1))) out.insert(id);
    }
  }
  void outline(const ExGuid& identity, std::span<const PageParagraph> list) {
    if (back(identity)) out.insert(identity);
    paragraphs(list);
  }
  // A page object's own identity; a drawing's strokes and nested drawings each on their own, since
  // strokes erased come back to a drawing the editor still holds.
  void object(const ExGuid& identity) {
    if (back(identity)) out.insert(identity);
  }
  void ink(const onestore::Ink& drawing) {
    Identities carried;
    ink_identities(drawing, carried);
    for (const ExGuid& id : carried) object(id);
  }

  void entry(const JournalEntry& replayed) {
    std::visit(onestore::overloaded{
                   [&](const journal::InverseEdit& e) {
                     if (e.edit) paragraphs(e.edit->splice.paragraphs);
                   },
                   [&](const journal::OutlineVersion& e) {
                     if (!e.versions) return;
                     const EditableOutline& put = e.use_first ? e.versions->first : e.versions->second;
                     outline(put.identity, put.document.paragraphs);
                     if (e.use_first && e.snapshot) paragraphs(e.snapshot->paragraphs);
                   },
                   [&](const journal::InsertOutline& e) {
                     if (e.outline) outline(e.outline->identity, e.outline->document.paragraphs);
                   },
                   [&](const journal::RestoreOutline& e) {
                     if (e.outline) outline(e.outline->id, e.outline->paragraphs);
                   },
                   [&](const journal::SplitOutline& e) {
                     if (back(e.new_outline)) out.insert(e.new_outline);
                   },
                   [&](const journal::Picture& e) {
                     if (e.image) object(e.image->id);
                   },
                   [&](const journal::Attachment& e) {
                     if (!e.attachment) return;
                     if (const auto* file = std::get_if<canvas_object::File>(e.attachment.get())) {
                       object(file->attachment.id);
                     }
                   },
                   [&](const journal::InkObject& e) {
                     if (e.ink) ink(*e.ink);
                   },
                   [&](const journal::InkStrokes& e) {
                     for (const onestore::InkStroke& stroke : e.strokes) object(stroke.id);
                   },
                   [&](const journal::Group& e) {
                     for (const JournalEntry& member : e.entries) entry(member);
                   },
                   [](const auto&) {},
               },
               replayed.kind);
  }
};

// ---- Every place that names a renewed identity --------------------------------------------------------

struct Renewal {
  const Renewed& renewed;

  // The visitor of the model's identity fields.
  onestore::Result<void> operator()(ExGuid& id) const {
    if (const auto found = renewed.find(id); found != renewed.end()) id = found->second;
    return {};
  }

  void id(ExGuid& identity) const { (void)(*this)(identity); }
  void id(std::optional<ExGuid>& identity) const {
    if (identity) id(*identity);
  }
  template <class Codec, class T>
  void model(T& value) const {
    Renewal self = *this;
    (void)Codec::identities(value, self);
  }
  template <class Value>
  void keys(std::map<ExGuid, Value>& map) const {
    std::map<ExGuid, Value> out;
    for (auto& [key, value] : map) {
      ExGuid renamed = key;
      id(renamed);
      out.insert_or_assign(renamed, std::move(value));
    }
    map = std::move(out);
  }

  void paragraphs(std::vector<PageParagraph>& list) const {
    for (PageParagraph& paragraph : list) model<onestore::json::Record<PageParagraph>>(paragraph);
  }
  void outline(onestore::Outline& stored) const { model<onestore::json::Record<onestore::Outline>>(stored); }

  void laid_out(ParagraphLayout& paragraph) const {
    id(paragraph.id);
    id(paragraph.parent);
  }
  void tags(std::optional<ObjectTags>& tags) const {
    if (!tags) return;
    id(tags->parent);
    id(tags->paragraph);
  }
  void laid_out(OutlineLayout& layout) const {
    for (ParagraphLayout& paragraph : layout.paragraphs) laid_out(paragraph);
    for (TableLayout& table : layout.tables) {
      id(table.id);
      tags(table.tags);
      for (CellBox& cell : table.cells) id(cell.cell);
    }
    for (ObjectLayout& object : layout.objects) {
      id(object.id);
      tags(object.tags);
      std::visit(onestore::overloaded{
                     [](object_kind::Image&) {},
                     [&](object_kind::Attachment& a) { laid_out(a.label); },
                     [&](object_kind::Unsupported& u) { laid_out(u.label); },
                     [&](object_kind::Ink& ink) {
                       for (onestore::InkStroke& stroke : ink.strokes) {
                         model<onestore::json::Record<onestore::InkStroke>>(stroke);
                       }
                       for (onestore::Ink& group : ink.groups) model<onestore::json::Record<onestore::Ink>>(group);
                     },
                 },
                 object.kind);
    }
  }
  void editable(EditableOutline& outline) const {
    id(outline.identity);
    paragraphs(outline.document.paragraphs);
    keys(outline.document.tints);
    laid_out(outline.layout);
  }
  void next(NextActive& next) const {
    std::visit(onestore::overloaded{
                   [&](next_active::New& fresh) {
                     if (fresh.outline) outline(*fresh.outline);
                   },
                   [&](next_active::Listed& listed) { id(listed.outline); },
               },
               next);
  }
  void splice(DocumentSplice& splice) const {
    paragraphs(splice.paragraphs);
    if (auto* cell = std::get_if<container::Cell>(&splice.container)) id(cell->id);
    keys(splice.column_widths);
  }

  void entry(JournalEntry& journaled) const {
    std::visit(onestore::overloaded{
                   [](journal::PageTitle&) {},
                   [](journal::PageBackground&) {},
                   [&](journal::OutlineVersion& e) {
                     if (e.versions) {
                       editable(e.versions->first);
                       editable(e.versions->second);
                     }
                     if (e.snapshot) outline(*e.snapshot);
                   },
                   [&](journal::InverseEdit& e) {
                     id(e.outline);
                     if (!e.edit) return;
                     splice(e.edit->splice);
                     for (ObjectPosition& position : e.edit->positions) id(position.identity);
                   },
                   [&](journal::ObjectPosition& e) { id(e.position.identity); },
                   [&](journal::SplitOutline& e) {
                     id(e.outline);
                     id(e.new_outline);
                   },
                   [&](journal::JoinOutlines& e) {
                     id(e.outline);
                     id(e.joined);
                     for (SplitRecord& record : e.records) {
                       id(record.paragraph);
                       id(record.parent);
                     }
                   },
                   [&](journal::OutlinePlacement& e) { id(e.outline); },
                   [&](journal::PicturePlacement& e) { id(e.picture); },
                   [&](journal::Picture& e) {
                     if (e.image) model<onestore::json::Record<onestore::Image>>(*e.image);
                   },
                   [&](journal::Attachment& e) {
                     if (!e.attachment) return;
                     if (auto* file = std::get_if<canvas_object::File>(e.attachment.get())) {
                       model<onestore::json::Record<onestore::Attachment>>(file->attachment);
                       laid_out(file->drawable.label);
                       id(file->drawable.id);
                     }
                   },
                   [&](journal::InkObject& e) {
                     if (e.ink) model<onestore::json::Record<onestore::Ink>>(*e.ink);
                   },
                   [&](journal::ObjectTags& e) { id(e.object); },
                   [&](journal::InkStrokes& e) {
                     id(e.ink);
                     for (onestore::InkStroke& stroke : e.strokes) {
                       model<onestore::json::Record<onestore::InkStroke>>(stroke);
                     }
                   },
                   [&](journal::RemoveOutline& e) {
                     id(e.outline);
                     next(e.next);
                   },
                   [&](journal::InsertOutline& e) {
                     if (e.outline) editable(*e.outline);
                     next(e.next);
                   },
                   [&](journal::RestoreOutline& e) {
                     if (e.outline) outline(*e.outline);
                     next(e.next);
                   },
                   [&](journal::Group& e) {
                     for (JournalEntry& member : e.entries) entry(member);
                   },
               },
               journaled.kind);
  }
};

}  // namespace journal_renewal_detail

EditorStatus renew_returning_identities(PageEditor& editor, const JournalEntry& replayed) {
  using namespace journal_renewal_detail;
  if (!editor.base) return {};
  const Identities stored = stored_identities(*editor.base);
  if (stored.empty()) return {};
  const Identities held = held_identities(editor);
  Returning returning{stored, held, {}};
  returning.entry(replayed);
  if (returning.out.empty()) return {};

  Renewed renewed;
  Definitions copies;
  for (const ExGuid& id : returning.out) {
    auto fresh = onestore::new_ex_guid();
    if (!fresh) return std::unexpected(EditorError{editor_error::Edit{fresh.error()}});
    renewed.emplace(id, *fresh);
    if (const auto list = editor.definitions.find(id); list != editor.definitions.end()) {
      copies.insert_or_assign(*fresh, list->second);
    }
  }
  editor.definitions.merge(copies);
  const Renewal renewal{renewed};
  for (std::vector<JournalEntry>* journal : {&editor.undo, &editor.redo}) {
    for (JournalEntry& entry : *journal) renewal.entry(entry);
  }
  // The page order keeps a removed outline's place by its identity.
  for (CanvasObject& object : editor.objects) {
    if (auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) renewal.id(ref->outline);
  }
  std::map<ExGuid, DeferredParagraph> deferred;
  for (auto& [outline, paragraph] : editor.deferred_paragraphs) {
    renewal.model<onestore::json::Record<PageParagraph>>(paragraph.paragraph);
    ExGuid key = outline;
    renewal.id(key);
    deferred.insert_or_assign(key, std::move(paragraph));
  }
  editor.deferred_paragraphs = std::move(deferred);
  return {};
}

}  // namespace canvas
