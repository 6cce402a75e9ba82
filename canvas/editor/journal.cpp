// The replay of journal entries, kind by kind, groups undone whole, and the canvas's undo and redo.
//
// Index:
//   1. Refusals and the active outline
//   2. Outline kinds: versions, inverse edits, positions, placements, removal and insertion
//   3. Groups: replayed whole or rolled back
//   4. replay_journal_entry
//   5. undo_edit, redo_edit and the withdrawal of deferred paragraphs
//
// Every kind checks first that it still applies and changes nothing when it does not; a step that can
// fail after the check (laying an outline out, applying a splice) runs before the kind changes anything,
// so a refused entry leaves the editor as it was. That is what lets a group roll back: the members it
// replayed before one that refuses are replayed back (each inverse restores exactly what its replay
// changed), and the pending page changes and the editor's passing state are put back from a save.
#include "canvas/editor/journal.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/journal_renewal.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/outline_split.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/queries.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// ---- 1. Refusals and the active outline --------------------------------------------------------------

namespace journal_detail {

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

Replay replayed(JournalKind inverse) { return Replay{JournalEntry{std::move(inverse)}, {}}; }
Replay refused(JournalKind entry, EditorError error) {
  return Replay{JournalEntry{std::move(entry)}, std::unexpected(error)};
}
Replay not_applicable(JournalKind entry) {
  return refused(std::move(entry), editor_error::Edit{EditError::InvalidRange});
}

std::optional<std::uint64_t> outline_index(const PageEditor& editor, const ExGuid& identity) {
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity == identity) return i;
  }
  return std::nullopt;
}

// A stored outline laid out again with the selection it had.
std::expected<EditableOutline, EditorError> laid_out(const PageEditor& editor, const LayoutContext& context,
                                                     const onestore::Outline& stored,
                                                     const OutlineSelection& selection) {
  auto outline = make_editable_outline(context, stored, editor.definitions);
  if (outline) outline->selection = selection;
  return outline;
}

void insert_outline_at(PageEditor& editor, std::uint64_t index, EditableOutline outline) {
  if (index > editor.outlines.size()) broken("outline insertion index within the list");
  editor.outlines.insert(editor.outlines.begin() + static_cast<std::ptrdiff_t>(index), std::move(outline));
}

// ---- 2. Outline kinds --------------------------------------------------------------------------------

Replay replay_version(PageEditor& editor, const LayoutContext& context, journal::OutlineVersion entry) {
  if (!entry.versions || entry.index > editor.outlines.size()) return not_applicable(std::move(entry));
  const ExGuid identity = entry.versions->first.identity;
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (i != entry.index && editor.outlines[i].identity == identity) return not_applicable(std::move(entry));
  }
  std::optional<EditableOutline> working;
  if (entry.use_first) {
    if (!entry.snapshot) return not_applicable(std::move(entry));
    auto laid = laid_out(editor, context, *entry.snapshot, entry.selection);
    if (!laid) return refused(std::move(entry), laid.error());
    working = std::move(*laid);
  }
  EditableOutline copy = entry.use_first ? entry.versions->first : entry.versions->second;
  std::optional<EditableOutline> replaced;
  if (entry.index < editor.outlines.size() && editor.outlines[entry.index].identity == copy.identity) {
    replaced = std::move(editor.outlines[entry.index]);
    editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(entry.index));
  }
  const ExGuid copied = copy.identity;
  if (is_blank_outline(copy)) {
    editor.active = active_outline_kind::New{entry.index, std::make_unique<EditableOutline>(std::move(copy))};
  } else {
    insert_outline_at(editor, entry.index, std::move(copy));
    if (working) {
      editor.active =
          active_outline_kind::WorkingCopy{entry.index, std::make_unique<EditableOutline>(std::move(*working))};
    } else {
      editor.active = active_outline_kind::Listed{entry.index};
    }
  }
  record_page_ops(editor, outline_page_changes(editor, copied, replaced ? &*replaced : nullptr));
  entry.use_first = !entry.use_first;
  return replayed(std::move(entry));
}

