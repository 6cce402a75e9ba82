// An edit made in a window against the page the window showed. The window types at offsets of the page
// it shows; when another writer's change has been merged into the working section meanwhile (the window
// takes it up a frame or more later), those offsets no longer name the same places. The owner moves such
// an edit's positions from the page the window showed onto the page it holds, with the queue's own
// rebase rules (merge/page_ops.hpp), before it applies the edit.
//
// What stays true: an edit whose page shown equals the working page, or that names no page shown, is
// applied as it came; an operation the rules call a conflict goes as it came (its positions are all
// there is), one they drop (the other writer made it moot) is left out. A caret where the other writer
// inserted at the very same place goes in front of that insertion when it continues its writer's own
// latest keystroke there, else behind it, as the queue's rebase places it.
#pragma once

#include <optional>
#include <string_view>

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
// tells where `author` last typed (read only).
onestore::Edit carry_from_shown_page(Typing& typing, const onestore::OpenSection& working, std::string_view author,
                                     const std::optional<ShownPage>& shown, onestore::Edit edit);

}  // namespace notebook
