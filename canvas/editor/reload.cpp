// Merging a newer stored page: the page the editor shows, the changes against the newer page, the fresh
// editor of the newer page with the old editor's unchanged parts moved in, and the journals pruned.
//
// Sections: comparing the pages; carrying a position; pruning the journals; the merge.
#include "canvas/editor/reload.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "canvas/document/copies.hpp"
#include "canvas/document/queries.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_model.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace reload_detail {

[[noreturn]] void broken_invariant(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// --- Comparing the pages ---

// Every outline of the page, free or under a Title, by identity.
std::map<ExGuid, const onestore::Outline*> page_outlines(const onestore::Page& page) {
  std::map<ExGuid, const onestore::Outline*> out;
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) out.emplace(outline->id, outline);
    if (const auto* title = std::get_if<onestore::Title>(&object))
      for (const onestore::Outline& outline : title->outlines) out.emplace(outline.id, &outline);
  }
  return out;
}

std::set<ExGuid> changed_outlines(const onestore::Page& current, const onestore::Page& newer) {
  const auto a = page_outlines(current);
  const auto b = page_outlines(newer);
  std::set<ExGuid> out;
  for (const auto& [id, outline] : a) {
    const auto found = b.find(id);
    if (found == b.end() || !(*found->second == *outline)) out.insert(id);
  }
  for (const auto& [id, outline] : b)
    if (!a.contains(id)) out.insert(id);
  return out;
}

bool objects_differ(const onestore::Page& current, const onestore::Page& newer) {
  if (current.created != newer.created || current.margin_origin != newer.margin_origin) return true;
  // Outline content is the change set's business: only the outlines' identities are compared here.
  std::vector<onestore::PageObject> a, b;
  object_skeletons(current.objects, a);
  object_skeletons(newer.objects, b);
  return a != b;
}

// The page the editor shows: its base with the operations handed over since, else its own page model.
std::expected<onestore::Page, EditorError> current_page(PageEditor& editor) {
  std::optional<PageBase> base = std::exchange(editor.base, std::nullopt);
  if (base && base->ops.empty()) return std::move(base->page);
  if (base && base->replayed) return std::move(*base->replayed);
  return editor_page_model(editor);
}

// --- Carrying a position ---

// The length in UTF-16 units of the common prefix of two UTF-8 texts, compared character by character.
std::uint32_t common_prefix_utf16(std::string_view a, std::string_view b) {
  std::uint32_t units = 0;
  std::size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const onestore::Utf8Character x = onestore::utf8_character(a, i);
    const onestore::Utf8Character y = onestore::utf8_character(b, i);
    if (x.bytes != y.bytes || a.substr(i, x.bytes) != b.substr(i, y.bytes)) break;
    units += x.code_point > 0xFFFF ? 2u : 1u;
    i += x.bytes;
  }
  return units;
}

bool touches_outline(const MergeChanges& changes, const ExGuid& id) { return changes.outlines.contains(id); }

bool next_active_lost(const MergeChanges& changes, const NextActive& next) {
  const auto* listed = std::get_if<next_active::Listed>(&next);
  return listed && std::ranges::find(changes.merged_outlines, listed->outline, &EditableOutline::identity) ==
                       changes.merged_outlines.end();
}

// A group is stale as a whole when any member is.
bool entry_is_stale(const MergeChanges& changes, const JournalEntry& entry) {
  if (const auto* group = std::get_if<journal::Group>(&entry.kind))
    return std::ranges::any_of(group->entries,
                               [&](const JournalEntry& member) { return journal_entry_touches_changes(changes, member); });
  return journal_entry_touches_changes(changes, entry);
}
}  // namespace reload_detail

TextPosition map_text_position(const OutlineDocument& old_document, const EditableOutline& outline,
                               std::uint64_t element, std::uint32_t offset) {
  using namespace reload_detail;
  const auto fallback = [&] {
    const std::uint64_t count = count_leaves(outline.document.paragraphs);
    return TextPosition{count == 0 ? 0 : std::min(element, count - 1), 0};
  };
  const auto old_leaf = find_element(old_document, element);
  if (!old_leaf) return fallback();
  const auto kept = element_of_identity(outline.document, old_leaf->paragraph->id);
  if (!kept || !text_object(*kept->element.paragraph)) return fallback();
  const std::uint64_t index = kept->leaves_before;
  const PageParagraph* new_leaf = kept->element.paragraph;
  const std::string& before = leaf_text(*old_leaf->paragraph).text;
  const std::string& after = leaf_text(*new_leaf).text;
  const std::uint32_t prefix = common_prefix_utf16(before, after);
  const std::uint32_t old_length = leaf_length(leaf_text(*old_leaf->paragraph));
  const std::uint32_t new_length = leaf_length(leaf_text(*new_leaf));
  const std::uint32_t suffix = common_suffix_utf16(before, after, prefix).length;
  if (prefix >= offset) return TextPosition{index, offset};
  if (offset < old_length - suffix) return TextPosition{index, new_length - suffix};
  return TextPosition{index, offset - old_length + new_length};
}