Replay replay_inverse_edit(PageEditor& editor, const LayoutContext& context, journal::InverseEdit entry) {
  const auto index = outline_index(editor, entry.outline);
  if (!entry.edit || !index) return not_applicable(std::move(entry));
  ActiveOutline previous = std::exchange(editor.active, active_outline_kind::Listed{*index});
  // The splice is applied from a copy, so that a refused entry goes back whole. What the edit changed may
  // not come back as it was (a language a formatted run took stays), so the copy takes the stored form.
  DocumentSplice splice = entry.edit->splice;
  if (auto stored = paragraphs_as_stored(editor, splice, false); !stored) {
    editor.active = std::move(previous);
    return refused(std::move(entry), editor_error::Edit{stored.error()});
  }
  auto inverse = apply_change(editor, context, std::move(splice), entry.edit->selection, false, entry.edit->positions);
  if (!inverse) {
    editor.active = std::move(previous);
    return refused(std::move(entry), inverse.error());
  }
  record_page_ops(editor, edit_page_changes(editor, editor.outlines[*index], *inverse));
  *entry.edit = std::move(*inverse);
  return replayed(std::move(entry));
}

Replay replay_position(PageEditor& editor, journal::ObjectPosition entry) {
  const ExGuid identity = entry.position.identity;
  const auto present = outline_by_identity(editor, identity);
  if (!present) return not_applicable(std::move(entry));
  if (!move_by_identity(editor, entry.position)) broken("validated object position");
  if (const auto index = outline_index(editor, identity)) editor.active = active_outline_kind::Listed{*index};
  record_page_ops(editor, position_page_changes(editor, *present));
  entry.position = *present;
  return replayed(std::move(entry));
}

Replay replay_outline_placement(PageEditor& editor, const LayoutContext& context, journal::OutlinePlacement entry) {
  const auto index = outline_index(editor, entry.outline);
  if (!index) return not_applicable(std::move(entry));
  const EditableOutline& current = editor.outlines[*index];
  onestore::Outline stored = outline_snapshot(current);
  const onestore::Layout previous = stored.layout;
  stored.layout = entry.layout;
  auto placed = laid_out(editor, context, stored, current.selection);
  if (!placed) return refused(std::move(entry), placed.error());
  editor.outlines[*index] = std::move(*placed);
  record_page_ops(editor, outline_geometry(entry.outline, previous, stored.layout));
  editor.active = active_outline_kind::Listed{*index};
  entry.layout = previous;
  return replayed(std::move(entry));
}

Replay replay_insert(PageEditor& editor, journal::InsertOutline entry) {
  if (!entry.outline || entry.index > editor.outlines.size()) return not_applicable(std::move(entry));
  const ExGuid identity = entry.outline->identity;
  insert_outline_at(editor, entry.index, std::move(*entry.outline));
  if (const auto index = outline_index(editor, identity)) {
    record_page_ops(editor, new_outline_changes(editor, outline_snapshot(editor.outlines[*index])));
  } else {
    record_page_ops(editor, std::vector<onestore::PageOp>{});
  }
  editor.active = active_outline_kind::Listed{entry.index};
  return replayed(journal::RemoveOutline{std::move(entry.next), identity});
}

Replay replay_remove(PageEditor& editor, const LayoutContext& context, journal::RemoveOutline entry) {
  const auto removed_at = outline_index(editor, entry.outline);
  if (!removed_at) return not_applicable(std::move(entry));
  ActiveOutline next;
  if (const auto* listed = std::get_if<next_active::Listed>(&entry.next)) {
    const auto b = outline_index(editor, listed->outline);
    if (!b || *b == *removed_at) return not_applicable(std::move(entry));
    next = active_outline_kind::Listed{*b > *removed_at ? *b - 1 : *b};
  } else {
    const auto& fresh = std::get<next_active::New>(entry.next);
    if (!fresh.outline) return not_applicable(std::move(entry));
    auto laid = laid_out(editor, context, *fresh.outline, fresh.selection);
    if (!laid) return refused(std::move(entry), laid.error());
    next = active_outline_kind::New{fresh.index, std::make_unique<EditableOutline>(std::move(*laid))};
  }
  auto removed = std::make_unique<EditableOutline>(std::move(editor.outlines[*removed_at]));
  editor.outlines.erase(editor.outlines.begin() + static_cast<std::ptrdiff_t>(*removed_at));
  record_page_ops(editor, std::vector<onestore::PageOp>{onestore::page_op::Delete{entry.outline}});
  editor.active = std::move(next);
  return replayed(journal::InsertOutline{*removed_at, std::move(removed), std::move(entry.next)});
}

