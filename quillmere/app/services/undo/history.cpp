// The undo and redo stacks; see the header.
#include "quillmere/app/services/undo/history.hpp"

#include <algorithm>
#include <iterator>

namespace quillmere {

namespace history_detail {

bool is_mark_of(const HistoryEntry& entry, const onestore::ExGuid& page) {
  const auto* mark = std::get_if<history_entry::PageMark>(&entry);
  return mark != nullptr && mark->page == page;
}

bool is_structural(const HistoryEntry& entry) { return std::holds_alternative<history_entry::Structural>(entry); }

// The newest mark of the page, scanning from the top; end() when there is none.
std::vector<HistoryEntry>::iterator newest_mark(std::vector<HistoryEntry>& stack, const onestore::ExGuid& page) {
  auto found = std::find_if(stack.rbegin(), stack.rend(), [&](const HistoryEntry& e) { return is_mark_of(e, page); });
  return found == stack.rend() ? stack.end() : std::prev(found.base());
}

void forget_page_everywhere(UndoHistory& history, const onestore::ExGuid& page) {
  const onestore::ExGuid pages[] = {page};
  forget_page_history(history, pages);
}

}  // namespace history_detail

using namespace history_detail;

bool entry_matches(const history_entry::Structural& entry, const HistoryContext& context) {
  return entry.library == context.library && (!entry.section || *entry.section == context.section);
}

void push_history_entry(UndoHistory& history, PushDirection direction, HistoryEntry entry) {
  switch (direction) {
    case PushDirection::ToRedo: history.redo.push_back(std::move(entry)); return;
    case PushDirection::ToUndo: history.undo.push_back(std::move(entry)); return;
    case PushDirection::New:
      history.undo.push_back(std::move(entry));
      drop_structural_entries(history.redo);
      return;
  }
}

void record_history_entry(UndoHistory& history, HistoryEntry entry) {
  push_history_entry(history, PushDirection::New, std::move(entry));
}

HistoryTake take_history_entry(UndoHistory& history, HistoryDirection direction, const onestore::ExGuid& page,
                               std::size_t undo_length, std::size_t redo_length, const HistoryContext& context) {
  if (history.in_flight != 0) return history_take::Nothing{};
  reconcile_page_marks(history, page, undo_length, redo_length, false);
  std::vector<HistoryEntry>& stack = direction == HistoryDirection::Undo ? history.undo : history.redo;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (is_mark_of(*it, page)) return history_take::InPage{};
    auto* structural = std::get_if<history_entry::Structural>(&*it);
    if (structural == nullptr || !entry_matches(*structural, context)) continue;
    // A new page's own edits are undone before the page itself, on the page.
    const auto* created = std::get_if<undo_op::PagesCreated>(&structural->op);
    if (created != nullptr && created->blank && direction == HistoryDirection::Undo) {
      for (const onestore::ExGuid& made : created->pages)
        if (count_page_marks(history.undo, made) > 0) return history_take::GoToPage{made};
    }
    history_take::Entry taken{std::move(*structural)};
    stack.erase(std::next(it).base());
    return taken;
  }
  return history_take::Nothing{};
}

void reconcile_page_marks(UndoHistory& history, const onestore::ExGuid& page, std::size_t undo_length,
                          std::size_t redo_length, bool open_run) {
  const std::size_t on_undo = count_page_marks(history.undo, page);
  const std::size_t on_redo = count_page_marks(history.redo, page);
  if (on_undo > undo_length) {
    trim_page_marks(history.undo, page, on_undo - undo_length);
  } else if (open_run || on_undo < undo_length) {
    if (on_undo == undo_length && !history.undo.empty()) {
      // The extended typing edit is now the newest change.
      if (auto newest = newest_mark(history.undo, page); newest != history.undo.end()) {
        HistoryEntry mark = std::move(*newest);
        history.undo.erase(newest);
        history.undo.push_back(std::move(mark));
      }
    }
    for (std::size_t i = on_undo; i < undo_length; ++i) history.undo.emplace_back(history_entry::PageMark{page});
    drop_structural_entries(history.redo);
  }
  if (on_redo > redo_length) {
    trim_page_marks(history.redo, page, on_redo - redo_length);
  } else {
    for (std::size_t i = on_redo; i < redo_length; ++i) history.redo.emplace_back(history_entry::PageMark{page});
  }
}

