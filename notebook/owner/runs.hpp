// A writer's run of keystrokes after its typing in a paragraph met a conflict: the rebase kept the
// writer's version of the page as a conflict copy, and the keystrokes that follow at once (each within
// kConflictRunGap of the one before, the first of the last edit that conflicted) go on into that copy instead of into
// the page, whose paragraph now holds the other writer's text. So a burst of typing on both sides leaves
// each writer's words whole, the other's in the page and this one's in its one copy, instead of this
// writer's later keystrokes landing in the middle of the other's word.
//
// A conflict page takes no edit of the window's, so a carried keystroke becomes the Conflict operation
// that gives the run's copy its new content in place: the page keeps one copy of the run, under one
// identity, and the file gains only what the keystroke changed.
//
// What stays true: only a caret (an insertion) in a paragraph the copy marks as conflicting is carried,
// by the writer who made the copy; a selection, a pause longer than the gap, a copy the page no longer
// lists (deleted by either writer), or a page and copy whose paragraphs no longer pair up one to one end
// the run, and the edit goes to the page as typed. The runs live in memory only: a restart ends them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// Two seconds in FILETIME ticks: longer than the pause between keystrokes of one burst.
inline constexpr std::uint64_t kConflictRunGap = 20'000'000;

struct ConflictRun {
  onestore::ExGuid copy;               // the conflict copy's page
  std::string author;                  // who typed the run
  std::set<onestore::ExGuid> marked;   // the copy's conflicting objects
  std::uint64_t last = 0;              // the time of the run's last edit
  // Where the run's last keystroke went in the copy: the paragraph (by its place among the page's
  // paragraphs) and the UTF-16 offset behind it. The next keystroke in that paragraph follows it there,
  // for the window's caret stands in the page, among the other writer's text.
  std::optional<std::size_t> paragraph;
  std::uint32_t caret = 0;
};

// The runs of one section cache, by the page they conflicted on; shared by its owner threads.
struct ConflictRuns {
  std::mutex mutex;
  std::map<onestore::ExGuid, ConflictRun> pages;
};

// Each conflict copy a rebase queued (author and edit) starts a run on its page, replacing any before it;
// `typed` gives, by page, the time of the last edit that conflicted there, from which the gap is measured
// (the copy's own time where none is given).
void start_conflict_runs(ConflictRuns& runs, const std::vector<std::pair<std::string, onestore::Edit>>& copies,
                         const std::map<onestore::ExGuid, std::uint64_t>& typed);

// `edit` with each keystroke of a live run of `author` turned into the run's copy given the keystroke in
// place, the caret carried from the page's paragraph into the copy's as a window
// carries it across a change of the text. `working` is the section the edit is about to be applied to.
onestore::Edit carry_into_conflict_runs(ConflictRuns& runs, onestore::OpenSection& working, std::string_view author,
                                        onestore::Edit edit);

}  // namespace notebook