Replay replay_restore(PageEditor& editor, const LayoutContext& context, journal::RestoreOutline entry) {
  if (!entry.outline || entry.index > editor.outlines.size()) return not_applicable(std::move(entry));
  auto laid = laid_out(editor, context, *entry.outline, entry.selection);
  if (!laid) return refused(std::move(entry), laid.error());
  return replay_insert(editor, journal::InsertOutline{entry.index, std::make_unique<EditableOutline>(std::move(*laid)),
                                                      std::move(entry.next)});
}

Replay replay_title(PageEditor& editor, journal::PageTitle entry) {
  if (!entry.title || !editor.title_block || editor.title_block->date.outline.id != entry.title->date.outline.id) {
    return not_applicable(std::move(entry));
  }
  std::swap(*editor.title_block, *entry.title);
  record_page_ops(editor, page_date_ops(std::optional<DateLayout>(editor.title_block->date)));
  return replayed(std::move(entry));
}

Replay replay_split(PageEditor& editor, const LayoutContext& context, journal::SplitOutline entry) {
  const auto at = outline_index(editor, entry.outline);
  if (!at || entry.paragraph == 0 || entry.paragraph >= editor.outlines[*at].document.paragraphs.size() ||
      outline_index(editor, entry.new_outline)) {
    return not_applicable(std::move(entry));
  }
  auto records = split_outline(editor, context, entry.outline, entry.paragraph, entry.value, entry.new_outline,
                               SplitPlacement{entry.position, entry.cut_families});
  if (!records) return refused(std::move(entry), records.error());
  return replayed(journal::JoinOutlines{std::move(*records), entry.outline, entry.new_outline});
}

Replay replay_join(PageEditor& editor, const LayoutContext& context, journal::JoinOutlines entry) {
  const auto from = outline_index(editor, entry.joined);
  if (!outline_index(editor, entry.outline) || !from) return not_applicable(std::move(entry));
  // The redo splits into an outline of the same identity standing where this one stands.
  const EditableOutline& leaving = editor.outlines[*from];
  const onestore::Point position{leaving.x.value_or(0.0f), leaving.y.value_or(0.0f)};
  const bool cut = std::ranges::any_of(entry.records, [](const SplitRecord& r) { return r.parent.has_value(); });
  auto joined = join_outlines(editor, context, entry.outline, entry.joined, entry.records);
  if (!joined) return refused(std::move(entry), joined.error());
  return replayed(journal::SplitOutline{joined->first, joined->second, entry.outline, entry.joined, position, cut});
}

// An object kind of the object edits: a check that changes nothing, then a replay that cannot fail.
template <class Entry, class Applies, class Apply>
Replay replay_object(PageEditor& editor, Entry entry, Applies applies, Apply apply) {
  if (!applies(editor, entry)) return not_applicable(std::move(entry));
  return replayed(apply(editor, std::move(entry)));
}

// ---- 3. Groups ---------------------------------------------------------------------------------------

// What a replay changes besides the outlines, objects, title and background its inverse puts back: the
// pending page changes (recorded aside while the group replays), the sent flags of the deferred
// paragraphs, the typing run and format, the caret's goal and the active outline.
class GroupSave {
 public:
  explicit GroupSave(PageEditor& editor)
      : typing_run_(editor.typing_run), typing_format_(editor.typing_format), goal_x_(editor.goal_x),
        active_(copy_of(editor.active)) {
    if (auto* ok = std::get_if<pending_changes::Ok>(&editor.pending)) {
      ops_ = std::move(ok->ops);
      ok->ops.clear();
    }
    for (const auto& [outline, deferred] : editor.deferred_paragraphs) {
      if (!deferred.sent) unsent_.push_back(outline);
    }
  }

  // The group replayed: what it recorded follows what was pending before it.
  void keep(PageEditor& editor) {
    if (!ops_) return;
    if (auto* ok = std::get_if<pending_changes::Ok>(&editor.pending)) {
      ops_->insert(ops_->end(), std::make_move_iterator(ok->ops.begin()), std::make_move_iterator(ok->ops.end()));
      ok->ops = std::move(*ops_);
    }
  }

  // The group rolled back: the editor's passing state as it was before the group.
  void restore(PageEditor& editor) {
    if (ops_) editor.pending = pending_changes::Ok{std::move(*ops_), {}};
    for (const ExGuid& outline : unsent_) editor.deferred_paragraphs.at(outline).sent = false;
    editor.typing_run = typing_run_;
    editor.typing_format = typing_format_;
    editor.goal_x = goal_x_;
    editor.active = std::move(active_);
  }