void trim_page_marks(std::vector<HistoryEntry>& stack, const onestore::ExGuid& page, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto newest = newest_mark(stack, page);
    if (newest == stack.end()) return;
    stack.erase(newest);
  }
}

void move_page_mark(UndoHistory& history, const onestore::ExGuid& page, HistoryDirection direction) {
  std::vector<HistoryEntry>& from = direction == HistoryDirection::Undo ? history.undo : history.redo;
  std::vector<HistoryEntry>& to = direction == HistoryDirection::Undo ? history.redo : history.undo;
  auto newest = newest_mark(from, page);
  if (newest == from.end()) return;
  HistoryEntry mark = std::move(*newest);
  from.erase(newest);
  to.push_back(std::move(mark));
}

void save_page_editor(UndoHistory& history, const onestore::ExGuid& page, canvas::PageEditor editor) {
  forget_saved_editor(history, page);
  if ((editor.undo.empty() && editor.redo.empty()) || editor.provisional) {
    forget_page_everywhere(history, page);
    return;
  }
  if (history.saved_editors.size() >= kMaxSavedEditors) {
    const onestore::ExGuid oldest = history.saved_editors.front().page;
    history.saved_editors.erase(history.saved_editors.begin());
    forget_page_everywhere(history, oldest);
  }
  history.saved_editors.push_back(SavedEditor{page, std::move(editor)});
}

std::optional<canvas::PageEditor> take_saved_editor(UndoHistory& history, const onestore::ExGuid& page) {
  auto found = std::ranges::find_if(history.saved_editors, [&](const SavedEditor& s) { return s.page == page; });
  if (found == history.saved_editors.end()) return std::nullopt;
  canvas::PageEditor editor = std::move(found->editor);
  history.saved_editors.erase(found);
  return editor;
}

void drop_structural_entries(std::vector<HistoryEntry>& stack) { std::erase_if(stack, is_structural); }

void forget_pages(std::vector<HistoryEntry>& stack, std::span<const onestore::ExGuid> pages) {
  std::erase_if(stack, [&](const HistoryEntry& entry) {
    return std::ranges::any_of(pages, [&](const onestore::ExGuid& page) { return is_mark_of(entry, page); });
  });
}

void forget_saved_editor(UndoHistory& history, const onestore::ExGuid& page) {
  const onestore::ExGuid pages[] = {page};
  forget_saved_editors(history, pages);
}

void forget_saved_editors(UndoHistory& history, std::span<const onestore::ExGuid> pages) {
  std::erase_if(history.saved_editors, [&](const SavedEditor& saved) {
    return std::ranges::find(pages, saved.page) != pages.end();
  });
}

void forget_page_history(UndoHistory& history, std::span<const onestore::ExGuid> pages) {
  forget_saved_editors(history, pages);
  forget_pages(history.undo, pages);
  forget_pages(history.redo, pages);
}

void drop_library_entries(std::vector<HistoryEntry>& stack, std::string_view library) {
  std::erase_if(stack, [&](const HistoryEntry& entry) {
    const auto* structural = std::get_if<history_entry::Structural>(&entry);
    return structural != nullptr && structural->library == library;
  });
}

std::size_t count_page_marks(std::span<const HistoryEntry> stack, const onestore::ExGuid& page) {
  return static_cast<std::size_t>(
      std::ranges::count_if(stack, [&](const HistoryEntry& entry) { return is_mark_of(entry, page); }));
}

}  // namespace quillmere