bool journal_entry_touches_changes(const MergeChanges& changes, const JournalEntry& entry) {
  using namespace reload_detail;
  return std::visit(
      [&](const auto& e) -> bool {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, journal::PageTitle>) {
          return changes.title_changed;
        } else if constexpr (std::is_same_v<T, journal::PageBackground>) {
          return false;
        } else if constexpr (std::is_same_v<T, journal::OutlineVersion>) {
          return e.versions && touches_outline(changes, e.versions->first.identity);
        } else if constexpr (std::is_same_v<T, journal::OutlinePlacement>) {
          return touches_outline(changes, e.outline);
        } else if constexpr (std::is_same_v<T, journal::InverseEdit>) {
          if (touches_outline(changes, e.outline)) return true;
          if (!e.edit) return false;
          if (changes.objects_changed && !e.edit->positions.empty()) return true;
          return std::ranges::any_of(e.edit->positions,
                                     [&](const ObjectPosition& p) { return touches_outline(changes, p.identity); });
        } else if constexpr (std::is_same_v<T, journal::ObjectPosition>) {
          return touches_outline(changes, e.position.identity) || changes.objects_changed;
        } else if constexpr (std::is_same_v<T, journal::SplitOutline> || std::is_same_v<T, journal::JoinOutlines>) {
          const ExGuid& other = [&]() -> const ExGuid& {
            if constexpr (std::is_same_v<T, journal::SplitOutline>) return e.new_outline;
            else return e.joined;
          }();
          return touches_outline(changes, e.outline) || touches_outline(changes, other) || changes.objects_changed;
        } else if constexpr (std::is_same_v<T, journal::PicturePlacement> || std::is_same_v<T, journal::Picture> ||
                             std::is_same_v<T, journal::Attachment> || std::is_same_v<T, journal::InkObject> ||
                             std::is_same_v<T, journal::ObjectTags> || std::is_same_v<T, journal::InkStrokes>) {
          return changes.objects_changed;
        } else if constexpr (std::is_same_v<T, journal::RemoveOutline>) {
          return touches_outline(changes, e.outline) || next_active_lost(changes, e.next);
        } else if constexpr (std::is_same_v<T, journal::InsertOutline>) {
          return (e.outline && touches_outline(changes, e.outline->identity)) || next_active_lost(changes, e.next);
        } else if constexpr (std::is_same_v<T, journal::RestoreOutline>) {
          return (e.outline && touches_outline(changes, e.outline->id)) || next_active_lost(changes, e.next);
        } else {
          static_assert(std::is_same_v<T, journal::Group>);
          broken_invariant("internal error: entered unreachable code: groups do not nest");
        }
      },
      entry.kind);
}

std::vector<JournalEntry> prune_journal(std::vector<JournalEntry> entries, const MergeChanges& changes) {
  std::erase_if(entries, [&](const JournalEntry& entry) { return reload_detail::entry_is_stale(changes, entry); });
  return entries;
}