 private:
  static ActiveOutline copy_of(const ActiveOutline& active) {
    return std::visit(onestore::overloaded{
                          [](const active_outline_kind::Listed& listed) -> ActiveOutline { return listed; },
                          [](const active_outline_kind::WorkingCopy& copy) -> ActiveOutline {
                            return active_outline_kind::WorkingCopy{copy.index,
                                                                    std::make_unique<EditableOutline>(*copy.outline)};
                          },
                          [](const active_outline_kind::New& fresh) -> ActiveOutline {
                            return active_outline_kind::New{fresh.index, std::make_unique<EditableOutline>(*fresh.outline)};
                          },
                      },
                      active);
  }

  std::optional<std::vector<onestore::PageOp>> ops_;  // none while the pending changes had failed
  std::vector<ExGuid> unsent_;
  std::optional<TypingRun> typing_run_;
  std::optional<TypingFormat> typing_format_;
  std::optional<float> goal_x_;
  ActiveOutline active_;
};

Replay replay_group(PageEditor& editor, const LayoutContext& context, journal::Group group) {
  if (group.entries.empty()) return replayed(std::move(group));
  GroupSave save(editor);
  // inverses[i] undoes the replay of member k - 1 - i.
  std::vector<JournalEntry> inverses;
  const std::size_t k = group.entries.size();
  for (std::size_t j = k; j-- > 0;) {
    Replay member = replay_journal_entry(editor, context, std::move(group.entries[j]));
    if (member.status) {
      inverses.push_back(std::move(member.entry));
      continue;
    }
    group.entries[j] = std::move(member.entry);
    // Members j + 1 .. k - 1 were replayed: their inverses, the newest first, give them back.
    for (std::size_t i = inverses.size(); i-- > 0;) {
      Replay back = replay_journal_entry(editor, context, std::move(inverses[i]));
      if (!back.status) broken("a replayed group member replays back");
      group.entries[k - 1 - i] = std::move(back.entry);
    }
    save.restore(editor);
    return Replay{JournalEntry{std::move(group)}, member.status};
  }
  save.keep(editor);
  group.entries = std::move(inverses);
  return replayed(std::move(group));
}

}  // namespace journal_detail

// ---- 4. replay_journal_entry -------------------------------------------------------------------------

Replay replay_journal_entry(PageEditor& editor, const LayoutContext& context, JournalEntry entry) {
  using namespace journal_detail;
  editor.typing_run.reset();
  editor.typing_format.reset();
  Replay result = std::visit(
      onestore::overloaded{
          [&](journal::PageTitle& e) { return replay_title(editor, std::move(e)); },
          [&](journal::PageBackground& e) { return replayed(replay_page_background_entry(editor, std::move(e))); },
          [&](journal::OutlineVersion& e) { return replay_version(editor, context, std::move(e)); },
          [&](journal::InverseEdit& e) { return replay_inverse_edit(editor, context, std::move(e)); },
          [&](journal::ObjectPosition& e) { return replay_position(editor, std::move(e)); },
          [&](journal::SplitOutline& e) { return replay_split(editor, context, std::move(e)); },
          [&](journal::JoinOutlines& e) { return replay_join(editor, context, std::move(e)); },
          [&](journal::OutlinePlacement& e) { return replay_outline_placement(editor, context, std::move(e)); },
          [&](journal::PicturePlacement& e) {
            return replay_object(editor, std::move(e), picture_placement_entry_applies, replay_picture_placement_entry);
          },
          [&](journal::Picture& e) {
            return replay_object(editor, std::move(e), picture_entry_applies, replay_picture_entry);
          },
          [&](journal::Attachment& e) {
            return replay_object(editor, std::move(e), attachment_entry_applies, replay_attachment_entry);
          },
          [&](journal::InkObject& e) {
            return replay_object(editor, std::move(e), ink_object_entry_applies, replay_ink_object_entry);
          },
          [&](journal::ObjectTags& e) {
            return replay_object(editor, std::move(e), object_tags_entry_applies, replay_object_tags_entry);
          },
          [&](journal::InkStrokes& e) {
            return replay_object(editor, std::move(e), ink_strokes_entry_applies, replay_ink_strokes_entry);
          },
          [&](journal::RemoveOutline& e) { return replay_remove(editor, context, std::move(e)); },
          [&](journal::InsertOutline& e) { return replay_insert(editor, std::move(e)); },
          [&](journal::RestoreOutline& e) { return replay_restore(editor, context, std::move(e)); },
          [&](journal::Group& e) { return replay_group(editor, context, std::move(e)); },
      },
      entry.kind);
  if (result.status) editor.goal_x.reset();
  return result;
}

