// Where each writer of a section cache last typed, so that a keystroke that goes on behind the writer's
// own text can be told from one that starts somewhere else. Two writers typing at one place of a
// paragraph at the same moment meet at a tie when their queues are rebased: a keystroke that goes on
// behind its writer's own text stays in front of what the other inserted there, and one that starts
// behind text its writer did not just type goes behind it (merge/page_ops.hpp, `Tie`). So a writer who
// starts typing behind another's unfinished word never lands in the middle of it, whichever of the two
// publishes first.
//
// What stays true: only an insertion at a caret can start; a writer's caret follows each of its text
// operations and is carried over changes of the text as a window carries its caret (kept in front of a
// change that starts at it); what is remembered lives in memory only, and a queued edit it knows nothing
// of (after a restart) keeps every caret in front of a tie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/merge/page_ops.hpp"
#include "notebook/merge/queued_edit.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// A caret carried from text `was` into text `now` as a window carries it over the change between them:
// kept in front of the change, behind what replaced it when inside it, shifted when behind it. None when
// either text is no valid UTF-8.
std::optional<std::uint32_t> carried_caret(std::string_view was, std::string_view now, std::uint32_t caret);

struct TypedCaret {
  onestore::ExGuid text;
  std::string seen;         // the text right after the writer's latest keystroke in it
  std::uint32_t caret = 0;  // the UTF-16 offset behind that keystroke
};

// What the owner knows of a writer's window since its latest edit made against a page shown: the page
// the window shows behind that edit, the working page behind it (settled once the edit is applied), and
// for the texts whose places it knows, the hunks that turn the window's text into the working one,
// kept as each rebase moves what the window typed. An edit made against that very page, while the working
// page changed only by rebases, is carried through these hunks instead of a comparison of two texts,
// which cannot tell two equal characters apart.
struct WindowCarry {
  onestore::ExGuid page;
  onestore::Page shown;
  onestore::Page working;
  std::map<onestore::ExGuid, std::vector<TextHunk>> hunks;
  bool settled = false;
  std::optional<std::pair<onestore::ExGuid, std::uint32_t>> caret;  // behind the edit, in the window's offsets
};

// Shared by a cache's owner threads; a leaf lock.
struct Typing {
  // The most queued edits whose started carets are kept; older ones were published long before.
  static constexpr std::size_t kKeptEdits = 4096;
  std::mutex mutex;
  std::map<std::string, TypedCaret, std::less<>> carets;  // by author
  std::map<std::int64_t, std::set<std::size_t>> started;  // by queued edit
  std::map<std::string, WindowCarry, std::less<>> windows;  // by author
};

// The pages of the working section as they stand before an edit is applied: each page the owner's steps
// read for that edit is decoded and indexed once, however many of them read it (a long page costs
// milliseconds to decode). Valid while the section does not change; the owner makes one an edit and drops
// it once the edit is written and answered, so that freeing a long page is not part of the wait.
class WorkingPages {
 public:
  explicit WorkingPages(const onestore::OpenSection& section) : section_(&section) {}

  const onestore::OpenSection& section() const { return *section_; }
  // The page's model; null when it does not open (applying the edit then says why).
  const onestore::Page* model(const onestore::ExGuid& page);
  const PageIndex* index(const onestore::ExGuid& page);
  // The page's model given up to the caller; its index stays for the steps after. A later model() decodes
  // the page again.
  std::optional<onestore::Page> take(const onestore::ExGuid& page);

  // The window's places the edit's carry replaced: dropped with the pages, after the edit is answered.
  std::optional<WindowCarry> replaced;

 private:
  struct Read {
    bool opened = false;
    std::optional<onestore::Page> model;
    std::optional<PageIndex> index;
  };
  Read& opened(const onestore::ExGuid& page);

  const onestore::OpenSection* section_;
  std::map<onestore::ExGuid, Read> pages_;
};

// The operations of `edit` (by place) that insert at a caret where `author` had not just typed; every
// text operation of the edit moves the author's caret behind it. `working` holds the pages as they stand
// before the edit is applied.
std::set<std::size_t> note_typing(Typing& typing, WorkingPages& working, std::string_view author,
                                  const onestore::Edit& edit);

// The queued edit `id` holds the started carets `started`.
void remember_started(Typing& typing, std::int64_t id, std::set<std::size_t> started);

// Each queued edit's started carets as remembered.
void recall_started(Typing& typing, std::vector<QueuedEdit>& queued);

}  // namespace notebook
