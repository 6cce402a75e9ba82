// An edit made in a window against the page the window showed. The window types at offsets of the page
// it shows; when another writer's change has been merged into the working section meanwhile (the window
// takes it up a frame or more later), those offsets no longer name the same places. The owner moves such
// an edit's positions from the page the window showed onto the page it holds, with the queue's own
// rebase rules (merge/page_ops.hpp), before it applies the edit.
//
// The owner knows what moved the working page since the window's latest edit: that edit's operations as
// it carried them, and each rebase's merge, which moved the queued operations through hunks of its own.
// Those places are kept for the window (typing.hpp, `WindowCarry`) and serve its next edit, so that two
// equal characters are never told apart by comparing texts: a keystroke behind the writer's own leading
// space goes behind that space, wherever the other writer's equal space went.
//
// What stays true: an edit that names no page shown is applied as it came, and so is one whose page
// shown equals the working page, unless it goes on typing right behind the window's latest keystroke: it
// then goes behind that keystroke as the working page holds it. Otherwise the positions are moved through
// the places known since the window's latest edit, and through a comparison of the two pages where none
// are known. An operation the rules call a conflict goes as it came (its positions are all there is), one
// they drop (the other writer made it moot) is left out. A caret where the other writer inserted at the
// very same place goes in front of that insertion when it continues its writer's own latest keystroke
// there, else behind it, as the queue's rebase places it.
#pragma once

#include <optional>
#include <string_view>

#include "notebook/merge/merge.hpp"
#include "notebook/owner/typing.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The page a window showed when it made an edit: the page's identity and its model as the window had it
// just before the edit's first operation.
struct ShownPage {
  onestore::ExGuid page;
  onestore::Page model;
  friend bool operator==(const ShownPage&, const ShownPage&) = default;
};

// `edit` with the operations on the shown page moved onto that page as `working` holds it now; `typing`
// tells where `author` last typed, and keeps what its window shows behind the edit (typing.hpp,
// `WindowCarry`) until note_window_edit settles it. The shown page is spent on what is kept, and so is
// the working page's model (its index stays in `working` for note_typing).
onestore::Edit carry_from_shown_page(Typing& typing, WorkingPages& working, std::string_view author,
                                     std::optional<ShownPage> shown, onestore::Edit edit);

// After `author`'s edit was applied to `working` (or refused): the author's window keeps the working page
// it left; any other window on a page the edit changed forgets its places, as every window does after a
// section operation.
void note_window_edit(Typing& typing, const onestore::OpenSection& working, std::string_view author,
                      const onestore::Edit& edit, bool applied);

// After a rebase that made `merged` the working section: each window's places and each writer's caret
// move as the merge moved the queued operations (`outcome.carried`); a window on a page with a conflict
// forgets its places.
void carry_typing_over_rebase(Typing& typing, const onestore::OpenSection& merged, const MergeOutcome& outcome);

}  // namespace notebook