void push_journal_entry(std::vector<JournalEntry>& journal, JournalEntry entry) { journal.push_back(std::move(entry)); }

// ---- 5. undo_edit, redo_edit and the withdrawal of deferred paragraphs -------------------------------

namespace journal_detail {

// An outline left holding only its deferred paragraph, empty, after that paragraph was sent leaves the
// stored page again, so that a later edit of the paragraph sends it anew.
void withdraw_deferred_paragraphs(PageEditor& editor) {
  std::vector<ExGuid> withdrawn;
  for (const auto& [outline, deferred] : editor.deferred_paragraphs) {
    if (!deferred.sent) continue;
    const auto index = outline_index(editor, outline);
    if (!index) continue;
    const auto& paragraphs = editor.outlines[*index].document.paragraphs;
    if (paragraphs.size() != 1 || paragraphs[0].id != deferred.paragraph.id) continue;
    const auto* text = text_object(paragraphs[0]);
    if (text && text->text.text.empty()) withdrawn.push_back(outline);
  }
  for (const ExGuid& outline : withdrawn) {
    record_page_ops(editor, std::vector<onestore::PageOp>{onestore::page_op::Delete{outline}});
    const auto entry = editor.deferred_paragraphs.find(outline);
    if (entry == editor.deferred_paragraphs.end()) broken("no entry found for key");
    entry->second.sent = false;
  }
}

// Replays the newest entry of a journal: its inverse, or the failure with the entry back on the journal.
std::expected<JournalEntry, EditorError> replay_newest(PageEditor& editor, const LayoutContext& context,
                                                       std::vector<JournalEntry>& journal) {
  JournalEntry newest = std::move(journal.back());
  journal.pop_back();
  Replay replay = replay_journal_entry(editor, context, std::move(newest));
  if (!replay.status) {
    push_journal_entry(journal, std::move(replay.entry));
    return std::unexpected(replay.status.error());
  }
  return std::move(replay.entry);
}

}  // namespace journal_detail

std::expected<Replayed, EditorError> undo_edit(PageEditor& editor, const LayoutContext& context) {
  using namespace journal_detail;
  if (editor.provisional) {
    auto reverted = revert_provisional_edit(editor, context);
    if (!reverted) return std::unexpected(reverted.error());
    return *reverted == Reverted::Withdrawn ? Replayed::Entry : Replayed::Nothing;
  }
  if (editor.undo.empty()) return Replayed::Nothing;
  if (auto renewed = renew_returning_identities(editor, editor.undo.back()); !renewed) {
    return std::unexpected(renewed.error());
  }
  auto inverse = replay_newest(editor, context, editor.undo);
  if (!inverse) return std::unexpected(inverse.error());
  withdraw_deferred_paragraphs(editor);
  const auto* group = std::get_if<journal::Group>(&inverse->kind);
  const bool page_wide = group && group->page_wide;
  push_journal_entry(editor.redo, std::move(*inverse));
  if (page_wide && !select_page_body(editor)) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
  return Replayed::Entry;
}

std::expected<Replayed, EditorError> redo_edit(PageEditor& editor, const LayoutContext& context) {
  if (editor.provisional) {
    // Committing the pre-edit text is a new edit: it empties the redo journal.
    InverseEdit open = std::move(editor.provisional->undo);
    editor.provisional.reset();
    apply_edit(editor, std::move(open));
  }
  if (editor.redo.empty()) return Replayed::Nothing;
  if (auto renewed = renew_returning_identities(editor, editor.redo.back()); !renewed) {
    return std::unexpected(renewed.error());
  }
  auto inverse = journal_detail::replay_newest(editor, context, editor.redo);
  if (!inverse) return std::unexpected(inverse.error());
  push_journal_entry(editor.undo, std::move(*inverse));
  return Replayed::Entry;
}

}  // namespace canvas
