// The undo and redo stacks as the window holds them, and the structural changes they hold: changes of
// pages, sections and groups as reversible records. What stays true of the stacks, and the functions
// that push, take and trim their entries, are in history.hpp; carrying a change out is in undo_op.hpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// A section's or group's key inside the open notebook.
using LibrarySectionKey = LibraryKey;

// A page taken out of a section: its stored content, the first page after it that stayed (none when no
// later page stayed) and its level, 1 to 3.
struct DeletedPage {
  onestore::Page stored_page;
  std::optional<onestore::ExGuid> anchor;
  std::uint32_t level = 1;
  friend bool operator==(const DeletedPage&, const DeletedPage&) = default;
};

// `fallback`: the page that stands in for the listed pages while they are gone; shown when they leave,
// deleted when they come back if it is still blank. `blank`: the pages are new blank pages (their removal
// needs them blank still and keeps no copy in the recycle bin).
namespace undo_op {
struct PagesCreated {
  std::vector<onestore::ExGuid> pages;
  std::optional<onestore::ExGuid> fallback;
  bool blank = false;
  friend bool operator==(const PagesCreated&, const PagesCreated&) = default;
};
struct PagesDeleted {
  std::vector<DeletedPage> pages;
  std::optional<onestore::ExGuid> fallback;
  bool blank = false;
  friend bool operator==(const PagesDeleted&, const PagesDeleted&) = default;
};
// The section's order (page, level) before `moved` were moved or indented.
struct PageOrder {
  std::vector<std::pair<onestore::ExGuid, std::uint32_t>> before;
  std::vector<onestore::ExGuid> moved;
  friend bool operator==(const PageOrder&, const PageOrder&) = default;
};
struct PageRetitled {
  std::string title;
  std::string previous;
  onestore::ExGuid page;
  friend bool operator==(const PageRetitled&, const PageRetitled&) = default;
};
struct PageMovedIn {
  LibrarySectionKey other_section{};
  onestore::ExGuid page;
  friend bool operator==(const PageMovedIn&, const PageMovedIn&) = default;
};
// The page left for `other_section`; it stood before `anchor` (none: it was last) at `level`.
struct PageMovedOut {
  std::optional<onestore::ExGuid> anchor;
  std::optional<onestore::ExGuid> fallback;
  onestore::ExGuid page;
  LibrarySectionKey other_section{};
  std::uint32_t level = 1;
  friend bool operator==(const PageMovedOut&, const PageMovedOut&) = default;
};
// `copy` in `other_section` is a copy of this section's `page`.
struct PageCopied {
  LibrarySectionKey other_section{};
  onestore::ExGuid page;
  onestore::ExGuid copy;
  friend bool operator==(const PageCopied&, const PageCopied&) = default;
};
// `other_section` holds no copy of this section's `page`: `copy` is the copy as it was when it left (it is
// in the recycle bin), none when there never was one (it is made from the page as it is then, or from
// its stored `version` when one is named).
struct PageCopyGone {
  LibrarySectionKey other_section{};
  onestore::ExGuid page;
  std::optional<DeletedPage> copy;
  std::optional<onestore::ExGuid> version;
  // A conflict copy is in no page list: it is copied at the level of the page it is a copy of.
  std::optional<onestore::ExGuid> listed_as;
  friend bool operator==(const PageCopyGone&, const PageCopyGone&) = default;
};
// `page`'s paragraph styles of these names were restyled from the definitions `styles` holds (a theme's
// restyle of the page): carrying it out brings them back to those.
struct PageRestyled {
  onestore::ExGuid page;
  std::map<std::string, onestore::Definition> styles;
  friend bool operator==(const PageRestyled&, const PageRestyled&) = default;
};
// The section file with the key is now called `title`, before `previous`.
struct SectionEntry {
  std::string title;
  std::string previous;
  LibrarySectionKey section{};
  friend bool operator==(const SectionEntry&, const SectionEntry&) = default;
};
// The entries of `group` (none: the notebook's top level) were reordered, or `section` left it; `order`
// is the group's order before.
struct GroupEntry {
  std::optional<LibrarySectionKey> section;
  std::optional<LibrarySectionKey> group;
  std::vector<LibrarySectionKey> order;
  friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};
}  // namespace undo_op
using UndoOp = std::variant<undo_op::PagesCreated, undo_op::PagesDeleted, undo_op::PageOrder, undo_op::PageRetitled,
                            undo_op::PageMovedIn, undo_op::PageMovedOut, undo_op::SectionEntry, undo_op::GroupEntry,
                            undo_op::PageCopied, undo_op::PageCopyGone, undo_op::PageRestyled>;

namespace history_entry {
// One entry of the page's editor journal; marks of one page are interchangeable.
struct PageMark {
  onestore::ExGuid page;
  friend bool operator==(const PageMark&, const PageMark&) = default;
};
// A structural change of the notebook at `library` (its path text). Changes of a section's pages carry
// that section's key (all zero when the notebook knows none); changes of the notebook's sections and
// groups carry none.
struct Structural {
  std::string library;
  UndoOp op;
  std::optional<LibrarySectionKey> section;
  friend bool operator==(const Structural&, const Structural&) = default;
};
}  // namespace history_entry
using HistoryEntry = std::variant<history_entry::PageMark, history_entry::Structural>;

enum class HistoryDirection : std::uint8_t { Undo, Redo };
struct SavedEditor {
  onestore::ExGuid page;
  canvas::PageEditor editor;
};

struct UndoHistory {
  std::vector<HistoryEntry> undo;  // newest last
  std::vector<HistoryEntry> redo;  // newest last
  std::vector<SavedEditor> saved_editors;  // oldest first
  std::uint64_t in_flight = 0;
  std::vector<HistoryDirection> waiting;  // oldest first
  // Tests carry structural steps out in place, on the UI thread, instead of on a worker.
  bool run_jobs_in_place = false;
};

}  // namespace quillmere