PageMergeStatus merge_stored_page(PageEditor& editor, onestore::Page newer, const LayoutContext& context) {
  using namespace reload_detail;
  auto current = current_page(editor);
  if (!current) return std::unexpected(current.error());
  editor.base = PageBase{newer, {}, {}};
  if (*current == newer) return PageMergeOutcome::Unchanged;

  MergeChanges changes;
  changes.outlines = changed_outlines(*current, newer);
  changes.objects_changed = objects_differ(*current, newer);
  changes.title_changed = current->created != newer.created ||
                          (editor.title_block && changes.outlines.contains(editor.title_block->date.outline.id));

  // The active outline before the merge, and its document when the newer page changed it.
  const EditableOutline& old_active = active_outline(editor);
  const ExGuid active_identity = old_active.identity;
  const OutlineSelection old_selection = old_active.selection;
  std::optional<OutlineDocument> kept_document;
  if (changes.outlines.contains(active_identity)) kept_document = old_active.document;

  auto opened = open_page(std::move(newer), context);
  if (!opened) return std::unexpected(opened.error());
  PageEditor fresh = std::move(*opened);

  std::map<ExGuid, std::size_t> old_places;
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) old_places.emplace(editor.outlines[i].identity, i);
  for (EditableOutline& outline : fresh.outlines) {
    if (changes.outlines.contains(outline.identity)) continue;
    const auto old = old_places.find(outline.identity);
    if (old == old_places.end()) continue;
    const ExGuid identity = outline.identity;
    outline = std::move(editor.outlines[old->second]);
    if (const auto deferred = editor.deferred_paragraphs.find(identity); deferred != editor.deferred_paragraphs.end())
      fresh.deferred_paragraphs.insert_or_assign(identity, std::move(deferred->second));
    else
      fresh.deferred_paragraphs.erase(identity);
  }

  const auto found = std::ranges::find(fresh.outlines, active_identity, &EditableOutline::identity);
  const std::optional<std::uint64_t> p =
      found == fresh.outlines.end() ? std::nullopt
                                    : std::optional<std::uint64_t>(static_cast<std::uint64_t>(found - fresh.outlines.begin()));
  std::optional<TypingFormat> typing_format = std::move(editor.typing_format);
  if (auto* created = std::get_if<active_outline_kind::New>(&editor.active)) {
    fresh.active = active_outline_kind::New{std::min<std::uint64_t>(created->index, fresh.outlines.size()),
                                            std::move(created->outline)};
  } else if (!p) {
    typing_format.reset();
  } else if (kept_document) {
    fresh.active = active_outline_kind::Listed{*p};
    const EditableOutline& target = fresh.outlines[*p];
    const TextPosition anchor =
        map_text_position(*kept_document, target, old_selection.anchor_element, old_selection.anchor_offset);
    const TextPosition focus =
        map_text_position(*kept_document, target, old_selection.focus_element, old_selection.focus_offset);
    // A selection the new outline refuses leaves the one the fresh outline has.
    (void)set_selection(fresh, OutlineSelection{anchor.element, anchor.offset, focus.element, focus.offset,
                                                old_selection.anchor_affinity, old_selection.focus_affinity});
    if (typing_format) {
      const TextPosition at = map_text_position(*kept_document, target, typing_format->element, typing_format->offset);
      if (at != TextPosition{typing_format->element, typing_format->offset}) typing_format.reset();
    }
  } else if (auto* working = std::get_if<active_outline_kind::WorkingCopy>(&editor.active)) {
    fresh.active = active_outline_kind::WorkingCopy{*p, std::move(working->outline)};
  } else {
    fresh.active = active_outline_kind::Listed{*p};
  }

  if (!changes.title_changed) fresh.title_block = std::move(editor.title_block);
  if (!changes.objects_changed) fresh.objects = std::move(editor.objects);
  for (auto& entry : editor.definitions) fresh.definitions.insert(std::move(entry));

  changes.merged_outlines = fresh.outlines;
  if (editor.typing_run && !editor.undo.empty() && !reload_detail::entry_is_stale(changes, editor.undo.back()))
    fresh.typing_run = editor.typing_run;
  fresh.undo = prune_journal(std::move(editor.undo), changes);
  fresh.redo = prune_journal(std::move(editor.redo), changes);

  fresh.pending = std::move(editor.pending);
  fresh.typing_format = std::move(typing_format);
  fresh.goal_x = editor.goal_x;
  fresh.default_font = std::move(editor.default_font);
  fresh.paragraph_styles = std::move(editor.paragraph_styles);
  fresh.base = std::move(editor.base);
  editor = std::move(fresh);
  return PageMergeOutcome::Rebuilt;
}

PageMergeStatus adopt_editor(PageEditor& editor, PageEditor other, const LayoutContext& context) {
  if (!editor.base) return PageMergeOutcome::Unchanged;
  auto merged = merge_stored_page(other, editor.base->page, context);
  if (!merged) return std::unexpected(merged.error());
  other.default_font = std::move(editor.default_font);
  editor = std::move(other);
  return *merged;
}

}  // namespace canvas
